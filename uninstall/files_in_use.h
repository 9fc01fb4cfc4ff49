// Files in use: before a configured exe deletes anything, the logged files
// that cannot be deleted now, and the programs that hold them.
#ifndef UNINSTALL_FILES_IN_USE_H
#define UNINSTALL_FILES_IN_USE_H

#include "platform/windows_ops.h"

// Room for the holders' names, joined, in UTF-16 units with the zero: a
// configured format (kConfigTextMax) with them fills no more than a box.
constexpr int kHoldersSize = 256;

// Whether the file path names cannot be deleted now, found without changing
// it: a file that exists (no folder) and that another process holds open
// without sharing its deletion (the open with DELETE access and every share
// mode fails with ERROR_SHARING_VIOLATION), or whose deletion, asked for and
// at once withdrawn on that handle, the system refuses with
// ERROR_ACCESS_DENIED (an executable that runs, a loaded DLL; a device
// fails otherwise). A read-only file is only opened: the system refuses its
// deletion for the attribute, which the deletion clears first.
bool IsFileInUse(const WindowsOps& os, const char* path);

// Counts the files the log names that IsFileInUse finds, each line read as
// DeleteLoggedFiles reads it, our own executable (ownPath, in any case) passed over (it runs; the
// removal script deletes it once the run ended). When there is any,
// holders (room for kHoldersSize units) gets the names of the programs
// holding them, as the Restart Manager tells them (rstrtmgr.dll, loaded
// from the system folder, only when it is there), joined with ", ", each
// once, as many as fit whole ("..." after them when one did not); empty
// when the system cannot tell.
int FindFilesInUse(const WindowsOps& os, const char* logPath, const char* ownPath, WCHAR* holders);

// FindFilesInUse over a log already open (read from where it stands), for
// the installer, which looks before it overwrites or removes an earlier
// install's files. firstInUse (room for MAX_PATH bytes) gets the first
// file found in use, "" when there is none.
int FindLoggedFilesInUse(const WindowsOps& os, HANDLE log, const char* ownPath, WCHAR* holders,
                         char* firstInUse);

// Whether the one file path names is in use (IsFileInUse); holders as
// FindFilesInUse gives them.
bool FindFileInUse(const WindowsOps& os, const char* path, WCHAR* holders);

#endif  // UNINSTALL_FILES_IN_USE_H
