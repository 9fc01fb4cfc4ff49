/* The floor of the deletion benchmark: what deleting the logged files costs
 * at the least. It does the same deletions as Uninstall.exe's stage 6 (every
 * line of INSTALL.LOG beside the exe, a line being a run of bytes other than
 * 0x00-0x1F and 0x7F, lines of 260 bytes or more skipped, then the log
 * itself), but reads the whole log with a single ReadFile into one buffer
 * instead of one call per byte. Like Uninstall.exe it has no C runtime and
 * loads the same three system DLLs, so the start-up of both costs the same.
 * Silent, exit code 0; 1 when the log cannot be read.
 *
 * Build (scripts/bench.sh does it):
 *   i686-w64-mingw32-gcc -O2 -ffreestanding -fno-tree-loop-distribute-patterns
 *     -nostdlib -nostartfiles -mwindows -s -Wl,--entry,_FloorMain floor.c
 *     -lkernel32 -luser32 -ladvapi32 -o floor.exe
 */
#include <windows.h>

/* Referenced so that the loader maps and initialises USER32 and ADVAPI32, as
 * it does for Uninstall.exe. */
void* volatile floorKeepImports[] = {(void*)CharToOemA, (void*)RegCloseKey};

static int IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void FloorMain(void) {
  char logPath[MAX_PATH + 16];
  DWORD length = GetModuleFileNameA(NULL, logPath, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) ExitProcess(1);
  while (length > 0 && logPath[length - 1] != '\\') --length;
  const char logName[] = "INSTALL.LOG";
  for (DWORD i = 0; i < sizeof logName; ++i) logPath[length + i] = logName[i];

  HANDLE log = CreateFileA(logPath, GENERIC_READ, 0, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  if (log == INVALID_HANDLE_VALUE) ExitProcess(1);
  DWORD size = GetFileSize(log, NULL);
  unsigned char* text = (unsigned char*)VirtualAlloc(NULL, size + 1, MEM_COMMIT | MEM_RESERVE,
                                                     PAGE_READWRITE);
  DWORD read = 0;
  if (text == NULL || !ReadFile(log, text, size, &read, NULL)) ExitProcess(1);
  CloseHandle(log);

  char line[MAX_PATH];
  DWORD at = 0;
  while (at < read) {
    while (at < read && IsControlByte(text[at])) ++at;
    DWORD stored = 0;
    while (at < read && !IsControlByte(text[at])) {
      if (stored < MAX_PATH) line[stored] = (char)text[at];
      ++stored;
      ++at;
    }
    if (stored > 0 && stored < MAX_PATH) {
      line[stored] = '\0';
      DeleteFileA(line);
    }
  }
  DeleteFileA(logPath);
  ExitProcess(0);
}
