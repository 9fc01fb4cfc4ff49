// What the uninstaller will do with an install log, worked out by its own
// rules: the program name and keys, what happens to every line, and whether
// the run stops with the error box or ends with the leftover warning.
#ifndef TOOLS_INSTALL_LOG_LOG_CHECK_H
#define TOOLS_INSTALL_LOG_LOG_CHECK_H

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

enum class Severity { Note, Warning, Error };

struct Finding {
  Severity severity;
  int line;          // 0: the log as a whole
  std::string text;  // UTF-8
};

enum class LineFate {
  Delete,     // handed to DeleteFileA
  Skip,       // not handed over: cut, or not a full path
  Untouched,  // the run stops before any deletion
};

struct LineVerdict {
  int number = 0;           // from 1
  std::size_t offset = 0;   // of its first byte in the file
  std::string bytes;        // the whole line, as long as it is
  bool cut = false;         // 260 bytes or more
  LineFate fate = LineFate::Skip;
  bool removesFile = false; // Delete, and nothing says the file will stay
  std::string keptBecause;  // for a Delete that removes nothing: why
};

struct CheckOptions {
  // Where Uninstall.exe will be (UTF-8); without it, the folder of line 1.
  std::optional<std::string> installFolder;
  // A folder here that holds the install folder's entries as they will be
  // (a staging folder, a test install): names are then checked against it,
  // and the leftover warning is predicted exactly.
  std::optional<std::string> filesFolder;
};

struct CheckReport {
  unsigned codePage = 0;
  bool errorBox = false;          // the run stops with "Erreur !!!"
  std::string installFolder;      // code-page bytes, no trailing backslash
  bool installFolderAssumed = false;
  std::string ownPath;            // the uninstaller, code-page bytes
  std::string logPath;
  std::optional<std::string> programName;  // code-page bytes
  std::vector<LineVerdict> lines;
  std::vector<Finding> findings;  // in the order of the lines they name
  bool leftoverWarning = false;
  std::vector<std::string> leftovers;  // what stays in the install folder, and why

  int Count(Severity severity) const;
};

CheckReport CheckInstallLog(const CodePage& codePage, std::string_view log,
                            const CheckOptions& options);

// Bytes for a message: ASCII as it is, every other byte as <XX>, then the
// text in quotes when the code page reads it and it is not plain ASCII.
std::string ShowBytes(const CodePage& codePage, std::string_view bytes);

void PrintReport(const CodePage& codePage, const CheckReport& report, std::ostream& out);

// The same for scripts, tab-separated: "line N FATE removes|nothing HEX" for
// each line, "error|warning|note LINE TEXT" for each finding, "leftover
// yes|no" unless the error box comes, and "result error-box|runs".
void PrintVerdicts(const CheckReport& report, std::ostream& out);

#endif  // TOOLS_INSTALL_LOG_LOG_CHECK_H
