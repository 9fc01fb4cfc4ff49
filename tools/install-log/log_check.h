// What the uninstaller will do with an install log, worked out by its own
// rules and Windows' name rules (platform/names.h): the program name and
// keys, what happens to every line, whether the run stops with the error box
// or ends with the leftover warning, and whether the removal script takes
// Uninstall.exe and the folder away. The log is read as a stream: memory
// grows with the distinct paths the uninstaller deletes (a hash of each), not
// with the log.
#ifndef TOOLS_INSTALL_LOG_LOG_CHECK_H
#define TOOLS_INSTALL_LOG_LOG_CHECK_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "tools/install-log/log_ops.h"
#include "uninstall/configuration.h"

// The name the uninstaller is installed under, beside its log.
constexpr char kUninstallerName[] = "Uninstall.exe";

enum class Severity { Note, Warning, Error };

struct Finding {
  Severity severity;
  std::uint64_t line;  // 0: the log as a whole
  std::string text;    // UTF-8
};

enum class LineFate {
  Delete,     // handed to DeleteFileA
  Skip,       // not handed over: cut, or not a full path
  Untouched,  // the run stops before any deletion
};

struct LineVerdict {
  std::uint64_t number = 0;  // from 1
  std::uint64_t offset = 0;  // of its first byte in the file
  std::string bytes;         // the line's bytes (of a cut line, its first 1024)
  std::uint64_t length = 0;  // its length in bytes
  bool cut = false;          // 260 bytes or more
  LineFate fate = LineFate::Skip;
  bool removesFile = false;  // Delete, and nothing says the file will stay
  std::string keptBecause;   // for a Delete that removes nothing: why
  // Skipped for a reason the report already gave often enough: the text
  // report leaves the line out (the tab-separated one never does).
  bool quiet = false;
};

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
};

// What the uninstaller is made to do, as data: the unconfigured exe's, or what
// a configuration makes of it, read by the exe's own ParseConfiguration.
struct UninstallerModel {
  std::vector<KeyRule> keys;  // the first is the one the rights probe opens
  // The name of both keys in place of the program name (code-page bytes).
  std::optional<std::string> keyName;
  bool configured = false;             // the exe carries a configuration
  bool removesEmptiedFolders = false;  // kConfigRemoveEmptyFolders
  bool exitCodes = false;              // kConfigExitCodes (implied by quiet /S)
  bool quietSilent = false;            // kConfigQuietSilent
  // Why the exe stops at once with the French error box and exit code 1603
  // (a damaged configuration, no Uninstall.exe); empty when it runs.
  std::string refused;
  std::string exe;  // the file it was read from, for the report (UTF-8); empty: none

  static UninstallerModel Unconfigured();
  // The exe that config, as ParseConfiguration gave it, makes.
  static UninstallerModel Of(const Configuration& config);
};

// An entry below a staging folder (or a files folder) as an installer copies
// it: a link to a folder is that folder, walked into; a link to a file is
// that file.
struct StagingEntry {
  std::filesystem::path path;      // as walked
  std::filesystem::path relative;  // below the root
  int depth = 0;                   // 0 for an entry of the root itself
  bool folder = false;
};
// Walks every entry below root, each folder's entries after it; visit
// returns false to keep out of a folder. A folder that cannot be listed ends
// the walk: false, with *where (root itself, or the entry listed last) and
// *error.
bool WalkStaging(const std::filesystem::path& root,
                 const std::function<bool(const StagingEntry&)>& visit,
                 std::filesystem::path* where, std::error_code* error);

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

struct KeyVerdict {
  KeyRule rule;
  std::string path;         // parent, backslash, name: code-page bytes
  bool removed = true;
  std::string keptBecause;  // when it stays
};

// What the run works out before it deletes anything, known once line 1 is read.
struct CheckStart {
  unsigned codePage = 0;
  unsigned oemCodePage = 0;
  bool errorBox = false;          // the run stops with "Erreur !!!"
  std::string installFolder;      // code-page bytes, no trailing backslash
  bool installFolderAssumed = false;
  std::string ownPath;            // the uninstaller, code-page bytes
  std::string logPath;
  std::optional<std::string> programName;  // code-page bytes
  std::vector<KeyVerdict> keys;
  bool scriptWritten = false;     // the removal script can name the exe and its folder
  UninstallerModel uninstaller;   // the exe the prediction is for
  std::vector<Finding> findings;  // about the log as a whole (line 0)
};

// What stays once the run is over.
struct CheckEnd {
  std::uint64_t lineCount = 0;
  bool leftoverWarning = false;
  std::vector<std::string> leftovers;        // what brings the warning, and why
  std::vector<std::string> silentLeftovers;  // what stays without it (names with a dot first)
  bool uninstallerRemoved = false;
  bool folderRemoved = false;
  std::string folderStays;                   // why the folder stays, when it does
  // With a files folder: its files that the run deletes, by their path
  // below it (UTF-8, backslashes), in the order of the lines.
  std::vector<std::string> filesRemoved;
  // For an exe that removes emptied folders: the folders it removes, by
  // their path below the install folder (UTF-8), in the order it does.
  std::vector<std::string> foldersRemoved;
  // The uninstaller's exit code when the user confirms (or in /S).
  int exitCode = 0;
  std::vector<Finding> findings;             // about what stays, and findings left out
  int errors = 0;                            // every one, those left out included
  int warnings = 0;
};

// Where the check's results go as they are found, in the log's order.
class CheckSink {
 public:
  virtual ~CheckSink() = default;
  virtual void Start(const CheckStart& start) = 0;
  // A line and what was found about it.
  virtual void Line(const LineVerdict& line, const std::vector<Finding>& findings) = 0;
  virtual void End(const CheckEnd& end) = 0;
};

// Checks the log that source gives. False when it could not be read to its
// end (source.why() says why): what was sent to sink then stops short.
bool CheckInstallLog(const CodePage& codePage, const CodePage& oemCodePage, LogSource& source,
                     const CheckOptions& options, CheckSink& sink);

// The whole check of a log in memory, gathered.
struct CheckReport : CheckStart, CheckEnd {
  std::vector<LineVerdict> lines;
  std::vector<Finding> allFindings;  // in the order of the report

  int Count(Severity severity) const;
};
CheckReport CheckInstallLog(const CodePage& codePage, const CodePage& oemCodePage,
                            std::string_view log, const CheckOptions& options);
// The same with the OEM code page Windows pairs with codePage.
CheckReport CheckInstallLog(const CodePage& codePage, std::string_view log,
                            const CheckOptions& options);

// The OEM code page of a Windows whose ANSI code page is ansi: 1252 with 850,
// 932 with 932, 936 with 936... (437 goes with 1252 on US English systems).
unsigned PairedOemCodePage(unsigned ansi);

// Bytes for a message: ASCII as it is, every other byte as <XX>, then the
// text in quotes when the code page reads it and it is not plain ASCII.
std::string ShowBytes(const CodePage& codePage, std::string_view bytes);

// The report for people, and the same for scripts, tab-separated: "line N
// FATE removes|nothing HEX LENGTH" for each line, "error|warning|note LINE
// TEXT" for each finding, "key removed|stays ROOT HEX" for each key,
// "leftover yes|no", "uninstaller removed|stays" and "folder removed|stays"
// unless the error box comes, "gone HEX" for each file of the files folder
// the run deletes (its path below it, UTF-8), "emptied HEX" for each folder
// an exe that removes emptied folders removes (its path below the install
// folder, UTF-8), "exit N" and "result error-box|runs".
std::unique_ptr<CheckSink> TextReport(const CodePage& codePage, std::ostream& out);
std::unique_ptr<CheckSink> TabSeparatedReport(std::ostream& out);

void PrintReport(const CodePage& codePage, const CheckReport& report, std::ostream& out);
void PrintVerdicts(const CheckReport& report, std::ostream& out);

#endif  // TOOLS_INSTALL_LOG_LOG_CHECK_H
