// What stays once the run is over: the folders an exe that removes emptied
// folders leaves, what brings the leftover warning and what stays without
// it, whether the removal script takes Uninstall.exe and the folder, and
// the exit code.
#include "tools/install-log/check_run.h"

#include <algorithm>

namespace {

constexpr char kNoWarning[] = "; its name begins with a dot, so no warning comes";

// Of many files that stay, those of the first kNamedMax lines and how many
// there are, in one pass over the table: a heap of the lines so far, never
// a list of them all.
class FirstLines {
 public:
  void Offer(std::uint64_t line, std::uint64_t hash) {
    ++count_;
    if (firsts_.size() < kNamedMax) {
      firsts_.push_back({line, hash});
      std::push_heap(firsts_.begin(), firsts_.end());
    } else if (line < firsts_.front().first) {
      std::pop_heap(firsts_.begin(), firsts_.end());
      firsts_.back() = {line, hash};
      std::push_heap(firsts_.begin(), firsts_.end());
    }
  }
  // The lines and their paths' hashes, in the order of the lines.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>>& Sorted() {
    std::sort_heap(firsts_.begin(), firsts_.end());
    return firsts_;
  }
  std::size_t count() const { return count_; }

 private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> firsts_;
  std::size_t count_ = 0;
};

}  // namespace

void CheckRun::Finish() {
  if (!errorBox_) {
    if (options_.uninstaller.removesEmptiedFolders) {
      folders_.Settle([this](std::uint64_t file) {
        return paths_.Insert(file).state() == PathTable::Removed;
      });
      end_.foldersRemoved = folders_.RemovedInOrder();
    }
    PredictLeftovers();
    PredictFolder();
  }
  end_.exitCode = ExitCode();
  if (untouched_ > static_cast<std::uint64_t>(kShownPerKind)) {
    end_.findings.push_back({Severity::Note, 0,
                             Number(untouched_ - kShownPerKind) + " more lines, all untouched, "
                             "are left out of this report"});
  }
  findings_.AddLeftOutNotes(&end_.findings);
  end_.errors = findings_.errors();
  end_.warnings = findings_.warnings();
}

// Uninstall.exe and the install folder, which the removal script deletes.
void CheckRun::PredictFolder() {
  end_.leftoverWarning = !end_.leftovers.empty();
  end_.uninstallerRemoved = start_.scriptWritten;
  if (!start_.scriptWritten) {
    end_.folderStays = "the removal script is not written";
  } else if (root_) {
    end_.folderStays = "it is the root of " + rootName_;
  } else if (end_.leftoverWarning || !end_.silentLeftovers.empty()) {
    end_.folderStays = "it is not empty";
  }
  end_.folderRemoved = end_.folderStays.empty();
  if (start_.scriptWritten && !root_) WarnOfDotNamesThatKeepTheFolder();
}

// What stays without the leftover warning keeps the folder all the same:
// the author hears of it, and --strict fails, as for the warning.
void CheckRun::WarnOfDotNamesThatKeepTheFolder() {
  if (end_.silentLeftovers.empty() || dotNameWarned_) return;
  findings_.Add(&end_.findings, Severity::Warning, 0, FindingKind::DotFolder, [&] {
    return "the install folder stays, and the removal script cannot remove it: " +
           end_.silentLeftovers.front() + (end_.silentLeftovers.size() > 1 ? ", and more" : "");
  });
}

// The exit code when the user confirms: a configured exe's tells how the
// run ended (145: a logged file, a key or the exe stays, or with
// --exit-code-leftovers anything in the folder); a configuration it refuses
// gives 1603 whatever it asks for.
int CheckRun::ExitCode() const {
  const UninstallerModel& exe = options_.uninstaller;
  if (!exe.refused.empty()) return kExitCannotRun;
  if (!exe.exitCodes) return kExitRemoved;
  if (errorBox_) return kExitCannotRun;
  bool keyStays = std::any_of(start_.keys.begin(), start_.keys.end(),
                              [](const KeyVerdict& key) { return !key.removed; });
  // What else keeps the folder is the user's: it tells only when asked.
  bool leftovers = end_.leftoverWarning && exe.leftoversExitCode;
  return leftovers || !end_.uninstallerRemoved || fileStays_ || keyStays ? kExitLeftovers
                                                                          : kExitRemoved;
}

// The folders in the install folder itself that stay, for an exe that
// removes emptied folders; those named with a dot first are warned of.
void CheckRun::PredictFoldersThatStay(const std::string& folder) {
  std::size_t named[2] = {};
  for (std::uint32_t i : folders_.TopFoldersThatStay()) {
    const FolderTree::Folder& top = folders_[i];
    bool dot = PassedOver(static_cast<char16_t>(top.path[0]));
    std::vector<std::string>& into = dot ? end_.silentLeftovers : end_.leftovers;
    std::string why = folders_.WhyStays(i, ShownFolder(folder_));
    if (dot && top.firstLine != 0) {
      dotNameWarned_ = true;
      findings_.Add(&end_.findings, Severity::Warning, top.firstLine, FindingKind::DotFolder, [&] {
        return "the folder " + top.path + " stays (" + why + "): its name begins with a dot, "
               "so the leftover check passes over it (no warning), and the removal script "
               "cannot remove the install folder";
      });
    }
    if (named[dot]++ == kNamedMax) into.push_back("more folders stay");
    if (named[dot] > kNamedMax) continue;
    std::string where = options_.filesFolder ? top.path : folder + "\\" + top.path;
    std::string lines = top.firstLine != 0 ? "line " + Number(top.firstLine) +
                                                 " names a file in it; "
                                           : std::string();
    into.push_back("the folder " + where + " stays (" + lines + why +
                   (dot ? std::string(kNoWarning) + ")" : ")"));
  }
}

void CheckRun::PredictLeftovers() {
  if (!haveFolder_) return;
  if (root_) {
    end_.leftovers.push_back("the root of " + rootName_ + " holds other entries");
    return;
  }
  if (options_.filesFolder) {
    PredictFromFiles();
    return;
  }
  std::string folder = ShownFolder(folder_);
  if (options_.uninstaller.removesEmptiedFolders) PredictFoldersThatStay(folder);
  PredictSubfoldersThatStay(folder);
  PredictFilesThatStay();
}

// The subfolders the lines name, for an exe that never removes a folder.
void CheckRun::PredictSubfoldersThatStay(const std::string& folder) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> stays[2];  // by line: loud, silent
  subfolders_.ForEach([&](const PathTable::Entry& entry) {
    stays[entry.state() == PathTable::StaysSilently].push_back({entry.line(), entry.hash});
  });
  for (int silent = 0; silent < 2; ++silent) {
    std::sort(stays[silent].begin(), stays[silent].end());
    std::vector<std::string>& into = silent ? end_.silentLeftovers : end_.leftovers;
    for (const auto& [line, hash] : stays[silent]) {
      auto named = subfolderNames_.find(hash);
      if (named == subfolderNames_.end()) continue;
      std::uint64_t count = named->second.count;
      std::string which = count > 1 ? "lines " + Number(line) + " and " + Number(count - 1) +
                                          " more name files"
                                    : "line " + Number(line) + " names a file";
      into.push_back("the folder " + folder + "\\" + named->second.name + " stays (" + which +
                     " in it; folders are never removed" +
                     (silent ? std::string(kNoWarning) + ")" : ")"));
    }
    std::size_t unnamed = subfolderCount_[silent] - std::min(subfolderCount_[silent], kNamedMax);
    if (unnamed > 0) into.push_back(Number(unnamed) + " more folders stay");
  }
}

// Files named by lines that remove nothing, in the order of those lines.
void CheckRun::PredictFilesThatStay() {
  FirstLines files[2];  // loud, silent
  paths_.ForEach([&](const PathTable::Entry& entry) {
    if (entry.state() == PathTable::Stays || entry.state() == PathTable::StaysSilently) {
      files[entry.state() == PathTable::StaysSilently].Offer(entry.line(), entry.hash);
    }
  });
  for (int silent = 0; silent < 2; ++silent) {
    std::vector<std::string>& into = silent ? end_.silentLeftovers : end_.leftovers;
    for (const auto& [line, hash] : files[silent].Sorted()) {
      auto named = candidateNames_.find(hash);
      into.push_back("the file of line " + Number(line) + " stays" +
                     (named != candidateNames_.end() ? " (" + named->second + ")" : std::string()) +
                     (silent ? ": its name begins with a dot, so no warning comes" : ""));
    }
    if (files[silent].count() > kNamedMax) {
      into.push_back(Number(files[silent].count() - kNamedMax) + " more files stay");
    }
  }
}

// What the files folder holds that stays.
void CheckRun::PredictFromFiles() {
  bool tree = options_.uninstaller.removesEmptiedFolders;
  if (tree) PredictFoldersThatStay(std::string());
  for (const TopEntry& entry : files_.top()) {
    if (IsUninstallerOrLog(entry.wide)) continue;
    bool dot = PassedOver(static_cast<char16_t>(entry.name[0]));
    std::vector<std::string>& into = dot ? end_.silentLeftovers : end_.leftovers;
    std::string quiet = dot ? kNoWarning : "";
    const LocalEntry* local = files_.Find(entry.key);
    if (entry.folder) {
      // An exe that removes emptied folders has told of those that stay.
      if (!tree || !folders_.Holds(entry.key)) {
        into.push_back("the folder " + entry.name + " stays (" +
                       (tree ? "Windows cannot name it" : "folders are never removed") + quiet + ")");
      }
    } else if (local == nullptr || !local->removed) {
      bool readOnly = local != nullptr && local->readOnly && !options_.uninstaller.configured;
      into.push_back("the file " + entry.name + " stays (" +
                     (readOnly ? "read-only, DeleteFileA refuses it" : "no line of the log deletes it") +
                     quiet + ")");
    }
  }
}
