// The command line: options, files in and out, exit codes.
#include "tools/install-log/cli.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/codepage.h"
#include "tools/install-log/configure.h"
#include "tools/install-log/input_file.h"
#include "tools/install-log/log_check.h"
#include "tools/install-log/log_make.h"
#include "tools/install-log/nsis_defines.h"
#include "tools/install-log/output_file.h"

namespace fs = std::filesystem;

namespace {

// Turns a command line into one of four commands and an exit code. RunInstallLog finds the command
// in kCommands, and the command has Parse sort the remaining arguments into an Arguments, which
// the option readers then turn into the options of the work itself. Code pages are opened before
// those options are read, because an exe's configuration is read in one. Where a command has both
// inputs and outputs, OutputsStandApart compares them before anything is written. Wrong usage and
// files that cannot be read or written give kExitUsage; a refusal or a failed check gives
// kExitFailed.
constexpr char kUsage[] =
    "usage:\n"
    "  install-log check INSTALL.LOG [--install-folder PATH] [--files DIR] [--codepage N]\n"
    "                    [--oem-codepage N] [--uninstaller EXE] [--strict] [--tsv]\n"
    "  install-log make --install-folder PATH --main FILE STAGING_DIR [--codepage N]\n"
    "                   [--oem-codepage N] [--uninstaller EXE] [-o FILE] [--reg FILE]\n"
    "                   [--display-name TEXT] [--publisher TEXT] [--version MAJOR.MINOR]\n"
    "                   [--outside PATH ...] [--strict]\n"
    "  install-log configure IN.exe -o OUT.exe [--language L[,L...]] [--key-name NAME]\n"
    "                        [--settings-key PATH | --settings-key-path PATH]\n"
    "                        [--settings-values A[,B...]] [--settings-tree] | --no-settings-key]\n"
    "                        [--remove-empty-folders] [--quiet-silent] [--exit-codes]\n"
    "                        [--exit-code-leftovers] [--per-user] [--description TEXT]\n"
    "                        [--company TEXT] [--product TEXT] [--product-version X.Y.Z.W]\n"
    "                        [--codepage N] [--text LANG:NAME=TEXT ...]\n"
    "  install-log configure --show EXE [--codepage N]\n"
    "  install-log nsis-defines [--names CONFIGURED.exe] -o FILE\n";

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // the last value of each option
  std::map<std::string, std::vector<std::string>> allValues;  // every one, in order
  std::set<std::string> flags;
  bool Has(const char* flag) const { return flags.count(flag) != 0; }
};

// The options whose value names a file: like the files given alone, it is
// handed to the system as it is (on Linux, bytes). Every other value is text.
const char* const kPathOptions[] = {"-o", "--reg", "--uninstaller", "--files", "--names"};

bool IsPathOption(const std::string& option) {
  return std::find(std::begin(kPathOptions), std::end(kPathOptions), option) !=
         std::end(kPathOptions);
}

// Text the tool reads must be UTF-8: another encoding would be read as other
// characters. position counts from 1, after the program's name.
bool IsText(const std::string& argument, std::size_t position, std::ostream& err) {
  if (IsUtf8(argument)) return true;
  err << "install-log: argument " << position << " is not valid UTF-8 text\n";
  return false;
}

// The options that take a value (valued) and those that stand alone (flags).
bool Parse(const std::vector<std::string>& arguments, const std::vector<std::string>& valued,
           const std::vector<std::string>& flags, Arguments* parsed, std::ostream& err) {
  // Starts at 1, because argument 0 is the command's name.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (std::find(flags.begin(), flags.end(), argument) != flags.end()) {
      parsed->flags.insert(argument);
    } else if (std::find(valued.begin(), valued.end(), argument) != valued.end()) {
      // Whatever follows a valued option is its value, even when it begins with a dash, so only
      // the end of the line can leave the value out.
      if (i + 1 == arguments.size()) {
        err << "install-log: " << argument << " needs a value\n" << kUsage;
        return false;
      }
      // The value sits at index i + 1, which is position i + 2 when counting from 1. In "check
      // a.log --install-folder X" the option has index 2, and X is argument 4.
      if (!IsPathOption(argument) && !IsText(arguments[i + 1], i + 2, err)) return false;
      // Both maps are filled each time: repeatable options are read from allValues, the others
      // from values, where a later one replaces an earlier one. The increment on the next line
      // steps over the value, so it must come last.
      parsed->allValues[argument].push_back(arguments[i + 1]);
      parsed->values[argument] = arguments[++i];
    } else if (argument.size() > 1 && argument[0] == '-') {
      // The option is repeated in the message, so it has to be valid text first.
      if (!IsText(argument, i + 1, err)) return false;
      err << "install-log: unknown option " << argument << "\n" << kUsage;
      return false;
    } else {
      // A lone "-" also ends up here, as the test above wants more than one character. These
      // arguments are not checked as UTF-8, since they name files.
      parsed->positional.push_back(argument);
    }
  }
  return true;
}

// number is the default, used when the option is absent. Nothing is returned, with the message
// already written, when the value is no number or the system lacks the code page.
std::optional<CodePage> OpenCodePage(const Arguments& parsed, const char* option,
                                     unsigned number, std::ostream& err) {
  auto given = parsed.values.find(option);
  if (given != parsed.values.end()) {
    // Digits only and at most five of them, so the value is at most 99999 and stoul cannot throw.
    // A sign or a space is refused as well.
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

// For configure, which needs no OEM code page.
std::optional<CodePage> ChooseCodePage(const Arguments& parsed, std::ostream& err) {
  return OpenCodePage(parsed, "--codepage", DefaultCodePage(), err);
}

// The ANSI code page (the system's by default) and the OEM one (by default
// the one Windows pairs with the ANSI code page given, else the system's).
bool ChooseCodePages(const Arguments& parsed, std::optional<CodePage>* ansi,
                     std::optional<CodePage>* oem, std::ostream& err) {
  *ansi = OpenCodePage(parsed, "--codepage", DefaultCodePage(), err);
  // The ANSI code page has to be open before the next step, which takes its number to find the
  // paired one.
  if (!*ansi) return false;
  // What counts is whether --codepage was given, not its value: naming the system's own code page
  // still selects the paired OEM one.
  unsigned oemNumber = parsed.values.count("--codepage") ? PairedOemCodePage((*ansi)->number())
                                                         : DefaultOemCodePage();
  *oem = OpenCodePage(parsed, "--oem-codepage", oemNumber, err);
  return oem->has_value();
}

// The log, read in blocks; errors with the system's reason.
class FileSource : public LogSource {
 public:
  // Opening and reading leave their reason in the same why_, so Check can ask for it after either
  // has failed.
  bool Open(const std::string& path) { return file_.Open(path, &why_); }
  bool Read(char* buffer, std::size_t size, std::size_t* got) override {
    return file_.Read(buffer, size, got, &why_);
  }
  std::string why() const override { return why_; }

 private:
  InputFile file_;
  std::string why_;
};

// Passes everything on to the report, and keeps what the exit code needs.
class Outcome : public CheckSink {
 public:
  // Keeps only a reference, so the report must live as long as events are passed on. The two flags
  // are members of this object and can be read after the report is gone.
  explicit Outcome(CheckSink& report) : report_(report) {}
  void Start(const CheckStart& start) override {
    errorBox_ = start.errorBox;
    report_.Start(start);
  }
  void Line(const LineVerdict& line, const std::vector<Finding>& findings) override {
    report_.Line(line, findings);
  }
  void End(const CheckEnd& end) override {
    // Set only when the check reaches its end. Check returns before asking for it when the log
    // could not be read through.
    strictFails_ = end.warnings > 0 || end.errors > 0 || end.leftoverWarning;
    report_.End(end);
  }
  bool errorBox() const { return errorBox_; }
  // Any error or warning, the leftover warning included.
  bool strictFails() const { return strictFails_; }

 private:
  CheckSink& report_;
  bool errorBox_ = false;
  bool strictFails_ = false;
};

// A whole file, for an exe to configure (a log is read as a stream instead).
std::optional<std::string> ReadFile(const std::string& path, std::ostream& err) {
  std::string bytes;
  std::string why;
  // On failure the message is already written, so callers just return their exit code.
  if (!ReadWholeFile(path, &bytes, &why)) {
    err << "install-log: cannot read " << path << ": " << why << "\n";
    return std::nullopt;
  }
  return bytes;
}

// Like ReadFile, it writes its own message, and a caller only has to pick the exit code.
bool WriteFile(const std::string& path, const std::string& bytes, std::ostream& err) {
  std::string why;
  if (!WriteOutputFile(path, bytes, &why)) {
    err << "install-log: cannot write " << path << ": " << why << "\n";
    return false;
  }
  return true;
}

// A file the command reads or writes, as its messages name it.
struct NamedPath {
  std::string role;  // "-o", "the exe", "the staging folder", ...
  std::string path;
};

// False, naming both, when an output is one of the files the command reads,
// lies in a folder it reads (the staging folder: the next log would list
// it), or is the same file as another output: writing it would destroy
// what the command works from, or the other output.
bool OutputsStandApart(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& files,
                       const std::vector<NamedPath>& folders, std::ostream& err) {
  // The first clash ends the test, so one pair is named at a time. No file is opened for writing
  // here, which is why callers run this before they produce anything.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const NamedPath& output = outputs[i];
    std::string shown = "install-log: " + output.role + " " + output.path;
    for (const NamedPath& input : files) {
      if (WouldReplace(output.path, input.path, false)) {
        err << shown << " is the same file as " << input.role << " " << input.path
            << ": nothing written\n";
        return false;
      }
    }
    for (const NamedPath& input : folders) {
      if (InsideFolder(output.path, input.path)) {
        err << shown << " lies in " << input.role << " " << input.path << ": nothing written\n";
        return false;
      }
    }
    // Each output is compared with those before it, so a pair is tested once and no output with
    // itself. With -o and --reg, -o finds nothing to compare and --reg is held against -o.
    for (std::size_t j = 0; j < i; ++j) {
      if (WouldReplace(output.path, outputs[j].path, true)) {
        err << "install-log: " << outputs[j].role << " " << outputs[j].path << " and "
            << output.role << " " << output.path << " are the same file: nothing written\n";
        return false;
      }
    }
  }
  return true;
}

// The exe that --uninstaller names, as it reads its configuration for the
// code page: false when the file cannot be read.
bool ChooseUninstaller(const Arguments& parsed, const CodePage& codePage, UninstallerModel* model,
                       std::ostream& err) {
  auto given = parsed.values.find("--uninstaller");
  // Without the option the model stays as the caller made it, and that counts as success.
  if (given == parsed.values.end()) return true;
  std::optional<std::string> exe = ReadFile(given->second, err);
  if (!exe) return false;
  ReadUninstallerModel(codePage, *exe, model);
  model->exe = given->second;
  return true;
}

// check's options beyond the code pages; false, having said why, when one
// is wrong.
bool ReadCheckOptions(Arguments& parsed, const CodePage& codePage, CheckOptions* options,
                      std::ostream& err) {
  options->strict = parsed.Has("--strict");
  if (!ChooseUninstaller(parsed, codePage, &options->uninstaller, err)) return false;
  if (parsed.values.count("--install-folder")) options->installFolder = parsed.values["--install-folder"];
  if (parsed.values.count("--files")) {
    options->filesFolder = parsed.values["--files"];
    std::error_code error;
    // With the error_code overload, a path that is missing or cannot be examined gives false
    // instead of an exception.
    if (!fs::is_directory(fs::u8path(*options->filesFolder), error)) {
      err << "install-log: --files: no folder " << *options->filesFolder << "\n";
      return false;
    }
  }
  return true;
}

// All that can be wrong with the command line or the log's path is settled before the first byte
// goes to out. After that, only a read that breaks off can still end the command with kExitUsage.
int Check(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  Arguments parsed;
  if (!Parse(arguments, {"--install-folder", "--files", "--codepage", "--oem-codepage",
                         "--uninstaller"},
             {"--strict", "--tsv"}, &parsed, err)) {
    return kExitUsage;
  }
  bool tsv = parsed.Has("--tsv");
  if (parsed.positional.size() != 1) {
    err << "install-log: check takes one install log\n" << kUsage;
    return kExitUsage;
  }
  std::optional<CodePage> codePage;
  std::optional<CodePage> oemCodePage;
  CheckOptions options;
  // The order matters: ReadCheckOptions dereferences codePage, and the || keeps it from running
  // when no code page was opened.
  if (!ChooseCodePages(parsed, &codePage, &oemCodePage, err) ||
      !ReadCheckOptions(parsed, *codePage, &options, err)) {
    return kExitUsage;
  }
  const std::string& path = parsed.positional[0];
  FileSource source;
  if (!source.Open(path)) {
    err << "install-log: cannot read " << path << ": " << source.why() << "\n";
    return kExitUsage;
  }

  std::unique_ptr<CheckSink> report = tsv ? TabSeparatedReport(out) : TextReport(*codePage, out);
  // With --tsv neither this line nor the closing "strict" line is written, so out carries the
  // report's records alone.
  if (!tsv) out << "checking: " << path << "\n";
  // Stands between the check and the report, so the exit code can be decided without the report
  // having to know about it.
  Outcome outcome(*report);
  bool read = CheckInstallLog(*codePage, *oemCodePage, source, options, outcome);
  // Must come after the check and before the messages below, so the report is complete when they
  // appear. The outcome's reference is dead from here on; only its own flags are read.
  report.reset();  // what was found is written, so far as it was
  if (!read) {
    err << "install-log: cannot read " << path << " to its end: " << source.why()
        << "; the report above stops short\n";
    return kExitUsage;
  }
  // Needs no --strict: an uninstall that would stop with the error box fails the check in any
  // case, while other errors and warnings count only under --strict.
  if (outcome.errorBox()) return kExitFailed;
  if (options.strict && outcome.strictFails()) {
    if (!tsv) out << "strict: failed on the warnings above\n";
    return kExitFailed;
  }
  return kExitOk;
}

// "1.2" gives 1 and 2, and "3" gives 3 and 0. "1." is refused for its empty minor part, and
// "1.2.3" because the minor part is then "2.3", which is not all digits.
bool ParseVersion(const std::string& text, std::pair<unsigned, unsigned>* version) {
  std::size_t dot = text.find('.');
  std::string major = text.substr(0, dot);
  std::string minor = dot == std::string::npos ? "0" : text.substr(dot + 1);
  for (const std::string* part : {&major, &minor}) {
    // Nine digits make at most 999999999, which fits an unsigned of 32 bits. Both parts are tested
    // before either is converted, so version is unchanged on failure.
    if (part->empty() || part->size() > 9 ||
        part->find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
  }
  *version = {static_cast<unsigned>(std::stoul(major)), static_cast<unsigned>(std::stoul(minor))};
  return true;
}

// make's options beyond the code pages; false, having said why, when one is
// wrong.
bool ReadMakeOptions(Arguments& parsed, const CodePage& codePage, MakeOptions* options,
                     std::ostream& err) {
  if (!ChooseUninstaller(parsed, codePage, &options->uninstaller, err)) return false;
  // Make has already checked that these two options and the one positional argument are there, so
  // no count is needed.
  options->installFolder = parsed.values["--install-folder"];
  options->mainFile = parsed.values["--main"];
  options->stagingFolder = parsed.positional[0];
  if (parsed.values.count("--display-name")) options->displayName = parsed.values["--display-name"];
  if (parsed.values.count("--publisher")) options->publisher = parsed.values["--publisher"];
  // Taken from allValues, as --outside may be repeated and its order is kept; without the option
  // the list is empty.
  options->outsideLines = parsed.allValues["--outside"];
  options->strict = parsed.Has("--strict");
  if (parsed.values.count("--version")) {
    std::pair<unsigned, unsigned> version;
    if (!ParseVersion(parsed.values["--version"], &version)) {
      err << "install-log: --version takes MAJOR.MINOR, e.g. 1.2\n";
      return false;
    }
    options->version = version;
  }
  std::error_code error;
  if (!fs::is_directory(fs::u8path(options->stagingFolder), error)) {
    err << "install-log: no staging folder " << options->stagingFolder << "\n";
    return false;
  }
  // Only outputs that were named are compared. Without -o the log goes to out, and there is no
  // path that could clash.
  std::vector<NamedPath> outputs;
  if (parsed.values.count("-o")) outputs.push_back({"-o", parsed.values["-o"]});
  if (parsed.values.count("--reg")) outputs.push_back({"--reg", parsed.values["--reg"]});
  std::vector<NamedPath> files;
  if (parsed.values.count("--uninstaller")) {
    files.push_back({"--uninstaller", parsed.values["--uninstaller"]});
  }
  return OutputsStandApart(outputs, files, {{"the staging folder", options->stagingFolder}}, err);
}

// The log made, to -o or out, and the registry file to --reg.
int WriteMadeLog(Arguments& parsed, const MadeLog& made, std::ostream& out, std::ostream& err) {
  // Notes and warnings go to err, because out may be carrying the log itself.
  for (const std::string& note : made.notes) err << "install-log: note: " << note << "\n";
  for (const std::string& warning : made.warnings) err << "install-log: warning: " << warning << "\n";
  // The registry file goes first, so when it cannot be written, no log is written either. When the
  // log fails after it, the registry file is already in place.
  if (parsed.values.count("--reg") && !WriteFile(parsed.values["--reg"], made.regFile, err)) {
    return kExitUsage;
  }
  if (parsed.values.count("-o")) {
    if (!WriteFile(parsed.values["-o"], made.log, err)) return kExitUsage;
  } else {
    // Written with its length and not as text, so the bytes arrive as they were made, zeros
    // included.
    out.write(made.log.data(), static_cast<std::streamsize>(made.log.size()));
  }
  return kExitOk;
}

int Make(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  Arguments parsed;
  if (!Parse(arguments,
             {"--install-folder", "--main", "--codepage", "--oem-codepage", "--uninstaller", "-o",
              "--reg", "--display-name", "--publisher", "--version", "--outside"},
             {"--strict"}, &parsed, err)) {
    return kExitUsage;
  }
  // ReadMakeOptions relies on this test: it takes the positional argument and both options without
  // looking again.
  if (parsed.positional.size() != 1 || !parsed.values.count("--install-folder") ||
      !parsed.values.count("--main")) {
    err << "install-log: make takes --install-folder, --main and one staging folder\n" << kUsage;
    return kExitUsage;
  }
  std::optional<CodePage> codePage;
  std::optional<CodePage> oemCodePage;
  MakeOptions options;
  if (!ChooseCodePages(parsed, &codePage, &oemCodePage, err) ||
      !ReadMakeOptions(parsed, *codePage, &options, err)) {
    return kExitUsage;
  }
  MadeLog made = MakeInstallLog(*codePage, *oemCodePage, options);
  // A refusal leaves both outputs unwritten and lists all the reasons, so they can be put right in
  // one go. The notes and warnings are not printed then.
  if (!made.refusals.empty()) {
    err << "install-log: no log made, for code page " << codePage->number() << ":\n";
    for (const std::string& why : made.refusals) err << "  " << why << "\n";
    return kExitFailed;
  }
  return WriteMadeLog(parsed, made, out, err);
}

// Empty items are kept: "a,,b" gives "a", "" and "b", "a," gives "a" and "", and an empty list
// gives one empty item. The result is therefore never empty.
std::vector<std::string> SplitCommas(const std::string& list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = list.find(',', start);
    // For the last item comma is npos, and the length is far more than what remains; substr cuts
    // it to the end of the string.
    items.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

// The exe's name is printed before its configuration is read, as ShowConfiguration writes to out
// directly, so the heading is there even when the rest fails.
int ShowConfigured(const Arguments& parsed, const CodePage& codePage, std::ostream& out,
                   std::ostream& err) {
  std::optional<std::string> exe = ReadFile(parsed.positional[0], err);
  if (!exe) return kExitUsage;
  std::string why;
  out << parsed.positional[0] << ":\n";
  ShowOutcome shown = ShowConfiguration(codePage, *exe, out, &why);
  if (shown == ShowOutcome::kShown) return kExitOk;
  err << "install-log: " << parsed.positional[0] << ": " << why << "\n";
  return kExitFailed;
}

// Copies the options over and refuses nothing. An option that was not given stays unset, which
// keeps it distinct from one given as empty, and options that exclude each other are passed on
// together. Configure prints whatever ConfigureUninstaller refuses.
ConfigureOptions ReadConfigureOptions(Arguments& parsed) {
  ConfigureOptions options;
  if (parsed.values.count("--language")) options.languages = SplitCommas(parsed.values["--language"]);
  // --text may be repeated, one text at a time, so all its values are taken; for the other options
  // the last value counts.
  options.texts = parsed.allValues["--text"];
  if (parsed.values.count("--key-name")) options.keyName = parsed.values["--key-name"];
  if (parsed.values.count("--settings-key")) options.settingsKey = parsed.values["--settings-key"];
  if (parsed.values.count("--settings-key-path")) {
    options.settingsKeyPath = parsed.values["--settings-key-path"];
  }
  if (parsed.values.count("--settings-values")) {
    options.settingsValues = SplitCommas(parsed.values["--settings-values"]);
  }
  if (parsed.values.count("--description")) options.description = parsed.values["--description"];
  if (parsed.values.count("--company")) options.company = parsed.values["--company"];
  if (parsed.values.count("--product")) options.product = parsed.values["--product"];
  if (parsed.values.count("--product-version")) {
    options.productVersion = parsed.values["--product-version"];
  }
  options.noSettingsKey = parsed.Has("--no-settings-key");
  options.removeEmptyFolders = parsed.Has("--remove-empty-folders");
  options.quietSilent = parsed.Has("--quiet-silent");
  options.exitCodes = parsed.Has("--exit-codes");
  options.perUser = parsed.Has("--per-user");
  options.settingsTree = parsed.Has("--settings-tree");
  options.leftoversExitCode = parsed.Has("--exit-code-leftovers");
  return options;
}

int Configure(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  Arguments parsed;
  const std::vector<std::string> valued = {"-o", "--codepage", "--language", "--key-name",
                                           "--settings-key", "--settings-key-path",
                                           "--settings-values", "--description", "--company",
                                           "--product", "--product-version", "--text"};
  if (!Parse(arguments, valued,
             {"--show", "--no-settings-key", "--remove-empty-folders", "--quiet-silent",
              "--exit-codes", "--per-user", "--settings-tree", "--exit-code-leftovers"},
             &parsed, err)) {
    return kExitUsage;
  }
  bool show = parsed.Has("--show");
  // --show is itself one flag, so more than one means another was given. Of the valued options it
  // allows --codepage alone: with just that the test is 1 > 1, which passes, and with -o besides
  // it is 2 > 1, which is refused.
  if (parsed.positional.size() != 1 ||
      (show && (parsed.flags.size() > 1 || parsed.values.size() > parsed.values.count("--codepage"))) ||
      (!show && !parsed.values.count("-o"))) {
    err << "install-log: configure takes one exe and -o OUT.exe, or --show and one exe\n" << kUsage;
    return kExitUsage;
  }
  std::optional<CodePage> codePage = ChooseCodePage(parsed, err);
  if (!codePage) return kExitUsage;
  // Returns before any output option is looked up, since -o is required only when an exe is to be
  // written.
  if (show) return ShowConfigured(parsed, *codePage, out, err);

  ConfigureOptions options = ReadConfigureOptions(parsed);
  // Writing over the exe being configured is refused by path, before it is read.
  if (!OutputsStandApart({{"-o", parsed.values["-o"]}}, {{"the exe", parsed.positional[0]}}, {},
                         err)) {
    return kExitUsage;
  }
  std::optional<std::string> exe = ReadFile(parsed.positional[0], err);
  if (!exe) return kExitUsage;
  ConfiguredImage configured = ConfigureUninstaller(*codePage, *exe, options);
  // Nothing has been written at this point, so a refusal leaves an existing OUT.exe as it was.
  if (!configured.refusals.empty()) {
    err << "install-log: " << parsed.positional[0] << " not configured, for code page "
        << codePage->number() << ":\n";
    for (const std::string& why : configured.refusals) err << "  " << why << "\n";
    return kExitFailed;
  }
  if (!WriteFile(parsed.values["-o"], configured.image, err)) return kExitUsage;
  // Printed only once the file is written, with the size of the whole exe and of the configuration
  // in it.
  out << "configured: " << parsed.values["-o"] << " (" << configured.image.size()
      << " bytes, the configuration " << configured.configuration.size() << ")\n";
  return kExitOk;
}

// The NSIS include's defines files (nsis_defines.h): the shared constants,
// or with --names those of the configured exe it installs.
int NsisDefines(const std::vector<std::string>& arguments, std::ostream&, std::ostream& err) {
  // This command opens no code page and writes nothing to out, so that stream has no name in the
  // parameters.
  Arguments parsed;
  if (!Parse(arguments, {"-o", "--names"}, {}, &parsed, err)) return kExitUsage;
  if (!parsed.positional.empty() || !parsed.values.count("-o")) {
    err << "install-log: nsis-defines takes -o FILE, and --names EXE for an exe's names\n"
        << kUsage;
    return kExitUsage;
  }
  const std::string& output = parsed.values["-o"];
  // The shared constants come from no input file, so there is nothing the output could clash with.
  if (!parsed.values.count("--names")) {
    return WriteFile(output, NsisConstantsFile(), err) ? kExitOk : kExitUsage;
  }
  const std::string& path = parsed.values["--names"];
  if (!OutputsStandApart({{"-o", output}}, {{"the exe", path}}, {}, err)) return kExitUsage;
  std::optional<std::string> exe = ReadFile(path, err);
  if (!exe) return kExitUsage;
  std::vector<ConfiguredName> names;
  std::string why;
  // An exe that was read but yields no names is a failure of the command, kExitFailed, whereas one
  // that cannot be read at all is kExitUsage.
  if (!ReadConfiguredNames(*exe, &names, &why)) {
    err << "install-log: " << path << ": " << why << "\n";
    return kExitFailed;
  }
  return WriteFile(output, NsisNamesFile(names), err) ? kExitOk : kExitUsage;
}

// The commands, by the name that comes first on the command line.
struct Command {
  // The handlers share one signature and receive the whole argument list, the command's own name
  // included, which is why Parse skips the first.
  const char* name;
  int (*run)(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
};

// Stands after the handlers because it takes their addresses. A new command needs an entry here
// and its lines in kUsage.
const Command kCommands[] = {
    {"check", Check},
    {"make", Make},
    {"configure", Configure},
    {"nsis-defines", NsisDefines},
};

}  // namespace

// File names are converted along with the rest, so one with a lone surrogate such as 0xD800 is
// refused here, before a command runs. After a failure the list holds only the arguments before
// the bad one.
bool ArgumentsFromUtf16(const std::vector<std::u16string>& wide,
                        std::vector<std::string>* arguments, std::ostream& err) {
  arguments->clear();
  for (std::size_t i = 0; i < wide.size(); ++i) {
    std::optional<std::string> text = Utf16ToUtf8(wide[i]);
    if (!text) {
      err << "install-log: argument " << i + 1
          << " holds a UTF-16 surrogate without its pair: it is no text and names no file\n";
      return false;
    }
    arguments->push_back(*text);
  }
  return true;
}

// Expects the arguments without the program's own name, so the command is at index 0. An empty
// list prints the usage as an error, to err.
int RunInstallLog(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  // The name is repeated in the "unknown command" message, so it must be valid text.
  if (!IsText(arguments[0], 1, err)) return kExitUsage;
  for (const Command& command : kCommands) {
    if (arguments[0] == command.name) return command.run(arguments, out, err);
  }
  // Recognised only in first place: after a command's name, Parse reports --help as an unknown
  // option. Asked for this way, the usage goes to out and counts as success.
  if (arguments[0] == "--help" || arguments[0] == "-h") {
    out << kUsage;
    return kExitOk;
  }
  err << "install-log: unknown command " << arguments[0] << "\n" << kUsage;
  return kExitUsage;
}
