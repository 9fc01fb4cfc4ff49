// The leftover check: warns once when the install folder still holds anything
// besides the uninstaller's own executable.
#ifndef UNINSTALL_LEFTOVER_CHECK_H
#define UNINSTALL_LEFTOVER_CHECK_H

#include "platform/windows_ops.h"

// Lists the folder of logPath with the pattern built in nameBuffer (MAX_PATH
// bytes) and, at the second entry whose name does not begin with a dot, shows
// the leftover warning built in textBuffer (kTextBufferSize bytes). Deletes
// nothing; a folder that cannot be listed gives no warning.
void CheckLeftovers(const WindowsOps& os, const char* logPath, char* nameBuffer,
                    char* textBuffer);

#endif  // UNINSTALL_LEFTOVER_CHECK_H
