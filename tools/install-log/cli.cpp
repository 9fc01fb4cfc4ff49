// The command line: options, files in and out, exit codes.
#include "tools/install-log/cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "platform/codepage.h"
#include "tools/install-log/log_check.h"
#include "tools/install-log/log_make.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "usage:\n"
    "  install-log check INSTALL.LOG [--install-folder PATH] [--files DIR] [--codepage N]\n"
    "                    [--oem-codepage N] [--strict] [--tsv]\n"
    "  install-log make --install-folder PATH --main FILE STAGING_DIR [--codepage N]\n"
    "                   [--oem-codepage N] [-o FILE] [--reg FILE] [--display-name TEXT]\n"
    "                   [--publisher TEXT] [--version MAJOR.MINOR]\n";

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  bool strict = false;
  bool tsv = false;
};

bool Parse(const std::vector<std::string>& arguments, const std::vector<std::string>& valued,
           bool checkFlags, Arguments* parsed, std::ostream& err) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (checkFlags && argument == "--strict") {
      parsed->strict = true;
    } else if (checkFlags && argument == "--tsv") {
      parsed->tsv = true;
    } else if (std::find(valued.begin(), valued.end(), argument) != valued.end()) {
      if (i + 1 == arguments.size()) {
        err << "install-log: " << argument << " needs a value\n" << kUsage;
        return false;
      }
      parsed->values[argument] = arguments[++i];
    } else if (argument.size() > 1 && argument[0] == '-') {
      err << "install-log: unknown option " << argument << "\n" << kUsage;
      return false;
    } else {
      parsed->positional.push_back(argument);
    }
  }
  return true;
}

std::optional<CodePage> OpenCodePage(const Arguments& parsed, const char* option,
                                     unsigned number, std::ostream& err) {
  auto given = parsed.values.find(option);
  if (given != parsed.values.end()) {
    const std::string& text = given->second;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 5) {
      err << "install-log: " << option << " takes a number, e.g. 1252 or 932\n";
      return std::nullopt;
    }
    number = static_cast<unsigned>(std::stoul(text));
  }
  std::optional<CodePage> codePage = CodePage::Open(number);
  if (!codePage) err << "install-log: this system cannot convert code page " << number << "\n";
  return codePage;
}

// The ANSI code page (the system's by default) and the OEM one (by default
// the one Windows pairs with the ANSI code page given, else the system's).
bool ChooseCodePages(const Arguments& parsed, std::optional<CodePage>* ansi,
                     std::optional<CodePage>* oem, std::ostream& err) {
  *ansi = OpenCodePage(parsed, "--codepage", DefaultCodePage(), err);
  if (!*ansi) return false;
  unsigned oemNumber = parsed.values.count("--codepage") ? PairedOemCodePage((*ansi)->number())
                                                         : DefaultOemCodePage();
  *oem = OpenCodePage(parsed, "--oem-codepage", oemNumber, err);
  return oem->has_value();
}

// The log, read in blocks; errors with the system's reason.
class FileSource : public LogSource {
 public:
  explicit FileSource(const std::string& path) {
#ifdef _WIN32
    file_ = _wfopen(fs::u8path(path).c_str(), L"rb");
#else
    file_ = std::fopen(path.c_str(), "rb");
#endif
    if (file_ == nullptr) why_ = std::strerror(errno);
  }
  ~FileSource() override {
    if (file_ != nullptr) std::fclose(file_);
  }
  bool opened() const { return file_ != nullptr; }
  bool Read(char* buffer, std::size_t size, std::size_t* got) override {
    errno = 0;
    *got = std::fread(buffer, 1, size, file_);
    if (*got == 0 && std::ferror(file_)) {
      why_ = errno != 0 ? std::strerror(errno) : "read error";
      return false;
    }
    return true;
  }
  std::string why() const override { return why_; }

 private:
  std::FILE* file_ = nullptr;
  std::string why_;
};

// Passes everything on to the report, and keeps what the exit code needs.
class Outcome : public CheckSink {
 public:
  explicit Outcome(CheckSink& report) : report_(report) {}
  void Start(const CheckStart& start) override {
    errorBox = start.errorBox;
    report_.Start(start);
  }
  void Line(const LineVerdict& line, const std::vector<Finding>& findings) override {
    report_.Line(line, findings);
  }
  void End(const CheckEnd& end) override {
    warnings = end.warnings;
    errors = end.errors;
    leftover = end.leftoverWarning;
    report_.End(end);
  }
  bool errorBox = false;
  int warnings = 0;
  int errors = 0;
  bool leftover = false;

 private:
  CheckSink& report_;
};

bool WriteFile(const std::string& path, const std::string& bytes, std::ostream& err) {
  std::ofstream file(fs::u8path(path), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    err << "install-log: cannot write " << path << "\n";
    return false;
  }
  return true;
}

int Check(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  Arguments parsed;
  if (!Parse(arguments, {"--install-folder", "--files", "--codepage", "--oem-codepage"}, true,
             &parsed, err)) {
    return kExitUsage;
  }
  if (parsed.positional.size() != 1) {
    err << "install-log: check takes one install log\n" << kUsage;
    return kExitUsage;
  }
  std::optional<CodePage> codePage;
  std::optional<CodePage> oemCodePage;
  if (!ChooseCodePages(parsed, &codePage, &oemCodePage, err)) return kExitUsage;
  CheckOptions options;
  options.strict = parsed.strict;
  if (parsed.values.count("--install-folder")) options.installFolder = parsed.values["--install-folder"];
  if (parsed.values.count("--files")) {
    options.filesFolder = parsed.values["--files"];
    std::error_code error;
    if (!fs::is_directory(fs::u8path(*options.filesFolder), error)) {
      err << "install-log: --files: no folder " << *options.filesFolder << "\n";
      return kExitUsage;
    }
  }
  const std::string& path = parsed.positional[0];
  FileSource source(path);
  if (!source.opened()) {
    err << "install-log: cannot read " << path << ": " << source.why() << "\n";
    return kExitUsage;
  }

  std::unique_ptr<CheckSink> report =
      parsed.tsv ? TabSeparatedReport(out) : TextReport(*codePage, out);
  if (!parsed.tsv) out << "checking: " << path << "\n";
  Outcome outcome(*report);
  if (!CheckInstallLog(*codePage, *oemCodePage, source, options, outcome)) {
    report.reset();  // what was found so far is written
    err << "install-log: cannot read " << path << " to its end: " << source.why()
        << "; the report above stops short\n";
    return kExitUsage;
  }
  report.reset();
  if (outcome.errorBox) return kExitFailed;
  if (parsed.strict && (outcome.warnings > 0 || outcome.errors > 0 || outcome.leftover)) {
    if (!parsed.tsv) out << "strict: failed on the warnings above\n";
    return kExitFailed;
  }
  return kExitOk;
}

bool ParseVersion(const std::string& text, std::pair<unsigned, unsigned>* version) {
  std::size_t dot = text.find('.');
  std::string major = text.substr(0, dot);
  std::string minor = dot == std::string::npos ? "0" : text.substr(dot + 1);
  for (const std::string* part : {&major, &minor}) {
    if (part->empty() || part->size() > 9 ||
        part->find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
  }
  *version = {static_cast<unsigned>(std::stoul(major)), static_cast<unsigned>(std::stoul(minor))};
  return true;
}

int Make(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  Arguments parsed;
  if (!Parse(arguments,
             {"--install-folder", "--main", "--codepage", "--oem-codepage", "-o", "--reg",
              "--display-name", "--publisher", "--version"},
             false, &parsed, err)) {
    return kExitUsage;
  }
  if (parsed.positional.size() != 1 || !parsed.values.count("--install-folder") ||
      !parsed.values.count("--main")) {
    err << "install-log: make takes --install-folder, --main and one staging folder\n" << kUsage;
    return kExitUsage;
  }
  std::optional<CodePage> codePage;
  std::optional<CodePage> oemCodePage;
  if (!ChooseCodePages(parsed, &codePage, &oemCodePage, err)) return kExitUsage;
  MakeOptions options;
  options.installFolder = parsed.values["--install-folder"];
  options.mainFile = parsed.values["--main"];
  options.stagingFolder = parsed.positional[0];
  if (parsed.values.count("--display-name")) options.displayName = parsed.values["--display-name"];
  if (parsed.values.count("--publisher")) options.publisher = parsed.values["--publisher"];
  if (parsed.values.count("--version")) {
    std::pair<unsigned, unsigned> version;
    if (!ParseVersion(parsed.values["--version"], &version)) {
      err << "install-log: --version takes MAJOR.MINOR, e.g. 1.2\n";
      return kExitUsage;
    }
    options.version = version;
  }
  std::error_code error;
  if (!fs::is_directory(fs::u8path(options.stagingFolder), error)) {
    err << "install-log: no staging folder " << options.stagingFolder << "\n";
    return kExitUsage;
  }

  MadeLog made = MakeInstallLog(*codePage, *oemCodePage, options);
  if (!made.refusals.empty()) {
    err << "install-log: no log made, for code page " << codePage->number() << ":\n";
    for (const std::string& why : made.refusals) err << "  " << why << "\n";
    return kExitFailed;
  }
  for (const std::string& warning : made.warnings) err << "install-log: warning: " << warning << "\n";
  if (parsed.values.count("--reg") && !WriteFile(parsed.values["--reg"], made.regFile, err)) {
    return kExitUsage;
  }
  if (parsed.values.count("-o")) {
    if (!WriteFile(parsed.values["-o"], made.log, err)) return kExitUsage;
  } else {
    out.write(made.log.data(), static_cast<std::streamsize>(made.log.size()));
  }
  return kExitOk;
}

}  // namespace

int RunInstallLog(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  if (arguments[0] == "check") return Check(arguments, out, err);
  if (arguments[0] == "make") return Make(arguments, out, err);
  if (arguments[0] == "--help" || arguments[0] == "-h") {
    out << kUsage;
    return kExitOk;
  }
  err << "install-log: unknown command " << arguments[0] << "\n" << kUsage;
  return kExitUsage;
}
