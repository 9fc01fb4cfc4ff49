// Start-up hardening of the Windows binding: where DLLs may be loaded from.
#ifndef PLATFORM_WIN32_DLL_SEARCH_H
#define PLATFORM_WIN32_DLL_SEARCH_H

// Limits the search of every DLL loaded from now on, the ones the system
// libraries load on demand included, to the system folder, so that none is
// taken from the install folder or the current directory. Does nothing on a
// system without SetDefaultDllDirectories (Windows 7 without its update).
void RestrictDllSearchToSystemFolder();

#endif  // PLATFORM_WIN32_DLL_SEARCH_H
