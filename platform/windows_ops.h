// The list of operations through which the uninstall stages reach Windows.
// Each member has the name, arguments and calling convention of the Win32 call
// it stands for; the real binding points the members at the system's own
// functions, the simulated Windows of the host tests points them at its model.
// Each member's comment is its contract: what it is given, what it returns,
// and what the stages rely on; they examine only the results named there.
// Paths and key paths are in the ANSI code page, read by its characters: one
// that ends in a lead byte alone names something else (Wine drops the
// byte), and the stages never hand one on (uninstall/characters.h).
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
  // a text that converts with *usedDefault FALSE is exact. UTF-8 (65001,
  // given or as the ANSI code page) refuses that flag (ERROR_INVALID_FLAGS)
  // and a defaultChar or usedDefault (ERROR_INVALID_PARAMETER): it takes
  // WC_ERR_INVALID_CHARS, with which a lone surrogate, the one unit it cannot
  // hold, fails the call (ERROR_NO_UNICODE_TRANSLATION). size -1: text is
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
  // The process's current directory into buffer[size]: a drive's root with
  // its backslash (C:\), any other folder without one, or a UNC path.
  // Returns its length; 0 on failure; more than size - 1 (the size needed)
  // when it does not fit.
  DWORD(WINAPI* GetCurrentDirectoryA)(DWORD size, LPSTR buffer);
  // Makes the folder path names the process's current directory, which
  // the process then holds open: that folder cannot be removed meanwhile.
  // FALSE when it names no folder (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
  // ERROR_DIRECTORY for a file), with the current directory as it was.
  BOOL(WINAPI* SetCurrentDirectoryA)(LPCSTR path);

  // Opens or creates the file path names, with the access, sharing (0: none
  // while the handle is open), disposition and attributes given; security
  // applies only to a file that is created. A handle to close with
  // CloseHandle, or INVALID_HANDLE_VALUE on failure; CREATE_NEW fails with
  // ERROR_FILE_EXISTS or ERROR_ALREADY_EXISTS when a file or a folder holds
  // the name, and never opens what holds it.
  HANDLE(WINAPI* CreateFileA)(LPCSTR path, DWORD access, DWORD shareMode,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition,
                              DWORD flagsAndAttributes, HANDLE templateFile);

  // On a file opened with DELETE access, kind FileDispositionInfo with a
  // FileDisposition (one byte, below): TRUE asks for the file's deletion when
  // its last handle closes, FALSE withdraws the request. FALSE, with
  // ERROR_ACCESS_DENIED, for a file that may not be deleted: an executable
  // that runs, a DLL that a process has loaded, a read-only file.
  BOOL(WINAPI* SetFileInformationByHandle)(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind,
                                           LPVOID info, DWORD size);

  // Reads up to toRead bytes from the file's position on into buffer, which
  // has room for them, and moves the position past them. TRUE with *read
  // the bytes read (0 at the end of the file); FALSE on failure, with the
  // position where it was.
  BOOL(WINAPI* ReadFile)(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read,
                         LPOVERLAPPED overlapped);

  // Writes toWrite bytes of data at the file's position. TRUE with *written
  // the bytes written, which may be fewer (a full disk): the caller compares
  // it with toWrite; FALSE on failure.
  BOOL(WINAPI* WriteFile)(HANDLE file, LPCVOID data, DWORD toWrite, LPDWORD written,
                          LPOVERLAPPED overlapped);

  // Releases a file, token, process or thread handle; a process or thread
  // goes on running. FALSE for a handle that is not open.
  BOOL(WINAPI* CloseHandle)(HANDLE handle);

  // Deletes the file path names. FALSE on a folder, a read-only file, a
  // file open without delete sharing, a missing file (ERROR_FILE_NOT_FOUND,
  // ERROR_PATH_NOT_FOUND) and a device name.
  BOOL(WINAPI* DeleteFileA)(LPCSTR path);
  // Removes the folder path names when it is empty; FALSE for any other
  // (ERROR_DIR_NOT_EMPTY) and for a file. A junction or a folder link is
  // removed itself, not what it points to.
  BOOL(WINAPI* RemoveDirectoryA)(LPCSTR path);
  // The FILE_ATTRIBUTE_* bits of the file or folder path names (a link's
  // own, FILE_ATTRIBUTE_REPARSE_POINT among them); INVALID_FILE_ATTRIBUTES,
  // which has every bit set, when there is none or on failure.
  DWORD(WINAPI* GetFileAttributesA)(LPCSTR path);
  // Sets the attributes of the file path names to those given that may be
  // set (read-only, hidden, system, archive, ...); FILE_ATTRIBUTE_NORMAL
  // stands alone. FALSE on failure, with the attributes as they were.
  BOOL(WINAPI* SetFileAttributesA)(LPCSTR path, DWORD attributes);

  // Lists a folder (pattern: folder\*.*), "." and ".." included: the first
  // entry into *entry and a handle for the rest, to close with FindClose;
  // INVALID_HANDLE_VALUE when there is no entry or on failure.
  HANDLE(WINAPI* FindFirstFileA)(LPCSTR pattern, LPWIN32_FIND_DATAA entry);
  // The next entry into *entry; FALSE when there is none more or on failure.
  BOOL(WINAPI* FindNextFileA)(HANDLE find, LPWIN32_FIND_DATAA entry);
  // Ends a listing and releases its handle.
  BOOL(WINAPI* FindClose)(HANDLE find);

  // Opens root\path with access, creating the key and any missing parents
  // (without a class: keyClass is an empty, writable string). ERROR_SUCCESS
  // with *key to close with RegCloseKey and *disposition REG_CREATED_NEW_KEY
  // or REG_OPENED_EXISTING_KEY; an error code otherwise (ERROR_ACCESS_DENIED
  // when the system refuses that access). Follows symbolic links.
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
  // Deletes the named value of an open key. ERROR_SUCCESS, or an error code
  // (ERROR_FILE_NOT_FOUND when there is none); the stages go on either way.
  LONG(WINAPI* RegDeleteValueA)(HKEY key, LPCSTR name);
  // Sets the named value of an open key (opened with KEY_SET_VALUE) to
  // data[size] of type, replacing one of that name whatever its type.
  // ERROR_SUCCESS or an error code; nothing changes on failure.
  LONG(WINAPI* RegSetValueExA)(HKEY key, LPCSTR name, DWORD reserved, DWORD type,
                               const BYTE* data, DWORD size);
  // What an open key (opened with KEY_QUERY_VALUE) holds: the counts of its
  // subkeys and of its values into *subkeys and *values (each may be null;
  // the stages pass null for every other out-parameter). ERROR_SUCCESS or an
  // error code, with the counts unset.
  LONG(WINAPI* RegQueryInfoKeyA)(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved,
                                 LPDWORD subkeys, LPDWORD maxSubkeyLength,
                                 LPDWORD maxClassLength, LPDWORD values,
                                 LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                                 LPDWORD securityDescriptorSize, FILETIME* lastWriteTime);
  // Deletes the key root\path, with the values it still holds; fails while
  // the key has subkeys. ERROR_SUCCESS or an error code.
  LONG(WINAPI* RegDeleteKeyA)(HKEY root, LPCSTR path);
  // The name of the open key's subkey number index (0 first; the key was
  // opened with KEY_ENUMERATE_SUB_KEYS) into name[*nameSize], *nameSize
  // counting the zero; ERROR_SUCCESS with *nameSize the name's length
  // without it. ERROR_NO_MORE_ITEMS past the last subkey; ERROR_MORE_DATA
  // when the name does not fit. reserved, keyClass, classSize and lastWrite
  // are null here. Deleting a subkey moves those after it down one index.
  LONG(WINAPI* RegEnumKeyExA)(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize,
                              LPDWORD reserved, LPSTR keyClass, LPDWORD classSize,
                              PFILETIME lastWrite);
  // Releases an open key.
  LONG(WINAPI* RegCloseKey)(HKEY key);

  // A modal box with text and title in the ANSI code page, its buttons and
  // icon given by type. Returns the button pressed (IDYES, IDNO, IDOK), or 0
  // when no box could be shown.
  int(WINAPI* MessageBoxA)(HWND owner, LPCSTR text, LPCSTR title, UINT type);

  // The same box for UTF-16 texts, which read right on every code page;
  // the same answers.
  int(WINAPI* MessageBoxW)(HWND owner, LPCWSTR text, LPCWSTR title, UINT type);
  // The language of the user's interface, e.g. 0x040C for French (France).
  LANGID(WINAPI* GetUserDefaultUILanguage)(void);

  // The base of a module's image (null: our own executable's), as the loader
  // mapped it: the headers it accepted at the base, each section at its
  // virtual address, SizeOfImage bytes in all. Null on failure.
  HMODULE(WINAPI* GetModuleHandleA)(LPCSTR name);

  // source, zero-terminated in the ANSI code page, into target in the OEM
  // code page, as long with its zero (target has that room); source and
  // target may be the same buffer. A character the OEM code page lacks
  // becomes a best-fit stand-in or '?': the caller reads the result back to
  // see that it is exact. Returns TRUE.
  BOOL(WINAPI* CharToOemA)(LPCSTR source, LPSTR target);

  // Compares UTF-16 texts unit by unit (a count of -1: zero-terminated);
  // with ignoreCase, each unit in upper case first, as the system compares
  // file, key and value names (no locale: é is É, ı stays no I). CSTR_EQUAL
  // when they are the same; 0 on failure.
  int(WINAPI* CompareStringOrdinal)(LPCWSTR a, int aCount, LPCWSTR b, int bCount,
                                    BOOL ignoreCase);

  // Writes format into buffer (room for 1024 bytes), each %s filled with
  // the next argument, a zero-terminated string. Returns the bytes written,
  // the zero not counted; a text of 1023 bytes or more is cut to 1023 and
  // the call returns 1024, which tells the caller it was cut.
  int(WINAPIV* wsprintfA)(LPSTR buffer, LPCSTR format, ...);
  // The same for UTF-16: %s takes a UTF-16 string; buffer has room for
  // 1024 units, and the count is in units.
  int(WINAPIV* wsprintfW)(LPWSTR buffer, LPCWSTR format, ...);

  // Starts application (its full path) with the writable commandLine, the
  // creation flags, the current directory and *startup given. TRUE with
  // both handles of *process, to close with CloseHandle; FALSE when nothing
  // was started.
  BOOL(WINAPI* CreateProcessA)(LPCSTR application, LPSTR commandLine,
                               LPSECURITY_ATTRIBUTES processSecurity,
                               LPSECURITY_ATTRIBUTES threadSecurity, BOOL inheritHandles,
                               DWORD creationFlags, LPVOID environment,
                               LPCSTR currentDirectory, LPSTARTUPINFOA startup,
                               LPPROCESS_INFORMATION process);
  // Sets a thread's priority (THREAD_PRIORITY_*): a thread handle, or
  // CurrentThreadHandle() for our own thread. FALSE on failure, which only
  // changes how soon the script's retries begin.
  BOOL(WINAPI* SetThreadPriority)(HANDLE thread, int priority);
  // Sets a process's priority class (*_PRIORITY_CLASS): a process handle, or
  // CurrentProcessHandle() for our own process. FALSE on failure.
  BOOL(WINAPI* SetPriorityClass)(HANDLE process, DWORD priorityClass);
  // Lets a thread started with CREATE_SUSPENDED run. Returns its suspend
  // count before the call (1: it runs now), or (DWORD)-1 on failure.
  DWORD(WINAPI* ResumeThread)(HANDLE thread);

  // The access token of a process (CurrentProcessHandle()) with the access
  // given, into *token, to close with CloseHandle. FALSE on failure.
  BOOL(WINAPI* OpenProcessToken)(HANDLE process, DWORD access, PHANDLE token);
  // TokenUser: a TOKEN_USER whose SID follows it in the same buffer. FALSE, with
  // ERROR_INSUFFICIENT_BUFFER and the size needed in *needed, when it does not fit.
  BOOL(WINAPI* GetTokenInformation)(HANDLE token, TOKEN_INFORMATION_CLASS kind,
                                    LPVOID buffer, DWORD size, PDWORD needed);
  // Makes *descriptor an absolute security descriptor of that revision with
  // no owner, group or access lists. FALSE on failure.
  BOOL(WINAPI* InitializeSecurityDescriptor)(PSECURITY_DESCRIPTOR descriptor,
                                             DWORD revision);
  // Makes acl[size] an empty access list of that revision; size and acl are
  // DWORD-aligned. FALSE when size is too small.
  BOOL(WINAPI* InitializeAcl)(PACL acl, DWORD size, DWORD revision);
  // Appends an entry allowing mask to sid (copied). FALSE, with
  // ERROR_ALLOTTED_SPACE_EXCEEDED, when the list has no room for it.
  BOOL(WINAPI* AddAccessAllowedAce)(PACL acl, DWORD revision, DWORD mask, PSID sid);
  // Gives the descriptor acl as its access list (present TRUE, defaulted
  // FALSE); the descriptor points at acl, which must outlive every use of
  // it. FALSE on failure.
  BOOL(WINAPI* SetSecurityDescriptorDacl)(PSECURITY_DESCRIPTOR descriptor, BOOL present,
                                          PACL acl, BOOL defaulted);
  // Sets the descriptor's control bits of interest (only the inheritance
  // bits, SE_DACL_PROTECTED among them, may be given) to toSet. FALSE on
  // failure.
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

  // The ANSI code page's number (1252, 932, 65001, ...), fixed for the process.
  UINT(WINAPI* GetACP)(void);

  // With flags 0 and a full path (file null), loads that DLL, and the DLLs
  // it needs as the process searches them (the system folder only, once
  // the entry point restricted the search): the module, to give to
  // FreeLibrary; null on failure (ERROR_MOD_NOT_FOUND when there is none). With LOAD_LIBRARY_AS_IMAGE_RESOURCE |
  // LOAD_LIBRARY_AS_DATAFILE, maps an exe or DLL as the loader maps an
  // image, read-only, its code never run: the headers at the base, each
  // section at its virtual address. Returns the base with bit 1 set (a
  // resource image; for a module the process has loaded already, that
  // module, bit 1 clear); null on failure (ERROR_FILE_NOT_FOUND,
  // ERROR_PATH_NOT_FOUND, ERROR_BAD_EXE_FORMAT for a file that is no image).
  HMODULE(WINAPI* LoadLibraryExA)(LPCSTR path, HANDLE file, DWORD flags);
  // The address of a function a loaded module exports by that name; null
  // when it exports none (ERROR_PROC_NOT_FOUND).
  FARPROC(WINAPI* GetProcAddress)(HMODULE module, LPCSTR name);
  // Unloads or unmaps what LoadLibraryExA gave. FALSE (ERROR_INVALID_HANDLE,
  // say) on failure.
  BOOL(WINAPI* FreeLibrary)(HMODULE module);
};

// The pseudo handles of our own process and thread: the constants that
// GetCurrentProcess and GetCurrentThread return on every Windows, taken by
// every call that takes a process or thread handle.
inline HANDLE CurrentProcessHandle() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
inline HANDLE CurrentThreadHandle() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }

// The data of SetFileInformationByHandle's FileDispositionInfo
// (FILE_DISPOSITION_INFO, whose one BOOLEAN member the system headers name
// after a function).
struct FileDisposition {
  BYTE deleteFile;
};

#endif  // PLATFORM_WINDOWS_OPS_H
