// The list of operations through which the uninstall stages reach Windows.
// Each member has the name, arguments and calling convention of the Win32 call
// it stands for; the real binding points the members at the system's own
// functions, the simulated Windows of the host tests points them at its model.
// The stages examine only the results named in the comments.
#ifndef PLATFORM_WINDOWS_OPS_H
#define PLATFORM_WINDOWS_OPS_H

#include "platform/win_types.h"

struct WindowsOps {
  // Full path of the module (null: our own executable) into buffer[size].
  // Returns the length copied; 0 on failure; size when the path was cut.
  DWORD(WINAPI* GetModuleFileNameA)(HMODULE module, LPSTR buffer, DWORD size);
  // The same path as the system holds it, in UTF-16: where the ANSI code page
  // lacks a character, the ANSI form above holds a best-fit stand-in instead.
  DWORD(WINAPI* GetModuleFileNameW)(HMODULE module, LPWSTR buffer, DWORD size);

  // Converts text of a code page (CP_ACP, CP_OEMCP) to UTF-16. With
  // MB_ERR_INVALID_CHARS, 0 for a byte sequence the code page does not define.
  // size -1: text is zero-terminated, and so is the result. Returns the
  // characters written, the zero included; 0 on failure.
  int(WINAPI* MultiByteToWideChar)(UINT codePage, DWORD flags, LPCSTR text, int size,
                                   LPWSTR wide, int wideSize);

  // Converts UTF-16 to a code page. With WC_NO_BEST_FIT_CHARS a character the
  // code page lacks becomes its default character and *usedDefault is set, so
  // a text that converts with *usedDefault FALSE is exact. size -1: text is
  // zero-terminated, and so is the result. Returns the bytes written, the
  // zero included; 0 on failure (ERROR_INSUFFICIENT_BUFFER when it does not fit).
  int(WINAPI* WideCharToMultiByte)(UINT codePage, DWORD flags, LPCWSTR text, int size,
                                   LPSTR bytes, int bytesSize, LPCSTR defaultChar,
                                   LPBOOL usedDefault);

  // The error code the last failing call left on this thread.
  DWORD(WINAPI* GetLastError)(void);

  // The system folder (C:\Windows\System32), without a trailing backslash,
  // into buffer[size]. Returns its length; 0 on failure; more than size - 1
  // (the size needed) when it does not fit.
  UINT(WINAPI* GetSystemDirectoryA)(LPSTR buffer, UINT size);
  // The process's current directory, as GetSystemDirectoryA returns its folder.
  DWORD(WINAPI* GetCurrentDirectoryA)(DWORD size, LPSTR buffer);

  // Opens or creates a file. INVALID_HANDLE_VALUE on failure; CREATE_NEW fails
  // with ERROR_FILE_EXISTS when the name is taken.
  HANDLE(WINAPI* CreateFileA)(LPCSTR path, DWORD access, DWORD shareMode,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition,
                              DWORD flagsAndAttributes, HANDLE templateFile);

  // Reads up to toRead bytes. FALSE, or TRUE with *read == 0 at the end of the file.
  BOOL(WINAPI* ReadFile)(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read,
                         LPOVERLAPPED overlapped);

  BOOL(WINAPI* WriteFile)(HANDLE file, LPCVOID data, DWORD toWrite, LPDWORD written,
                          LPOVERLAPPED overlapped);

  // Releases a file, process or thread handle.
  BOOL(WINAPI* CloseHandle)(HANDLE handle);

  // Fails on a folder, a read-only file, a file in use or a missing file.
  BOOL(WINAPI* DeleteFileA)(LPCSTR path);
  // Removes a folder that is empty; fails on any other (ERROR_DIR_NOT_EMPTY).
  // A junction or a folder link is removed itself, not what it points to.
  BOOL(WINAPI* RemoveDirectoryA)(LPCSTR path);
  // FILE_ATTRIBUTE_* of a file or folder; INVALID_FILE_ATTRIBUTES on failure.
  DWORD(WINAPI* GetFileAttributesA)(LPCSTR path);
  // Sets the attributes that may be set (read-only, hidden, system, archive,
  // ...); FILE_ATTRIBUTE_NORMAL stands alone. FALSE on failure.
  BOOL(WINAPI* SetFileAttributesA)(LPCSTR path, DWORD attributes);

  // Folder listing, "." and ".." included, one entry per call.
  // INVALID_HANDLE_VALUE or FALSE: no (more) entries.
  HANDLE(WINAPI* FindFirstFileA)(LPCSTR pattern, LPWIN32_FIND_DATAA entry);
  BOOL(WINAPI* FindNextFileA)(HANDLE find, LPWIN32_FIND_DATAA entry);
  BOOL(WINAPI* FindClose)(HANDLE find);

  // Opens a key, creating it and any missing parents. ERROR_SUCCESS or an error code.
  LONG(WINAPI* RegCreateKeyExA)(HKEY root, LPCSTR path, DWORD reserved, LPSTR keyClass,
                                DWORD options, REGSAM access,
                                LPSECURITY_ATTRIBUTES security, PHKEY key,
                                LPDWORD disposition);
  // Opens an existing key. With REG_OPTION_OPEN_LINK the last name on the path
  // is opened itself when it is a symbolic link (a key whose REG_LINK value
  // SymbolicLinkValue names another); the links before it are followed.
  LONG(WINAPI* RegOpenKeyExA)(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY key);
  // The type and size of a value (data may be null). ERROR_FILE_NOT_FOUND
  // when there is none; ERROR_MORE_DATA when data[*size] is too small.
  LONG(WINAPI* RegQueryValueExA)(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type,
                                 LPBYTE data, LPDWORD size);
  // The same for a UTF-16 name; the data of a string value comes in UTF-16,
  // as the registry holds it, with a terminating zero only when the writer
  // stored one.
  LONG(WINAPI* RegQueryValueExW)(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type,
                                 LPBYTE data, LPDWORD size);
  LONG(WINAPI* RegDeleteValueA)(HKEY key, LPCSTR name);
  // Deletes the key root\path; fails while the key has subkeys.
  LONG(WINAPI* RegDeleteKeyA)(HKEY root, LPCSTR path);
  LONG(WINAPI* RegCloseKey)(HKEY key);

  // Modal box. Returns the button pressed (IDYES, IDNO, IDOK) or 0 on failure.
  int(WINAPI* MessageBoxA)(HWND owner, LPCSTR text, LPCSTR title, UINT type);

  // The same box for UTF-16 texts, which read right on every code page.
  int(WINAPI* MessageBoxW)(HWND owner, LPCWSTR text, LPCWSTR title, UINT type);
  // The language of the user's interface, e.g. 0x040C for French (France).
  LANGID(WINAPI* GetUserDefaultUILanguage)(void);

  // The base of a module's image (null: our own executable's), as the loader
  // mapped it: the headers it accepted at the base, each section at its
  // virtual address, SizeOfImage bytes in all. Null on failure.
  HMODULE(WINAPI* GetModuleHandleA)(LPCSTR name);

  // ANSI to OEM code page; source and target may be the same buffer.
  BOOL(WINAPI* CharToOemA)(LPCSTR source, LPSTR target);

  // Compares UTF-16 texts unit by unit (a count of -1: zero-terminated);
  // with ignoreCase, each unit in upper case first, as the system compares
  // file, key and value names (no locale: é is É, ı stays no I). CSTR_EQUAL
  // when they are the same; 0 on failure.
  int(WINAPI* CompareStringOrdinal)(LPCWSTR a, int aCount, LPCWSTR b, int bCount,
                                    BOOL ignoreCase);

  // Fills each %s in order; writes at most 1024 bytes, terminating zero included.
  int(WINAPIV* wsprintfA)(LPSTR buffer, LPCSTR format, ...);
  // The same for UTF-16: %s takes a UTF-16 string; at most 1024 units.
  int(WINAPIV* wsprintfW)(LPWSTR buffer, LPCWSTR format, ...);

  // Nonzero on success, with both handles of *process to close.
  BOOL(WINAPI* CreateProcessA)(LPCSTR application, LPSTR commandLine,
                               LPSECURITY_ATTRIBUTES processSecurity,
                               LPSECURITY_ATTRIBUTES threadSecurity, BOOL inheritHandles,
                               DWORD creationFlags, LPVOID environment,
                               LPCSTR currentDirectory, LPSTARTUPINFOA startup,
                               LPPROCESS_INFORMATION process);
  // A thread handle, or CurrentThreadHandle() for our own thread.
  BOOL(WINAPI* SetThreadPriority)(HANDLE thread, int priority);
  // A process handle, or CurrentProcessHandle() for our own process.
  BOOL(WINAPI* SetPriorityClass)(HANDLE process, DWORD priorityClass);
  DWORD(WINAPI* ResumeThread)(HANDLE thread);

  // The access token of a process, to close with CloseHandle. FALSE on failure.
  BOOL(WINAPI* OpenProcessToken)(HANDLE process, DWORD access, PHANDLE token);
  // TokenUser: a TOKEN_USER whose SID follows it in the same buffer. FALSE, with
  // ERROR_INSUFFICIENT_BUFFER and the size needed in *needed, when it does not fit.
  BOOL(WINAPI* GetTokenInformation)(HANDLE token, TOKEN_INFORMATION_CLASS kind,
                                    LPVOID buffer, DWORD size, PDWORD needed);
  // An absolute security descriptor with no owner, group or access lists.
  BOOL(WINAPI* InitializeSecurityDescriptor)(PSECURITY_DESCRIPTOR descriptor,
                                             DWORD revision);
  // An empty access list in acl[size]; size and acl are DWORD-aligned.
  BOOL(WINAPI* InitializeAcl)(PACL acl, DWORD size, DWORD revision);
  // Appends an entry allowing mask to sid (copied). FALSE, with
  // ERROR_ALLOTTED_SPACE_EXCEEDED, when the list has no room for it.
  BOOL(WINAPI* AddAccessAllowedAce)(PACL acl, DWORD revision, DWORD mask, PSID sid);
  // The descriptor points at acl, which must outlive every use of it.
  BOOL(WINAPI* SetSecurityDescriptorDacl)(PSECURITY_DESCRIPTOR descriptor, BOOL present,
                                          PACL acl, BOOL defaulted);
  // Sets the bits of interest (only the inheritance bits may be given) to toSet.
  BOOL(WINAPI* SetSecurityDescriptorControl)(PSECURITY_DESCRIPTOR descriptor,
                                             SECURITY_DESCRIPTOR_CONTROL ofInterest,
                                             SECURITY_DESCRIPTOR_CONTROL toSet);

  // Our own process's ID: no other process running has the same.
  DWORD(WINAPI* GetCurrentProcessId)(void);
  // The performance counter's current value into *count (ticks of a fixed,
  // high frequency since start-up: 10 MHz on current Windows). Never fails
  // since Windows XP.
  BOOL(WINAPI* QueryPerformanceCounter)(LARGE_INTEGER* count);

  // Whether the byte begins a double-byte character of the ANSI code page.
  // A process's ANSI code page is fixed when it starts, so the answer never
  // changes during a run.
  BOOL(WINAPI* IsDBCSLeadByte)(BYTE value);

  // The members below serve the NSIS include's plugin (installer/plugin),
  // which applies the uninstaller's rules at install time; the exe binds
  // none of them (BindWin32InstallerOperations).

  // The ANSI code page's number (1252, 932, ...), fixed for the process.
  UINT(WINAPI* GetACP)(void);
  // With LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE (file
  // null), maps an exe or DLL as the loader maps an image, read-only, its
  // code never run: the headers at the base, each section at its virtual
  // address. Returns the base with bit 1 set (a resource image; for a
  // module the process has loaded already, that module, bit 1 clear), to
  // give to FreeLibrary; null on failure (ERROR_FILE_NOT_FOUND,
  // ERROR_PATH_NOT_FOUND, ERROR_BAD_EXE_FORMAT for a file that is no image).
  HMODULE(WINAPI* LoadLibraryExA)(LPCSTR path, HANDLE file, DWORD flags);
  // Unmaps what LoadLibraryExA mapped. FALSE (ERROR_INVALID_HANDLE, say) on failure.
  BOOL(WINAPI* FreeLibrary)(HMODULE module);
};

// The pseudo handles of our own process and thread: the constants that
// GetCurrentProcess and GetCurrentThread return on every Windows, taken by
// every call that takes a process or thread handle.
inline HANDLE CurrentProcessHandle() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
inline HANDLE CurrentThreadHandle() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }

#endif  // PLATFORM_WINDOWS_OPS_H
