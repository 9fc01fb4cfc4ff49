// The check of one log, inside: what the run works out from line 1 and the
// install folder (check_start.cpp), the verdict on each line as the log
// streams by (line_verdicts.cpp), and what stays at the end
// (end_predictions.cpp); reading and the order of it all in log_check.cpp.
#ifndef TOOLS_INSTALL_LOG_CHECK_RUN_H
#define TOOLS_INSTALL_LOG_CHECK_RUN_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/install-log/check_findings.h"
#include "tools/install-log/files_folder.h"
#include "tools/install-log/folder_tree.h"
#include "tools/install-log/log_check.h"
#include "tools/install-log/path_table.h"
#include "tools/install-log/system_path.h"
#include "uninstall/paths.h"

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Leftovers and subfolders named one by one; the rest are counted.
constexpr std::size_t kNamedMax = 100;

class CheckRun {
 public:
  CheckRun(const CodePage& codePage, const CodePage& oemCodePage, LogSource& source,
          const CheckOptions& options, CheckSink& sink);
  CheckRun(const CheckRun&) = delete;
  CheckRun& operator=(const CheckRun&) = delete;

  // False when the log could not be read to its end.
  bool Run();

 private:
  // --- Reading (log_check.cpp).
  void CheckEncoding();
  bool NextLine(LineVerdict* verdict, std::vector<Finding>* findings);
  void NoteSeparator(const LineVerdict& verdict, std::vector<Finding>* findings);

  // --- Before any deletion (check_start.cpp).
  void Error(std::uint64_t line, const std::string& text);
  std::optional<std::string> GivenInstallFolder();
  std::optional<std::string> InstallFolderOf(const LineVerdict* first);
  bool FolderNamesAreWindows(const std::string& folder);
  void LocateUninstaller(const LineVerdict* first);
  void ReadInstallPaths(const InstallPaths& paths);
  void DeriveName(const LineVerdict* first);
  void PredictKeys();
  void PredictScript();
  void IndexFiles();
  void WarnOfCaseTwins();

  // --- Each line (line_verdicts.cpp).
  void Judge(LineVerdict& line, std::vector<Finding>& findings);
  void JudgeSkipped(LineVerdict& line, std::vector<Finding>& findings);
  bool ReadLinePath(LineVerdict& line, std::vector<Finding>& findings);
  void JudgeForm(LineVerdict& line, std::vector<Finding>& findings);
  bool JudgeMadeKey(LineVerdict& line, std::vector<Finding>& findings);
  void JudgeMadeFolder(LineVerdict& line, std::vector<Finding>& findings);
  bool IsMadeFolderLine(const LineVerdict& line) const;
  void JudgeOwnFiles(LineVerdict& line, std::vector<Finding>& findings);
  void JudgeOutside(const LineVerdict& line, std::vector<Finding>& findings, PathTable::Entry& entry);
  void JudgeBelow(LineVerdict& line, std::vector<Finding>& findings, PathTable::Entry& entry,
                  std::size_t below);
  void JudgeAgainstFiles(LineVerdict& line, std::vector<Finding>& findings, std::uint64_t hash);
  void FollowFolders(const LineVerdict& line, std::size_t below, std::uint64_t hash, bool exact);
  void NoteSkippedFile(const LineVerdict& line);
  void CheckNames(LineVerdict* line, std::vector<Finding>* findings);
  std::optional<std::size_t> Below() const;
  bool FolderThere();
  void NoteSubfolder(std::u16string_view name, std::uint64_t n, std::vector<Finding>& findings);
  void NoteCandidate(PathTable::Entry& entry, std::u16string_view name, std::uint64_t n);
  std::string InvalidBytes(const std::string& label, std::string_view bytes) const;

  // --- The end (end_predictions.cpp).
  void Finish();
  void PredictFolder();
  int ExitCode() const;
  void PredictFoldersThatStay(const std::string& folder);
  void PredictLeftovers();
  void PredictSubfoldersThatStay(const std::string& folder);
  void PredictFilesThatStay();
  void PredictFromFiles();
  void WarnOfDotNamesThatKeepTheFolder();

  std::string Show(std::string_view bytes) const { return ShowBytes(codePage_, bytes); }
  // Whether the leftover check passes over a name in the install folder: the
  // unconfigured exe passes over every name with a dot first, a configured
  // one none but "." and "..".
  bool PassedOver(char16_t first) const { return first == u'.' && !options_.uninstaller.configured; }
  // A line handed over that removes no file, and why (the first reason counts).
  static void Keep(LineVerdict& line, const std::string& why);

  const CodePage& codePage_;
  const CodePage& oemCodePage_;
  const CheckOptions& options_;
  CheckSink& sink_;
  LogMachine machine_;
  WindowsOps os_;
  CheckStart start_;
  CheckEnd end_;
  FindingLog findings_;
  bool errorBox_ = false;
  bool utf16_ = false;
  std::uint64_t untouched_ = 0;
  bool previousEndStrange_ = false;
  unsigned char previousEndByte_ = 0;
  std::uint64_t previousEndAt_ = 0;

  bool haveFolder_ = false;
  // The install folder is a root, a drive's or a share's (IsRootFolder):
  // "drive C:" or "share \\server\share".
  bool root_ = false;
  std::string rootName_;
  // A line handed over names a file the deletion leaves there (a device, a
  // read-only file; not the log or the uninstaller, which go later): the
  // exit code tells.
  bool fileStays_ = false;
  // A name with a dot first was warned of as keeping the install folder.
  bool dotNameWarned_ = false;
  SystemPath folder_;  // the install folder, read with its trailing backslash
  std::u16string logKey_;
  std::u16string ownKey_;

  // Per line, kept for their room.
  std::u16string wide_;
  SystemPath path_;
  bool couldExist_ = true;

  // What the lines did to each path, and what may stay.
  struct SubfolderName {
    std::string name;
    std::uint64_t count;
  };
  PathTable paths_;
  PathTable subfolders_;
  std::size_t subfolderCount_[2] = {};
  std::unordered_map<std::uint64_t, SubfolderName> subfolderNames_;
  std::unordered_map<std::uint64_t, std::string> candidateNames_;

  FilesFolder files_;
  // For an exe that removes emptied folders: every folder below the install
  // folder that a line names (or the files folder holds).
  FolderTree folders_;
};

#endif  // TOOLS_INSTALL_LOG_CHECK_RUN_H
