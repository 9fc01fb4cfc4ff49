// What the uninstaller is made to do, as data: the unconfigured exe's, or what
// a configuration makes of it, read by the exe's own ParseConfiguration.
#ifndef TOOLS_INSTALL_LOG_UNINSTALLER_MODEL_H
#define TOOLS_INSTALL_LOG_UNINSTALLER_MODEL_H

#include <optional>
#include <string>
#include <vector>

#include "uninstall/configuration.h"
#include "uninstall/version_strings.h"

// The name the uninstaller is installed under, beside its log: the name it
// is released under (uninstall/version_strings.h).
constexpr char kUninstallerName[] = UNINSTALL_ORIGINAL_FILENAME;

// A registry key the uninstaller removes: root\parent\name, the name being
// the program name or the configured key name; its listed values go one by
// one, then the key. Parent and values are bytes of the code page.
struct KeyRule {
  std::string rootName;  // HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER
  std::string parent;    // no backslash at either end
  std::vector<std::string> values;
  bool view32 = false;   // in the 32-bit view of a 64-bit system
  // Removed only when it is this program's: its UninstallString names the
  // exe or its InstallLocation the install folder (or it holds no value).
  bool onlyWhenOurs = false;
  // parent is the key's whole path: no name follows it.
  bool wholePath = false;
  // Its subkeys go with it, deepest first (a link among them stays, and so
  // does the key).
  bool tree = false;

  // The key's path for the keys' name.
  std::string PathFor(const std::string& name) const {
    return wholePath ? parent : parent + "\\" + name;
  }
};

// The key of rule named name, as the reports show it: root\parent\name, and
// the registry view where it matters.
std::string EntryText(const KeyRule& rule, const std::string& name);

struct UninstallerModel {
  // The first is the uninstall entry, the one the rights probe opens: under
  // HKEY_CURRENT_USER for a per-user exe (the user's keys have one view).
  std::vector<KeyRule> keys;
  // The name of both keys in place of the program name (code-page bytes).
  std::optional<std::string> keyName;
  // A configured exe also keeps logged files that other programs still
  // count (SharedDLLs; not per-user), and removes the folders and keys the
  // installer made once empty.
  bool configured = false;             // the exe carries a configuration
  bool removesEmptiedFolders = false;  // kConfigRemoveEmptyFolders
  bool exitCodes = false;              // kConfigExitCodes (implied by quiet /S)
  bool quietSilent = false;            // kConfigQuietSilent
  bool perUser = false;                // kConfigPerUser: nothing under HKEY_LOCAL_MACHINE
  bool leftoversExitCode = false;      // kConfigLeftoversExitCode
  // Why the exe stops at once with the French error box and exit code 1603
  // (a damaged configuration, no Uninstall.exe); empty when it runs.
  std::string refused;
  std::string exe;  // the file it was read from, for the report (UTF-8); empty: none

  static UninstallerModel Unconfigured();
  // The exe that config, as ParseConfiguration gave it, makes.
  static UninstallerModel Of(const Configuration& config);
};

#endif  // TOOLS_INSTALL_LOG_UNINSTALLER_MODEL_H
