// Paths that name exactly the file they stand for: the last backslash found
// by characters, full paths, and our own path checked against the system's
// own (UTF-16) form of it.
#ifndef UNINSTALL_PATHS_H
#define UNINSTALL_PATHS_H

#include "platform/windows_ops.h"

// Index of the last character equal to the single-byte character value in
// text, or -1, found by characters (uninstall/characters.h): the second byte
// of a double-byte character never counts, and the walk ends before a lead
// byte right before the zero.
int FindLastCharacter(const WindowsOps& os, const char* text, char value);

// Whether text begins with a drive root: a drive letter, a colon and a
// backslash.
bool BeginsWithDriveRoot(const char* text);

// Whether path names a file by its full path: a drive letter, a colon and a
// backslash, or \\server\share. Anything else (a.txt, ..\a, \a, C:a) would be
// taken relative to whatever the current directory is; device and raw paths
// (\\.\, \\?\) are no file an installer logs. A path that is not whole (a
// lead byte right before its end) names no file of its own: false.
bool IsFullPath(const WindowsOps& os, const char* path);

// Whether a folder (no trailing backslash) is a root, which holds every
// program's folders: a drive's ("C:", no backslash) or a network share's
// ("\\server\share", the server and the share's name, nothing below).
bool IsRootFolder(const WindowsOps& os, const char* folder);

// Whether a and b, ANSI paths, are the same text as Windows compares names
// (case ignored, CompareStringOrdinal): on a folder that ignores case, one
// file. False when either is no text of the ANSI code page.
bool SamePathIgnoringCase(const WindowsOps& os, const char* a, const char* b);

enum OwnPathPart { OwnExecutable, OwnFolder };

// Whether text, read in codePage (CP_ACP, CP_OEMCP), is exactly our
// executable's true path, or its folder (without the trailing backslash).
// False too when the true path cannot be had.
bool NamesOwnPath(const WindowsOps& os, UINT codePage, const char* text, OwnPathPart part);

// Our executable's path, zero-terminated in buffer[size], as the ANSI
// functions take it. Fails when the system reports none, when it was cut to
// fit, or when it is not exactly the true path: an ANSI code page that lacks
// a character of it gets a best-fit stand-in, which names another file.
bool FetchOwnPath(const WindowsOps& os, char* buffer, int size);

// The paths the run works out once, in stage 2, for the stages that follow.
struct InstallPaths {
  char ownPath[MAX_PATH];        // our executable, exactly as the system names it
  char installFolder[MAX_PATH];  // ownPath before its last backslash: "C:" for a root
  char logPath[MAX_PATH];        // installFolder, a backslash and the log's name
};

// Fills paths from our own executable's path. Fails when the path is unknown,
// was cut to fit, is not exactly the true path, has no backslash, or the log
// path would not fit.
bool LocateInstallLog(const WindowsOps& os, InstallPaths* paths);

#endif  // UNINSTALL_PATHS_H
