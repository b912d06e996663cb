
/* Appended from cmake/minizip/unzip_check_byte.c: see unzip_check_byte.h. */
#include "unzip_check_byte.h"

extern int ZEXPORT unzGetCurrentFileCheckByte(unzFile file, int* check_byte)
{
    unz64_s* s;
    if (file == NULL || check_byte == NULL)
        return UNZ_PARAMERROR;
    s = (unz64_s*)file;
    if (s->pfile_in_zip_read == NULL || !s->encrypted)
        return UNZ_PARAMERROR;
    *check_byte = s->check_byte;
    return UNZ_OK;
}
