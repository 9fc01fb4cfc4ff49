// check's predictions held against the run itself: the product's stages on
// the simulated Windows, for seeded installs with files in subfolders named
// by paths plain and not (a trailing dot, a doubled backslash, a slash, a dot
// on the install folder, a way through "..", another case, a folder line), in
// any order, some of the files read-only, some installs in a drive's root,
// for the unconfigured exe and for exes that remove emptied folders, with
// and without exit codes, and with configured keys. Any difference in the
// exit code, the leftover warning, the files, folders and keys that go (and
// the order the folders go in) or the removal script fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "platform/sim/sim_windows.h"
#include "tests/support/french_texts.h"
#include "tools/install-log/configure.h"
#include "tools/install-log/log_check.h"
#include "tools/install-log/tests/temp_folder.h"
#include "uninstall/run.h"

namespace {

const std::string kAppsFolder = "C:\\Apps\\Demo";
const std::string kDriveRoot = "C:";
const char* const kSubfolders[] = {"a", "a\\b", "a\\b\\c", "d", ".e"};
const char* const kNames[] = {"x.txt", "y.dat"};

CodePage Page(unsigned number) { return *CodePage::Open(number); }

std::string Lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

struct Install {
  std::string folder;                // the install folder: kAppsFolder, or a drive's root
  std::vector<std::string> folders;  // below the install folder, parents first
  std::vector<std::string> files;    // below it, the main file first
  std::set<std::string> readOnly;    // of the files, those with the read-only attribute
  std::string log;
};

// An install and its log. everyFileNamed: each file is named by a line and
// each line names a file that is there, as check assumes without a files
// folder; else some are not logged, and some lines name nothing.
Install Generate(std::mt19937& random, bool everyFileNamed, const std::string& installIn) {
  auto chance = [&random](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };
  Install install;
  install.folder = installIn;
  const std::string& installFolder = install.folder;
  std::set<std::string> folders;
  for (const char* folder : kSubfolders) {
    std::string path = folder;
    std::size_t cut = path.rfind('\\');
    if ((cut == std::string::npos || folders.count(path.substr(0, cut))) && chance(0.7)) {
      folders.insert(path);
    }
  }
  install.files.push_back("Demo.exe");
  if (chance(0.5)) install.files.push_back("t.txt");
  for (const std::string& folder : folders) {
    for (const char* name : kNames) {
      if (chance(0.6)) install.files.push_back(folder + "\\" + name);
    }
  }
  if (everyFileNamed) {
    // Only the folders on the files' paths: none that no line can name.
    folders.clear();
    for (const std::string& file : install.files) {
      for (std::size_t cut = file.find('\\'); cut != std::string::npos; cut = file.find('\\', cut + 1)) {
        folders.insert(file.substr(0, cut));
      }
    }
  }
  install.folders.assign(folders.begin(), folders.end());  // a parent sorts before its children
  for (std::size_t i = 1; i < install.files.size(); ++i) {
    if (chance(0.15)) install.readOnly.insert(install.files[i]);
  }

  auto variant = [&](const std::string& file) {
    std::string plain = installFolder + "\\" + file;
    std::string slashed = file;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    switch (std::uniform_int_distribution<>(0, 11)(random)) {
      case 0: return Lower(plain);
      case 1: return Upper(installFolder) + "\\" + file;
      case 2: return plain + ".";
      case 3: return plain + " .";
      case 4: return installFolder + ".\\" + file;
      case 5: return installFolder + "\\\\" + file;
      case 6: return installFolder + "/" + slashed;
      case 7: return plain + "\\";  // a folder line: it deletes nothing
      case 8: return installFolder + "\\a\\..\\" + file;
      default: return plain;
    }
  };
  std::vector<std::string> lines;
  for (std::size_t i = 1; i < install.files.size(); ++i) {
    int times = std::uniform_int_distribution<>(everyFileNamed ? 1 : 0, 3)(random);
    for (int t = 0; t < times; ++t) lines.push_back(variant(install.files[i]));
  }
  if (!everyFileNamed) {
    for (const std::string& folder : install.folders) {
      if (chance(0.3)) lines.push_back(installFolder + "\\" + folder + "\\missing.txt");
    }
  }
  std::shuffle(lines.begin(), lines.end(), random);
  install.log = installFolder + "\\Demo.exe\r\n";
  for (const std::string& line : lines) install.log += line + "\r\n";
  return install;
}

struct Exe {
  const char* name;
  ConfigureOptions options;
  bool configured;
};

std::vector<Exe> Exes() {
  ConfigureOptions folders;
  folders.removeEmptyFolders = true;
  folders.exitCodes = true;
  ConfigureOptions quiet;
  quiet.removeEmptyFolders = true;
  quiet.quietSilent = true;
  ConfigureOptions codes;
  codes.exitCodes = true;
  ConfigureOptions keys;
  keys.keyName = "{D3M0}";
  keys.settingsKey = "Software\\Acme\\Demo";
  keys.settingsValues = std::vector<std::string>{"Volume", "Theme"};
  keys.exitCodes = true;
  return {{"unconfigured", {}, false},
          {"emptied folders and exit codes", folders, true},
          {"emptied folders, quiet /S", quiet, true},
          {"exit codes", codes, true},
          {"its own key name and settings key", keys, true}};
}

// Whose the uninstall entry of the exe's key name is before the run.
enum class Entry { kOurs, kAnotherProgramsOwn, kMissing };

HKEY Root(const KeyRule& rule) {
  return rule.rootName == "HKEY_LOCAL_MACHINE" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Each key check names, with its values and one it does not name; the
// uninstall entry as the NSIS include writes it, another program's of the
// same name, or none.
void AddKeys(sim::Machine& machine, const CheckReport& report, Entry entry,
             const std::string& installFolder) {
  for (const KeyVerdict& key : report.keys) {
    if (key.rule.onlyWhenOurs && entry == Entry::kMissing) continue;
    for (const std::string& value : key.rule.values) machine.SetValue(Root(key.rule), key.path, value, "1");
    machine.SetValue(Root(key.rule), key.path, "EstimatedSize", "1");
    if (!key.rule.onlyWhenOurs) continue;
    std::string owner = entry == Entry::kOurs ? installFolder : "C:\\Apps\\Other";
    machine.SetValue(Root(key.rule), key.path, "UninstallString", "\"" + owner + "\\Uninstall.exe\"");
    machine.SetValue(Root(key.rule), key.path, "InstallLocation", owner);
  }
}

// What the run did.
struct Outcome {
  int exitCode = 0;
  bool leftoverBox = false;
  int boxes = 0;
  std::set<std::string> filesGone;          // below the install folder, folded
  std::vector<std::string> foldersRemoved;  // in the order removed, folded
  bool scriptStarted = false;
  std::vector<bool> keysGone;  // in the order of check's keys
};

Outcome RunOnTheMachine(const Install& install, const std::string& configuration,
                        const CheckReport& report, Entry entry) {
  sim::Machine machine;
  const std::string& installFolder = install.folder;
  const std::string exe = installFolder + "\\Uninstall.exe";
  machine.SetOwnPath(exe);
  machine.AddRunningImage(exe);
  for (const std::string& folder : install.folders) machine.AddFolder(installFolder + "\\" + folder);
  for (const std::string& file : install.files) {
    machine.AddFile(installFolder + "\\" + file, "x",
                    install.readOnly.count(file) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_ARCHIVE);
  }
  machine.AddFile(installFolder + "\\INSTALL.LOG", install.log);
  if (!configuration.empty()) machine.SetResource(10, 1, configuration);
  AddKeys(machine, report, entry, installFolder);

  Outcome outcome;
  outcome.exitCode = RunUninstall(sim::Machine::Ops(), "/S");
  for (const sim::MessageBox& box : machine.Boxes()) {
    ++outcome.boxes;
    outcome.leftoverBox = outcome.leftoverBox || box.title == french::kLeftoverTitle;
  }
  for (const std::string& file : install.files) {
    if (!machine.Exists(installFolder + "\\" + file)) outcome.filesGone.insert(Lower(file));
  }
  for (const sim::Call& call : machine.CallsNamed("RemoveDirectoryA")) {
    if (call.result != "0x0") {
      outcome.foldersRemoved.push_back(Lower(call.args[0].substr(installFolder.size() + 1)));
    }
  }
  outcome.scriptStarted = machine.Processes().size() == 1;
  for (const KeyVerdict& key : report.keys) outcome.keysGone.push_back(!machine.KeyExists(Root(key.rule), key.path));
  return outcome;
}

// The differences between check's prediction and the run.
std::string Differences(const CheckReport& report, const Outcome& run, const Exe& exe,
                        bool withFiles, Entry entry) {
  std::ostringstream said;
  auto expect = [&said](const char* what, const auto& predicted, const auto& seen) {
    if (!(predicted == seen)) said << "  " << what << " differs\n";
  };
  expect("the error box", report.errorBox, false);
  expect("the exit code", report.exitCode, run.exitCode);
  expect("the leftover warning", report.leftoverWarning && !exe.options.quietSilent, run.leftoverBox);
  expect("the boxes", exe.options.quietSilent || !report.leftoverWarning ? 0 : 1, run.boxes);
  std::vector<std::string> folders;
  for (const std::string& folder : report.foldersRemoved) folders.push_back(Lower(folder));
  expect("the folders removed", folders, run.foldersRemoved);
  expect("the removal script", report.uninstallerRemoved, run.scriptStarted);
  // The entry goes when it is the program's, as check says.
  std::vector<bool> keys;
  for (const KeyVerdict& key : report.keys) {
    keys.push_back(key.removed && !(key.rule.onlyWhenOurs && entry == Entry::kAnotherProgramsOwn));
  }
  expect("the keys removed", keys, run.keysGone);
  if (withFiles) {
    std::set<std::string> files;
    for (const std::string& file : report.filesRemoved) files.insert(Lower(file));
    expect("the files deleted", files, run.filesGone);
  }
  return said.str();
}

// The install folder as it is before the run, for --files: a read-only
// file without write permission, as Wine shows it.
void Lay(const Install& install, const TempFolder& files) {
  for (const std::string& folder : install.folders) {
    std::string slashed = folder;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::filesystem::create_directories(files.path() / slashed);
  }
  for (const std::string& file : install.files) {
    std::string slashed = file;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::filesystem::path written = files.Write(slashed);
    if (install.readOnly.count(file)) {
      std::filesystem::permissions(written, std::filesystem::perms::owner_write |
                                                std::filesystem::perms::group_write |
                                                std::filesystem::perms::others_write,
                                   std::filesystem::perm_options::remove);
    }
  }
  files.Write("Uninstall.exe");
  files.Write("INSTALL.LOG");
}

TEST(CheckAgainstTheRun, SeededInstallsOfSubfoldersGoAsCheckSays) {
  std::mt19937 random(20261221);
  std::vector<Exe> exes = Exes();
  int differences = 0;
  for (int round = 0; round < 150 && differences < 5; ++round) {
    bool everyFileNamed = round % 2 == 0;
    Install install = Generate(random, everyFileNamed, round % 5 == 4 ? kDriveRoot : kAppsFolder);
    TempFolder files;
    Lay(install, files);
    for (const Exe& exe : exes) {
      std::vector<std::string> refusals;
      std::string configuration =
          exe.configured ? BuildConfiguration(Page(1252), exe.options, &refusals) : std::string();
      ASSERT_EQ(refusals, std::vector<std::string>());
      CheckOptions options;
      options.installFolder = install.folder + "\\";
      if (exe.configured) {
        ASSERT_TRUE(ReadConfigurationModel(Page(1252), configuration, &options.uninstaller));
      }
      Entry entry = static_cast<Entry>(round % 3);
      for (bool withFiles : {true, false}) {
        // Without a files folder, check assumes the folders hold what the log names.
        if (!withFiles && !everyFileNamed) continue;
        options.filesFolder.reset();
        if (withFiles) options.filesFolder = files.u8();
        CheckReport report = CheckInstallLog(Page(1252), install.log, options);
        Outcome run = RunOnTheMachine(install, configuration, report, entry);
        std::string said = Differences(report, run, exe, withFiles, entry);
        if (said.empty()) continue;
        ++differences;
        std::ostringstream text;
        PrintReport(Page(1252), report, text);
        ADD_FAILURE() << "round " << round << ", " << exe.name << ", in " << install.folder
                      << (withFiles ? ", with the files folder" : ", without it") << ":\n"
                      << said << "log:\n" << install.log << "check said:\n" << text.str();
      }
    }
  }
}

}  // namespace
