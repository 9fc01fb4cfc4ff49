/* A DLL of a program, which run_program loads so that it is in use. */
#include <windows.h>

__declspec(dllexport) int CodecVersion(void) { return 1; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}
