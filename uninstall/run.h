// The uninstall run: the stages in their fixed order, from the switch to the end.
#ifndef UNINSTALL_RUN_H
#define UNINSTALL_RUN_H

#include "platform/windows_ops.h"

// Size of the run's text buffer: messages and registry key paths.
constexpr int kTextBufferSize = 1024;

// Fills pathBuffer[MAX_PATH] with the log path: the folder of our own
// executable followed by "\INSTALL.LOG". Fails when the own path is unknown,
// was cut to fit, has no backslash, or the log path would not fit.
bool LocateInstallLog(const WindowsOps& os, char* pathBuffer);

// Reads the log's first line into nameBuffer[MAX_PATH] and turns it into the
// program name. The log is open only inside this call.
bool ReadProgramName(const WindowsOps& os, const char* logPath, char* nameBuffer);

// Performs the whole run once. argumentText follows the program's name on the
// command line. Returns the exit code, which is 0 on every path.
int RunUninstall(const WindowsOps& os, const char* argumentText);

#endif  // UNINSTALL_RUN_H
