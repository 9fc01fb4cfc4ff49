/* A Wine tests' helper: starts a program by a command line that only UTF-16
 * can hold (a surrogate without its pair, which no UTF-8 or ANSI text
 * carries), as any Windows program may start another.
 *
 *   run_utf16 FILE
 *     Reads FILE, the command line as UTF-16LE without a byte-order mark,
 *     starts it with CreateProcessW (the program is the command line's
 *     first word) in the helper's own current directory, with its standard
 *     handles, waits for it and returns its exit code; 255 when FILE cannot
 *     be read or the program cannot be started.
 */
#include <windows.h>
#include <stdio.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: run_utf16 FILE\n");
    return 255;
  }
  static WCHAR commandLine[32768];
  FILE *file = fopen(argv[1], "rb");
  size_t units = file != NULL ? fread(commandLine, sizeof(WCHAR), 32767, file) : 0;
  if (file != NULL) fclose(file);
  if (units == 0) {
    fprintf(stderr, "run_utf16: cannot read %s\n", argv[1]);
    return 255;
  }
  commandLine[units] = 0;

  STARTUPINFOW startup;
  PROCESS_INFORMATION process;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  if (!CreateProcessW(NULL, commandLine, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
    fprintf(stderr, "run_utf16: CreateProcessW failed (error %lu)\n", GetLastError());
    return 255;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 255;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return (int)code;
}
