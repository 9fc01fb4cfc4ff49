/* A Wine tests' helper: starts two programs at once, as a user opening two
 * uninstallers in quick succession would.
 *
 *   start_two ARGUMENTS EXE1 EXE2
 *     Starts "EXE1" ARGUMENTS and "EXE2" ARGUMENTS with two CreateProcessA
 *     calls back to back (the start times differ by milliseconds), in the
 *     helper's own current directory, then waits for both and prints their
 *     exit codes:
 *       exit CODE1 CODE2
 *     Returns 0 when both ended with exit code 0, 1 when either did not, 2
 *     when either could not be started. (What the programs start in turn may
 *     write to the same output: the result is the return value.)
 */
#include <windows.h>
#include <stdio.h>

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: start_two ARGUMENTS EXE1 EXE2\n");
    return 2;
  }
  char commandLines[2][2 * MAX_PATH];
  for (int i = 0; i < 2; ++i) {
    snprintf(commandLines[i], sizeof(commandLines[i]), "\"%s\" %s", argv[2 + i], argv[1]);
  }

  HANDLE processes[2];
  for (int i = 0; i < 2; ++i) {
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    if (!CreateProcessA(argv[2 + i], commandLines[i], NULL, NULL, FALSE, 0, NULL, NULL,
                        &startup, &process)) {
      fprintf(stderr, "start_two: CreateProcessA %s failed (error %lu)\n", argv[2 + i],
              GetLastError());
      return 2;
    }
    CloseHandle(process.hThread);
    processes[i] = process.hProcess;
  }

  WaitForMultipleObjects(2, processes, TRUE, INFINITE);
  DWORD codes[2] = {255, 255};
  for (int i = 0; i < 2; ++i) {
    GetExitCodeProcess(processes[i], &codes[i]);
    CloseHandle(processes[i]);
  }
  printf("exit %lu %lu\n", codes[0], codes[1]);
  return codes[0] == 0 && codes[1] == 0 ? 0 : 1;
}
