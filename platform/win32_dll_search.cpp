// SetDefaultDllDirectories is looked up at run time: importing it would keep
// the exe from starting at all on a system that lacks it.
#include "platform/win32_dll_search.h"

#include "platform/win_types.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

typedef BOOL(WINAPI* SetDefaultDllDirectoriesFunction)(DWORD directoryFlags);

void RestrictDllSearchToSystemFolder() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return;
  FARPROC found = GetProcAddress(kernel, "SetDefaultDllDirectories");
  if (found == nullptr) return;
  // Through the untyped function pointer type, which converts to any other
  // without a warning about mismatched signatures.
  typedef void (*AnyFunction)(void);
  SetDefaultDllDirectoriesFunction setDefaultDllDirectories =
      reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<AnyFunction>(found));
  setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}
