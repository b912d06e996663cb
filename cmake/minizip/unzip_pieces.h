/* unzReadCurrentFile reads an entry's data from the archive in pieces, each decrypted when the entry is
   encrypted, and inflates them. This hands the reading and decrypting of the pieces to someone else, so that
   another thread can do it ahead while the pieces before are inflated. Appended to the patched copy of unzip.c
   by cmake/minizip.cmake, since it reads and sets the handle's private record. */
#ifndef UNZIP_PIECES_H
#define UNZIP_PIECES_H

#include "unzip.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Where the current entry's next piece lies, the decryption keys at that point and the stream to read it
   from: a copy of the handle's state that unzReadNextPiece advances. */
typedef struct unz_piece_reader_s
{
    zlib_filefunc64_32_def filefunc;
    voidpf filestream;
    ZPOS64_T position;              /* in the file, of the next piece */
    ZPOS64_T rest;                  /* the bytes of the pieces still to read */
    int encrypted;
    unsigned long keys[3];
    const z_crc_t* crc_table;
} unz_piece_reader;

/* The size of the largest piece, which a buffer given to unzReadNextPiece must hold. */
extern uInt ZEXPORT unzLargestPiece(void);

/* The state at which the open entry's next piece would be read. */
extern int ZEXPORT unzGetCurrentFilePieceReader(unzFile file, unz_piece_reader* reader);

/* The size of the reader's next piece: the size unzReadCurrentFile asks for; 0 after the last. */
extern uInt ZEXPORT unzNextPieceSize(const unz_piece_reader* reader);

/* Reads and decrypts the next piece as unzReadCurrentFile would, with the same code (UNZ_ERRNO when the file
   cannot be sought or gives fewer bytes), and moves the reader past it when it was read. */
extern int ZEXPORT unzReadNextPiece(unz_piece_reader* reader, char* buffer);

/* From now on the open entry's pieces come from source, called with minizip's buffer and the size of the
   piece in the order of the pieces; what it returns other than UNZ_OK is what unzReadCurrentFile returns. */
typedef int (*unz_piece_source)(voidpf opaque, char* buffer, uInt size);
extern int ZEXPORT unzSetCurrentFilePieceSource(unzFile file, unz_piece_source source, voidpf opaque);

/* Gives the reading back to minizip, with the keys as they were after the last piece that the source gave. */
extern int ZEXPORT unzEndCurrentFilePieceSource(unzFile file, const unsigned long keys[3]);

#ifdef __cplusplus
}
#endif

#endif
