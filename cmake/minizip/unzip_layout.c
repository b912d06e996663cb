
/* Appended from cmake/minizip/unzip_layout.c: see unzip_layout.h. */
#include "unzip_layout.h"

/* The recorded directory offset counts from the archive's own start, so any bytes in front of the
   archive are added: with 100 of them, a recorded 500 becomes 600. */
extern int ZEXPORT unzGetArchiveLayout(unzFile file, ZPOS64_T* directory_start, ZPOS64_T* end_record,
                                       ZPOS64_T* end_record_size)
{
    unz64_s* s;
    if (file == NULL)
        return UNZ_PARAMERROR;
    s = (unz64_s*)file;
    *directory_start = s->offset_central_dir + s->byte_before_the_zipfile;
    *end_record = s->central_pos;
    *end_record_size = s->isZip64 ? 56 : 22;
    return UNZ_OK;
}

extern int ZEXPORT unzGetCurrentFileHeaderOffset(unzFile file, ZPOS64_T* local_header)
{
    unz64_s* s;
    if (file == NULL)
        return UNZ_PARAMERROR;
    s = (unz64_s*)file;
    /* Without a current entry the stored entry information describes nothing usable, so the output
       is left untouched. */
    if (!s->current_file_ok)
        return UNZ_END_OF_LIST_OF_FILE;
    *local_header = s->cur_file_info_internal.offset_curfile + s->byte_before_the_zipfile;
    return UNZ_OK;
}
