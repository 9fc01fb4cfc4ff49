// install-log configure: a configured copy of a released, unsigned
// Uninstall.exe (the configuration resource and the version resource's
// language and strings), and --show, which reads them back. Every value is
// checked before anything is written, and what was written is read back by
// the exe's own rules.
#ifndef TOOLS_INSTALL_LOG_CONFIGURE_H
#define TOOLS_INSTALL_LOG_CONFIGURE_H

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tools/install-log/log_check.h"

// The options, as given on the command line (UTF-8).
struct ConfigureOptions {
  std::vector<std::string> languages;  // tags; the first is the fallback
  std::vector<std::string> texts;      // LANG:NAME=TEXT, each replacing one text
  std::optional<std::string> keyName;
  std::optional<std::string> settingsKey;  // under HKEY_CURRENT_USER
  std::optional<std::string> settingsKeyPath;  // the whole key, under HKEY_CURRENT_USER
  bool settingsTree = false;
  bool leftoversExitCode = false;
  std::optional<std::vector<std::string>> settingsValues;
  bool noSettingsKey = false;
  bool removeEmptyFolders = false;
  bool quietSilent = false;
  bool exitCodes = false;
  // Installed for the current user alone: the uninstall entry under
  // HKEY_CURRENT_USER, and the manifest asks for no elevation (asInvoker).
  bool perUser = false;
  std::optional<std::string> description;
  std::optional<std::string> company;
  std::optional<std::string> product;
  std::optional<std::string> productVersion;  // X.Y.Z.W, each 0 to 65535
};

struct ConfiguredImage {
  std::string image;                  // the configured exe; empty when refused
  std::string configuration;          // the configuration resource's bytes
  std::vector<std::string> refusals;  // why nothing may be written
};

// The configuration resource for options, with its names checked against
// the ANSI code page; refusals name every value that breaks a rule.
std::string BuildConfiguration(const CodePage& codePage, const ConfigureOptions& options,
                               std::vector<std::string>* refusals);

// A configured copy of exe (the bytes of Uninstall.exe, configured already or
// not: a configuration it carries is replaced; its manifest's execution level
// is the per-user one or the default, as the options say). The same bytes and options
// always give the same image.
ConfiguredImage ConfigureUninstaller(const CodePage& codePage, const std::string& exe,
                                     const ConfigureOptions& options);

enum class ShowOutcome {
  kShown,       // configured, or the defaults
  kDamaged,     // it carries a configuration the exe refuses (the error box)
  kNotReadable  // not an Uninstall.exe whose resources can be read
};

// Prints the configuration exe carries, as the exe reads it for codePage, and
// its version resource's language and strings.
ShowOutcome ShowConfiguration(const CodePage& codePage, const std::string& exe, std::ostream& out,
                              std::string* why);

// The uninstaller exe is, for check and make: its configuration read as the
// exe reads it for codePage (the unconfigured exe's when it carries none). False
// when the exe would stop at once with the error box, a configuration it
// refuses or no Uninstall.exe at all: model->refused then says why.
bool ReadUninstallerModel(const CodePage& codePage, const std::string& exe, UninstallerModel* model);
// The same for the bytes of a configuration resource.
bool ReadConfigurationModel(const CodePage& codePage, const std::string& stored,
                            UninstallerModel* model);

// A name of a configuration that the exe converts to the ANSI code page:
// the key name, the settings key's parent or a settings value's name
// (kRecordKeyName, kRecordSettingsKey, kRecordSettingsValue), as stored.
struct ConfiguredName {
  WORD tag;
  std::u16string text;
};
// Those names of the configuration resource's bytes, in their order.
std::vector<ConfiguredName> ConfiguredNames(const std::string& stored);
// Those of the configuration an Uninstall.exe carries (none when it carries
// none). False, with why, for a file that is no Uninstall.exe or a
// configuration the exe finds damaged.
bool ReadConfiguredNames(const std::string& exe, std::vector<ConfiguredName>* names,
                         std::string* why);

#endif  // TOOLS_INSTALL_LOG_CONFIGURE_H
