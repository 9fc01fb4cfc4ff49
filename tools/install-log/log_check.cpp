// The check of an install log. The lines, their cut at 259 bytes, the full
// path test, the program name and the uninstaller's own paths all come from
// the uninstaller's code, run over the log in memory; this unit adds what a
// system does with the paths afterwards and what an installer author needs
// to hear about it.
#include "tools/install-log/log_check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "tools/install-log/log_ops.h"
#include "uninstall/install_log.h"
#include "uninstall/paths.h"
#include "uninstall/registry_keys.h"
#include "uninstall/run.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUninstallerName[] = "Uninstall.exe";
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string Hex(unsigned char octet) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string{'<', digits[octet >> 4], digits[octet & 0xF], '>'};
}

std::string ControlName(unsigned char octet) {
  switch (octet) {
    case 0x00: return "NUL";
    case 0x09: return "TAB";
    case 0x0A: return "LF";
    case 0x0D: return "CR";
    case 0x7F: return "DEL";
    default: return "control byte";
  }
}

// A full path as the system takes it: the root ("C:" or \\server\share) and
// the names after it, with "." and ".." resolved, runs of separators (both
// slashes) as one, and the trailing dots and spaces of the last name dropped.
struct SystemPath {
  std::string root;
  std::vector<std::string> names;
};

std::optional<SystemPath> ResolvePath(std::string_view text) {
  SystemPath path;
  std::size_t rest;
  auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
  if (text.size() >= 3 && text[1] == ':' && isSeparator(text[2])) {
    path.root = std::string(text.substr(0, 2));
    rest = 3;
  } else if (text.size() > 2 && isSeparator(text[0]) && isSeparator(text[1])) {
    std::size_t server = text.find_first_of("\\/", 2);
    if (server == std::string_view::npos) return std::nullopt;
    std::size_t share = text.find_first_of("\\/", server + 1);
    if (share == std::string_view::npos) share = text.size();
    path.root = "\\\\" + std::string(text.substr(2, server - 2)) + "\\" +
                std::string(text.substr(server + 1, share - server - 1));
    rest = share;
  } else {
    return std::nullopt;
  }
  std::string name;
  auto flush = [&] {
    if (name == "..") {
      if (!path.names.empty()) path.names.pop_back();
    } else if (!name.empty() && name != ".") {
      path.names.push_back(name);
    }
    name.clear();
  };
  for (std::size_t i = rest; i < text.size(); ++i) {
    if (isSeparator(text[i])) flush();
    else name.push_back(text[i]);
  }
  bool endsInSeparator = !text.empty() && isSeparator(text.back());
  if (!endsInSeparator) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  }
  flush();
  return path;
}

std::string ShowPath(const SystemPath& path) {
  std::string text = path.root;
  for (const std::string& name : path.names) text += "\\" + name;
  if (path.names.empty()) text += "\\";
  return text;
}

bool SameName(const std::string& a, const std::string& b) { return UpperCase(a) == UpperCase(b); }

bool SamePath(const SystemPath& a, const SystemPath& b) {
  if (!SameName(a.root, b.root) || a.names.size() != b.names.size()) return false;
  for (std::size_t i = 0; i < a.names.size(); ++i) {
    if (!SameName(a.names[i], b.names[i])) return false;
  }
  return true;
}

// The names of path below folder, or nothing when path is not inside it.
std::optional<std::vector<std::string>> NamesBelow(const SystemPath& path,
                                                   const SystemPath& folder) {
  if (!SameName(path.root, folder.root) || path.names.size() <= folder.names.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < folder.names.size(); ++i) {
    if (!SameName(path.names[i], folder.names[i])) return std::nullopt;
  }
  return std::vector<std::string>(path.names.begin() + static_cast<long>(folder.names.size()),
                                  path.names.end());
}

// The entry of a local folder that a Windows name stands for: the same name,
// or one that differs only in case, as Windows would find it.
std::optional<fs::path> FindEntry(const fs::path& folder, const std::string& name) {
  std::error_code error;
  fs::path exact = folder / fs::u8path(name);
  if (fs::exists(fs::symlink_status(exact, error))) return exact;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (SameName(it->path().filename().u8string(), name)) return it->path();
  }
  return std::nullopt;
}

std::optional<fs::path> FindLocal(const fs::path& root, const std::vector<std::string>& names) {
  fs::path current = root;
  for (const std::string& name : names) {
    std::optional<fs::path> next = FindEntry(current, name);
    if (!next) return std::nullopt;
    current = *next;
  }
  return current;
}

// The first byte (or byte pair) of text that the code page does not read,
// and its index, when there is one.
std::optional<std::size_t> FirstInvalid(const CodePage& codePage, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t unit = codePage.IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    if (i + unit > text.size() || !codePage.Decode(text.substr(i, unit))) return i;
    i += unit;
  }
  return std::nullopt;
}

bool HasHighBytes(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

class Checker {
 public:
  Checker(const CodePage& codePage, std::string_view log, const CheckOptions& options)
      : codePage_(codePage), options_(options) {
    machine_.codePage = &codePage;
    machine_.log = std::string(log);
    os_ = BindLogOperations(&machine_);
    report_.codePage = codePage.number();
  }

  CheckReport Run() {
    CheckEncoding();
    ReadLines();
    LocateUninstaller();
    DeriveName();
    report_.errorBox = report_.Count(Severity::Error) > 0;
    for (LineVerdict& line : report_.lines) JudgeLine(line);
    if (!report_.errorBox) PredictLeftovers();
    report_.leftoverWarning = !report_.leftovers.empty();
    SortFindings();
    return report_;
  }

 private:
  void Add(Severity severity, int line, std::string text) {
    report_.findings.push_back({severity, line, std::move(text)});
  }

  std::string Show(std::string_view bytes) const { return ShowBytes(codePage_, bytes); }

  // A line handed over that removes no file, and why (the first reason counts).
  static void Keep(LineVerdict& line, const std::string& why) {
    if (line.removesFile) line.keptBecause = why;
    line.removesFile = false;
  }

  std::string Decoded(std::string_view bytes) const {
    std::optional<std::string> text = codePage_.Decode(bytes);
    return text ? *text : std::string(bytes);
  }

  void CheckEncoding() {
    const std::string& log = machine_.log;
    if (StartsWith(log, "\xFF\xFE") || StartsWith(log, "\xFE\xFF")) {
      utf16_ = true;
      Add(Severity::Warning, 0,
          "the log begins with a UTF-16 byte-order mark (" +
              Hex(static_cast<unsigned char>(log[0])) + Hex(static_cast<unsigned char>(log[1])) +
              "): it is UTF-16, which the uninstaller reads as bytes; save it in code page " +
              std::to_string(codePage_.number()));
      return;
    }
    std::size_t zeros = 0;
    for (char c : log) zeros += c == '\0';
    if (log.size() >= 4 && zeros * 4 >= log.size()) {
      utf16_ = true;
      Add(Severity::Warning, 0,
          "zero bytes between the letters (" + std::to_string(zeros) + " of " +
              std::to_string(log.size()) + " bytes): the log looks like UTF-16, and every zero "
              "byte ends a line; save it in code page " + std::to_string(codePage_.number()));
    }
  }

  void ReadLines() {
    HANDLE log = kMemoryLogHandle;
    char line[MAX_PATH];
    std::size_t previousEnd = 0;
    for (int number = 1;; ++number) {
      std::size_t start = machine_.position;
      LogLineResult result = ReadLogLine(os_, log, line, sizeof line);
      if (result == LogLineEnd) break;
      LineVerdict verdict;
      verdict.number = number;
      verdict.cut = result == LogLineTruncated;
      verdict.fate = IsLineToDelete(os_, result, line) ? LineFate::Delete : LineFate::Skip;
      if (verdict.cut) {
        // Once more, with room for the rest of the log, for all of the line's bytes.
        machine_.position = start;
        std::vector<char> whole(machine_.log.size() - start + 1);
        int length = ReadLogLine(os_, log, whole.data(), static_cast<int>(whole.size()));
        verdict.bytes.assign(whole.data(), static_cast<std::size_t>(length));
      } else {
        verdict.bytes.assign(line, static_cast<std::size_t>(result));
      }
      std::size_t end = machine_.position - (machine_.lastReadHitEnd ? 0 : 1);
      verdict.offset = end - verdict.bytes.size();
      NoteSeparator(number, previousEnd, verdict.offset);
      previousEnd = end;
      report_.lines.push_back(std::move(verdict));
    }
  }

  // Line ends are CR and LF; any other control byte before a line most
  // likely split a path in two.
  void NoteSeparator(int number, std::size_t from, std::size_t to) {
    if (utf16_) return;  // said once for the whole log
    for (std::size_t i = from; i < to; ++i) {
      unsigned char octet = static_cast<unsigned char>(machine_.log[i]);
      if (octet == '\r' || octet == '\n') continue;
      std::string where = number == 1 ? "before line 1" : "between lines " +
          std::to_string(number - 1) + " and " + std::to_string(number);
      Add(Severity::Warning, number,
          Hex(octet) + " (" + ControlName(octet) + ") at byte " + std::to_string(i) + ", " + where +
              ": every control byte ends a line, so a path holding one falls apart");
      return;
    }
  }

  void LocateUninstaller() {
    std::string folder;
    if (options_.installFolder) {
      std::string given = *options_.installFolder;
      while (given.size() > 1 && (given.back() == '\\' || given.back() == '/')) given.pop_back();
      std::optional<std::string> bytes = codePage_.Encode(given);
      if (!bytes) {
        Add(Severity::Error, 0,
            "the install folder " + given + " cannot be written in code page " +
                std::to_string(codePage_.number()) + " exactly: the uninstaller's own path "
                "would be a stand-in and the uninstall stops with the error box");
        return;
      }
      folder = *bytes;
      if (!IsFullPath(os_, (folder + "\\").c_str())) {
        Add(Severity::Error, 0,
            "the install folder " + Show(folder) + " is not a full path (C:\\... or "
            "\\\\server\\share\\...)");
        return;
      }
    } else {
      if (report_.lines.empty() || report_.lines[0].cut) return;
      std::string first = report_.lines[0].bytes;
      if (StartsWith(first, kUtf8Mark)) first.erase(0, 3);
      int backslash = FindLastCharacter(os_, first.c_str(), '\\');
      if (backslash < 0) return;
      folder = first.substr(0, static_cast<std::size_t>(backslash));
      report_.installFolderAssumed = true;
    }

    machine_.ownPath = folder + "\\" + kUninstallerName;
    std::optional<std::u16string> wide = codePage_.Widen(machine_.ownPath);
    machine_.ownPathWide = wide ? *wide : std::u16string();
    InstallPaths paths;
    if (!LocateInstallLog(os_, &paths)) {
      Add(Severity::Error, 0,
          "the uninstaller's path " + Show(machine_.ownPath) + " is " +
              std::to_string(machine_.ownPath.size()) + " bytes (its log's path " +
              std::to_string(folder.size() + 12) + "): over 259 the uninstall stops with the "
              "error box");
      return;
    }
    report_.installFolder = paths.installFolder;
    report_.ownPath = paths.ownPath;
    report_.logPath = paths.logPath;
    folder_ = ResolvePath(Decoded(report_.installFolder + "\\"));
    if (report_.installFolder.size() == 2) {
      Add(Severity::Warning, 0,
          "the install folder is the root of drive " + report_.installFolder +
              ": the leftover check lists the whole drive, and no folder is removed");
    }
  }

  void DeriveName() {
    if (report_.lines.empty()) {
      Add(Severity::Error, 0, "the log holds no line: the uninstall stops with the error box");
      return;
    }
    const LineVerdict& first = report_.lines[0];
    if (first.cut) {
      Add(Severity::Error, 1,
          "line 1 is " + std::to_string(first.bytes.size()) + " bytes: cut at 259, it names "
          "no program, and the uninstall stops with the error box");
      return;
    }
    char name[MAX_PATH] = {};
    first.bytes.copy(name, sizeof name - 1);
    int dot = FindLastCharacter(os_, name, '.');
    if (DeriveProgramName(os_, name)) {
      report_.programName = name;
      return;
    }
    std::string why;
    if (dot < 0) {
      why = "has no dot";
    } else {
      std::string stem = first.bytes.substr(0, static_cast<std::size_t>(dot));
      why = FindLastCharacter(os_, stem.c_str(), '\\') < 0 ? "has no backslash before its last dot"
                                                            : "gives an empty program name";
    }
    Add(Severity::Error, 1,
        "line 1 " + why + ": it names no program (it must be the main file's full path, "
        "e.g. C:\\Program Files\\Demo\\Demo.exe), and the uninstall stops with the error box");
  }

  void JudgeLine(LineVerdict& line) {
    int n = line.number;
    std::string label = "line " + std::to_string(n);
    if (report_.errorBox) {
      line.fate = LineFate::Untouched;
      return;
    }
    if (line.cut) {
      Add(Severity::Warning, n,
          label + " is " + std::to_string(line.bytes.size()) + " bytes: the uninstaller reads "
          "its first 259 bytes only and skips it, so its file stays");
      return;
    }
    if (line.fate == LineFate::Skip) {
      if (StartsWith(line.bytes, kUtf8Mark)) {
        Add(Severity::Warning, n,
            label + " begins with a UTF-8 byte-order mark (<EF><BB><BF>): no full path, so "
            "it is skipped and its file stays; save the log without the mark");
      } else if (StartsWith(line.bytes, "\xFF\xFE") || StartsWith(line.bytes, "\xFE\xFF")) {
        Add(Severity::Warning, n,
            label + " begins with a UTF-16 byte-order mark (" + Show(line.bytes.substr(0, 2)) +
                "): no full path, so it is skipped");
      } else {
        Add(Severity::Warning, n,
            label + " is not a full path (C:\\... or \\\\server\\share\\...): the uninstaller "
            "skips it");
      }
      return;
    }

    line.removesFile = true;
    std::optional<std::size_t> invalid = FirstInvalid(codePage_, line.bytes);
    if (invalid) {
      std::size_t at = *invalid;
      unsigned char first = static_cast<unsigned char>(line.bytes[at]);
      std::string page = "code page " + std::to_string(codePage_.number());
      std::string what;
      if (!codePage_.IsLeadByte(first)) {
        what = label + ": byte " + Hex(first) + " at column " + std::to_string(at + 1) +
               " is no character of " + page;
      } else if (at + 1 == line.bytes.size()) {
        what = label + " ends in " + Hex(first) + ", a lead byte of " + page +
               " with nothing after it";
      } else {
        what = label + ": bytes " + Hex(first) +
               Hex(static_cast<unsigned char>(line.bytes[at + 1])) + " at column " +
               std::to_string(at + 1) + " are no character of " + page;
      }
      Add(Severity::Warning, n, what + ": the system reads another name, and the file stays");
      Keep(line, "another name");
      return;
    }
    std::string text = Decoded(line.bytes);
    if (codePage_.number() != 65001 && HasHighBytes(line.bytes) && IsUtf8(line.bytes)) {
      Add(Severity::Warning, n,
          label + " looks like UTF-8: as UTF-8 it reads " + line.bytes + ", in code page " +
              std::to_string(codePage_.number()) + " " + text + ", which is the name the "
              "uninstaller deletes; save the log in code page " +
              std::to_string(codePage_.number()));
    }
    std::optional<SystemPath> path = ResolvePath(text);
    if (!path) return;
    std::string resolved = ShowPath(*path);
    if (!text.empty() && (text.back() == ' ' || text.back() == '.')) {
      Add(Severity::Warning, n,
          label + " ends in a " + (text.back() == ' ' ? "space" : "dot") + ", which Windows "
          "drops: the uninstaller deletes " + resolved);
    } else if (!text.empty() && (text.back() == '\\' || text.back() == '/')) {
      Add(Severity::Warning, n,
          label + " ends in a backslash: it names a folder, and DeleteFileA removes files only");
      Keep(line, "a folder");
    } else if (resolved != text) {
      Add(Severity::Warning, n, label + ": the system reads this path as " + resolved);
    }

    if (folder_ && SamePath(*path, *folder_)) {
      Add(Severity::Warning, n,
          label + " names the install folder: DeleteFileA removes files only (the removal "
          "script removes the folder once it is empty)");
      Keep(line, "a folder");
    } else if (!report_.logPath.empty() && SamePath(*path, *ResolvePath(Decoded(report_.logPath)))) {
      Add(Severity::Warning, n,
          label + " names the install log, which is open while the lines are read, so this "
          "deletion fails; the log is deleted last anyway: leave it out");
      Keep(line, "the log, deleted last");
    } else if (!report_.ownPath.empty() && SamePath(*path, *ResolvePath(Decoded(report_.ownPath)))) {
      Add(Severity::Warning, n,
          label + " names the uninstaller, which is running, so this deletion fails; the "
          "removal script deletes it afterwards: leave it out");
      Keep(line, "running until the removal script");
    }
    std::string key = UpperCase(ShowPath(*path));
    auto earlier = seen_.find(key);
    if (earlier != seen_.end()) {
      Add(Severity::Warning, n,
          label + " names the same file as line " + std::to_string(earlier->second) +
              ": the second deletion fails, harmlessly; list each file once");
      Keep(line, "deleted by line " + std::to_string(earlier->second));
    } else {
      seen_[key] = n;
    }
    if (!folder_) return;
    std::optional<std::vector<std::string>> below = NamesBelow(*path, *folder_);
    if (!below) {
      if (!SamePath(*path, *folder_)) {
        Add(Severity::Warning, n,
            label + " is outside the install folder " + ShowPath(*folder_) +
                ": the uninstaller deletes it all the same");
      }
      return;
    }
    if (below->size() > 1 && (*below)[0][0] != '.') {
      subfolders_[UpperCase((*below)[0])].push_back(n);
      subfolderNames_[UpperCase((*below)[0])] = (*below)[0];
    }
    if (options_.filesFolder && line.removesFile) {
      std::optional<fs::path> local = FindLocal(fs::u8path(*options_.filesFolder), *below);
      std::error_code error;
      if (!local) {
        Add(Severity::Warning, n,
            label + " names no entry of " + *options_.filesFolder + ": nothing to delete");
        Keep(line, "no such entry");
      } else if (fs::is_directory(fs::symlink_status(*local, error))) {
        Add(Severity::Warning, n,
            label + " names a folder: DeleteFileA removes files only, so it stays");
        Keep(line, "a folder");
      } else {
        removed_.insert(UpperCase(local->lexically_normal().u8string()));
      }
    }
  }

  // What will be in the install folder once the logged files and the log
  // are gone, besides the uninstaller: the entries that bring the warning.
  void PredictLeftovers() {
    if (!folder_) return;
    if (report_.installFolder.size() == 2) {
      report_.leftovers.push_back("the root of drive " + report_.installFolder +
                                  " holds other entries");
      return;
    }
    if (options_.filesFolder) {
      PredictFromFiles();
      return;
    }
    for (const auto& [key, lines] : subfolders_) {
      std::string which = "line " + std::to_string(lines.front()) + " names a file";
      if (lines.size() > 1) {
        which = "lines " + std::to_string(lines.front()) + " and " +
                std::to_string(lines.size() - 1) + " more name files";
      }
      report_.leftovers.push_back("the folder " + ShowPath(*folder_) + "\\" +
                                  subfolderNames_[key] + " stays (" + which +
                                  " in it; folders are never removed)");
    }
    std::set<std::string> removed;
    for (const LineVerdict& line : report_.lines) {
      std::optional<SystemPath> path = ResolvePath(Decoded(line.bytes));
      if (line.removesFile && path) removed.insert(UpperCase(ShowPath(*path)));
    }
    for (const LineVerdict& line : report_.lines) {
      if (line.removesFile) continue;
      std::string bytes = line.bytes;
      if (StartsWith(bytes, kUtf8Mark)) bytes.erase(0, 3);
      std::optional<SystemPath> path = ResolvePath(Decoded(bytes));
      if (!path) continue;
      std::optional<std::vector<std::string>> below = NamesBelow(*path, *folder_);
      if (!below || below->size() != 1 || (*below)[0][0] == '.') continue;
      if (SameName((*below)[0], kUninstallerName) || SameName((*below)[0], "INSTALL.LOG")) {
        continue;
      }
      if (removed.count(UpperCase(ShowPath(*path)))) continue;
      report_.leftovers.push_back("the file of line " + std::to_string(line.number) + " stays (" +
                                  ShowPath(*path) + ")");
    }
  }

  void PredictFromFiles() {
    fs::path root = fs::u8path(*options_.filesFolder);
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
      entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end());
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      std::string name = it->path().filename().u8string();
      if (name[0] == '.' || SameName(name, kUninstallerName) || SameName(name, "INSTALL.LOG")) {
        continue;
      }
      std::error_code kind;
      if (fs::is_directory(it->symlink_status(kind))) {
        report_.leftovers.push_back("the folder " + name + " stays (folders are never removed)");
      } else if (!removed_.count(UpperCase(it->path().lexically_normal().u8string()))) {
        report_.leftovers.push_back("the file " + name + " stays (no line of the log deletes it)");
      }
    }
  }

  void SortFindings() {
    std::stable_sort(report_.findings.begin(), report_.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
  }

  const CodePage& codePage_;
  const CheckOptions& options_;
  LogMachine machine_;
  WindowsOps os_;
  CheckReport report_;
  std::optional<SystemPath> folder_;
  bool utf16_ = false;
  std::map<std::string, int> seen_;
  std::map<std::string, std::vector<int>> subfolders_;
  std::map<std::string, std::string> subfolderNames_;
  std::set<std::string> removed_;  // the entries of the files folder that lines remove
};

const char* FateName(LineFate fate) {
  switch (fate) {
    case LineFate::Delete: return "delete";
    case LineFate::Skip: return "skip";
    case LineFate::Untouched: return "untouched";
  }
  return "?";
}

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Note: return "note";
    case Severity::Warning: return "warning";
    case Severity::Error: return "error";
  }
  return "?";
}

std::string Plural(int count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

int CheckReport::Count(Severity severity) const {
  int count = 0;
  for (const Finding& finding : findings) count += finding.severity == severity;
  return count;
}

CheckReport CheckInstallLog(const CodePage& codePage, std::string_view log,
                            const CheckOptions& options) {
  return Checker(codePage, log, options).Run();
}

std::string ShowBytes(const CodePage& codePage, std::string_view bytes) {
  std::size_t first = bytes.find_first_not_of(' ');
  std::size_t last = bytes.find_last_not_of(' ');
  std::string shown;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char octet = static_cast<unsigned char>(bytes[i]);
    // Spaces at either end would not be seen.
    bool edgeSpace = octet == ' ' && (i < first || first == std::string_view::npos || i > last);
    if (octet >= 0x20 && octet < 0x7F && !edgeSpace) shown.push_back(bytes[i]);
    else shown += Hex(octet);
  }
  if (HasHighBytes(bytes)) {
    std::optional<std::string> text = codePage.Decode(bytes);
    if (text) shown += " (\"" + *text + "\")";
  }
  return shown;
}

void PrintVerdicts(const CheckReport& report, std::ostream& out) {
  static const char digits[] = "0123456789abcdef";
  for (const LineVerdict& line : report.lines) {
    out << "line\t" << line.number << "\t" << FateName(line.fate) << "\t"
        << (line.removesFile ? "removes" : "nothing") << "\t";
    for (char c : line.bytes) {
      unsigned char value = static_cast<unsigned char>(c);
      out << digits[value >> 4] << digits[value & 0xF];
    }
    out << "\n";
  }
  for (const Finding& finding : report.findings) {
    out << SeverityName(finding.severity) << "\t" << finding.line << "\t" << finding.text << "\n";
  }
  if (!report.errorBox) {
    out << "leftover\t" << (report.leftoverWarning ? "yes" : "no") << "\n";
  }
  out << "result\t" << (report.errorBox ? "error-box" : "runs") << "\n";
}

void PrintReport(const CodePage& codePage, const CheckReport& report, std::ostream& out) {
  out << "code page: " << report.codePage << "\n";
  if (!report.installFolder.empty()) {
    out << "install folder: " << ShowBytes(codePage, report.installFolder)
        << (report.installFolderAssumed ? " (the folder of line 1; --install-folder sets it)"
                                        : "")
        << "\n";
    out << "uninstaller: " << ShowBytes(codePage, report.ownPath) << "\n";
    out << "install log: " << ShowBytes(codePage, report.logPath) << "\n";
  }
  if (report.programName) {
    const std::string& name = *report.programName;
    out << "program name: " << ShowBytes(codePage, name) << "\n";
    out << "removes key: HKEY_LOCAL_MACHINE\\" << kUninstallParent << "\\"
        << ShowBytes(codePage, name) << " (32-bit view), values";
    for (int i = 0; i < kUninstallValueCount; ++i) out << (i ? ", " : " ") << kUninstallValues[i];
    out << "\n";
    out << "removes key: HKEY_CURRENT_USER\\" << kSettingsParent << "\\" << ShowBytes(codePage, name)
        << ", values";
    for (int i = 0; i < kSettingsValueCount; ++i) out << (i ? ", " : " ") << kSettingsValues[i];
    out << "\n";
  }
  std::size_t next = 0;
  auto printFindings = [&](int line) {
    for (; next < report.findings.size() && report.findings[next].line <= line; ++next) {
      const Finding& finding = report.findings[next];
      out << SeverityName(finding.severity) << ": " << finding.text << "\n";
    }
  };
  printFindings(0);
  for (const LineVerdict& line : report.lines) {
    out << "line " << line.number << ": " << FateName(line.fate) << " ";
    if (line.cut) {
      out << ShowBytes(codePage, std::string_view(line.bytes).substr(0, 259)) << "... ("
          << line.bytes.size() << " bytes)";
    } else {
      out << ShowBytes(codePage, line.bytes);
    }
    if (!line.keptBecause.empty()) out << " (no effect: " << line.keptBecause << ")";
    out << "\n";
    printFindings(line.number);
  }
  printFindings(static_cast<int>(report.lines.size()) + 1);
  if (!report.errorBox) {
    out << "leftover warning: " << (report.leftoverWarning ? "yes" : "no") << "\n";
    for (const std::string& why : report.leftovers) out << "  " << why << "\n";
  }
  int errors = report.Count(Severity::Error);
  int warnings = report.Count(Severity::Warning);
  out << "result: "
      << (report.errorBox ? "the uninstall stops with the error box"
                          : report.leftoverWarning ? "the uninstall runs and ends with the leftover warning"
                                                   : "the uninstall runs")
      << "; " << Plural(errors, "error") << ", " << Plural(warnings, "warning") << "\n";
}
