/* Where the parts of an archive opened by unzip.c lie: offsets from the start of the file, so that entries
   whose data overlaps another entry or the central directory can be refused. Appended to the patched copy of
   unzip.c by cmake/minizip.cmake, since it reads the handle's private record. */
#ifndef UNZIP_LAYOUT_H
#define UNZIP_LAYOUT_H

#include "unzip.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The start of the central directory, and the start and the fixed size of the end record that was read
   (the zip64 one when there is one). */
extern int ZEXPORT unzGetArchiveLayout(unzFile file, ZPOS64_T* directory_start, ZPOS64_T* end_record,
                                       ZPOS64_T* end_record_size);

/* The start of the current entry's local header. */
extern int ZEXPORT unzGetCurrentFileHeaderOffset(unzFile file, ZPOS64_T* local_header);

#ifdef __cplusplus
}
#endif

#endif
