// The uninstall run. Stages 1 to 4 only read; stage 5 is the last point where
// the run may stop; from stage 6 on every stage runs whatever the others achieved.
#include "uninstall/run.h"

#include "uninstall/command_line.h"
#include "uninstall/install_log.h"
#include "uninstall/leftover_check.h"
#include "uninstall/messages.h"
#include "uninstall/paths.h"
#include "uninstall/registry_cleanup.h"
#include "uninstall/removal_script.h"
#include "uninstall/text.h"

int RunUninstall(const WindowsOps& os, const char* argumentText) {
  InstallPaths paths;
  char nameBuffer[MAX_PATH];
  char textBuffer[kTextBufferSize];

  // Stage 1: the switch in the argument text gives the mode.
  RunMode mode = ParseRunMode(argumentText);

  // Stage 2: our own path, the install folder and the log path, once for the
  // whole run. Stage 3: the program name from the log's first line.
  if (!LocateInstallLog(os, &paths) ||
      !ReadProgramName(os, paths.logPath, nameBuffer, sizeof nameBuffer)) {
    os.MessageBoxA(nullptr, kErrorText, kErrorTitle, MB_OK);
    return 0;
  }

  // Stage 4: the user confirms, naming the program. A failed box counts as
  // consent, like Yes.
  if (mode == Interactive) {
    FormatText(textBuffer, sizeof textBuffer, kConfirmFormat, nameBuffer);
    if (os.MessageBoxA(nullptr, textBuffer, kConfirmTitle, MB_YESNO) == IDNO) return 0;
  }

  // Stage 5: may we change the uninstall entry? If not, the user is told
  // and nothing has been changed.
  if (!ProbeMachineRights(os, nameBuffer, textBuffer, sizeof textBuffer)) return 0;

  // Stage 6: every file the log names in full, then the log.
  DeleteLoggedFiles(os, paths.logPath);

  // Stage 7: the uninstall entry; stage 8: the settings key.
  RemoveUninstallEntry(os, nameBuffer, textBuffer, sizeof textBuffer);
  RemoveSettingsKey(os, nameBuffer, textBuffer, sizeof textBuffer);

  // Stage 9: a warning, naming the folder, when anything besides our own
  // executable is left in it. The program name is no longer needed: its
  // buffer takes the listing's pattern.
  CheckLeftovers(os, paths.installFolder, nameBuffer, sizeof nameBuffer, textBuffer,
                 sizeof textBuffer);

  // Stage 10: the closing message.
  if (mode == Interactive) os.MessageBoxA(nullptr, kClosingText, kClosingTitle, MB_OK);

  // Stage 11: the script that removes our executable and the emptied folder
  // once we have ended.
  LaunchRemovalScript(os, paths.ownPath, paths.installFolder);

  // Stage 12: the end; the exit code is 0 on every path.
  return 0;
}
