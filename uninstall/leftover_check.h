// The leftover check: warns once when the install folder still holds anything
// besides the uninstaller's own executable.
#ifndef UNINSTALL_LEFTOVER_CHECK_H
#define UNINSTALL_LEFTOVER_CHECK_H

#include "platform/windows_ops.h"
#include "uninstall/boxes.h"

// Lists installFolder (no trailing backslash; "C:" for a drive's root) and,
// at the second entry whose name does not begin with a dot (in a configured
// exe: that is not "." or ".."), shows the leftover warning, naming that
// folder. Returns whether it found leftovers.
// Deletes nothing; a folder that cannot be listed counts as holding none.
bool CheckLeftovers(const WindowsOps& os, const char* installFolder, const Dialogue& dialogue);

#endif  // UNINSTALL_LEFTOVER_CHECK_H
