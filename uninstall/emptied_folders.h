// The folders that the deletions of the install log's files leave empty, for
// an exe configured to remove them: only those on a logged path, strictly
// below the install folder named exactly as the system names our own
// executable, never below a drive's or a share's root, and never through a
// junction or link.
#ifndef UNINSTALL_EMPTIED_FOLDERS_H
#define UNINSTALL_EMPTIED_FOLDERS_H

#include "platform/windows_ops.h"

// The most folders a path of MAX_PATH - 1 bytes can name below another.
constexpr int kFoldersMax = MAX_PATH / 2;

// When line is a plain path below installFolder, the places of the
// backslashes that end the folders on its way, outermost first, into
// ends[kFoldersMax], and their number (0 for a file in installFolder
// itself); -1 when it is no plain path below installFolder. A plain path is
// installFolder byte for byte (no case folding: where a folder is
// case-sensitive, C:\Apps\demo is another program's folder than
// C:\Apps\Demo), a backslash, then one or more folder names and a file name,
// separated by single backslashes (found by characters), none of them empty,
// "." or "..", none ending in a dot or a space (Win32 would drop it and name
// another folder), and no "/" or ":" anywhere after installFolder. A root
// (IsRootFolder: "C:", "\\server\share") holds every program's folders:
// nothing is below it, -1.
int FoldersBelow(const WindowsOps& os, const char* line, const char* installFolder, int* ends);

// For a plain path below installFolder whose file this run has just deleted:
// removes the folders between the file and installFolder that are empty,
// deepest first, and stops at the first that stays. Nothing is removed when
// a folder on the way is missing, is no folder, or is a junction or link
// (FILE_ATTRIBUTE_REPARSE_POINT).
void RemoveEmptiedFolders(const WindowsOps& os, const char* line, const char* installFolder);

#endif  // UNINSTALL_EMPTIED_FOLDERS_H
