// The check's report as data: what the run works out before it deletes
// anything, what happens to each line, what stays at the end, and the
// findings about each; handed to a sink as they are found.
#ifndef TOOLS_INSTALL_LOG_CHECK_REPORT_H
#define TOOLS_INSTALL_LOG_CHECK_REPORT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/install-log/uninstaller_model.h"

enum class Severity { Note, Warning, Error };

// The kinds of finding, for the count of those left out.
enum class FindingKind : unsigned char {
  Log, Separator, Cut, LineMark, NotFullPath, InvalidBytes, LooksUtf8, Dropped, Folder, ReadAs,
  Device, Refused, Stream, InstallFolderLine, TheLog, TheUninstaller, Duplicate, Outside, NoEntry,
  FolderEntry, ReadOnly, DotFolder, CaseTwins, MadeEntry, Count
};

struct Finding {
  Severity severity;
  std::uint64_t line;  // 0: the log as a whole
  std::string text;    // UTF-8
  FindingKind kind = FindingKind::Log;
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
  // below it as Windows holds them (UTF-8, backslashes), in the order of
  // the lines.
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

// The whole check of a log, gathered.
struct CheckReport : CheckStart, CheckEnd {
  std::vector<LineVerdict> lines;
  std::vector<Finding> allFindings;  // in the order of the report

  int Count(Severity severity) const;
};

// A sink that gathers everything into *report.
class GatheredReport : public CheckSink {
 public:
  explicit GatheredReport(CheckReport* report) : report_(report) {}
  void Start(const CheckStart& start) override;
  void Line(const LineVerdict& line, const std::vector<Finding>& findings) override;
  void End(const CheckEnd& end) override;

 private:
  CheckReport* report_;
};

// A gathered report, given to a sink again in the order it was found.
void Replay(const CheckReport& report, CheckSink& sink);

#endif  // TOOLS_INSTALL_LOG_CHECK_REPORT_H
