// The uninstall entry as the NSIS include reads it before it writes one or
// runs the uninstaller it names, by the exe's own rule (uninstall_entry.h):
// an entry of the same key name that names another program is never taken
// over, and an entry whose uninstaller cannot be read is not ours.
#ifndef UNINSTALL_INSTALLER_ENTRY_H
#define UNINSTALL_INSTALLER_ENTRY_H

#include "platform/windows_ops.h"

enum EntryFinding {
  kEntryMissing,     // no entry of that key name
  kEntryNamesThis,   // it names the uninstaller asked about (or its folder)
  kEntryNamesOther,  // it names something else, nothing, or cannot be read
};

// What the entry keyName (UTF-16) under root's uninstall parent
// (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, in the caller's registry view)
// says of the uninstaller exe (UTF-16, a full path): EntryNamesUninstaller.
// A key name without an exact ANSI form, or an entry that cannot be opened
// for reading, counts as another's.
EntryFinding JudgeEntry(const WindowsOps& os, HKEY root, const WCHAR* keyName, const WCHAR* exe);

enum NamedUninstaller {
  kUninstallerNone,        // no entry of that key name
  kUninstallerNamed,       // its UninstallString names *exe, in InstallLocation if it has one
  kUninstallerUnreadable,  // no UninstallString the rule reads (missing, REG_EXPAND_SZ, ...)
  kUninstallerElsewhere,   // *exe, which does not lie in the InstallLocation it gives
};

// The uninstaller that the entry keyName names, into exe[size] (UTF-16;
// empty but for kUninstallerNamed and kUninstallerElsewhere).
NamedUninstaller FindEntryUninstaller(const WindowsOps& os, HKEY root, const WCHAR* keyName,
                                      WCHAR* exe, int size);

#endif  // UNINSTALL_INSTALLER_ENTRY_H
