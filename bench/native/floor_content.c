/* The content loading and the per-file calls of the file-system floors (floor_content.h). */
#ifndef _WIN32
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include "floor_content.h"
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#define SEPARATOR "\\"
#else
#define SEPARATOR "/"
#endif

void fail(const char *format, ...) {
  va_list args;
  va_start(args, format);
  fputs("floor: ", stderr);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  va_end(args);
  exit(1);
}

char *joined(const char *a, const char *b) {
  size_t a_length = strlen(a), b_length = strlen(b);
  char *path = malloc(a_length + b_length + 2);
  if (!path) fail("out of memory");
  memcpy(path, a, a_length);
  path[a_length] = SEPARATOR[0];
  memcpy(path + a_length + 1, b, b_length + 1);
  return path;
}

static struct entry *added(struct content *content, const char *relative) {
  if (content->count == content->room) {
    content->room = content->room ? content->room * 2 : 1024;
    content->entries = realloc(content->entries, content->room * sizeof *content->entries);
    if (!content->entries) fail("out of memory");
  }
  struct entry *entry = &content->entries[content->count++];
  memset(entry, 0, sizeof *entry);
  entry->relative = strdup(relative);
  if (!entry->relative) fail("out of memory");
  return entry;
}

static char *whole_file(const char *path, size_t *size) {
  FILE *file = fopen(path, "rb");
  if (!file) fail("cannot open %s", path);
  fseek(file, 0, SEEK_END);
  long length = ftell(file);
  fseek(file, 0, SEEK_SET);
  char *bytes = malloc(length > 0 ? (size_t)length : 1);
  if (!bytes || fread(bytes, 1, (size_t)length, file) != (size_t)length) fail("cannot read %s", path);
  fclose(file);
  *size = (size_t)length;
  return bytes;
}

/* Folders before what they hold, as an extractor makes them. */
#ifdef _WIN32
static void load(struct content *content, const char *root, const char *relative) {
  char *folder = relative[0] ? joined(root, relative) : strdup(root);
  char *pattern = joined(folder, "*");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) fail("cannot list %s", folder);
  do {
    if (!strcmp(found.cFileName, ".") || !strcmp(found.cFileName, "..")) continue;
    char *name = relative[0] ? joined(relative, found.cFileName) : strdup(found.cFileName);
    struct entry *entry = added(content, name);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      load(content, root, name);
    } else {
      char *path = joined(root, name);
      entry->bytes = whole_file(path, &entry->size);
      entry->time = found.ftLastWriteTime;
      free(path);
    }
    free(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  free(pattern);
  free(folder);
}
#else
static void load(struct content *content, const char *root, const char *relative) {
  char *folder = relative[0] ? joined(root, relative) : strdup(root);
  DIR *dir = opendir(folder);
  if (!dir) fail("cannot list %s", folder);
  struct dirent *found;
  while ((found = readdir(dir))) {
    if (!strcmp(found->d_name, ".") || !strcmp(found->d_name, "..")) continue;
    char *name = relative[0] ? joined(relative, found->d_name) : strdup(found->d_name);
    char *path = joined(root, name);
    struct stat status;
    if (stat(path, &status)) fail("cannot stat %s", path);
    struct entry *entry = added(content, name);
    if (S_ISDIR(status.st_mode)) {
      load(content, root, name);
    } else {
      entry->bytes = whole_file(path, &entry->size);
      entry->time = status.st_mtim;
    }
    free(path);
    free(name);
  }
  closedir(dir);
  free(folder);
}
#endif

void load_content(struct content *content, const char *root) {
  content->entries = NULL;
  content->count = content->room = 0;
  load(content, root, "");
}

/* The first `length` bytes of text, then the suffix. */
static char *copied(const char *text, size_t length, const char *suffix) {
  size_t suffix_length = strlen(suffix);
  char *copy = malloc(length + suffix_length + 1);
  if (!copy) fail("out of memory");
  memcpy(copy, text, length);
  memcpy(copy + length, suffix, suffix_length + 1);
  return copy;
}

#ifdef _WIN32
long long now_ns(void) {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return (long long)((double)counter.QuadPart * 1e9 / (double)frequency.QuadPart);
}

void make_folder(const char *path) {
  if (!CreateDirectoryA(path, NULL)) fail("cannot make %s", path);
}

/* The entry's bytes and times, on a file just created under `path`. */
static void fill(HANDLE file, const char *path, const struct entry *entry) {
  for (size_t done = 0; done < entry->size;) {
    DWORD part = entry->size - done > 0x40000000 ? 0x40000000 : (DWORD)(entry->size - done), written;
    if (!WriteFile(file, entry->bytes + done, part, &written, NULL)) fail("cannot write %s", path);
    done += written;
  }
  if (!SetFileTime(file, NULL, &entry->time, &entry->time)) fail("cannot set the times of %s", path);
}

void write_file(const char *path, const struct entry *entry) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) fail("cannot create %s", path);
  fill(file, path, entry);
  if (!CloseHandle(file)) fail("cannot close %s", path);
}

void write_file_moved(const char *path, const struct entry *entry) {
  char *temporary = copied(path, strlen(path), ".~");
  HANDLE file = CreateFileA(temporary, GENERIC_WRITE | DELETE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) fail("cannot create %s", temporary);
  fill(file, temporary, entry);
  int characters = MultiByteToWideChar(CP_ACP, 0, path, -1, NULL, 0);
  size_t size = sizeof(FILE_RENAME_INFO) + (size_t)characters * sizeof(WCHAR);
  FILE_RENAME_INFO *rename = calloc(1, size);
  if (!rename || characters == 0) fail("out of memory");
  rename->FileNameLength = (DWORD)((characters - 1) * sizeof(WCHAR));
  MultiByteToWideChar(CP_ACP, 0, path, -1, rename->FileName, characters);
  if (!SetFileInformationByHandle(file, FileRenameInfo, rename, (DWORD)size)) fail("cannot rename %s", temporary);
  if (!CloseHandle(file)) fail("cannot close %s", path);
  free(rename);
  free(temporary);
}
#else
long long now_ns(void) {
  struct timespec time;
  clock_gettime(CLOCK_MONOTONIC, &time);
  return (long long)time.tv_sec * 1000000000LL + time.tv_nsec;
}

void make_folder(const char *path) {
  if (mkdir(path, 0777)) fail("cannot make %s", path);
}

/* The entry's bytes and times, on a file just created for `path`. */
static void fill(int fd, const char *path, const struct entry *entry) {
  for (size_t done = 0; done < entry->size;) {
    ssize_t written = write(fd, entry->bytes + done, entry->size - done);
    if (written <= 0) fail("cannot write %s", path);
    done += (size_t)written;
  }
  const struct timespec times[2] = {entry->time, entry->time};
  if (futimens(fd, times)) fail("cannot set the times of %s", path);
}

void write_file(const char *path, const struct entry *entry) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail("cannot create %s", path);
  fill(fd, path, entry);
  if (close(fd)) fail("cannot close %s", path);
}

void write_file_moved(const char *path, const struct entry *entry) {
  char *folder = copied(path, (size_t)(strrchr(path, '/') - path), "");
  int fd = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) fail("cannot create a file without a name in %s", folder);
  fill(fd, path, entry);
  char descriptor[32];
  snprintf(descriptor, sizeof descriptor, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, descriptor, AT_FDCWD, path, AT_SYMLINK_FOLLOW)) fail("cannot link %s", path);
  if (close(fd)) fail("cannot close %s", path);
  free(folder);
}
#endif
