// What the installer made outside the install folder, named in the install
// log by lines that end with a backslash:
//   C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Demo\   a folder;
//   HKEY_CURRENT_USER\Software\Quevarin\                       a key (also
//                                                HKEY_LOCAL_MACHINE\...\).
// Such a line names no file: the unconfigured exe's DeleteFileA fails on a
// folder and never sees a key (no full path), so both stay there as they
// always did. A configured exe removes them once they are empty, deepest
// first, each only when nothing on its path is a link.
#ifndef UNINSTALL_MADE_ENTRIES_H
#define UNINSTALL_MADE_ENTRIES_H

#include "platform/windows_ops.h"
#include "uninstall/configuration.h"

enum MadeKind { kMadeFolder, kMadeKey };

// How deep the entry of kind that line names lies: the number of its names
// (C:\A\B\ has 2, HKEY_CURRENT_USER\Software\V\ has 2), or 0 when line names
// no such entry:
//   a folder: a drive letter, a colon, a backslash, then names each ended by
//     one backslash (found by characters), none empty, none ending in a dot
//     or a space (Win32 would drop it and name another folder), no "/" or
//     ":" in any;
//   a key: HKEY_CURRENT_USER\ or HKEY_LOCAL_MACHINE\ (those bytes), then
//     names each ended by one backslash, none empty, a vendor's own key
//     (IsVendorKeyPath: Software\<vendor>[\...]); none under
//     HKEY_LOCAL_MACHINE for a per-user install (perUser).
int MadeDepth(const WindowsOps& os, const char* line, MadeKind kind, bool perUser);

// Whether line names a folder or a key the installer made, of either
// kind, whoever installed: what an install over an earlier one carries
// from its log, as the uninstall will remove it.
inline bool NamesMadeEntry(const WindowsOps& os, const char* line) {
  return MadeDepth(os, line, kMadeFolder, false) > 0 || MadeDepth(os, line, kMadeKey, false) > 0;
}

// Removes every entry of kind that the log at logPath names, deepest first
// (one pass over the log for each depth, so a parent comes after all its
// subfolders or subkeys, wherever the log lists them). A folder goes when
// it is empty and no folder on its path is a junction or link; a key when it
// has no value and no subkey and no key on its path is a link. Returns
// whether the system refused to remove one that was empty: one that holds
// something (another program's shared file or settings, the user's own
// shortcut) or lies through a link is left on purpose and is no entry of
// ours that stays, like one that is gone already.
bool RemoveMadeEntries(const WindowsOps& os, const char* logPath, MadeKind kind,
                       const Configuration& config);

// The folders the log names as made that hold installFolder, which is still
// there while the run goes on (a vendor's folder around
// C:\Program Files\<vendor>\Demo): bit n of the result stands for the one of n
// names (1 to kMadeAroundMax - 1), named byte for byte as the system names
// our own executable, each folder on its way a plain one. The removal
// script removes them after the install folder, deepest first, when they
// are empty.
constexpr int kMadeAroundMax = 32;
DWORD MadeFoldersAround(const WindowsOps& os, const char* logPath, const char* installFolder);

#endif  // UNINSTALL_MADE_ENTRIES_H
