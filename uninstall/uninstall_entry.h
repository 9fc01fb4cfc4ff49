// Whose an uninstall entry is: the one rule by which the exe, before it
// deletes the entry, and the NSIS include, before it writes one (through
// its plugin), tell that the entry names an uninstaller or its folder.
#ifndef UNINSTALL_UNINSTALL_ENTRY_H
#define UNINSTALL_UNINSTALL_ENTRY_H

#include "platform/windows_ops.h"

// Room for a value that names a path: a quoted path of MAX_PATH units and
// what may follow it, and the zero added after the data.
constexpr DWORD kEntryValueUnits = 2 * MAX_PATH + 1;

// The path that the REG_SZ value name of the open entry key names, read
// into text[kEntryValueUnits]: the text between its first pair of quotation
// marks when it begins with one (what follows is the command's arguments),
// else the whole value. *path and *count give it. False for a value that is
// missing, of another type (an unexpanded REG_EXPAND_SZ names no path), too
// long, or whose quotation marks do not close or stand inside the path.
bool EntryValuePath(const WindowsOps& os, HKEY key, const char* name, WCHAR* text,
                    const WCHAR** path, int* count);

// Whether the open entry key's InstallLocation, less one trailing
// backslash, names the folder of exe[length] (UTF-16, a full path),
// compared as the system compares names (case ignored).
bool EntryNamesFolderOf(const WindowsOps& os, HKEY key, const WCHAR* exe, int length);

// Whether the open entry key names the uninstaller at exe[length]: its
// UninstallString names exe, or its InstallLocation exe's folder.
bool EntryNamesUninstaller(const WindowsOps& os, HKEY key, const WCHAR* exe, int length);

#endif  // UNINSTALL_UNINSTALL_ENTRY_H
