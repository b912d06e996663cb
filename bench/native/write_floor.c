/* The file-system floor of the extraction rows, in C on one thread: the folders and files of a content folder,
 * loaded into memory first, written under their final names into a new output folder, each file's times set
 * on its open handle before it is closed. Prints the nanoseconds the writing took (loading excluded), so that
 * the bench compares the module with what the file system itself costs, without a script host in between.
 * Usage: write_floor CONTENT_DIR OUTPUT_DIR (OUTPUT_DIR must not exist; its parent must) */
#include "floor_content.h"
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  if (argc != 3) fail("usage: write_floor CONTENT_DIR OUTPUT_DIR");
  struct content content;
  load_content(&content, argv[1]);
  /* The output paths are made before timing too: the module's own name handling is not part of the floor. */
  char **targets = malloc((content.count ? content.count : 1) * sizeof *targets);
  if (!targets) fail("out of memory");
  for (size_t i = 0; i < content.count; i++) targets[i] = joined(argv[2], content.entries[i].relative);

  long long start = now_ns();
  make_folder(argv[2]);
  for (size_t i = 0; i < content.count; i++) {
    if (content.entries[i].bytes) write_file(targets[i], &content.entries[i]);
    else make_folder(targets[i]);
  }
  long long elapsed = now_ns() - start;
  printf("%lld\n", elapsed);
  return 0;
}
