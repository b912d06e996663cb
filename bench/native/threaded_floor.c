/* The file-system floor on N threads: the same loading and the same calls per folder and file as write_floor
 * (create, write, set the times on the handle, close, under the final names), shared out among threads that
 * are started and parked before the clock starts. The folders are made level by level, every thread taking
 * its share of a level before any goes on to the next; then the files, taken in batches of 8 from one shared
 * counter. Prints the nanoseconds from the clock's start to the last thread's end (loading excluded). With
 * "moved", each file is written without its name and named when complete (write_file_moved), as the extraction
 * places its files.
 * Usage: threaded_floor THREADS CONTENT_DIR OUTPUT_DIR [moved] (THREADS 1 to 64; OUTPUT_DIR must not exist,
 * its parent must) */
#ifndef _WIN32
#define _GNU_SOURCE
#include <pthread.h>
#endif
#include "floor_content.h"
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { batch = 8, most_threads = 64 };

/* The platform part: starting and joining threads, and a barrier at which the workers and the timing thread
 * meet. */
#ifdef _WIN32
typedef HANDLE thread_id;
/* Slim locks and condition variables rather than the system's barrier, which wine may lack. */
struct barrier {
  SRWLOCK lock;
  CONDITION_VARIABLE turned;
  unsigned parties, waiting, generation;
};

static void barrier_init(struct barrier *barrier, unsigned parties) {
  InitializeSRWLock(&barrier->lock);
  InitializeConditionVariable(&barrier->turned);
  barrier->parties = parties;
  barrier->waiting = barrier->generation = 0;
}

static void barrier_wait(struct barrier *barrier) {
  AcquireSRWLockExclusive(&barrier->lock);
  unsigned generation = barrier->generation;
  if (++barrier->waiting == barrier->parties) {
    barrier->waiting = 0;
    barrier->generation++;
    WakeAllConditionVariable(&barrier->turned);
  } else {
    while (generation == barrier->generation) SleepConditionVariableSRW(&barrier->turned, &barrier->lock, INFINITE, 0);
  }
  ReleaseSRWLockExclusive(&barrier->lock);
}

static DWORD WINAPI thread_main(void *);

static void thread_start(thread_id *thread, void *argument) {
  *thread = CreateThread(NULL, 0, thread_main, argument, 0, NULL);
  if (!*thread) fail("cannot start a thread");
}

static void thread_join(thread_id thread) {
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}
#define THREAD_RESULT DWORD WINAPI
#define THREAD_RETURN 0
#else
typedef pthread_t thread_id;
struct barrier {
  pthread_barrier_t barrier;
};

static void barrier_init(struct barrier *barrier, unsigned parties) {
  if (pthread_barrier_init(&barrier->barrier, NULL, parties)) fail("cannot make a barrier");
}

static void barrier_wait(struct barrier *barrier) {
  pthread_barrier_wait(&barrier->barrier);
}

static void *thread_main(void *);

static void thread_start(thread_id *thread, void *argument) {
  if (pthread_create(thread, NULL, thread_main, argument)) fail("cannot start a thread");
}

static void thread_join(thread_id thread) {
  pthread_join(thread, NULL);
}
#define THREAD_RESULT void *
#define THREAD_RETURN NULL
#endif

/* One run's shared state: what to write, and a counter per step that the threads take their batches from. */
struct run {
  const struct content *content;
  char **targets;
  /* The folders of each level, then the files, by entry index: step s is order[starts[s]..starts[s + 1]). */
  size_t *order, *starts, steps;
  atomic_size_t *next;
  struct barrier met;
  void (*write)(const char *path, const struct entry *entry);
};

/* The batches of one step, until its counter passes its end. */
static void run_step(struct run *run, size_t step) {
  size_t first = run->starts[step], end = run->starts[step + 1];
  for (;;) {
    size_t at = first + atomic_fetch_add(&run->next[step], batch);
    if (at >= end) return;
    for (size_t i = at; i < end && i < at + batch; i++) {
      const struct entry *entry = &run->content->entries[run->order[i]];
      if (entry->bytes) run->write(run->targets[run->order[i]], entry);
      else make_folder(run->targets[run->order[i]]);
    }
  }
}

/* A worker: parked at the barrier until the clock starts, then each step, meeting the others after each. */
static THREAD_RESULT thread_main(void *argument) {
  struct run *run = argument;
  barrier_wait(&run->met);
  for (size_t step = 0; step < run->steps; step++) {
    run_step(run, step);
    barrier_wait(&run->met);
  }
  return THREAD_RETURN;
}

static size_t depth(const char *relative) {
  size_t levels = 0;
  for (; *relative; relative++) levels += *relative == '/' || *relative == '\\';
  return levels;
}

/* The steps: one per folder level, from the top, then one of every file in the content's order. */
static void plan(struct run *run) {
  const struct content *content = run->content;
  size_t deepest = 0;
  for (size_t i = 0; i < content->count; i++) {
    size_t levels = depth(content->entries[i].relative);
    if (!content->entries[i].bytes && levels + 1 > deepest) deepest = levels + 1;
  }
  run->steps = deepest + 1;
  run->order = malloc((content->count ? content->count : 1) * sizeof *run->order);
  run->starts = calloc(run->steps + 1, sizeof *run->starts);
  run->next = calloc(run->steps, sizeof *run->next);
  if (!run->order || !run->starts || !run->next) fail("out of memory");
  size_t placed = 0;
  for (size_t step = 0; step < run->steps; step++) {
    run->starts[step] = placed;
    for (size_t i = 0; i < content->count; i++) {
      const struct entry *entry = &content->entries[i];
      int is_file = entry->bytes != NULL;
      if (step == deepest ? is_file : !is_file && depth(entry->relative) == step) run->order[placed++] = i;
    }
  }
  run->starts[run->steps] = placed;
  for (size_t step = 0; step < run->steps; step++) atomic_init(&run->next[step], 0);
}

int main(int argc, char **argv) {
  if (argc != 4 && !(argc == 5 && strcmp(argv[4], "moved") == 0)) {
    fail("usage: threaded_floor THREADS CONTENT_DIR OUTPUT_DIR [moved]");
  }
  char *rest;
  long threads = strtol(argv[1], &rest, 10);
  if (*rest || threads < 1 || threads > most_threads) fail("THREADS must be a whole number from 1 to 64, not %s", argv[1]);
  struct content content;
  load_content(&content, argv[2]);
  struct run run = {.content = &content, .write = argc == 5 ? write_file_moved : write_file};
  /* The output paths are made before timing too, as in write_floor. */
  run.targets = malloc((content.count ? content.count : 1) * sizeof *run.targets);
  if (!run.targets) fail("out of memory");
  for (size_t i = 0; i < content.count; i++) run.targets[i] = joined(argv[3], content.entries[i].relative);
  plan(&run);
  /* The workers and this thread, which times them. */
  barrier_init(&run.met, (unsigned)threads + 1);
  thread_id workers[most_threads];
  for (long i = 0; i < threads; i++) thread_start(&workers[i], &run);

  long long start = now_ns();
  make_folder(argv[3]);
  barrier_wait(&run.met);
  for (size_t step = 0; step < run.steps; step++) barrier_wait(&run.met);
  long long elapsed = now_ns() - start;
  for (long i = 0; i < threads; i++) thread_join(workers[i]);
  printf("%lld\n", elapsed);
  return 0;
}
