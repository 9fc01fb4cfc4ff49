/* A program that keeps running, for the tests of files in use: copied into
 * an install folder as the program's own exe, or run from elsewhere with a
 * DLL of the program loaded.
 *
 *   run_program RELEASEFILE [DLL]
 *     Loads DLL (a full path) when it is given, prints "running", and runs
 *     until RELEASEFILE exists (two minutes at most). Exit code 2 when the
 *     DLL does not load.
 */
#include <windows.h>
#include <stdio.h>

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: run_program RELEASEFILE [DLL]\n");
    return 2;
  }
  if (argc == 3 && LoadLibraryA(argv[2]) == NULL) {
    fprintf(stderr, "run_program: cannot load %s (error %lu)\n", argv[2], GetLastError());
    return 2;
  }
  printf("running\n");
  fflush(stdout);
  for (int waited = 0; waited < 120000; waited += 50) {
    if (GetFileAttributesA(argv[1]) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(50);
  }
  return 0;
}
