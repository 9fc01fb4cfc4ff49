// Files that several programs install into one place (a codec under Common
// Files), counted the way Windows installers agree on: a REG_DWORD value
// under HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\SharedDLLs
// named by the file's full path, holding the number of programs that use it.
//
// The exe and the NSIS include are both 32-bit programs that open the key
// in their own view (no KEY_WOW64_* flag). On 64-bit Windows that view is
// the 32-bit one (WOW64 keeps a separate SharedDLLs key for 32-bit files,
// under Wow6432Node): both sides read and write the same key.
#ifndef UNINSTALL_SHARED_FILES_H
#define UNINSTALL_SHARED_FILES_H

#include "platform/windows_ops.h"

// The key, under HKEY_LOCAL_MACHINE.
constexpr char kSharedFilesKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// Releases this program's use of the logged file path before it is deleted.
// Returns whether the file is to stay because other programs use it:
//   - no value, or the key missing or closed to us: false, the file goes as
//     it would without counts;
//   - a REG_DWORD of 0 or 1: the value is deleted, false (the file goes);
//   - a REG_DWORD above 1: lowered by one, true (the file stays, and is no
//     leftover of ours); when the system refuses the lower count, the file
//     stays all the same: a count that says others use it is never ignored;
//   - any other type or size: a count no one can read, which says that
//     another program shares the file: the value and the file stay, true.
bool KeepSharedFile(const WindowsOps& os, const char* path);

#endif  // UNINSTALL_SHARED_FILES_H
