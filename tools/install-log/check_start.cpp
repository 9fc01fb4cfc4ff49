// What the run works out before it deletes anything: where the uninstaller
// and its log are, the program name, the keys, whether the removal script
// can be written, and what the files folder holds.
#include "tools/install-log/check_run.h"

#include "uninstall/install_log.h"
#include "uninstall/paths.h"
#include "uninstall/removal_script.h"

void CheckRun::Error(std::uint64_t line, const std::string& text) {
  errorBox_ = true;
  findings_.Add(&start_.findings, Severity::Error, line, FindingKind::Log, [&] { return text; });
}

// --install-folder, in bytes of the code page as the system normalises it;
// nothing, with the error box, when no uninstaller can be there.
std::optional<std::string> CheckRun::GivenInstallFolder() {
  // The caller has checked that the option is given. Closing separators of either kind are
  // dropped, but one character is always left, so "C:\Demo\\" becomes "C:\Demo" and "C:\" becomes
  // "C:".
  std::string given = *options_.installFolder;
  while (given.size() > 1 && (given.back() == '\\' || given.back() == '/')) given.pop_back();
  std::optional<std::string> bytes = codePage_.Encode(given);
  if (!bytes) {
    Error(0, "the install folder " + given + " cannot be written in code page " +
                 Number(codePage_.number()) + " exactly: the uninstaller's own path would be "
                 "a stand-in and the uninstall stops with the error box");
    return std::nullopt;
  }
  // The test needs the backslash put back, because the loop above has cut a drive's root down to
  // "C:".
  if (!IsFullPath(os_, (*bytes + "\\").c_str())) {
    Error(0, "the install folder " + Show(*bytes) + " is not a full path (C:\\... or "
             "\\\\server\\share\\...)");
    return std::nullopt;
  }
  std::string folder = NormalBytes(codePage_, *bytes + "\\");
  // A different spelling is worth a note and no more: the run goes on with the system's form,
  // which is what is returned.
  if (folder != *bytes) {
    findings_.Add(&start_.findings, Severity::Note, 0, FindingKind::Log, [&] {
      return "the install folder " + Show(*bytes) + " is " + Show(folder) + " for the system";
    });
  }
  return folder;
}

// The folder of line 1, as the system names it.
std::optional<std::string> CheckRun::InstallFolderOf(const LineVerdict* first) {
  if (first == nullptr || first->cut) return std::nullopt;
  std::string line = first->bytes;
  // The three bytes of the mark would otherwise become part of the folder's name.
  if (StartsWith(line, kUtf8Mark)) line.erase(0, 3);
  // In a double-byte code page such as 932 the second byte of a character can equal a backslash,
  // so the search is left to FindLastCharacter and not to a plain byte search.
  int backslash = FindLastCharacter(os_, line.c_str(), '\\');
  if (backslash < 0) return std::nullopt;
  // Marks the folder as taken from the log, not from the option. For "C:\Demo\Demo.exe" the last
  // backslash is at 7, and the first 8 characters, "C:\Demo\", are normalised.
  start_.installFolderAssumed = true;
  return NormalBytes(codePage_, line.substr(0, static_cast<std::size_t>(backslash) + 1));
}

bool CheckRun::FolderNamesAreWindows(const std::string& folder) {
  std::u16string wideFolder = names::Widen(codePage_, folder);
  names::PathParts parts;
  names::ReadPath(wideFolder, &parts);
  for (const names::Span& name : parts.names) {
    // The spans are offsets into wideFolder, and piece is a view of it, so the string must outlive
    // the loop. The first name refused ends the check with one error.
    std::u16string_view piece = std::u16string_view(wideFolder).substr(name.start, name.length);
    if (names::CheckName(piece) != names::NameProblem::None || names::IsDeviceName(piece)) {
      Error(0, "the install folder " + Show(folder) + " holds a name Windows refuses for a "
               "folder (" + Utf8(piece) + "): no uninstaller can be there");
      return false;
    }
  }
  return true;
}

void CheckRun::LocateUninstaller(const LineVerdict* first) {
  std::optional<std::string> folder =
      options_.installFolder ? GivenInstallFolder() : InstallFolderOf(first);
  if (!folder || !FolderNamesAreWindows(*folder)) return;
  machine_.ownPath = *folder + "\\" + kUninstallerName;
  // This conversion can fail, unlike names::Widen elsewhere in the file: a folder taken from the
  // log may hold bytes that are no character in the code page.
  std::optional<std::u16string> wide = codePage_.Widen(machine_.ownPath);
  if (!wide) {
    Error(0, InvalidBytes("the uninstaller's path " + Show(machine_.ownPath), machine_.ownPath) +
                 ": no file has this path for the system, so the uninstaller is never found "
                 "there, and the uninstall stops with the error box");
    return;
  }
  machine_.ownPathWide = *wide;
  InstallPaths paths;
  if (!LocateInstallLog(os_, &paths)) {
    // The log's path is counted from its parts, since paths was not filled: the folder, one
    // backslash, and the log's name without its closing zero, which sizeof includes.
    Error(0, "the uninstaller's path " + Show(machine_.ownPath) + " is " +
                 Number(machine_.ownPath.size()) + " bytes (its log's path " +
                 Number(folder->size() + 1 + sizeof kInstallLogName - 1) + "): over " +
                 Number(kLogLineMax) + ": the uninstall stops with the error box");
    return;
  }
  ReadInstallPaths(paths);
}

// The paths the uninstaller found for itself, as the system reads them.
void CheckRun::ReadInstallPaths(const InstallPaths& paths) {
  start_.installFolder = paths.installFolder;
  start_.ownPath = paths.ownPath;
  start_.logPath = paths.logPath;
  ReadSystemPath(names::Widen(codePage_, start_.installFolder + "\\"), &folder_);
  haveFolder_ = true;
  // One object serves both paths, so the folded log path must be copied out before the second read
  // replaces it.
  SystemPath own;
  ReadSystemPath(names::Widen(codePage_, start_.logPath), &own);
  logKey_ = own.folded;
  ReadSystemPath(names::Widen(codePage_, start_.ownPath), &own);
  ownKey_ = own.folded;
  root_ = IsRootFolder(os_, start_.installFolder.c_str());
  if (root_) {
    // Two leading backslashes mean a network share, as in "\\server\share"; any other root is a
    // drive.
    bool share = start_.installFolder.compare(0, 2, "\\\\") == 0;
    rootName_ = (share ? "share " : "drive ") + start_.installFolder;
    findings_.Add(&start_.findings, Severity::Warning, 0, FindingKind::Log, [&] {
      return "the install folder is the root of " + rootName_ +
             ": the leftover check lists the whole " + (share ? "share" : "drive") +
             ", and no folder is removed";
    });
  }
}

void CheckRun::DeriveName(const LineVerdict* first) {
  if (first == nullptr) {
    Error(0, "the log holds no line: the uninstall stops with the error box");
    return;
  }
  if (first->cut) {
    Error(1, "line 1 is " + Number(first->length) + " bytes: cut at " + Number(kLogLineMax) +
             ", it names no program, and the uninstall stops with the error box");
    return;
  }
  // The copy adds no closing zero, so the buffer starts out zeroed and takes at most 259 bytes.
  char name[MAX_PATH] = {};
  first->bytes.copy(name, sizeof name - 1);
  // The dot must be found before DeriveProgramName runs, because that call turns the buffer into
  // the program name.
  int dot = FindLastCharacter(os_, name, '.');
  if (DeriveProgramName(os_, name)) {
    start_.programName = name;
    return;
  }
  std::string why;
  if (dot < 0) {
    why = "has no dot";
  } else {
    // The stem comes from the line itself, as the buffer may have changed by now. "Demo.exe"
    // leaves "Demo", without a backslash; "C:\Demo\.exe" leaves "C:\Demo\", which has one but no
    // name after it.
    std::string stem = first->bytes.substr(0, static_cast<std::size_t>(dot));
    why = FindLastCharacter(os_, stem.c_str(), '\\') < 0 ? "has no backslash before its last dot"
                                                          : "gives an empty program name";
  }
  Error(1, "line 1 " + why + ": it names no program (it must be the main file's full path, "
           "e.g. C:\\Program Files\\Demo\\Demo.exe), and the uninstall stops with the error box");
}

// Each key as the ANSI registry functions take its path: converted into a
// buffer of 260 characters, each name at most 255.
void CheckRun::PredictKeys() {
  if (!start_.programName) return;
  // A key name set in the uninstaller's configuration takes the place of the derived program name
  // in each key.
  const std::string& name = options_.uninstaller.keyName ? *options_.uninstaller.keyName
                                                         : *start_.programName;
  for (const KeyRule& rule : options_.uninstaller.keys) {
    KeyVerdict key;
    key.rule = rule;
    key.path = rule.PathFor(name);
    // The limits count UTF-16 units, not bytes, so the path is widened before it is measured.
    std::u16string wide = names::Widen(codePage_, key.path);
    LONG error = names::KeyPathError(wide);
    if (error != ERROR_SUCCESS) {
      key.removed = false;
      if (error == ERROR_MORE_DATA) {
        key.keptBecause = "RegCreateKeyExA refuses its path of " + Number(wide.size()) +
                          " characters, more than the " + Number(names::kAnsiKeyPathMax) +
                          " the ANSI functions convert (error 234)";
      } else {
        key.keptBecause = "RegCreateKeyExA refuses it (error " + Number(static_cast<DWORD>(error)) +
                          "): a key name holds at most 255 characters";
      }
      // The first key is recognised by its address, so the loop must take each rule by reference
      // and not as a copy.
      bool probe = &rule == &options_.uninstaller.keys.front();
      findings_.Add(&start_.findings, Severity::Warning, 0, FindingKind::Log, [&] {
        return "the key " + rule.rootName + "\\" + Show(key.path) + " stays: " + key.keptBecause +
               (probe ? "; the rights check that opens it is skipped too" : "");
      });
    }
    // A key that stays is added too, with the reason in keptBecause.
    start_.keys.push_back(key);
  }
}

// The removal script names Uninstall.exe and its folder in the OEM code
// page, between quotation marks: each must read back exactly.
void CheckRun::PredictScript() {
  if (start_.ownPath.empty()) return;
  std::string missing;
  for (const std::string* text : {&start_.ownPath, &start_.installFolder}) {
    char oem[MAX_PATH] = {};
    os_.CharToOemA(text->c_str(), oem);
    bool named = CanScriptName(os_, oem, text == &start_.ownPath ? OwnExecutable : OwnFolder);
    std::optional<std::string> utf8 = codePage_.Decode(*text);
    // Only the first path that fails is named, and the uninstaller's own comes first. Bytes that
    // do not decode are given in Show's form, so missing is never left empty by a failure.
    if (!named && missing.empty()) missing = utf8 ? *utf8 : Show(*text);
  }
  start_.scriptWritten = missing.empty();
  if (start_.scriptWritten) return;
  std::string lacking;
  // If the text does not convert, no characters are looked up and the message leaves out its "it
  // lacks" part.
  std::optional<std::u16string> wide = Utf8ToUtf16(missing);
  for (const std::u16string& character :
       names::Lacking(oemCodePage_, wide ? *wide : std::u16string())) {
    std::string one = Utf8(character);
    // A character that occurs twice in the path is listed once.
    if (lacking.find(one) == std::string::npos) lacking += one;
  }
  // Even as an error under --strict this does not pass through Error, so errorBox_ is untouched:
  // the uninstall runs, and only the script is missing.
  Severity severity = options_.strict ? Severity::Error : Severity::Warning;
  findings_.Add(&start_.findings, severity, 0, FindingKind::Log, [&] {
    return "OEM code page " + Number(oemCodePage_.number()) + ", in which the command "
           "interpreter reads the removal script, cannot name " + missing +
           (lacking.empty() ? "" : " (it lacks " + lacking + ")") +
           ": no script is written, and Uninstall.exe and the folder stay";
  });
}

// The files folder, every entry by its folded Windows path below the
// install folder.
void CheckRun::IndexFiles() {
  if (!options_.filesFolder || !haveFolder_) return;
  bool tree = options_.uninstaller.removesEmptiedFolders;
  files_.Index(*options_.filesFolder, folder_.folded, [&](const IndexedEntry& entry) {
    // The folders are collected only when the uninstaller is set to remove emptied ones.
    if (tree) folders_.Add(entry);
  });
  WarnOfCaseTwins();
}

// Two names of the files folder that differ only in case are two entries to
// Linux and one to Windows.
void CheckRun::WarnOfCaseTwins() {
  for (const CaseTwins& twins : files_.twins()) {
    findings_.Add(&start_.findings, Severity::Warning, 0, FindingKind::CaseTwins, [&] {
      // For files, one name survives with the other's content. Of "README.TXT" and "Readme.txt",
      // the first comes first in byte order, so its name stays while the content of "Readme.txt"
      // is written over it.
      std::string what = twins.folder ? "one folder, " + twins.kept + ", which holds the "
                                        "entries of both"
                                      : "one file, " + twins.kept + ", with the content of " +
                                        twins.other + ", and a line that names either deletes it";
      return *options_.filesFolder + " holds " + twins.kept + " and " + twins.other +
             ", names that differ only in case: Windows holds them as " + what +
             " (an installer writes the name first in byte order first, then the other over "
             "it); keep one of them";
    });
  }
}
