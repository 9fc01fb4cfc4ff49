// The uninstall run: the stages in their fixed order, from the switch to the end.
#ifndef UNINSTALL_RUN_H
#define UNINSTALL_RUN_H

#include "platform/windows_ops.h"

// Size of the run's text buffer: messages and registry key paths.
constexpr int kTextBufferSize = 1024;

// The paths the run works out once, in stage 2, for the stages that follow.
struct InstallPaths {
  char ownPath[MAX_PATH];        // our executable, exactly as the system names it
  char installFolder[MAX_PATH];  // ownPath before its last backslash: "C:" for a root
  char logPath[MAX_PATH];        // installFolder followed by "\INSTALL.LOG"
};

// Fills paths from our own executable's path. Fails when the path is unknown,
// was cut to fit, is not exactly the true path, has no backslash, or the log
// path would not fit.
bool LocateInstallLog(const WindowsOps& os, InstallPaths* paths);

// Reads the log's first line into nameBuffer[nameSize] (nameSize > 0) and
// turns it into the program name. The log is open only inside this call.
bool ReadProgramName(const WindowsOps& os, const char* logPath, char* nameBuffer, int nameSize);

// Performs the whole run once. argumentText follows the program's name on the
// command line. Returns the exit code, which is 0 on every path.
int RunUninstall(const WindowsOps& os, const char* argumentText);

#endif  // UNINSTALL_RUN_H
