// The uninstall run. Stages 1 to 4 only read; stage 5 is the last point where
// the run may stop; from stage 6 on every stage runs whatever the others achieved.
#include "uninstall/run.h"

#include "uninstall/command_line.h"
#include "uninstall/install_log.h"
#include "uninstall/leftover_check.h"
#include "uninstall/messages.h"
#include "uninstall/registry_cleanup.h"
#include "uninstall/removal_script.h"
#include "uninstall/text.h"

static const char kLogName[] = "\\INSTALL.LOG";

bool LocateInstallLog(const WindowsOps& os, char* pathBuffer) {
  DWORD length = os.GetModuleFileNameA(nullptr, pathBuffer, MAX_PATH);
  // A length of MAX_PATH means the path was cut to fit: it names another file.
  if (length == 0 || length >= MAX_PATH) return false;
  pathBuffer[length] = '\0';

  int backslash = FindLastByte(pathBuffer, '\\');
  if (backslash < 0) return false;
  pathBuffer[backslash] = '\0';
  if (!AppendText(pathBuffer, MAX_PATH, kLogName)) return false;
  return true;
}

bool ReadProgramName(const WindowsOps& os, const char* logPath, char* nameBuffer) {
  HANDLE log = OpenInstallLog(os, logPath);
  if (log == INVALID_HANDLE_VALUE) return false;
  LogLineResult first = ReadLogLine(os, log, nameBuffer, MAX_PATH);
  os.CloseHandle(log);

  // A cut first line is not the program's path, so its name is not the program's.
  if (first == LogLineEnd || first == LogLineTruncated) return false;
  return DeriveProgramName(nameBuffer);
}

int RunUninstall(const WindowsOps& os, const char* argumentText) {
  char pathBuffer[MAX_PATH];
  char nameBuffer[MAX_PATH];
  char textBuffer[kTextBufferSize];

  // Stage 1: the switch.
  RunMode mode = ParseRunMode(argumentText);

  // Stages 2 and 3: the log path, then the program name from the log's first line.
  if (!LocateInstallLog(os, pathBuffer) || !ReadProgramName(os, pathBuffer, nameBuffer)) {
    os.MessageBoxA(nullptr, kErrorText, kErrorTitle, MB_OK);
    return 0;
  }

  // Stage 4: confirmation. A failed box counts as consent, like Yes.
  if (mode == Interactive) {
    FormatText(textBuffer, sizeof textBuffer, kConfirmFormat, nameBuffer);
    if (os.MessageBoxA(nullptr, textBuffer, kConfirmTitle, MB_YESNO) == IDNO) return 0;
  }

  // Stage 5: rights probe.
  if (!ProbeMachineRights(os, nameBuffer, textBuffer)) return 0;

  // Stage 6.
  DeleteLoggedFiles(os, pathBuffer);

  // Stages 7 and 8: registry cleanup.
  RemoveUninstallEntry(os, nameBuffer, textBuffer);
  RemoveSettingsKey(os, nameBuffer, textBuffer);

  // Stage 9: leftover check.
  CheckLeftovers(os, pathBuffer, nameBuffer, textBuffer);

  // Stage 10.
  if (mode == Interactive) os.MessageBoxA(nullptr, kClosingText, kClosingTitle, MB_OK);

  // Stage 11: removal script.
  LaunchRemovalScript(os);

  // Stage 12.
  return 0;
}
