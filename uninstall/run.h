// The uninstall run: the stages in their fixed order, from the switch to the end.
#ifndef UNINSTALL_RUN_H
#define UNINSTALL_RUN_H

#include "platform/windows_ops.h"

// Performs the whole run once. argumentText follows the program's name on the
// command line. Returns the exit code: 0 on every path, unless the exe's
// configuration asks for the codes of uninstall/configuration.h.
int RunUninstall(const WindowsOps& os, const char* argumentText);

#endif  // UNINSTALL_RUN_H
