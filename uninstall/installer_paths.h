// The uninstaller's rules for a path, as the NSIS include applies them at
// install time, on the machine's own ANSI code page, through its plugin
// (installer/plugin): whether a path may be logged, whether the install
// folder will do, and the program name that the main file gives.
#ifndef UNINSTALL_INSTALLER_PATHS_H
#define UNINSTALL_INSTALLER_PATHS_H

#include "platform/windows_ops.h"

// Why a path may not be logged, or kPathLogged.
enum PathVerdict {
  kPathLogged,
  kPathNoExactForm,    // the ANSI code page has no exact form of it (no best fit)
  kPathTooLong,        // over kLogLineMax bytes in the ANSI code page
  kPathHoldsWildcard,  // * ? < > | " or a control byte: no file's name
  kPathNotFull,        // no full path (IsFullPath): the uninstaller never deletes it
  kPathNotBelow,       // no plain path below the install folder (FoldersBelow)
  kPathIsUninstaller,  // the uninstaller or its log, which no log lists
  kPathInRoot,         // an install folder that is a drive's or a share's root
  kPathNotWhole,       // an earlier log's line that shares its text line with more
  kPathNotAsWritten,   // an earlier log's line whose bytes read back as another text
  kPathNotShortcut,    // an earlier log's line directly in a shortcut folder, no .lnk or .url
};

// Where a path to log lies.
enum PathPlace {
  kBelowInstallFolder,  // a file the install puts into the install folder
  kAnywhere,            // a file the script makes anywhere, by its full path
};

// The length in bytes of text (zero-terminated UTF-16) in the ANSI code
// page, its zero not counted; -1 when the code page has no exact form of it
// (a best-fit stand-in would name another file).
int ExactAnsiLength(const WindowsOps& os, const WCHAR* text);

// That exact form, its zero included, into ansi[size]: its length, or -1
// when there is none or it does not fit.
int ExactAnsiForm(const WindowsOps& os, const WCHAR* text, char* ansi, int size);

// Whether the two paths (ANSI) are one name as Windows compares names: in
// UTF-16, case ignored.
bool SameAnsiName(const WindowsOps& os, const char* a, const char* b);

// Whether path (ANSI, exactly as it will be logged) may be a line of the log
// of the install in installFolder (ANSI, no trailing backslash): at most
// kLogLineMax bytes, no wildcard or control byte, a full path, when place
// says so a plain path below installFolder, and neither the uninstaller nor
// its log.
PathVerdict JudgeLoggedPath(const WindowsOps& os, const char* installFolder, const char* path,
                            PathPlace place);

// The same for both paths in UTF-16 (as NSIS holds them): kPathNoExactForm
// when either has no exact ANSI form. *bytes gets the path's length in the
// ANSI code page (0 when it has no exact form).
PathVerdict JudgeWidePath(const WindowsOps& os, const WCHAR* installFolder, const WCHAR* path,
                          PathPlace place, int* bytes);

// Whether the install folder (UTF-16, as $INSTDIR, a trailing backslash
// allowed) will do: no drive's root (the uninstaller removes no folder
// there, and a root holds every program's folders), and the uninstaller in
// it a path that may be logged. *bytes as for JudgeWidePath, of the
// uninstaller's path.
PathVerdict JudgeInstallFolder(const WindowsOps& os, const WCHAR* folder, int* bytes);

// Whether the install folder (UTF-16, as $INSTDIR) or an existing folder
// above it, below its root (C:\ or \\server\share), is a reparse point (a
// junction or a symbolic link): whoever made it could later point it
// elsewhere, at a folder with a planted log. The first one, outermost
// first, goes into found[size] (UTF-16). A folder without an exact ANSI
// form counts as one, into found whole.
bool FindReparseFolder(const WindowsOps& os, const WCHAR* folder, WCHAR* found, int size);

// The program name that the main file's path (UTF-16) gives the
// uninstaller: DeriveProgramName on its exact ANSI form, back in UTF-16,
// into name[size]. False when it gives none (or the path has no exact form).
bool ProgramNameOf(const WindowsOps& os, const WCHAR* path, WCHAR* name, int size);

#endif  // UNINSTALL_INSTALLER_PATHS_H
