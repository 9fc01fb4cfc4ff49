// The leftover check: warns once when the install folder still holds anything
// besides the uninstaller's own executable.
#ifndef UNINSTALL_LEFTOVER_CHECK_H
#define UNINSTALL_LEFTOVER_CHECK_H

#include "platform/windows_ops.h"

// Lists installFolder (no trailing backslash; "C:" for a drive's root) with
// the pattern built in patternBuffer[patternSize] and, at the second entry
// whose name does not begin with a dot, shows the leftover warning, naming
// that folder, built in textBuffer[textSize]. Deletes nothing; a folder that
// cannot be listed gives no warning.
void CheckLeftovers(const WindowsOps& os, const char* installFolder, char* patternBuffer,
                    int patternSize, char* textBuffer, int textSize);

#endif  // UNINSTALL_LEFTOVER_CHECK_H
