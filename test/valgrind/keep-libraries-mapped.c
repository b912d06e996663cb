/* Preloaded into the children under valgrind: a dlclose that keeps every library mapped. A worker's end lets
 * the module go, and a module unmapped before the leak check leaves its frames unnamed and its process-wide
 * tables, which live as long as it does, counted as lost. */
int dlclose(void *library) {
  (void)library;
  return 0;
}
