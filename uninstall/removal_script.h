// The removal script: a batch file at the root of the current drive that,
// once our process has ended, deletes our executable, removes the emptied
// install folder and deletes itself.
#ifndef UNINSTALL_REMOVAL_SCRIPT_H
#define UNINSTALL_REMOVAL_SCRIPT_H

#include "platform/windows_ops.h"

// Writes the script at the root of the current drive, as "\DelUS.bat" or,
// when another run's script holds that name, "\DelUS1.bat" to "\DelUS99.bat",
// and starts it hidden, suspended and at idle priority, raises our own
// priority, then lets it run. The file is created new with an access list of
// its own (the running user, SYSTEM and Administrators). ownPath and
// installFolder are the run's; when our path fetched again is not the same,
// when the script's code page cannot name either exactly, or when the file
// cannot be made or written whole, no script is left and nothing is started.
void LaunchRemovalScript(const WindowsOps& os, const char* ownPath, const char* installFolder);

#endif  // UNINSTALL_REMOVAL_SCRIPT_H
