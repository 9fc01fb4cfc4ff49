/* A program that holds a file open for reading, sharing reading alone, for
 * as many milliseconds as its last argument says, and ends: another program
 * (a scanner, say) that keeps an uninstaller's exe from being deleted, while
 * the benchmark measures what the removal script costs until it gives up.
 *
 *   holder.exe "C:\path\of\the\file" MILLISECONDS
 *
 * Build (scripts/bench.sh does it):
 *   i686-w64-mingw32-gcc -O2 -ffreestanding -nostdlib -nostartfiles -mwindows -s
 *     -Wl,--entry,_HolderMain holder.c -lkernel32 -o holder.exe
 */
#include <windows.h>

void HolderMain(void) {
  char* text = GetCommandLineA();
  /* Past our own name, quoted or not. */
  if (*text == '"') {
    for (++text; *text != '\0' && *text != '"'; ++text) {
    }
    if (*text == '"') ++text;
  } else {
    while (*text > ' ') ++text;
  }
  while (*text == ' ') ++text;
  if (*text != '"') ExitProcess(2);
  char* path = ++text;
  while (*text != '\0' && *text != '"') ++text;
  if (*text != '"') ExitProcess(2);
  *text++ = '\0';
  DWORD milliseconds = 0;
  for (; *text != '\0'; ++text) {
    if (*text >= '0' && *text <= '9') milliseconds = milliseconds * 10 + (DWORD)(*text - '0');
  }
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) ExitProcess(1);
  Sleep(milliseconds);
  CloseHandle(file);
  ExitProcess(0);
}
