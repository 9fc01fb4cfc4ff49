/* A Wine tests' helper: runs many uninstallers, one after another, in one
 * prefix, so that a test of hundreds of install folders starts Wine once.
 *
 *   run_each ARGUMENTS LISTFILE
 *     Each line of LISTFILE (ANSI bytes, CR LF) is the full path of a program.
 *     Starts "PATH" ARGUMENTS for each in turn, in the helper's own current
 *     directory, waits for it to end, and prints one line on stdout and one
 *     on stderr:
 *       run N EXITCODE
 *       run_each: N ended
 *     (N from 1). Wine writes its traces to the same stderr, and a program
 *     has written all of its own before the line that tells it ended: the
 *     lines between two of those are one run's. (Thread ids do not tell
 *     runs apart: Wine gives a later process the ids of an ended one.)
 *     Before each start it lets the removal scripts of the runs
 *     before catch up: no more than a few may wait at the root of the
 *     current drive (\DelUS*.bat). At the end it waits, two minutes at most,
 *     until none is left: every script has run and deleted itself.
 *     Returns 0; 1 when a script was still there; 2 when a program could not
 *     be started or LISTFILE not read.
 */
#include <windows.h>
#include <stdio.h>
#include <string.h>

/* Scripts waiting to run, at most, before the next start. */
#define SCRIPTS_WAITING_MAX 8

static int CountScripts(void) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA("\\DelUS*.bat", &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do ++count;
  while (FindNextFileA(find, &entry));
  FindClose(find);
  return count;
}

/* Waits until at most limit scripts are left; false when they stay. */
static BOOL WaitForScripts(int limit, DWORD milliseconds) {
  DWORD start = GetTickCount();
  while (CountScripts() > limit) {
    if (GetTickCount() - start > milliseconds) return FALSE;
    Sleep(20);
  }
  return TRUE;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: run_each ARGUMENTS LISTFILE\n");
    return 2;
  }
  FILE *list = fopen(argv[2], "rb");
  if (list == NULL) {
    fprintf(stderr, "run_each: cannot read %s\n", argv[2]);
    return 2;
  }
  SECURITY_ATTRIBUTES inherited = {sizeof(inherited), NULL, TRUE};
  HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherited, OPEN_EXISTING, 0, NULL);
  char path[4 * MAX_PATH];
  int n = 0;
  while (fgets(path, sizeof(path), list) != NULL) {
    path[strcspn(path, "\r\n")] = '\0';
    if (path[0] == '\0') continue;
    ++n;
    WaitForScripts(SCRIPTS_WAITING_MAX, 60000);
    char commandLine[6 * MAX_PATH];
    snprintf(commandLine, sizeof(commandLine), "\"%s\" %s", path, argv[1]);
    /* The program and what it starts (the removal script's interpreter) write
     * to NUL, not between the lines this helper and Wine's trace write. */
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    if (!CreateProcessA(path, commandLine, NULL, NULL, TRUE, 0, NULL, NULL, &startup,
                        &process)) {
      fprintf(stderr, "run_each: CreateProcessA %s failed (error %lu)\n", path, GetLastError());
      fclose(list);
      return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    printf("run %d %lu\n", n, (unsigned long)code);
    fflush(stdout);
    fprintf(stderr, "run_each: %d ended\n", n);
    fflush(stderr);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  fclose(list);
  CloseHandle(nul);
  return WaitForScripts(0, 120000) ? 0 : 1;
}
