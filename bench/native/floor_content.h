/* What both file-system floors share: a content folder loaded into memory (folders before what they hold, as an
 * extractor makes them), and the calls each one makes per folder and per file, the same on one thread as on
 * several. Everything here may be called from several threads at once except load_content, which runs before
 * any thread starts: the calls touch only their arguments. */
#ifndef FLOOR_CONTENT_H
#define FLOOR_CONTENT_H
#include <stddef.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
typedef FILETIME file_time;
#else
#include <time.h>
typedef struct timespec file_time;
#endif

/* A folder (bytes == NULL) or a file of the content, by its path relative to the content folder. */
struct entry {
  char *relative;
  char *bytes;
  size_t size;
  file_time time;
};

struct content {
  struct entry *entries;
  size_t count, room;
};

/* Prints "floor: " and the message to the standard error, and ends the process with status 1. */
void fail(const char *format, ...);
/* A new path: a, the separator, b. */
char *joined(const char *a, const char *b);
void load_content(struct content *content, const char *root);
long long now_ns(void);
/* Makes a folder, which must not exist yet. */
void make_folder(const char *path);
/* Creates the file under its final name (it must not exist), writes it, sets its times on the open handle and
 * closes it. */
void write_file(const char *path, const struct entry *entry);
/* The same, written without a name under the final name's folder and named when complete, as the extraction
 * places its files: Linux makes an unnamed file and links it; Windows makes it under a name of its own beside
 * the final one and renames it through its handle, refusing a name that is taken. */
void write_file_moved(const char *path, const struct entry *entry);
#endif
