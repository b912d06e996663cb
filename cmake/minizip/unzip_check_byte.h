/* The password's check byte of the open entry: the last of the 12 bytes that ZipCrypto puts before the data,
   as decrypted with the password given to unzOpenCurrentFilePassword. Appended to the patched copy of
   unzip.c by cmake/minizip.cmake, since it reads the handle's private record. */
#ifndef UNZIP_CHECK_BYTE_H
#define UNZIP_CHECK_BYTE_H

#include "unzip.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The check byte (0 to 255) of the open entry; UNZ_PARAMERROR when no entry is open or it was opened without
   a password. */
extern int ZEXPORT unzGetCurrentFileCheckByte(unzFile file, int* check_byte);

#ifdef __cplusplus
}
#endif

#endif
