// The real binding of the list of operations: the system's own functions.
#ifndef PLATFORM_WIN32_OPS_H
#define PLATFORM_WIN32_OPS_H

#include "platform/windows_ops.h"

// Fills the list with the Win32 API. Called once at start-up; the list is
// filled at run time because the address of an imported function is read
// from the import table, not known when the image is linked.
void BindWin32Operations(WindowsOps* os);

#endif  // PLATFORM_WIN32_OPS_H
