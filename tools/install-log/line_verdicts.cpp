// What happens to each line as the log streams by: whether it is handed to
// DeleteFileA, which file that removes, and what an installer author needs
// to hear about it; what it names that may stay is kept for the end.
#include "tools/install-log/check_run.h"

#include "uninstall/characters.h"
#include "uninstall/emptied_folders.h"
#include "uninstall/install_log.h"
#include "uninstall/made_entries.h"

namespace {

bool HasHighBytes(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::string Label(std::uint64_t n) { return "line " + Number(n); }

}  // namespace

void CheckRun::Judge(LineVerdict& line, std::vector<Finding>& findings) {
  if (errorBox_) {
    line.fate = LineFate::Untouched;
    line.quiet = untouched_++ >= static_cast<std::uint64_t>(kShownPerKind);
    return;
  }
  if (line.fate == LineFate::Skip) NoteSkippedFile(line);
  if (line.cut || line.fate == LineFate::Skip) {
    JudgeSkipped(line, findings);
    return;
  }
  line.removesFile = true;
  bool exact = ReadLinePath(line, findings);
  // Its entry is fetched while the names are looked at.
  std::uint64_t hash = HashPath(path_.folded);
  paths_.Prefetch(hash);
  JudgeForm(line, findings);
  CheckNames(&line, &findings);
  JudgeOwnFiles(line, findings);

  std::optional<std::size_t> below = Below();
  PathTable::Entry& entry = paths_.Insert(hash);
  if (line.removesFile && entry.state() == PathTable::Removed) {
    std::uint64_t first = entry.line();
    findings_.Add(&findings, Severity::Warning, line.number, FindingKind::Duplicate, [&] {
      return Label(line.number) + " names the same file as line " + Number(first) +
             ": the second deletion fails, harmlessly; list each file once";
    });
    Keep(line, "deleted by line " + Number(first));
  } else if (!below) {
    JudgeOutside(line, findings, entry);
  } else {
    JudgeBelow(line, findings, entry, *below);
  }
  if (below && options_.uninstaller.removesEmptiedFolders) FollowFolders(line, *below, hash, exact);
}

// A line not handed over: cut, or no full path.
void CheckRun::JudgeSkipped(LineVerdict& line, std::vector<Finding>& findings) {
  std::uint64_t n = line.number;
  if (line.cut) {
    line.quiet = !findings_.Shown(FindingKind::Cut);
    findings_.Add(&findings, Severity::Warning, n, FindingKind::Cut, [&] {
      return Label(n) + " is " + Number(line.length) + " bytes: the uninstaller reads its first " +
             Number(kLogLineMax) + " bytes only and skips it, so its file stays";
    });
  } else if (StartsWith(line.bytes, kUtf8Mark)) {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::LineMark, [&] {
      return Label(n) + " begins with a UTF-8 byte-order mark (<EF><BB><BF>): no full path, so "
             "it is skipped and its file stays; save the log without the mark";
    });
  } else if (StartsWith(line.bytes, "\xFF\xFE") || StartsWith(line.bytes, "\xFE\xFF")) {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::LineMark, [&] {
      return Label(n) + " begins with a UTF-16 byte-order mark (" + Show(line.bytes.substr(0, 2)) +
             "): no full path, so it is skipped";
    });
  } else if (!IsWholeText(os_, line.bytes.c_str())) {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::InvalidBytes, [&] {
      return InvalidBytes(Label(n), line.bytes) +
             ": the system would read another name, so the uninstaller skips it and its file "
             "stays";
    });
  } else if (JudgeMadeKey(line, findings)) {
    return;
  } else {
    line.quiet = !findings_.Shown(FindingKind::NotFullPath);
    findings_.Add(&findings, Severity::Warning, n, FindingKind::NotFullPath, [&] {
      return Label(n) + " is not a full path (C:\\... or \\\\server\\share\\...): the uninstaller "
             "skips it";
    });
  }
}

// A line HKEY_CURRENT_USER\...\ or HKEY_LOCAL_MACHINE\...\: a key the
// installer made. False for any other line.
bool CheckRun::JudgeMadeKey(LineVerdict& line, std::vector<Finding>& findings) {
  std::uint64_t n = line.number;
  const UninstallerModel& exe = options_.uninstaller;
  bool looksMade = StartsWith(line.bytes, "HKEY_") && !line.bytes.empty() && line.bytes.back() == '\\';
  // The unconfigured exe skips it as any line that is no full path.
  if (!looksMade || !exe.configured) return false;
  if (MadeDepth(os_, line.bytes.c_str(), kMadeKey, exe.perUser) == 0) {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::MadeEntry, [&] {
      return Label(n) + " names a key the uninstaller never deletes (only a vendor's own "
             "Software\\<vendor>\\..., under HKEY_LOCAL_MACHINE not in a per-user install): it stays";
    });
  } else {
    findings_.Add(&findings, Severity::Note, n, FindingKind::MadeEntry, [&] {
      return Label(n) + " names a key the installer made: the uninstaller deletes it after the "
             "settings key when it holds no value and no subkey (another program's settings keep it)";
    });
  }
  return true;
}

// For a configured exe (the unconfigured one's DeleteFileA leaves such a
// folder, as any folder a line names); the install folder itself is told
// of apart.
bool CheckRun::IsMadeFolderLine(const LineVerdict& line) const {
  return options_.uninstaller.configured && path_.parts.endsWithSeparator &&
         !(haveFolder_ && SameUnits(path_.folded, folder_.folded)) &&
         MadeDepth(os_, line.bytes.c_str(), kMadeFolder, false) > 0;
}

// A line that ends with a backslash and names a folder plainly: a folder
// the installer made.
void CheckRun::JudgeMadeFolder(LineVerdict& line, std::vector<Finding>& findings) {
  std::uint64_t n = line.number;
  if (haveFolder_ && NamesBelow(path_, folder_).has_value()) {
    // The script removes it after the install folder when the line spells
    // the install folder's start byte for byte.
    const std::string& install = start_.installFolder;
    int names = MadeDepth(os_, line.bytes.c_str(), kMadeFolder, false);
    if (names < kMadeAroundMax && install.compare(0, line.bytes.size(), line.bytes) == 0) {
      findings_.Add(&findings, Severity::Note, n, FindingKind::MadeEntry, [&] {
        return Label(n) + " names a folder the installer made that holds the install folder: "
               "the removal script removes it after the install folder, when it is empty";
      });
    } else {
      findings_.Add(&findings, Severity::Warning, n, FindingKind::MadeEntry, [&] {
        return Label(n) + " names a folder the installer made that holds the install folder, "
               "spelt otherwise than the install folder: it stays";
      });
    }
    Keep(line, "holds the install folder");
  } else {
    findings_.Add(&findings, Severity::Note, n, FindingKind::MadeEntry, [&] {
      return Label(n) + " names a folder the installer made: the uninstaller removes it after the "
             "files when it is empty (deepest first, never through a link)";
    });
    Keep(line, "a made folder, removed when empty");
  }
}

// The line's path as the system reads it, into wide_ and path_. The system
// converts the line with its defaults: a byte the code page does not define
// names another file, one nobody logged. False then.
bool CheckRun::ReadLinePath(LineVerdict& line, std::vector<Finding>& findings) {
  std::uint64_t n = line.number;
  bool exact = codePage_.Widen(line.bytes, &wide_);
  if (!exact) {
    wide_ = names::Widen(codePage_, line.bytes);
    findings_.Add(&findings, Severity::Warning, n, FindingKind::InvalidBytes, [&] {
      return InvalidBytes(Label(n), line.bytes) + ": the system reads another name, and the file stays";
    });
    Keep(line, "another name");
  } else if (codePage_.number() != 65001 && HasHighBytes(line.bytes) && IsUtf8(line.bytes)) {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::LooksUtf8, [&] {
      return Label(n) + " looks like UTF-8: as UTF-8 it reads " + line.bytes + ", in code page " +
             Number(codePage_.number()) + " " + Utf8(wide_) + ", which is the name the "
             "uninstaller deletes; save the log in code page " + Number(codePage_.number());
    });
  }
  ReadSystemPath(wide_, &path_);
  return exact;
}

// What the system makes of the path's end and its form.
void CheckRun::JudgeForm(LineVerdict& line, std::vector<Finding>& findings) {
  std::uint64_t n = line.number;
  auto shown = [this] { return Utf8(path_.shown); };
  char16_t last = wide_.back();
  bool endsInSeparator = last == u'\\' || last == u'/';
  if (path_.parts.endsWithSeparator && !endsInSeparator) {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::Folder, [&] {
      return Label(n) + " ends in a backslash and " + (last == u' ' ? "spaces" : "dots") +
             ": Windows drops those, not the backslash, so it names " + shown() +
             ", a folder, and DeleteFileA removes files only";
    });
    Keep(line, "a folder");
  } else if (IsMadeFolderLine(line)) {
    JudgeMadeFolder(line, findings);
  } else if (path_.parts.endsWithSeparator) {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::Folder, [&] {
      return Label(n) + " ends in a backslash: it names a folder, and DeleteFileA removes files only";
    });
    Keep(line, "a folder");
  } else if (last == u' ' || last == u'.') {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::Dropped, [&] {
      return Label(n) + " ends in a " + (last == u' ' ? "space" : "dot") + ", which Windows drops: "
             "the uninstaller deletes " + shown();
    });
  } else if (!SameUnits(path_.shown, wide_)) {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::ReadAs,
                  [&] { return Label(n) + ": the system reads this path as " + shown(); });
  }
}

// The install folder itself, the log and the uninstaller, which a line
// cannot delete.
void CheckRun::JudgeOwnFiles(LineVerdict& line, std::vector<Finding>& findings) {
  std::uint64_t n = line.number;
  if (haveFolder_ && SameUnits(path_.folded, folder_.folded)) {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::InstallFolderLine, [&] {
      return Label(n) + " names the install folder: DeleteFileA removes files only (the removal "
             "script removes the folder once it is empty)";
    });
    Keep(line, "a folder");
  } else if (!logKey_.empty() && SameUnits(path_.folded, logKey_)) {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::TheLog, [&] {
      return Label(n) + " names the install log, which is open while the lines are read, so this "
             "deletion fails; the log is deleted last anyway: leave it out";
    });
    Keep(line, "the log, deleted last");
  } else if (!ownKey_.empty() && SameUnits(path_.folded, ownKey_)) {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::TheUninstaller, [&] {
      return Label(n) + " names the uninstaller, which is running, so this deletion fails; the "
             "removal script deletes it afterwards: leave it out";
    });
    Keep(line, "running until the removal script");
  }
}

// A line handed over whose path lies outside the install folder.
void CheckRun::JudgeOutside(const LineVerdict& line, std::vector<Finding>& findings,
                           PathTable::Entry& entry) {
  std::uint64_t n = line.number;
  // A folder the installer made was told of already.
  if (haveFolder_ && !SameUnits(path_.folded, folder_.folded) && !IsMadeFolderLine(line)) {
    // A shortcut or a file in a shared folder: deleted as the line says,
    // which is what its installer meant, so a note and no warning.
    findings_.Add(&findings, Severity::Note, n, FindingKind::Outside, [&] {
      const UninstallerModel& exe = options_.uninstaller;
      return Label(n) + " is outside the install folder " + ShownFolder(folder_) +
             ": the uninstaller deletes it all the same" +
             (exe.configured && !exe.perUser
                  ? ", unless its SharedDLLs count says other programs use it too (a count "
                    "above 1 is lowered by one and the file stays; the counts are the "
                    "machine's at the uninstall, which this tool cannot see)"
                  : "");
    });
  }
  if (line.removesFile) entry.Set(PathTable::Removed, n);
}

// A line handed over whose path lies below the install folder.
void CheckRun::JudgeBelow(LineVerdict& line, std::vector<Finding>& findings, PathTable::Entry& entry,
                         std::size_t below) {
  std::uint64_t n = line.number;
  std::u16string_view top = NameAt(path_, below);
  bool inSubfolder = path_.nameStarts.size() > below + 1;
  // An exe that removes emptied folders tells at the end which stay.
  if (inSubfolder && !options_.uninstaller.removesEmptiedFolders) NoteSubfolder(top, n, findings);
  if (options_.filesFolder && line.removesFile) JudgeAgainstFiles(line, findings, entry.hash);
  if (line.removesFile) {
    entry.Set(PathTable::Removed, n);
  } else if (!inSubfolder && couldExist_ && !options_.filesFolder) {
    NoteCandidate(entry, top, n);
  }
}

// What the files folder holds by the line's name.
void CheckRun::JudgeAgainstFiles(LineVerdict& line, std::vector<Finding>& findings,
                                std::uint64_t hash) {
  std::uint64_t n = line.number;
  LocalEntry* local = files_.Find(hash);
  if (local == nullptr) {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::NoEntry, [&] {
      return Label(n) + " names no entry of " + *options_.filesFolder + ": nothing to delete";
    });
    Keep(line, "no such entry");
  } else if (local->folder) {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::FolderEntry, [&] {
      return Label(n) + " names a folder: DeleteFileA removes files only, so it stays";
    });
    Keep(line, "a folder");
  } else if (local->readOnly && !options_.uninstaller.configured) {
    findings_.Add(&findings, Severity::Warning, n, FindingKind::ReadOnly, [&] {
      return Label(n) + " names a read-only file: DeleteFileA refuses it, and it stays (an "
             "exe configured with install-log configure clears the attribute first)";
    });
    Keep(line, "read-only");
    fileStays_ = true;
  } else {
    local->removed = true;
    end_.filesRemoved.push_back(local->path);
  }
}

// What a line handed over does to the folders below the install folder:
// it deletes a file of one of them, or names one that stays, and walks
// up from its folder when it is a plain path.
void CheckRun::FollowFolders(const LineVerdict& line, std::size_t below, std::uint64_t hash,
                            bool exact) {
  std::size_t names = path_.nameStarts.size();
  if (names < below + 2) return;  // a file of the install folder itself
  // A name the code page does not read names no folder an installer made.
  std::uint32_t index = folders_.FolderOf(path_, below, names - 2, !options_.filesFolder && exact);
  if (index == FolderTree::kNoFolder) return;
  folders_.Named(folders_.FolderOf(path_, below, below, false), line.number);
  if (line.removesFile) {
    int ends[kFoldersMax];
    int count = FoldersBelow(os_, line.bytes.c_str(), start_.installFolder.c_str(), ends);
    bool plain = count > 0 && static_cast<std::size_t>(count) == names - below - 1;
    folders_.Deleted(index, line.number, plain, options_.filesFolder.has_value());
  } else if (!options_.filesFolder && couldExist_) {
    folders_.MayHold(index, hash);
  }
}

// A skipped line that still names a file in the install folder by its
// full path (a line cut at 259 bytes, one behind a byte-order mark): that
// file stays.
void CheckRun::NoteSkippedFile(const LineVerdict& line) {
  if (!haveFolder_ || line.bytes.size() < line.length) return;
  std::string_view bytes = line.bytes;
  if (StartsWith(bytes, kUtf8Mark)) bytes.remove_prefix(3);
  std::string text(bytes);
  // A lead byte alone at the end: the file has the name the system reads.
  std::string whole = text;
  if (!IsWholeText(os_, whole.c_str())) whole.pop_back();
  if (!IsFullPath(os_, whole.c_str())) return;
  wide_ = names::Widen(codePage_, text);
  ReadSystemPath(wide_, &path_);
  std::optional<std::size_t> below = Below();
  if (!below || path_.nameStarts.size() != *below + 1 || path_.parts.endsWithSeparator) return;
  CheckNames(nullptr, nullptr);
  if (couldExist_) {
    NoteCandidate(paths_.Insert(HashPath(path_.folded)), NameAt(path_, *below), line.number);
  }
}

// What, labelled, holds first of what the code page does not define.
std::string CheckRun::InvalidBytes(const std::string& label, std::string_view bytes) const {
  std::size_t at = 0;
  std::size_t unit = 1;
  for (std::size_t i = 0; i < bytes.size(); i += unit) {
    unit = codePage_.IsLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
    if (i + unit > bytes.size() || !codePage_.Widen(bytes.substr(i, unit))) {
      at = i;
      break;
    }
  }
  unsigned char first = static_cast<unsigned char>(bytes[at]);
  std::string page = "code page " + Number(codePage_.number());
  if (!codePage_.IsLeadByte(first)) {
    return label + ": byte " + HexByte(first) + " at column " + Number(at + 1) +
           " is no character of " + page;
  }
  if (at + 1 == bytes.size()) {
    return label + " ends in " + HexByte(first) + ", a lead byte of " + page + " with nothing after it";
  }
  return label + ": bytes " + HexByte(first) + HexByte(static_cast<unsigned char>(bytes[at + 1])) +
         " at column " + Number(at + 1) + " are no character of " + page;
}

// What Windows refuses, by the names as the system reads them: a device
// (by the last piece as written), a wildcard, a stream. No file of such a
// name can be there. With line null, only whether such a file could be
// there (couldExist_).
void CheckRun::CheckNames(LineVerdict* line, std::vector<Finding>* findings) {
  const names::PathParts& parts = path_.parts;
  couldExist_ = true;
  std::u16string_view piece = std::u16string_view(wide_).substr(parts.lastPiece.start,
                                                                 parts.lastPiece.length);
  if (names::NamesDevice(parts.form, piece)) {
    couldExist_ = false;
    if (line == nullptr) return;
    findings_.Add(findings, Severity::Warning, line->number, FindingKind::Device, [&] {
      return Label(line->number) + " ends in " + Utf8(piece) +
             ", which Windows takes for a device: DeleteFileA deletes no file";
    });
    Keep(*line, "a device name");
    // The system answers for the device as for a file that is there.
    if (FolderThere()) fileStays_ = true;
    return;
  }
  for (const names::Span& name : parts.names) {
    std::u16string_view text = std::u16string_view(wide_).substr(name.start, name.length);
    names::NameProblem problem = names::CheckName(text);
    if (problem == names::NameProblem::None) continue;
    couldExist_ = false;
    if (line == nullptr) return;
    bool stream = problem == names::NameProblem::Stream;
    findings_.Add(findings, Severity::Warning, line->number,
                  stream ? FindingKind::Stream : FindingKind::Refused, [&] {
      return Label(line->number) + ": the name " + Utf8(text) +
             (stream ? " holds a colon: Windows reads it as a stream of another file, and no "
                       "file is deleted"
                     : " holds a character Windows refuses in names (a control character or "
                       "\" * < > ? |): DeleteFileA fails");
    });
    Keep(*line, stream ? "a stream" : "a name Windows refuses");
    return;
  }
}

// Where path_ lies: see NamesBelow.
std::optional<std::size_t> CheckRun::Below() const {
  if (!haveFolder_) return std::nullopt;
  return NamesBelow(folder_, path_);
}

// Whether the folder of path_ is there: the system gives a device's
// attributes in any folder that exists. Without a files folder every
// folder is taken to be there; with one, a folder below the install
// folder is there when it holds it.
bool CheckRun::FolderThere() {
  std::optional<std::size_t> below = Below();
  if (!options_.filesFolder || !below || path_.nameStarts.size() == *below + 1) return true;
  const LocalEntry* found =
      files_.Find(HashPath(FoldedThrough(path_, path_.nameStarts.size() - 2)));
  return found != nullptr && found->folder;
}

void CheckRun::NoteSubfolder(std::u16string_view name, std::uint64_t n,
                            std::vector<Finding>& findings) {
  std::uint64_t hash = HashPath(names::Folded(name));
  PathTable::Entry& entry = subfolders_.Insert(hash);
  bool dot = PassedOver(name[0]);
  if (entry.state() == PathTable::None) {
    entry.Set(dot ? PathTable::StaysSilently : PathTable::Stays, n);
    ++subfolderCount_[dot];
    if (subfolderNames_.size() < kNamedMax) subfolderNames_[hash] = {Utf8(name), 0};
    if (dot) {
      dotNameWarned_ = true;
      findings_.Add(&findings, Severity::Warning, n, FindingKind::DotFolder, [&] {
        return Label(n) + " names a file in " + Utf8(name) + ", whose name begins "
               "with a dot: the folder stays, the leftover check passes over it (no warning), "
               "and the removal script cannot remove the install folder";
      });
    }
  }
  auto named = subfolderNames_.find(hash);
  if (named != subfolderNames_.end()) ++named->second.count;
}

// A file in the install folder that the line does not remove and that may
// well be there: it stays, unless a later line removes it.
void CheckRun::NoteCandidate(PathTable::Entry& entry, std::u16string_view name, std::uint64_t n) {
  if (IsUninstallerOrLog(name)) return;
  if (entry.state() != PathTable::None) return;
  entry.Set(PassedOver(name[0]) ? PathTable::StaysSilently : PathTable::Stays, n);
  if (candidateNames_.size() < kNamedMax) candidateNames_[entry.hash] = Utf8(path_.shown);
}
