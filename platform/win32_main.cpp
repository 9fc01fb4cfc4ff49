// The Windows entry point. The image has no C or C++ runtime, so nothing runs
// before WinMainCRTStartup: it binds the list of operations to the Win32 API,
// finds the argument text in the process's command line with our own scan,
// calls WinMain as a runtime would, and ends the process with its result.
#include "platform/win32_dll_search.h"
#include "platform/win32_ops.h"
#include "uninstall/command_line.h"
#include "uninstall/run.h"

static WindowsOps g_windows;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR argumentText, int show) {
  (void)instance;
  (void)previous;
  (void)show;
  return RunUninstall(g_windows, argumentText);
}

extern "C" void WinMainCRTStartup() {
  RestrictDllSearchToSystemFolder();
  BindWin32Operations(&g_windows);

  // The argument text lies inside the process's own command line, which is
  // writable, as WinMain's LPSTR parameter expects.
  LPSTR commandLine = GetCommandLineA();
  LPSTR argumentText = const_cast<LPSTR>(SkipProgramName(g_windows, commandLine));

  STARTUPINFOA startup;
  startup.cb = sizeof(startup);
  GetStartupInfoA(&startup);
  int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;

  int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, argumentText, show);
  ExitProcess(static_cast<UINT>(exitCode));
}
