// The real binding of the members that only the NSIS plugin uses.
#include "platform/win32_ops.h"

void BindWin32InstallerOperations(WindowsOps* os) {
  os->GetACP = ::GetACP;
}
