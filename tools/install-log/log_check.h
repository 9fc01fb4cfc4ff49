// What the uninstaller will do with an install log, worked out by its own
// rules and Windows' name rules (platform/names.h): the program name and
// keys, what happens to every line, whether the run stops with the error box
// or ends with the leftover warning, and whether the removal script takes
// Uninstall.exe and the folder away. The log is read as a stream: memory
// grows with the distinct paths the uninstaller deletes (a hash of each), not
// with the log.
#ifndef TOOLS_INSTALL_LOG_LOG_CHECK_H
#define TOOLS_INSTALL_LOG_LOG_CHECK_H

#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "tools/install-log/check_report.h"
#include "tools/install-log/files_folder.h"
#include "tools/install-log/log_ops.h"
#include "tools/install-log/log_print.h"
#include "tools/install-log/uninstaller_model.h"

struct CheckOptions {
  // Where Uninstall.exe will be (UTF-8); without it, the folder of line 1.
  std::optional<std::string> installFolder;
  // A folder here that holds the install folder's entries as they will be
  // (a staging folder, a test install): names are then checked against it,
  // and the leftover warning is predicted exactly.
  std::optional<std::string> filesFolder;
  // Anything that leaves Uninstall.exe or the folder behind is an error.
  bool strict = false;
  UninstallerModel uninstaller = UninstallerModel::Unconfigured();
};

// Checks the log that source gives. False when it could not be read to its
// end (source.why() says why): what was sent to sink then stops short.
bool CheckInstallLog(const CodePage& codePage, const CodePage& oemCodePage, LogSource& source,
                     const CheckOptions& options, CheckSink& sink);

// The whole check of a log in memory, gathered.
CheckReport CheckInstallLog(const CodePage& codePage, const CodePage& oemCodePage,
                            std::string_view log, const CheckOptions& options);
// The same with the OEM code page Windows pairs with codePage.
CheckReport CheckInstallLog(const CodePage& codePage, std::string_view log,
                            const CheckOptions& options);

// The OEM code page of a Windows whose ANSI code page is ansi: 1252 with 850,
// 932 with 932, 936 with 936... (437 goes with 1252 on US English systems).
unsigned PairedOemCodePage(unsigned ansi);

#endif  // TOOLS_INSTALL_LOG_LOG_CHECK_H
