// The removal script: a batch file at the root of the current drive that,
// once our process has ended, deletes our executable, removes the emptied
// install folder and deletes itself.
#ifndef UNINSTALL_REMOVAL_SCRIPT_H
#define UNINSTALL_REMOVAL_SCRIPT_H

#include "platform/windows_ops.h"

// Writes "\DelUS.bat" and starts it hidden, suspended and at idle priority,
// raises our own priority, then lets it run. The file is created new with an
// access list of its own (the running user, SYSTEM and Administrators); when
// that cannot be done, no script is written and nothing is started.
void LaunchRemovalScript(const WindowsOps& os);

#endif  // UNINSTALL_REMOVAL_SCRIPT_H
