// The check's two reports, written as the check goes: one for people, one
// tab-separated for scripts. Output is gathered in a block and written in
// large pieces, so that a log of millions of lines costs little more to
// report than to read.
#include "tools/install-log/log_print.h"

#include <algorithm>

#include "uninstall/install_log.h"

namespace {

// Plain ASCII with no space at either end is shown as it is.
bool ShownAsItIs(std::string_view bytes) {
  if (bytes.empty() || bytes.front() == ' ' || bytes.back() == ' ') return false;
  for (char c : bytes) {
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}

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

// What the exe given with --uninstaller is made to do, besides its keys.
std::string Described(const UninstallerModel& exe) {
  if (!exe.refused.empty()) return "stops at once with the error box: it " + exe.refused;
  if (!exe.configured) return "not configured";
  std::string traits;
  auto add = [&traits](const char* trait) { traits += (traits.empty() ? "" : ", ") + std::string(trait); };
  if (exe.removesEmptiedFolders) add("removes emptied folders");
  if (exe.exitCodes) add("exit codes");
  if (exe.quietSilent) add("no box at all with /S");
  if (exe.perUser) add("per user: nothing under HKEY_LOCAL_MACHINE is changed");
  if (exe.leftoversExitCode) add("exit code 145 for the user's files too");
  if (exe.keys.size() < 2) add("no settings key");
  return "configured" + (traits.empty() ? std::string() : ": " + traits);
}

// The exit code, and what else the user or the machine may make of it.
std::string ExitCodeText(const UninstallerModel& exe, int code) {
  std::string text = std::to_string(code);
  if (!exe.refused.empty()) return text;
  if (!exe.exitCodes) return text + " (on every path)";
  std::string machine = code != kExitRemoved ? std::string()
                        : "; " + std::to_string(kExitLeftovers) + " when a key has a subkey, or "
                          "a logged file is held open or may not be deleted, which this check "
                          "cannot see";
  return text + " (when the user confirms, or with /S" + machine + "; " +
         std::to_string(kExitAnsweredNo) + " when the user answers No, " +
         std::to_string(kExitRightsRefused) +
         " when the system refuses to change the uninstall entry)";
}

// Folders named one by one in the text report; the rest are counted.
constexpr std::size_t kFoldersNamed = 100;

// Text gathered and written to out in pieces of about 64 KiB.
class Output {
 public:
  explicit Output(std::ostream& out) : out_(out) { text_.reserve(kPiece + 4096); }
  ~Output() { Flush(); }
  Output& operator<<(std::string_view text) {
    text_.append(text);
    if (text_.size() >= kPiece) Flush();
    return *this;
  }
  Output& operator<<(char c) {
    text_.push_back(c);
    return *this;
  }
  Output& operator<<(std::uint64_t value) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    do {
      *--at = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    return *this << std::string_view(at, static_cast<std::size_t>(end - at));
  }
  void Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    for (char c : bytes) {
      unsigned char value = static_cast<unsigned char>(c);
      text_.push_back(digits[value >> 4]);
      text_.push_back(digits[value & 0xF]);
    }
    if (text_.size() >= kPiece) Flush();
  }
  void Flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;
  std::ostream& out_;
  std::string text_;
};

class TextPrinter : public CheckSink {
 public:
  TextPrinter(const CodePage& codePage, std::ostream& out) : codePage_(codePage), out_(out) {}

  void Start(const CheckStart& start) override {
    errorBox_ = start.errorBox;
    uninstaller_ = start.uninstaller;
    out_ << "code page: " << std::uint64_t{start.codePage} << ", OEM "
         << std::uint64_t{start.oemCodePage} << "\n";
    if (!uninstaller_.exe.empty()) {
      out_ << "exe: " << uninstaller_.exe << ": " << Described(uninstaller_) << "\n";
      std::string name = start.programName ? *start.programName : "<program name>";
      if (uninstaller_.keyName) name = *uninstaller_.keyName;
      if (uninstaller_.refused.empty()) {
        out_ << "entry: " << Show(EntryText(uninstaller_.keys.front(), name)) << "\n";
      }
    }
    if (!start.installFolder.empty()) {
      out_ << "install folder: " << Show(start.installFolder)
           << (start.installFolderAssumed ? " (the folder of line 1; --install-folder sets it)" : "")
           << "\n";
      out_ << "uninstaller: " << Show(start.ownPath) << "\n";
      out_ << "install log: " << Show(start.logPath) << "\n";
    }
    if (start.programName) out_ << "program name: " << Show(*start.programName) << "\n";
    for (const KeyVerdict& key : start.keys) {
      const KeyRule& rule = key.rule;
      out_ << (key.removed ? "removes key: " : "keeps key: ") << rule.rootName << "\\"
           << Show(key.path) << (rule.view32 ? " (32-bit view)" : "");
      if (key.removed) {
        out_ << ", values";
        for (std::size_t i = 0; i < rule.values.size(); ++i) {
          out_ << (i ? ", " : " ") << Show(rule.values[i]);
        }
        if (rule.values.empty()) out_ << " none by name (all go with the key)";
        if (rule.onlyWhenOurs) {
          out_ << "; only when its UninstallString names " << Show(start.ownPath)
               << " or its InstallLocation the install folder, as the NSIS include and make --reg "
                  "write them (another program's entry of that name stays)";
        }
        out_ << (rule.tree ? "; its subkeys go with it, deepest first (a link among them stays, "
                             "and so does the key)"
                           : "; a key with subkeys stays");
      } else {
        out_ << ": " << key.keptBecause;
      }
      out_ << "\n";
    }
    Findings(start.findings);
  }

  void Line(const LineVerdict& line, const std::vector<Finding>& findings) override {
    if (!line.quiet) {
      out_ << "line " << line.number << ": " << FateName(line.fate) << " ";
      if (line.cut) {
        out_ << Show(std::string_view(line.bytes).substr(0, kLogLineMax)) << "... (" << line.length
             << " bytes)";
      } else if (ShownAsItIs(line.bytes)) {
        out_ << std::string_view(line.bytes);
      } else {
        out_ << Show(line.bytes);
      }
      if (!line.keptBecause.empty()) out_ << " (no effect: " << line.keptBecause << ")";
      out_ << "\n";
    }
    Findings(findings);
  }

  void End(const CheckEnd& end) override {
    Findings(end.findings);
    if (!errorBox_) {
      if (!end.foldersRemoved.empty()) {
        out_ << "emptied folders it removes:";
        for (std::size_t i = 0; i < end.foldersRemoved.size() && i < kFoldersNamed; ++i) {
          out_ << (i ? ", " : " ") << end.foldersRemoved[i];
        }
        if (end.foldersRemoved.size() > kFoldersNamed) {
          out_ << " and " << std::uint64_t{end.foldersRemoved.size() - kFoldersNamed} << " more";
        }
        out_ << "\n";
      }
      out_ << "leftover warning: " << (end.leftoverWarning ? "yes" : "no") << "\n";
      for (const std::string& why : end.leftovers) out_ << "  " << why << "\n";
      if (!end.silentLeftovers.empty()) {
        out_ << "stays without a warning:\n";
        for (const std::string& why : end.silentLeftovers) out_ << "  " << why << "\n";
      }
      out_ << "uninstaller: "
           << (end.uninstallerRemoved ? "deleted by the removal script"
                                      : "stays: no removal script is written")
           << "\n";
      out_ << "install folder: "
           << (end.folderRemoved ? std::string("removed by the removal script")
                                 : "stays: " + end.folderStays)
           << "\n";
    }
    out_ << "exit code: " << ExitCodeText(uninstaller_, end.exitCode) << "\n";
    std::string what = errorBox_ ? "the uninstall stops with the error box" : "the uninstall runs";
    if (!errorBox_ && end.leftoverWarning) what += " and ends with the leftover warning";
    if (!errorBox_ && !end.uninstallerRemoved) what += "; Uninstall.exe and the folder stay";
    else if (!errorBox_ && !end.folderRemoved) what += "; the folder stays";
    out_ << "result: " << what << "; " << Plural(end.errors, "error") << ", "
         << Plural(end.warnings, "warning") << "\n";
    out_.Flush();
  }

 private:
  std::string Show(std::string_view bytes) const { return ShowBytes(codePage_, bytes); }

  void Findings(const std::vector<Finding>& findings) {
    for (const Finding& finding : findings) {
      out_ << SeverityName(finding.severity) << ": " << finding.text << "\n";
    }
  }

  const CodePage& codePage_;
  Output out_;
  bool errorBox_ = false;
  UninstallerModel uninstaller_;
};

class TabPrinter : public CheckSink {
 public:
  explicit TabPrinter(std::ostream& out) : out_(out) {}

  void Start(const CheckStart& start) override {
    errorBox_ = start.errorBox;
    for (const KeyVerdict& key : start.keys) {
      out_ << "key\t" << (key.removed ? "removed" : "stays") << "\t" << key.rule.rootName << "\t";
      out_.Hex(key.path);
      out_ << "\n";
    }
    Findings(start.findings);
  }

  void Line(const LineVerdict& line, const std::vector<Finding>& findings) override {
    out_ << "line\t" << line.number << "\t" << FateName(line.fate) << "\t"
         << (line.removesFile ? "removes" : "nothing") << "\t";
    out_.Hex(line.bytes);
    out_ << "\t" << line.length << "\n";
    Findings(findings);
  }

  void End(const CheckEnd& end) override {
    Findings(end.findings);
    if (!errorBox_) {
      out_ << "leftover\t" << (end.leftoverWarning ? "yes" : "no") << "\n";
      out_ << "uninstaller\t" << (end.uninstallerRemoved ? "removed" : "stays") << "\n";
      out_ << "folder\t" << (end.folderRemoved ? "removed" : "stays") << "\n";
    }
    for (const std::string& path : end.filesRemoved) {
      out_ << "gone\t";
      out_.Hex(path);
      out_ << "\n";
    }
    for (const std::string& path : end.foldersRemoved) {
      out_ << "emptied\t";
      out_.Hex(path);
      out_ << "\n";
    }
    out_ << "exit\t" << std::uint64_t{static_cast<unsigned>(end.exitCode)} << "\n";
    out_ << "result\t" << (errorBox_ ? "error-box" : "runs") << "\n";
    out_.Flush();
  }

 private:
  void Findings(const std::vector<Finding>& findings) {
    for (const Finding& finding : findings) {
      out_ << SeverityName(finding.severity) << "\t" << finding.line << "\t" << finding.text << "\n";
    }
  }

  Output out_;
  bool errorBox_ = false;
};

}  // namespace

std::unique_ptr<CheckSink> TextReport(const CodePage& codePage, std::ostream& out) {
  return std::make_unique<TextPrinter>(codePage, out);
}

std::unique_ptr<CheckSink> TabSeparatedReport(std::ostream& out) {
  return std::make_unique<TabPrinter>(out);
}

void PrintReport(const CodePage& codePage, const CheckReport& report, std::ostream& out) {
  TextPrinter printer(codePage, out);
  Replay(report, printer);
}

void PrintVerdicts(const CheckReport& report, std::ostream& out) {
  TabPrinter printer(out);
  Replay(report, printer);
}

std::string ShowBytes(const CodePage& codePage, std::string_view bytes) {
  if (ShownAsItIs(bytes)) return std::string(bytes);
  std::size_t first = bytes.find_first_not_of(' ');
  std::size_t last = bytes.find_last_not_of(' ');
  static const char digits[] = "0123456789ABCDEF";
  std::string shown;
  bool high = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char octet = static_cast<unsigned char>(bytes[i]);
    high = high || octet >= 0x80;
    // Spaces at either end would not be seen.
    bool edgeSpace = octet == ' ' && (i < first || first == std::string_view::npos || i > last);
    if (octet >= 0x20 && octet < 0x7F && !edgeSpace) {
      shown.push_back(bytes[i]);
    } else {
      shown += {'<', digits[octet >> 4], digits[octet & 0xF], '>'};
    }
  }
  if (high) {
    std::optional<std::string> text = codePage.Decode(bytes);
    if (text) shown += " (\"" + *text + "\")";
  }
  return shown;
}
