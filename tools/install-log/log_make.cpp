// Making the install log. Every name is converted exactly or refused, and the
// finished log is checked by the uninstaller's own rules against the staging
// folder: a log that the uninstall would not carry out whole is refused.
#include "platform/names.h"
#include "tools/install-log/log_make.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/install-log/log_check.h"
#include "uninstall/install_log.h"
#include "uninstall/registry_keys.h"

namespace fs = std::filesystem;

namespace {

// Turns a staging folder into the bytes of an install log and a matching .reg file, or into a list
// of refusals. ListStaging collects the relative names; MakeInstallLog moves the main file to the
// front, prefixes the install folder and encodes each path; CheckInstallLog then judges the result
// before RegFile runs. Refusals gather in one list, so several problems can be reported together,
// and a single entry leaves the log empty. Names stay UTF-8 until they are encoded. Wide serves
// only the comparisons and name checks, and gives an empty string for bytes that are not UTF-8.
std::u16string Wide(const std::string& utf8) {
  std::optional<std::u16string> wide = Utf8ToUtf16(utf8);
  return wide ? *wide : std::u16string();
}

// Why Windows cannot hold a file or folder of this name, or nothing.
std::optional<std::string> BadName(const std::string& name) {
  // This has to come first: Wide would turn a malformed name into an empty string, and the checks
  // below would judge that instead.
  if (!IsUtf8(name)) return std::string("is not UTF-8");
  std::u16string wide = Wide(name);
  switch (names::CheckName(wide)) {
    case names::NameProblem::InvalidCharacter:
      return std::string("holds a character Windows refuses in names (a control character or "
                         "\" * < > ? |)");
    case names::NameProblem::Stream:
      return std::string("holds :, which Windows reads as the start of a stream's name");
    case names::NameProblem::None:
      break;
  }
  // Outside Windows a file name may itself contain a backslash. After Backslashed it would look
  // like a separator, and the single file a\b would be logged as b in a folder a.
  if (name.find('\\') != std::string::npos) return std::string("holds \\, which Windows refuses in names");
  if (name.back() == '.' || name.back() == ' ') {
    return std::string("ends in a dot or a space, which Windows drops");
  }
  if (names::IsDeviceName(wide)) return std::string("is a device name on Windows");
  return std::nullopt;
}

// Leading separators go as well, so that joining with the install folder gives exactly one:
// /bin/app.exe becomes bin\app.exe.
std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  while (!path.empty() && path.front() == '\\') path.erase(0, 1);
  return path;
}

// Every file below staging, relative and backslashed, in byte order.
std::vector<std::string> ListStaging(const fs::path& staging, std::vector<std::string>* refusals) {
  std::vector<std::string> files;
  fs::path where;
  std::error_code error;
  bool listed = WalkStaging(staging, [&](const StagingEntry& entry) {
    std::string shown = Backslashed(entry.relative.u8string());
    std::optional<std::string> bad = BadName(entry.path.filename().u8string());
    if (bad) {
      refusals->push_back(shown + ": the name " + *bad);
      return false;
    }
    // A folder needs only an acceptable name. The log lists files, so an empty folder leaves no
    // line in it.
    if (entry.folder) return true;
    std::error_code kind;
    // With an error code passed in, a failed status query also gives false, so an entry whose kind
    // cannot be read is refused too. The walk goes on, to report further entries in the same run.
    if (!fs::is_regular_file(entry.path, kind)) {
      refusals->push_back(shown + " is neither a file nor a folder");
    } else {
      files.push_back(shown);
    }
    return true;
  }, &where, &error);
  if (!listed) {
    refusals->push_back((where == staging ? "cannot list the staging folder " : "cannot list ") +
                        where.u8string() + ": " + error.message());
  }
  // Without the sort, the order of the log's lines would depend on the order in which the walk
  // meets the files.
  std::sort(files.begin(), files.end());
  return files;
}

// Backslashes and quotes each get a backslash before them: C:\Demo is written as "C:\\Demo", with
// the outer quotes included.
std::string RegString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

std::string RegDword(unsigned value) {
  char digits[16];
  static_cast<void>(std::snprintf(digits, sizeof digits, "%08x", value));  // 8 digits fit
  return std::string("dword:") + digits;
}

// The keys the uninstaller removes, in the format of Windows' registry
// editor, version 5: UTF-16LE with its byte-order mark. A .reg file names no
// registry view: it is imported into the 32-bit view with reg import FILE
// /reg:32. name is the keys' name (UTF-8); the settings key, when the exe
// has one, is written empty.
std::string RegFile(const CodePage& codePage, const std::string& folder, const std::string& main,
                    const std::string& name, const MakeOptions& options) {
  auto decoded = [&codePage](const std::string& bytes) {
    std::optional<std::string> text = codePage.Decode(bytes);
    return text ? *text : std::string();
  };
  std::string text =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; The keys that Uninstall.exe removes. Import them into the 32-bit view:\r\n"
      ";   reg import FILE.reg /reg:32\r\n"
      "\r\n";
  const std::vector<KeyRule>& keys = options.uninstaller.keys;
  text += "[" + keys[0].rootName + "\\" + decoded(keys[0].parent) + "\\" + name + "]\r\n";
  for (int i = 0; i < kUninstallValueCount; ++i) {
    std::string value = kUninstallValues[i];
    std::string data;
    if (value == "DisplayName") data = RegString(options.displayName ? *options.displayName : name);
    if (value == "UninstallString") data = RegString("\"" + folder + "\\" + kUninstallerName + "\"");
    if (value == "InstallLocation") data = RegString(folder);
    if (value == "DisplayIcon") data = RegString(folder + "\\" + main);
    if (value == "Publisher" && options.publisher) data = RegString(*options.publisher);
    if (value == "VersionMajor" && options.version) data = RegDword(options.version->first);
    if (value == "VersionMinor" && options.version) data = RegDword(options.version->second);
    if (!data.empty()) text += "\"" + value + "\"=" + data + "\r\n";
  }
  if (keys.size() > 1) {
    const KeyRule& settings = keys[1];
    text += "\r\n; The program keeps its settings here: the uninstaller deletes";
    for (std::size_t i = 0; i < settings.values.size(); ++i) {
      text += (i ? ", " : " ") + decoded(settings.values[i]);
    }
    const char* subkeys = settings.tree ? " Its subkeys go with it.\r\n" : " A subkey would keep it.\r\n";
    text += settings.values.empty() ? " it with its values.\r\n;" : ",\r\n; then the key.";
    text += subkeys;
    std::string path = decoded(settings.parent) + (settings.wholePath ? "" : "\\" + name);
    text += "[HKEY_CURRENT_USER\\" + path + "]\r\n";
  }

  std::optional<std::u16string> wide = Utf8ToUtf16(text);
  std::string bytes = "\xFF\xFE";
  if (!wide) return std::string();
  for (char16_t unit : *wide) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// The log's lines, one for each path, in the code page.
std::string LogLines(const CodePage& codePage, const std::vector<std::string>& paths,
                     std::vector<std::string>* refusals) {
  std::string cp = std::to_string(codePage.number());
  std::string log;
  for (const std::string& path : paths) {
    std::optional<std::string> bytes = codePage.Encode(path);
    if (!bytes) {
      refusals->push_back(path + ": code page " + cp + " cannot hold this name exactly "
                          "(the installer would write a stand-in of it)");
    } else if (bytes->size() > static_cast<std::size_t>(kLogLineMax)) {
      refusals->push_back(path + ": " + std::to_string(bytes->size()) + " bytes in code page " +
                          cp + ", over the " + std::to_string(kLogLineMax) +
                          " the uninstaller reads");
    } else {
      log += *bytes + "\r\n";
    }
  }
  return log;
}

// What in the uninstaller's verdict on the log refuses it: every error and
// warning, and a line of a staged file that would not delete it. Of the
// lines the staging folder does not give (after its staged ones), the notes
// are shown, and a made folder or key that stays is a warning (with strict,
// a refusal).
void RefuseWhatCheckFinds(const CheckReport& report, const std::vector<std::string>& paths,
                          std::size_t staged, bool strict, MadeLog* made) {
  std::vector<std::string>* refusals = &made->refusals;
  for (const Finding& finding : report.allFindings) {
    bool outside = finding.line > staged;
    if (outside && finding.severity == Severity::Note) {
      made->notes.push_back(finding.text);
    } else if (outside && finding.severity == Severity::Warning &&
               finding.kind == FindingKind::MadeEntry && !strict) {
      made->warnings.push_back(finding.text);
    } else if (finding.severity != Severity::Note) {
      refusals->push_back(finding.text);
    }
  }
  // The notes that count findings left out refuse as those findings did.
  const CheckEnd& end = report;
  for (const Finding& finding : end.findings) {
    if (finding.severity == Severity::Note) refusals->push_back(finding.text);
  }
  for (const LineVerdict& line : report.lines) {
    if (refusals->empty() && line.number <= staged && !line.removesFile) {
      refusals->push_back("line " + std::to_string(line.number) + " (" +
                          paths[static_cast<std::size_t>(line.number - 1)] +
                          ") would not be deleted");
    }
  }
}

}  // namespace

MadeLog MakeInstallLog(const CodePage& codePage, const CodePage& oemCodePage,
                       const MakeOptions& options) {
  MadeLog made;
  std::string folder = options.installFolder;
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();

  fs::path staging = fs::u8path(options.stagingFolder);
  std::vector<std::string> files = ListStaging(staging, &made.refusals);
  std::string main = Backslashed(options.mainFile);
  auto found = std::find_if(files.begin(), files.end(), [&](const std::string& file) {
    return names::SameName(Wide(file), Wide(main));
  });
  if (found == files.end()) {
    made.refusals.push_back("the main file " + main + " is not in the staging folder " +
                            options.stagingFolder);
  } else {
    main = *found;
    std::rotate(files.begin(), found, found + 1);
  }
  std::vector<std::string> paths;
  paths.reserve(files.size() + options.outsideLines.size());
  for (const std::string& file : files) paths.push_back(folder + "\\" + file);
  paths.insert(paths.end(), options.outsideLines.begin(), options.outsideLines.end());
  made.log = LogLines(codePage, paths, &made.refusals);
  if (made.refusals.empty()) {
    // The uninstaller's verdict on the finished log, against the files it names.
    CheckOptions check;
    check.installFolder = folder;
    check.filesFolder = options.stagingFolder;
    check.uninstaller = options.uninstaller;
    CheckReport report = CheckInstallLog(codePage, oemCodePage, made.log, check);
    RefuseWhatCheckFinds(report, paths, files.size(), options.strict, &made);
    for (const std::string& why : report.leftovers) {
      std::string said = "the uninstall will end with the leftover warning: " + why;
      (options.strict ? made.refusals : made.warnings).push_back(said);
    }
    if (made.refusals.empty()) {
      std::optional<std::string> name = codePage.Decode(
          options.uninstaller.keyName ? *options.uninstaller.keyName : *report.programName);
      made.regFile = RegFile(codePage, folder, main, *name, options);
    }
  }
  if (!made.refusals.empty()) made.log.clear();
  return made;
}
