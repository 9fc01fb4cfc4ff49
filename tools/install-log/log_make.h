// The install log for the files of a staging folder, as an installer will
// place them in the install folder, and the registry keys that go with it.
#ifndef TOOLS_INSTALL_LOG_LOG_MAKE_H
#define TOOLS_INSTALL_LOG_LOG_MAKE_H

#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tools/install-log/log_check.h"

struct MakeOptions {
  std::string installFolder;  // where the files go, e.g. C:\Program Files\Demo (UTF-8)
  std::string mainFile;       // the program's main file, relative to the staging folder
  std::string stagingFolder;  // a folder here laid out as the install folder will be
  std::optional<std::string> displayName;  // DisplayName; the program name without it
  std::optional<std::string> publisher;
  std::optional<std::pair<unsigned, unsigned>> version;  // VersionMajor, VersionMinor
  // The exe that will uninstall: its keys name the .reg file's, and the
  // finished log is checked for it.
  UninstallerModel uninstaller = UninstallerModel::Unconfigured();
  // Lines the staging folder cannot give, logged after its files as given
  // (UTF-8): full paths of files the installer puts outside the install
  // folder (a shortcut, a shared file), and the folders (X:\...\) and keys
  // (HKEY_CURRENT_USER\...\) it makes.
  std::vector<std::string> outsideLines;
  // What the uninstall would leave of those lines refuses the log.
  bool strict = false;
};

struct MadeLog {
  std::vector<std::string> refusals;  // why no log can be made; empty on success
  std::vector<std::string> warnings;  // what the uninstall will do that the author may not want
  std::vector<std::string> notes;     // what it does with the lines outside the staging folder
  std::string log;                    // the log's bytes: main file first, CR LF, code page
  std::string regFile;                // the keys as a .reg file (UTF-16LE)
};

// The ANSI code page the log is written in, and the OEM one the removal
// script is read in.
MadeLog MakeInstallLog(const CodePage& codePage, const CodePage& oemCodePage,
                       const MakeOptions& options);

#endif  // TOOLS_INSTALL_LOG_LOG_MAKE_H
