// The uninstall run. Stages 1 to 4 only read; stage 5 is the last point where
// the run may stop; from stage 6 on every stage runs whatever the others achieved.
#include "uninstall/run.h"

#include "uninstall/boxes.h"
#include "uninstall/command_line.h"
#include "uninstall/configuration.h"
#include "uninstall/files_in_use.h"
#include "uninstall/install_log.h"
#include "uninstall/leftover_check.h"
#include "uninstall/made_entries.h"
#include "uninstall/paths.h"
#include "uninstall/registry_cleanup.h"
#include "uninstall/removal_script.h"

// The exit code: 0 on every path, unless the configuration asks for codes
// that tell how the run ended.
static int ExitCode(const Configuration& config, int code) {
  return HasConfigFlag(config, kConfigExitCodes) ? code : kExitRemoved;
}

// Stage 4: the user confirms, naming the program. A failed box counts as
// consent, like Yes. A text that could not be built whole (in a configured
// exe's UTF-16 box, a name the code page does not read) asks nothing: the
// error box, whose text needs no name and so is always whole, tells the user
// in their language that the uninstall does not run. /S asks nothing and
// names nothing, so the name is no obstacle there. Returns 0 to go on, else
// the exit code of a run that changes nothing.
static int Confirm(const WindowsOps& os, const Dialogue& dialogue, const char* programName) {
  if (dialogue.mode != Interactive) return kExitRemoved;
  int answer = ShowBox(os, dialogue, ConfirmBox, programName);
  if (answer == kBoxNotBuilt) {
    ShowBox(os, dialogue, ErrorBox, nullptr);
    return kExitCannotRun;
  }
  return answer == IDNO ? kExitAnsweredNo : kExitRemoved;
}

// Whether a configured exe may start deleting: while a logged file is in
// use, the user is asked to close the programs that hold it (Retry looks
// again) or to keep the program (Cancel); a quiet /S run stops at once.
// Returns 0 to go on, else the exit code of a run that changes nothing.
static int AwaitFilesFree(const WindowsOps& os, const Dialogue& dialogue, const InstallPaths& paths,
                          const char* programName) {
  WCHAR holders[kHoldersSize];
  while (FindFilesInUse(os, paths.logPath, paths.ownPath, holders) > 0) {
    int answer = ShowInUseBox(os, dialogue, holders, programName);
    if (answer == IDCANCEL) return kExitAnsweredNo;
    // No box (quiet /S), or one that could not be shown: nothing is deleted.
    if (answer != IDRETRY) return kExitFilesInUse;
  }
  return kExitRemoved;
}

// Stages 6 to 12, once the run may change the machine: each stage runs
// whatever the others achieved. Returns the exit code.
static int RemoveProgram(const WindowsOps& os, const Dialogue& dialogue, const InstallPaths& paths,
                         const char* keyName, bool entryCreated, bool upgrade) {
  const Configuration& config = *dialogue.config;

  bool configured = IsConfigured(config);

  // A configured exe first leaves its current directory, which may lie in
  // the install folder (a shortcut's working folder), for the script's root.
  if (configured) MoveToScriptRoot(os);

  // Stage 6: every file the log names in full, then the log; a configured
  // exe then removes the folders the installer made, and keeps the log for
  // the keys it made.
  bool stays = DeleteLoggedFiles(os, paths.logPath, paths.installFolder, paths.ownPath, config);
  if (configured && RemoveMadeEntries(os, paths.logPath, kMadeFolder, config)) stays = true;

  // Stage 7: the uninstall entry; stage 8: the settings key, which an
  // upgrade keeps for the version that replaces this one. Each runs whatever
  // the other achieved. Then the keys the installer made on the way to the
  // settings key, and the log.
  if (!RemoveUninstallEntry(os, keyName, entryCreated, config)) stays = true;
  if (!upgrade && !RemoveSettingsKey(os, keyName, config)) stays = true;
  DWORD madeAround = 0;
  if (configured) {
    if (RemoveMadeEntries(os, paths.logPath, kMadeKey, config)) stays = true;
    madeAround = MadeFoldersAround(os, paths.logPath, paths.installFolder);
    os.DeleteFileA(paths.logPath);
  }

  // Stage 9: a warning, naming the folder, when anything besides our own
  // executable is left in it.
  bool leftovers = CheckLeftovers(os, paths.installFolder, dialogue);

  // Stage 10: the closing message.
  if (dialogue.mode == Interactive) ShowBox(os, dialogue, ClosingBox, nullptr);

  // Stage 11: the script that removes our executable and the emptied folder
  // once we have ended, and the folders the installer made around it;
  // without it all stay.
  bool started = LaunchRemovalScript(os, paths.ownPath, paths.installFolder, madeAround);

  // Stage 12: the end. Everything of the program's went when no logged file
  // and no key stays and the script will remove our executable; what else
  // keeps the folder is the user's, and tells only when the author asks.
  if (!HasConfigFlag(config, kConfigLeftoversExitCode)) leftovers = false;
  return ExitCode(config, stays || leftovers || !started ? kExitLeftovers : kExitRemoved);
}

int RunUninstall(const WindowsOps& os, const char* argumentText) {
  // Stage 1: the switch in the argument text gives the mode.
  RunMode mode = ParseRunMode(argumentText);

  // What an installer author configured, read before anything else; a
  // configuration that cannot be trusted is told in the exe's own words.
  // The plain image reads none: neither the reader nor the resource walk is
  // linked into it.
  Configuration config;
  Dialogue dialogue = {&config, mode};
  if (!kConfigurable) {
    UseDefaultConfiguration(&config);
  } else if (!LoadConfiguration(os, &config)) {
    ShowBox(os, dialogue, ErrorBox, nullptr);
    return kExitCannotRun;
  }

  // Stage 2: our own path, the install folder and the log path, once for the
  // whole run. Stage 3: the program name from the log's first line.
  InstallPaths paths;
  char programName[MAX_PATH];
  if (!LocateInstallLog(os, &paths) ||
      !ReadProgramName(os, paths.logPath, programName, sizeof programName)) {
    ShowBox(os, dialogue, ErrorBox, nullptr);
    return ExitCode(config, kExitCannotRun);
  }
  // Both keys are named by the program, or by the name configured for them.
  const char* keyName = config.keyName != nullptr ? config.keyName : programName;

  // Stage 4: the user confirms, naming the program.
  int refused = Confirm(os, dialogue, programName);
  if (refused != kExitRemoved) return ExitCode(config, refused);

  // Stage 5: may we change the uninstall entry? If not, the user is told
  // and nothing has been changed. An entry the probe had to create is ours.
  bool entryCreated;
  if (!ProbeMachineRights(os, keyName, dialogue, &entryCreated)) {
    return ExitCode(config, kExitRightsRefused);
  }

  // Before the first deletion, after the rights (a user who may not
  // uninstall is not asked to close anything): files in use would stay
  // while the entry and the exe went. A run that stops here takes back the
  // entry the probe made, so that it has changed nothing.
  if (IsConfigured(config)) {
    int code = AwaitFilesFree(os, dialogue, paths, programName);
    if (code != kExitRemoved) {
      if (entryCreated) RemoveUninstallEntry(os, keyName, true, config);
      return ExitCode(config, code);
    }
  }

  // Only a configured exe knows the installer's upgrade switch; the
  // unconfigured one reads nothing but the mode from the argument text.
  bool upgrade = IsConfigured(config) && ParseUpgrade(argumentText);
  return RemoveProgram(os, dialogue, paths, keyName, entryCreated, upgrade);
}
