// check's predictions held against the run itself: the product's stages on
// the simulated Windows, for seeded installs with files in subfolders named
// by paths plain and not (a trailing dot, a doubled backslash, a slash, a dot
// on the install folder, a way through "..", another case, a folder line), in
// any order, some of the files read-only, some installs in a drive's root,
// for the unconfigured exe and for exes that remove emptied folders, with
// and without exit codes, and with configured keys; some files are staged
// twice, by names that differ only in case (an installer writes both, and
// Windows holds one). Any difference in the exit code, the leftover warning,
// the files, folders and keys that go (and the order the folders go in) or
// the removal script fails, and so does anything left behind when --strict
// would pass.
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
  // Files staged again by another case: the files folder holds both.
  std::vector<std::string> twins;
  std::string log;
};

// The name with its ASCII letters' case swapped.
std::string SwappedCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

// How a generated log names the files.
enum class Naming {
  // Each file by one or more lines, plain or not, and each line names a
  // file that is there, as check assumes without a files folder.
  kEveryFile,
  // Some files by no line, some lines name nothing.
  kSome,
  // Each file by one plain line, but for some in a folder whose name begins
  // with a dot: a log --strict may let pass.
  kPlain,
};

// An install: its folders, files, read-only files and twins.
Install Generate(std::mt19937& random, Naming naming, const std::string& installIn) {
  auto chance = [&random](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };
  Install install;
  install.folder = installIn;
  std::set<std::string> folders;
  for (const char* folder : kSubfolders) {
    std::string path = folder;
    std::size_t cut = path.rfind('\\');
    // A plain log is one of a clean install: fewer folders, none read-only.
    if ((cut == std::string::npos || folders.count(path.substr(0, cut))) &&
        chance(naming == Naming::kPlain ? 0.4 : 0.7)) {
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
  if (naming == Naming::kEveryFile) {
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
    if (naming != Naming::kPlain && chance(0.15)) install.readOnly.insert(install.files[i]);
  }
  for (std::size_t i = 1; i < install.files.size(); ++i) {
    // The twin of a read-only file could not be written over it.
    if (!install.readOnly.count(install.files[i]) && chance(0.1)) {
      install.twins.push_back(SwappedCase(install.files[i]));
    }
  }
  return install;
}

// The install's log, the main file first.
std::string LogOf(std::mt19937& random, const Install& install, Naming naming) {
  auto chance = [&random](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };
  const std::string& installFolder = install.folder;
  auto variant = [&](const std::string& file) {
    std::string plain = installFolder + "\\" + file;
    std::string slashed = file;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    switch (naming == Naming::kPlain ? 11 : std::uniform_int_distribution<>(0, 11)(random)) {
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
    const std::string& file = install.files[i];
    int times = naming == Naming::kPlain ? (file[0] == '.' && chance(0.5) ? 0 : 1)
                : std::uniform_int_distribution<>(naming == Naming::kEveryFile ? 1 : 0, 3)(random);
    for (int t = 0; t < times; ++t) lines.push_back(variant(file));
  }
  if (naming == Naming::kSome) {
    for (const std::string& folder : install.folders) {
      if (chance(0.3)) lines.push_back(installFolder + "\\" + folder + "\\missing.txt");
    }
  }
  std::shuffle(lines.begin(), lines.end(), random);
  std::string log = installFolder + "\\Demo.exe\r\n";
  for (const std::string& line : lines) log += line + "\r\n";
  return log;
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
  ConfigureOptions perUser;
  perUser.perUser = true;
  perUser.exitCodes = true;
  return {{"unconfigured", {}, false},
          {"per user", perUser, true},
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
  std::vector<std::string> left;  // in the install folder after the run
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
  // Written again by the other name: Windows keeps the one file.
  for (const std::string& twin : install.twins) machine.AddFile(installFolder + "\\" + twin, "y");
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
  outcome.left = machine.List(installFolder);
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
  // --strict passes only when the run leaves Uninstall.exe alone, which the
  // removal script deletes with the folder.
  if (report.errors == 0 && report.warnings == 0 && !report.leftoverWarning) {
    expect("what --strict lets pass", std::vector<std::string>{"Uninstall.exe"}, run.left);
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
  for (const std::string& twin : install.twins) {
    std::string slashed = twin;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    files.Write(slashed);
  }
  files.Write("Uninstall.exe");
  files.Write("INSTALL.LOG");
}

TEST(CheckAgainstTheRun, SeededInstallsOfSubfoldersGoAsCheckSays) {
  std::mt19937 random(20261221);
  std::vector<Exe> exes = Exes();
  int differences = 0;
  for (int round = 0; round < 150 && differences < 5; ++round) {
    Naming naming = round % 2 == 0 ? Naming::kEveryFile : round % 3 == 1 ? Naming::kPlain : Naming::kSome;
    bool everyFileNamed = naming == Naming::kEveryFile;
    Install install = Generate(random, naming, round % 5 == 4 ? kDriveRoot : kAppsFolder);
    install.log = LogOf(random, install, naming);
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
        // Without a files folder, check assumes the folders hold what the log
        // names, and that the unconfigured exe may delete every file.
        if (!withFiles && (!everyFileNamed || (!exe.configured && !install.readOnly.empty()))) {
          continue;
        }
        options.filesFolder.reset();
        if (withFiles) options.filesFolder = files.u8();
        CheckReport report = CheckInstallLog(Page(1252), install.log, options);
        Outcome run = RunOnTheMachine(install, configuration, report, entry);
        std::string said = Differences(report, run, exe, withFiles, entry);
        if (said.empty()) continue;
        ++differences;
        std::ostringstream text;
        PrintReport(Page(1252), report, text);
        std::string left;
        for (const std::string& name : run.left) left += " " + name;
        ADD_FAILURE() << "round " << round << ", " << exe.name << ", in " << install.folder
                      << (withFiles ? ", with the files folder" : ", without it") << ":\n"
                      << said << "log:\n" << install.log << "left in the install folder:" << left
                      << "\ncheck said:\n" << text.str();
      }
    }
  }
}

}  // namespace
