/* A program that runs for as many milliseconds as its last argument says and
 * ends: the stand-in for an uninstaller that is slow to end, while the
 * benchmark times the removal script's wait for the exe to become deletable.
 *
 * Build (scripts/bench.sh does it):
 *   i686-w64-mingw32-gcc -O2 -ffreestanding -nostdlib -nostartfiles -mwindows -s
 *     -Wl,--entry,_SleeperMain sleeper.c -lkernel32 -o sleeper.exe
 */
#include <windows.h>

void SleeperMain(void) {
  const char* text = GetCommandLineA();
  DWORD milliseconds = 0;
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at >= '0' && *at <= '9') {
      milliseconds = milliseconds * 10 + (DWORD)(*at - '0');
    } else {
      milliseconds = 0;
    }
  }
  Sleep(milliseconds);
  ExitProcess(0);
}
