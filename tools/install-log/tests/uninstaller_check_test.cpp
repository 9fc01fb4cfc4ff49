// check for a configured exe: the keys it names, the emptied folders it
// removes right after each plain line that deletes a file (and those that
// stay), the leftover warning after that (names with a dot first included),
// read-only files, a drive's root, names of a files folder that differ only
// in case, and the exit code; a configuration the exe refuses is the error
// box.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/config_builder.h"
#include "tools/install-log/configure.h"
#include "tools/install-log/log_check.h"
#include "tools/install-log/tests/built_images.h"
#include "tools/install-log/tests/temp_folder.h"

namespace {

const std::string kFolder = "C:\\Program Files\\Demo";

CodePage Page(unsigned number) { return *CodePage::Open(number); }

// The exe that configure makes of options, as check reads it.
UninstallerModel Exe(const ConfigureOptions& options, unsigned codePage = 1252) {
  std::vector<std::string> refusals;
  std::string stored = BuildConfiguration(Page(codePage), options, &refusals);
  EXPECT_EQ(refusals, std::vector<std::string>());
  UninstallerModel model;
  EXPECT_TRUE(ReadConfigurationModel(Page(codePage), stored, &model)) << model.refused;
  return model;
}

// With exit codes, the leftovers' code too: what keeps the folder shows in
// the code (145) as it does in the warning.
ConfigureOptions Flags(bool removeEmptyFolders, bool exitCodes, bool quietSilent = false) {
  ConfigureOptions options;
  options.removeEmptyFolders = removeEmptyFolders;
  options.exitCodes = exitCodes;
  options.quietSilent = quietSilent;
  options.leftoversExitCode = exitCodes || quietSilent;
  return options;
}

// Exit codes alone: 0 when only what the log does not delete keeps the folder.
ConfigureOptions ExitCodesOnly(bool removeEmptyFolders) {
  ConfigureOptions options = Flags(removeEmptyFolders, true);
  options.leftoversExitCode = false;
  return options;
}

// A log of the main file and these paths below the install folder, or
// lines as they are when they begin with a drive.
std::string Log(const std::vector<std::string>& below) {
  std::string log = kFolder + "\\Demo.exe\r\n";
  for (const std::string& path : below) {
    log += (path.compare(0, 3, "C:\\") == 0 ? path : kFolder + "\\" + path) + "\r\n";
  }
  return log;
}

CheckReport Check(const UninstallerModel& exe, const std::string& log,
                  const TempFolder* files = nullptr) {
  CheckOptions options;
  options.installFolder = kFolder;
  if (files) options.filesFolder = files->u8();
  options.uninstaller = exe;
  return CheckInstallLog(Page(1252), log, options);
}

std::string Joined(const std::vector<std::string>& items) {
  std::string all;
  for (const std::string& item : items) all += item + "\n";
  return all;
}

struct FolderCase {
  const char* name;
  std::vector<std::string> below;  // the log's lines after the main file
  std::vector<std::string> removed;  // the folders removed, in their order
  bool leftover;
  const char* said = "";           // part of what stays, when something does
};

// Without a files folder the folders hold what the log names. A folder goes
// right after the plain line that deletes its last file: when that line is
// no plain path (the install folder in another case among them), it stays.
TEST(CheckForExe, EmptiedFoldersGoRightAfterEachPlainLineInTheLogsOrder) {
  const FolderCase cases[] = {
      {"one level", {"data\\a.dat", "data\\b.dat"}, {"data"}, false},
      {"deepest first", {"data\\maps\\n.map", "data\\maps\\s.map", "data\\base.pak"},
       {"data\\maps", "data"}, false},
      {"a subfolder goes before its parent's last file",
       {"data\\maps\\n.map", "data\\base.pak", "help\\index.htm"},
       {"data\\maps", "data", "help"}, false},
      {"the install folder in another case: another folder where folders are case-sensitive",
       {"C:\\PROGRAM FILES\\DEMO\\DATA\\A.DAT"}, {}, true,
       "line 2 empties DATA, but it is no plain path"},
      {"a plain line in another case after the file went",
       {"data\\a.dat.", "C:\\program files\\demo\\data\\a.dat"}, {}, true, "line 2 empties data"},
      {"the last file by a trailing dot", {"data\\a.dat", "data\\b.dat."}, {}, true,
       "line 3 empties data, but it is no plain path, and only right after deleting a file by "
       "one does the uninstaller remove the folders that this empties: the install folder as "
       "the uninstaller's own path spells it (C:\\Program Files\\Demo)"},
      {"the same lines the other way round", {"data\\b.dat.", "data\\a.dat"}, {"data"}, false},
      // Its deletion fails: the exe walks up from no folder.
      {"a plain line naming a deleted file again", {"data\\a.dat", "data\\b.dat.", "data\\a.dat"},
       {}, true, "line 3 empties data"},
      {"a doubled backslash", {"data\\\\a.dat"}, {}, true, "line 2 empties data"},
      {"a slash", {"data/a.dat"}, {}, true, "line 2 empties data"},
      {"a dot on the install folder", {"C:\\Program Files\\Demo.\\data\\a.dat"}, {}, true,
       "line 2 empties data"},
      {"a way through ..", {"data\\..\\data\\a.dat"}, {}, true, "line 2 empties data"},
      {"a folder ending in a space", {"data \\a.dat"}, {}, true, "line 2 empties data"},
      {"a deeper folder emptied by a line that is no plain path",
       {"data\\maps\\n.map", "data\\maps\\s.map.", "data\\base.pak"}, {}, true,
       "line 3 empties data\\maps"},
      {"a parent emptied after its subfolder went",
       {"data\\maps\\n.map", "data\\base.pak."}, {"data\\maps"}, true, "line 3 empties data"},
      {"a file the log names but does not delete", {"data\\a.dat\\", "data\\b.dat"}, {}, true,
       "a file in data stays"},
      {"which a later line deletes", {"data\\a.dat\\", "data\\b.dat", "data\\a.dat"}, {"data"},
       false},
      // No installer made it: nothing is there to stay.
      {"a name Windows refuses for a folder", {"da*ta\\a.dat"}, {}, false},
      {"a folder named with a dot", {".cache\\a.dat"}, {".cache"}, false},
  };
  UninstallerModel exe = Exe(Flags(true, true));
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    CheckReport report = Check(exe, Log(c.below));
    ASSERT_FALSE(report.errorBox);
    EXPECT_EQ(report.foldersRemoved, c.removed);
    EXPECT_EQ(report.leftoverWarning, c.leftover) << Joined(report.leftovers);
    EXPECT_NE(Joined(report.leftovers).find(c.said), std::string::npos) << Joined(report.leftovers);
    EXPECT_EQ(report.folderRemoved, !c.leftover);
    EXPECT_EQ(report.exitCode, c.leftover ? kExitLeftovers : kExitRemoved);
  }
}

// A configured exe's leftover check counts a name with a dot first: a
// folder of that name that stays brings the warning, as any other does.
TEST(CheckForExe, AFolderNamedWithADotThatStaysBringsTheWarning) {
  CheckReport report = Check(Exe(Flags(true, true)), Log({".cache\\a.dat", ".cache\\b.dat."}));
  EXPECT_TRUE(report.leftoverWarning);
  EXPECT_FALSE(report.folderRemoved);
  EXPECT_TRUE(report.silentLeftovers.empty()) << Joined(report.silentLeftovers);
  ASSERT_EQ(report.leftovers.size(), 1u);
  EXPECT_NE(report.leftovers[0].find("the folder C:\\Program Files\\Demo\\.cache stays"),
            std::string::npos);
  EXPECT_EQ(report.Count(Severity::Warning), 1) << "the trailing dot";
  EXPECT_EQ(report.exitCode, kExitLeftovers);
}

// With a files folder the folders hold what it holds: a file no line
// deletes, or an empty folder no line names, keeps its folder.
TEST(CheckForExe, AFilesFolderGivesWhatTheFoldersReallyHold) {
  TempFolder files;
  for (const char* name : {"Demo.exe", "data/maps/n.map", "data/base.pak", "saves/slot1",
                           "help/index.htm"}) {
    files.Write(name);
  }
  std::filesystem::create_directories(files.path() / "empty");
  std::filesystem::create_directories(files.path() / "cache");
  // cache was empty before: a plain line that deletes nothing there empties nothing.
  CheckReport report = Check(Exe(Flags(true, true)),
                             Log({"data\\base.pak", "data\\maps\\n.map", "help\\index.htm.",
                                  "cache\\gone.tmp"}),
                             &files);
  EXPECT_EQ(report.foldersRemoved, (std::vector<std::string>{"data\\maps", "data"}));
  EXPECT_TRUE(report.leftoverWarning);
  std::string stays = Joined(report.leftovers);
  EXPECT_NE(stays.find("the folder empty stays (empty is empty already, and the uninstaller "
                       "removes only the folders its deletions empty)"),
            std::string::npos)
      << stays;
  EXPECT_NE(stays.find("the folder cache stays (line 5 names a file in it; cache is empty already"),
            std::string::npos)
      << stays;
  EXPECT_NE(stays.find("the folder help stays (line 4 names a file in it; line 4 empties help"),
            std::string::npos)
      << stays;
  EXPECT_NE(stays.find("the folder saves stays (a file in saves stays)"), std::string::npos) << stays;
  EXPECT_EQ(report.exitCode, kExitLeftovers);
}

// A Linux folder holds two names that differ only in case; Windows holds
// one, under the name an installer writes first (first in byte order), and
// any line that names either deletes it.
TEST(CheckForExe, NamesThatDifferOnlyInCaseAreOneEntryOnWindows) {
  struct TwinCase {
    const char* name;
    std::vector<std::string> files;
    bool removesEmptiedFolders;
    std::vector<std::string> below;  // the log's lines after the main file
    const char* said;                // part of the warning
    std::vector<std::string> gone;   // the files removed, as Windows names them
    std::vector<std::string> foldersRemoved;
    std::vector<std::string> leftovers;
    int warnings = 1;  // one for each pair of names
  };
  const TwinCase cases[] = {
      {"two files, a line for one", {"Read.txt", "read.txt"}, false, {"read.txt"},
       " holds Read.txt and read.txt, names that differ only in case: Windows holds them as one "
       "file, Read.txt, with the content of read.txt, and a line that names either deletes it",
       {"Demo.exe", "Read.txt"}, {}, {}},
      {"two files, no line", {"Read.txt", "read.txt"}, false, {}, "Read.txt and read.txt",
       {"Demo.exe"}, {}, {"the file Read.txt stays (no line of the log deletes it)"}},
      {"two folders", {"Data/a.txt", "data/b.txt"}, false, {"data\\a.txt", "DATA\\b.txt"},
       " holds Data and data, names that differ only in case: Windows holds them as one folder, "
       "Data, which holds the entries of both",
       {"Demo.exe", "Data\\a.txt", "Data\\b.txt"}, {},
       {"the folder Data stays (folders are never removed)"}},
      {"two folders, emptied", {"Data/a.txt", "data/b.txt"}, true, {"data\\a.txt", "Data\\b.txt"},
       "Data and data", {"Demo.exe", "Data\\a.txt", "Data\\b.txt"}, {"Data"}, {}},
      {"a file in both folders", {"Data/x.txt", "data/X.txt"}, true, {"data\\x.txt"},
       "Data\\x.txt and data\\X.txt", {"Demo.exe", "Data\\x.txt"}, {"Data"}, {}, 2},
  };
  for (const TwinCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder files;
    files.Write("Demo.exe");
    for (const std::string& file : c.files) files.Write(file);
    UninstallerModel exe = c.removesEmptiedFolders ? Exe(Flags(true, false))
                                                   : UninstallerModel::Unconfigured();
    CheckReport report = Check(exe, Log(c.below), &files);
    std::string warnings;
    for (const Finding& finding : report.allFindings) {
      if (finding.severity == Severity::Warning) warnings += finding.text + "\n";
    }
    EXPECT_NE(warnings.find(c.said), std::string::npos) << warnings;
    EXPECT_EQ(report.Count(Severity::Warning), c.warnings) << warnings;
    EXPECT_EQ(report.filesRemoved, c.gone);
    EXPECT_EQ(report.foldersRemoved, c.foldersRemoved);
    EXPECT_EQ(report.leftovers, c.leftovers);
  }
}

// A staged file that no one may write to is read-only, as Wine shows it:
// the unconfigured exe's DeleteFileA refuses it, and it stays with the
// leftover warning; a configured exe clears the attribute and deletes it.
TEST(CheckForExe, ReadOnlyFilesStayOnlyForTheUnconfiguredExe) {
  TempFolder files;
  for (const char* name : {"Demo.exe", "ro.txt", "data/ro.dat", "Uninstall.exe", "INSTALL.LOG"}) {
    files.Write(name);
  }
  const std::filesystem::perms readOnly = std::filesystem::perms::owner_read |
                                          std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read;
  std::filesystem::permissions(files.path() / "ro.txt", readOnly);
  std::filesystem::permissions(files.path() / "data" / "ro.dat", readOnly);
  struct {
    const char* name;
    UninstallerModel exe;
    std::vector<std::string> gone;
    std::vector<std::string> emptied;
    bool leftover;
    int exitCode;
  } cases[] = {
      {"unconfigured", UninstallerModel::Unconfigured(), {"Demo.exe"}, {}, true, kExitRemoved},
      {"configured, emptied folders and exit codes", Exe(Flags(true, true)),
       {"Demo.exe", "ro.txt", "data\\ro.dat"}, {"data"}, false, kExitRemoved},
      {"configured, exit codes", Exe(Flags(false, true)), {"Demo.exe", "ro.txt", "data\\ro.dat"},
       {}, true, kExitLeftovers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CheckReport report = Check(c.exe, Log({"ro.txt", "data\\ro.dat"}), &files);
    EXPECT_EQ(report.filesRemoved, c.gone);
    EXPECT_EQ(report.foldersRemoved, c.emptied);
    EXPECT_EQ(report.leftoverWarning, c.leftover) << Joined(report.leftovers);
    EXPECT_EQ(report.exitCode, c.exitCode);
    bool unconfigured = !c.exe.configured;
    std::string stays = Joined(report.leftovers);
    EXPECT_EQ(stays.find("the file ro.txt stays (read-only, DeleteFileA refuses it)") !=
                  std::string::npos,
              unconfigured)
        << stays;
    EXPECT_EQ(report.Count(Severity::Warning), unconfigured ? 2 : 0);
    for (const Finding& finding : report.allFindings) {
      if (finding.severity != Severity::Warning) continue;
      EXPECT_NE(finding.text.find("names a read-only file: DeleteFileA refuses it, and it stays"),
                std::string::npos)
          << finding.text;
    }
  }
}

// An exe in a drive's or a share's root removes no emptied folder: the root
// holds every program's folders, a desktop or another vendor's data among
// them. check says so, and lists none.
TEST(CheckForExe, AtADrivesOrASharesRootNoFolderIsRemoved) {
  const struct {
    const char* folder;
    const char* log;
    const char* root;
  } roots[] = {
      {"C:\\",
       "C:\\RootDemo.exe\r\nC:\\users\\Public\\Desktop\\RootDemo.lnk\r\n"
       "C:\\ProgramData\\OtherVendor\\Cache\\stale.tmp\r\n",
       "drive C:"},
      {"\\\\srv\\apps",
       "\\\\srv\\apps\\RootDemo.exe\r\n\\\\srv\\apps\\OtherVendor\\Cache\\stale.tmp\r\n",
       "share \\\\srv\\apps"},
  };
  for (const auto& root : roots) {
    for (bool configured : {false, true}) {
      SCOPED_TRACE(std::string(root.folder) + (configured ? ", configured" : ", unconfigured"));
      CheckOptions options;
      options.installFolder = root.folder;
      options.uninstaller = configured ? Exe(Flags(true, true)) : UninstallerModel::Unconfigured();
      CheckReport report = CheckInstallLog(Page(1252), root.log, options);
      EXPECT_EQ(report.foldersRemoved, std::vector<std::string>());
      EXPECT_NE(Joined(report.leftovers).find("the root of " + std::string(root.root) +
                                              " holds other entries"),
                std::string::npos)
          << Joined(report.leftovers);
      bool told = false;
      for (const Finding& finding : report.allFindings) {
        told = told || finding.text.find("no folder is removed") != std::string::npos;
      }
      EXPECT_TRUE(told);
      EXPECT_FALSE(report.folderRemoved);
      EXPECT_EQ(report.exitCode, configured ? kExitLeftovers : kExitRemoved);
    }
  }
}

TEST(CheckForExe, TheKeysAreNamedAsTheConfigurationSays) {
  const std::string entry = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  const std::vector<std::string> entryValues = {"DisplayName", "UninstallString", "InstallLocation",
                                                "DisplayIcon", "Publisher", "VersionMajor",
                                                "VersionMinor"};
  const std::string guid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
  ConfigureOptions named;
  named.keyName = guid;
  named.settingsKey = "HKCU\\Software\\Acme";
  named.settingsValues = std::vector<std::string>{"Volume", "Fen\xC3\xAAtre"};
  ConfigureOptions withoutValues;
  withoutValues.settingsKey = "Software\\Acme";
  ConfigureOptions none;
  none.noSettingsKey = true;
  none.keyName = "Caf\xC3\xA9";
  ConfigureOptions perUser;
  perUser.perUser = true;
  const std::string userEntry =
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  struct {
    const char* name;
    UninstallerModel exe;
    std::vector<std::string> keys;  // root\path of each, in their order
    std::vector<std::vector<std::string>> values;
  } cases[] = {
      {"unconfigured", UninstallerModel::Unconfigured(),
       {entry + "Demo", "HKEY_CURRENT_USER\\Software\\Quevarin\\Brumalis\\Demo"},
       {entryValues, {"Son", "Minutage", "Redimensionner"}}},
      {"a key name and the author's settings key", Exe(named),
       {entry + guid, "HKEY_CURRENT_USER\\Software\\Acme\\" + guid},
       {entryValues, {"Volume", "Fen\xEAtre"}}},
      {"a settings key without values", Exe(withoutValues),
       {entry + "Demo", "HKEY_CURRENT_USER\\Software\\Acme\\Demo"}, {entryValues, {}}},
      {"no settings key", Exe(none), {entry + "Caf\xE9"}, {entryValues}},
      {"per user: the user's entry", Exe(perUser),
       {userEntry + "Demo", "HKEY_CURRENT_USER\\Software\\Quevarin\\Brumalis\\Demo"},
       {entryValues, {"Son", "Minutage", "Redimensionner"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CheckReport report = Check(c.exe, Log({"readme.txt"}));
    ASSERT_EQ(report.keys.size(), c.keys.size());
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(report.keys[i].rule.rootName + "\\" + report.keys[i].path, c.keys[i]);
      EXPECT_EQ(report.keys[i].rule.values, c.values[i]);
      EXPECT_TRUE(report.keys[i].removed);
      // Only the machine's keys have a 32-bit view of their own.
      EXPECT_EQ(report.keys[i].rule.view32, c.keys[i].rfind("HKEY_LOCAL_MACHINE", 0) == 0);
    }
  }
}

TEST(CheckForExe, TheExitCodeTellsHowTheRunEnds) {
  struct {
    const char* name;
    ConfigureOptions options;
    std::string log;
    int exitCode;
  } cases[] = {
      {"unconfigured, leftovers", {}, Log({"data\\a.dat"}), kExitRemoved},
      {"unconfigured, the error box", {}, kFolder + "\\Demo\r\n", kExitRemoved},
      {"exit codes, removed", Flags(false, true), Log({"a.txt"}), kExitRemoved},
      {"exit codes, the folder that stays", Flags(false, true), Log({"data\\a.dat"}),
       kExitLeftovers},
      {"exit codes, the error box", Flags(false, true), kFolder + "\\Demo\r\n", kExitCannotRun},
      {"quiet /S implies exit codes", Flags(true, false, true), Log({"data\\a.dat."}),
       kExitLeftovers},
      {"a name with a dot first brings the warning", Flags(true, true), Log({".version\\"}),
       kExitLeftovers},
      // Without the leftovers' code, what the log does not delete is the
      // user's; a logged file or a key that stays still tells.
      {"exit codes alone, the folder that stays", ExitCodesOnly(false), Log({"data\\a.dat"}),
       kExitRemoved},
      {"exit codes alone, a name with a dot first", ExitCodesOnly(true), Log({".version\\"}),
       kExitRemoved},
      {"exit codes alone, a device", ExitCodesOnly(false), Log({"NUL.txt"}), kExitLeftovers},
      {"exit codes alone, a key that stays", ExitCodesOnly(false),
       kFolder + "\\" + std::string(220, 'n') + ".exe\r\n", kExitLeftovers},
      // The log goes right after the lines, the uninstaller with the script.
      {"a line naming the log, which is open", Flags(false, true), Log({"INSTALL.LOG"}),
       kExitRemoved},
      {"a line naming the uninstaller, which is running", Flags(false, true),
       Log({"uninstall.exe"}), kExitRemoved},
      // A logged file that the deletion leaves there.
      {"a device, which the system says is there", Flags(false, true), Log({"NUL.txt"}),
       kExitLeftovers},
      {"a line naming a file deleted already, which names nothing", Flags(false, true),
       Log({"a.txt", "A.TXT"}), kExitRemoved},
      {"a line naming a folder", Flags(false, true), Log({"C:\\Users\\Public\\"}), kExitRemoved},
      // A key that stays: its path is longer than the ANSI functions take.
      {"a key that stays", Flags(false, true),
       kFolder + "\\" + std::string(220, 'n') + ".exe\r\n", kExitLeftovers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(Exe(c.options), c.log).exitCode, c.exitCode);
  }
  // Uninstall.exe stays where the OEM code page cannot name its folder.
  CheckOptions options;
  options.installFolder = "C:\\Apps\\\xE2\x82\xACuro";
  options.uninstaller = Exe(Flags(false, true));
  CheckReport euro = CheckInstallLog(Page(1252), "C:\\Apps\\\x80uro\\Demo.exe\r\n", options);
  EXPECT_FALSE(euro.leftoverWarning);
  EXPECT_FALSE(euro.uninstallerRemoved);
  EXPECT_EQ(euro.exitCode, kExitLeftovers);
}

// The exe reads its configuration before anything else: one it refuses
// stops it with the French error box and 1603, configured for exit codes
// or not, whatever the log.
TEST(CheckForExe, AConfigurationTheExeRefusesIsTheErrorBox) {
  UninstallerModel exe;
  std::string omega = ConfigBuilder().Name(ConfigBuilder::KeyName, u"\u03a9").Bytes();
  EXPECT_FALSE(ReadConfigurationModel(Page(1252), omega, &exe));
  EXPECT_NE(exe.refused.find("cannot hold"), std::string::npos) << exe.refused;
  UninstallerModel greek;
  EXPECT_TRUE(ReadConfigurationModel(Page(1253), omega, &greek)) << "1253 holds it";
  EXPECT_EQ(*greek.keyName, "\xD9");

  // A settings key in a key that Windows and other programs share, written
  // by hand: the exe refuses it, so check tells the error box, and no key
  // of it is claimed to go.
  std::string unknownFlag = ConfigBuilder().Flags(0x8000).Bytes();
  std::string sharedKey = ConfigBuilder()
                              .Name(ConfigBuilder::KeyName, u"Run")
                              .Name(ConfigBuilder::SettingsKey, u"Software\\Microsoft\\Windows\\CurrentVersion")
                              .Bytes();
  for (const std::string& refused : {unknownFlag, sharedKey}) {
    EXPECT_FALSE(ReadConfigurationModel(Page(1252), refused, &exe));
    exe.exe = "Uninstall.exe";
    CheckReport report = Check(exe, Log({"readme.txt"}));
    EXPECT_TRUE(report.errorBox);
    EXPECT_EQ(report.exitCode, kExitCannotRun);
    EXPECT_EQ(report.lines[0].fate, LineFate::Untouched);
    for (const KeyVerdict& key : report.keys) EXPECT_EQ(key.path.find("CurrentVersion\\Run"), std::string::npos);
    ASSERT_FALSE(report.allFindings.empty());
    EXPECT_EQ(report.allFindings[0].text,
              "the uninstaller Uninstall.exe carries a configuration that is damaged, names what "
              "code page 1252 cannot hold, or puts the settings key where Windows or other "
              "programs keep theirs: it stops at once with the French error box, exit code "
              "1603, and changes nothing");
  }

  EXPECT_FALSE(ReadUninstallerModel(Page(1252), "MZ", &exe));
  EXPECT_NE(exe.refused.find("is no Uninstall.exe"), std::string::npos) << exe.refused;
}

// The reports: what the exe is, the folders it removes, the exit code.
TEST(CheckForExe, ReportsTellTheFoldersAndTheExitCode) {
  UninstallerModel exe = Exe(Flags(true, false, true));
  exe.exe = "dist/Uninstall.exe";
  CheckReport report = Check(exe, Log({"data\\maps\\n.map", "data\\a.dat"}));
  std::ostringstream text;
  PrintReport(Page(1252), report, text);
  for (const char* said : {
           "exe: dist/Uninstall.exe: configured: removes emptied folders, exit codes, no box at "
           "all with /S, exit code 145 for the user's files too\n",
           "emptied folders it removes: data\\maps, data\nleftover warning: no\n",
           "exit code: 0 (when the user confirms, or with /S; 145 when a key has a subkey, or a "
           "logged file is held open or may not be deleted, which this check cannot see; 1602 "
           "when the user answers No, 1730 when the system refuses to change the uninstall "
           "entry)\n"}) {
    EXPECT_NE(text.str().find(said), std::string::npos) << said << "\n" << text.str();
  }
  // Where the entry is, before anything else of the run.
  ConfigureOptions perUser;
  perUser.perUser = true;
  UninstallerModel user = Exe(perUser);
  user.exe = "dist/Uninstall.exe";
  std::ostringstream userText;
  PrintReport(Page(1252), Check(user, Log({"a.dat"})), userText);
  EXPECT_NE(userText.str().find(
                "exe: dist/Uninstall.exe: configured: per user: nothing under HKEY_LOCAL_MACHINE "
                "is changed\nentry: HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
                "CurrentVersion\\Uninstall\\Demo\n"),
            std::string::npos)
      << userText.str();
  std::ostringstream tsv;
  PrintVerdicts(report, tsv);
  EXPECT_NE(tsv.str().find("emptied\t646174615c6d617073\nemptied\t64617461\nexit\t0\nresult\truns\n"),
            std::string::npos)
      << tsv.str();
}

// The exes of the build tree, as configure makes them.
class CheckForBuiltExe : public BuiltImage {};

TEST_F(CheckForBuiltExe, ReadsTheConfigurationTheExeCarries) {
  UninstallerModel model;
  EXPECT_TRUE(ReadUninstallerModel(Page(1252), exe, &model));
  EXPECT_FALSE(model.configured);
  EXPECT_EQ(model.keys.size(), 2u);

  ConfigureOptions options = Flags(true, false, true);
  options.noSettingsKey = true;
  options.keyName = "Launcher";
  options.languages = {"en"};
  ConfiguredImage configured = ConfigureUninstaller(Page(1252), exe, options);
  ASSERT_EQ(configured.refusals, std::vector<std::string>());
  EXPECT_TRUE(ReadUninstallerModel(Page(1252), configured.image, &model)) << model.refused;
  EXPECT_TRUE(model.configured && model.removesEmptiedFolders && model.quietSilent &&
              model.exitCodes);
  EXPECT_EQ(model.keys.size(), 1u);
  EXPECT_EQ(*model.keyName, "Launcher");
}

}  // namespace

// A finding of the end that falls on the last line (a dot folder that stays)
// is printed once, with the end's findings, not with that line as well.
// The model of an exe that removes emptied folders and passes over names
// with a dot first, as the unconfigured exe's leftover check does, gives it.
TEST(CheckForExe, ReportsGiveAnEndFindingOnTheLastLineOnce) {
  UninstallerModel exe = UninstallerModel::Unconfigured();
  exe.removesEmptiedFolders = true;
  CheckReport report = Check(exe, Log({"readme.txt", ".cfg\\a.txt "}));
  const std::string warning = "the folder .cfg stays (";
  int found = 0;
  for (const Finding& finding : report.allFindings) {
    found += finding.line == 3 && finding.text.find(warning) == 0;
  }
  ASSERT_EQ(found, 1);
  auto count = [&warning](const std::string& text) {
    int times = 0;
    for (std::size_t at = text.find(warning); at != std::string::npos;
         at = text.find(warning, at + 1)) {
      ++times;
    }
    return times;
  };
  std::ostringstream text;
  PrintReport(Page(1252), report, text);
  EXPECT_EQ(count(text.str()), 1) << text.str();
  std::ostringstream tsv;
  PrintVerdicts(report, tsv);
  EXPECT_EQ(count(tsv.str()), 1) << tsv.str();
}
