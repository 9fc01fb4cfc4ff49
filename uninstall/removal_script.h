// The removal script: a batch file at the root of a drive that, once our
// process has ended, deletes our executable, removes the emptied install
// folder and deletes itself.
#ifndef UNINSTALL_REMOVAL_SCRIPT_H
#define UNINSTALL_REMOVAL_SCRIPT_H

#include "platform/windows_ops.h"
#include "uninstall/paths.h"

// Whether the script can name text, our executable's path or its folder
// after CharToOemA, between quotation marks: it holds no quotation mark and
// no control byte, and reads back in the OEM code page as exactly that true
// path (no best-fit stand-in).
bool CanScriptName(const WindowsOps& os, const char* text, OwnPathPart part);

// Writes the script at the root of the current drive (of the system folder's
// drive when the current directory is on none), as "X:\DelUS.bat" or, when
// another run's script (or any file or folder) holds that name, "X:\DelUS1.bat"
// to "X:\DelUS99.bat", then up to 16 names "X:\DelUS-" and eight hexadecimal
// digits that no one can foresee; a name is passed over only when it is
// taken. It starts it with the system's own command interpreter, hidden,
// suspended and at idle priority; clears our executable's read-only, hidden and system
// attributes, raises our own priority, then lets the script run. The script
// gives up after about half a minute if our executable cannot be deleted.
// The file is created new with an access list of its own (the running user,
// SYSTEM and Administrators). ownPath and installFolder are the run's; when
// our path fetched again is not the same, when the script's code page cannot
// name either exactly, when the system folder cannot be named exactly, or
// when the file cannot be made or written whole or its interpreter started,
// no script is left and false is returned. madeAround (MadeFoldersAround):
// the folders around the install folder that the installer made, which the
// script removes after it, deepest first, when they are empty.
bool LaunchRemovalScript(const WindowsOps& os, const char* ownPath, const char* installFolder,
                         DWORD madeAround = 0);

// Makes the root the script will be written to (as LaunchRemovalScript
// chooses it) our current directory, which the process holds open: a current
// directory inside the install folder would keep that folder. Nothing
// changes when the system folder cannot be named.
void MoveToScriptRoot(const WindowsOps& os);

// Whether our process runs as LocalSystem (S-1-5-18), as deployment tools
// start it; false when its token cannot be read.
bool RunsAsLocalSystem(const WindowsOps& os);

#endif  // UNINSTALL_REMOVAL_SCRIPT_H
