// The uninstall run: the stages in their fixed order, from the switch to the end.
#ifndef UNINSTALL_RUN_H
#define UNINSTALL_RUN_H

#include "platform/windows_ops.h"

// Size of the run's text buffer: messages and registry key paths.
constexpr int kTextBufferSize = 1024;

// Performs the whole run once. argumentText follows the program's name on the
// command line. Returns the exit code, which is 0 on every path.
int RunUninstall(const WindowsOps& os, const char* argumentText);

#endif  // UNINSTALL_RUN_H
