/* Appended from cmake/minizip/unzip_pieces.c: see unzip_pieces.h. */

/* The step that unzReadCurrentFile took inline for each piece. The decryption keeps the three keys in
   locals: through keys the compiler must reload them for every byte, since the buffer written may alias
   them. The arithmetic is zdecode's, on the same types. */
static int unz64local_ReadPiece(const zlib_filefunc64_32_def* filefunc, voidpf filestream, ZPOS64_T position,
                                char* buffer, uInt size, unsigned long* keys, const z_crc_t* crc_table)
{
    /* Seeks before every read, so a piece does not depend on where an earlier read left the
       stream. */
    if (ZSEEK64(*filefunc, filestream, position, ZLIB_FILEFUNC_SEEK_SET) != 0)
        return UNZ_ERRNO;
    if (ZREAD64(*filefunc, filestream, buffer, size) != size)
        return UNZ_ERRNO;
    /* Reached only after a complete read, so a failed piece leaves the caller's keys as they were. */
    if (keys != NULL)
    {
        unsigned long key0 = keys[0], key1 = keys[1], key2 = keys[2];
        unsigned char* data = (unsigned char*)buffer;
        uInt i;
        for (i = 0; i < size; i++)
        {
            /* Derives the mask byte from key2's low 16 bits. For 0x0100, temp is 258, 258 * 259 is
               66822, shifted right by 8 is 261, and the low byte gives a mask of 5. */
            unsigned temp = ((unsigned)key2 & 0xffff) | 2;
            int c = (int)(data[i] ^ (((temp * (temp ^ 1)) >> 8) & 0xff));
            data[i] = (unsigned char)c;
            /* The keys advance with the decrypted byte, so bytes and pieces must be processed
               strictly in order. */
            key0 = crc_table[((int)key0 ^ c) & 0xff] ^ (key0 >> 8);
            key1 += key0 & 0xff;
            /* Where unsigned long has 64 bits, key1 can outgrow 32, but only its bits 24 to 31
               reach key2, so the result is the same. */
            key1 = key1 * 134775813L + 1;
            key2 = crc_table[((int)key2 ^ (int)(key1 >> 24)) & 0xff] ^ (key2 >> 8);
        }
        keys[0] = key0;
        keys[1] = key1;
        keys[2] = key2;
    }
    return UNZ_OK;
}

extern uInt ZEXPORT unzLargestPiece(void)
{
    return UNZ_BUFSIZE;
}

extern int ZEXPORT unzGetCurrentFilePieceReader(unzFile file, unz_piece_reader* reader)
{
    unz64_s* s;
    file_in_zip64_read_info_s* info;
    if (file == NULL || reader == NULL)
        return UNZ_PARAMERROR;
    s = (unz64_s*)file;
    /* This record exists only while an entry is open for reading, hence the refusal when it is
       null. */
    info = s->pfile_in_zip_read;
    if (info == NULL)
        return UNZ_PARAMERROR;
    reader->filefunc = info->z_filefunc;
    reader->filestream = info->filestream;
    /* The handle's position is relative to the archive's start; adding the bytes before it gives
       the file offset that the seek needs. */
    reader->position = info->pos_in_zipfile + info->byte_before_the_zipfile;
    reader->rest = info->rest_read_compressed;
    reader->encrypted = s->encrypted;
    reader->keys[0] = s->encrypted ? s->keys[0] : 0;
    reader->keys[1] = s->encrypted ? s->keys[1] : 0;
    reader->keys[2] = s->encrypted ? s->keys[2] : 0;
    reader->crc_table = s->encrypted ? s->pcrc_32_tab : NULL;
    return UNZ_OK;
}

extern uInt ZEXPORT unzNextPieceSize(const unz_piece_reader* reader)
{
    /* The comparison is made at 64 bits before narrowing, so a large rest is not truncated. A rest
       of UNZ_BUFSIZE + 10 gives a full piece, then 10, then 0. */
    return reader->rest < UNZ_BUFSIZE ? (uInt)reader->rest : UNZ_BUFSIZE;
}

extern int ZEXPORT unzReadNextPiece(unz_piece_reader* reader, char* buffer)
{
    const uInt size = unzNextPieceSize(reader);
    const int err = unz64local_ReadPiece(&reader->filefunc, reader->filestream, reader->position, buffer, size,
                                         reader->encrypted ? reader->keys : NULL, reader->crc_table);
    /* Position, rest and keys are all unchanged here, so the reader still describes the piece that
       failed. */
    if (err != UNZ_OK)
        return err;
    reader->position += size;
    reader->rest -= size;
    return UNZ_OK;
}

extern int ZEXPORT unzSetCurrentFilePieceSource(unzFile file, unz_piece_source source, voidpf opaque)
{
    unz64_s* s;
    if (file == NULL)
        return UNZ_PARAMERROR;
    s = (unz64_s*)file;
    if (s->pfile_in_zip_read == NULL)
        return UNZ_PARAMERROR;
    /* The source is stored in the open entry's read record rather than in the handle itself, so it
       has to be set for each entry opened. */
    s->pfile_in_zip_read->piece_source = source;
    s->pfile_in_zip_read->piece_source_opaque = opaque;
    return UNZ_OK;
}

extern int ZEXPORT unzEndCurrentFilePieceSource(unzFile file, const unsigned long keys[3])
{
    unz64_s* s;
    /* A null source removes the one set before; this call also does the checks for a null handle
       and for no open entry. */
    if (unzSetCurrentFilePieceSource(file, NULL, NULL) != UNZ_OK)
        return UNZ_PARAMERROR;
    s = (unz64_s*)file;
    /* For an unencrypted entry the keys argument is not read. For an encrypted one, the handle's
       own keys would otherwise lag behind the pieces already decrypted, and the next piece would
       decrypt to garbage. */
    if (s->encrypted)
    {
        s->keys[0] = keys[0];
        s->keys[1] = keys[1];
        s->keys[2] = keys[2];
    }
    return UNZ_OK;
}
