// make: the log of a staging folder, byte for byte, and every refusal that
// keeps a log the uninstall would not carry out from being made.
#include "tools/install-log/log_make.h"

#include <gtest/gtest.h>

#include "tools/install-log/configure.h"
#include "tools/install-log/log_check.h"
#include "tools/install-log/tests/temp_folder.h"

namespace {

const char kFolder[] = "C:\\Program Files\\Demo";

class Make : public ::testing::Test {
 protected:
  MadeLog MakeLog(unsigned codePage = 1252, const std::string& main = "Demo.exe",
              const std::string& folder = kFolder) {
    MakeOptions options;
    options.installFolder = folder;
    options.mainFile = main;
    options.stagingFolder = staging.u8();
    options.publisher = "Quevarin";
    options.version = std::make_pair(2u, 10u);
    return MakeInstallLog(*CodePage::Open(codePage), *CodePage::Open(PairedOemCodePage(codePage)),
                          options);
  }

  // A .reg file's text, UTF-8.
  static std::string Utf8(const std::string& utf16) {
    std::u16string wide;
    for (std::size_t i = 2; i + 1 < utf16.size(); i += 2) {
      wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(utf16[i]) |
                                           static_cast<unsigned char>(utf16[i + 1]) << 8));
    }
    return *Utf16ToUtf8(wide);
  }

  // make's options for the staging folder and Demo.exe, for the exe that
  // configure makes of configuration.
  MakeOptions OptionsFor(const ConfigureOptions& configuration) {
    std::vector<std::string> refusals;
    std::string stored = BuildConfiguration(*CodePage::Open(1252), configuration, &refusals);
    EXPECT_EQ(refusals, std::vector<std::string>());
    MakeOptions options;
    options.installFolder = kFolder;
    options.mainFile = "Demo.exe";
    options.stagingFolder = staging.u8();
    EXPECT_TRUE(ReadConfigurationModel(*CodePage::Open(1252), stored, &options.uninstaller));
    return options;
  }

  std::string Refusals(const MadeLog& made) {
    std::string all;
    for (const std::string& why : made.refusals) all += why + "\n";
    return all;
  }

  TempFolder staging;
};

TEST_F(Make, ListsTheMainFileFirstThenTheRestInOrder) {
  staging.Write("readme.txt");
  staging.Write("Demo.exe");
  staging.Write("Caf\u00e9.ini");
  staging.Write("Aide.hlp");
  MadeLog made = MakeLog();
  ASSERT_EQ(made.refusals, std::vector<std::string>());
  EXPECT_EQ(made.log,
            "C:\\Program Files\\Demo\\Demo.exe\r\n"
            "C:\\Program Files\\Demo\\Aide.hlp\r\n"
            "C:\\Program Files\\Demo\\Caf\xE9.ini\r\n"
            "C:\\Program Files\\Demo\\readme.txt\r\n");
  EXPECT_TRUE(made.warnings.empty());
}

// A link to a folder is copied as that folder: its files are logged, and the
// check of the finished log finds them there.
TEST_F(Make, AFolderLinkedIntoTheStagingFolderIsLoggedAsAFolder) {
  TempFolder elsewhere;
  staging.Write("Demo.exe");
  elsewhere.Write("a.txt");
  elsewhere.Write("maps/n.map");
  std::filesystem::create_directory_symlink(elsewhere.path(), staging.path() / "data");
  MadeLog made = MakeLog();
  ASSERT_EQ(made.refusals, std::vector<std::string>());
  EXPECT_EQ(made.log,
            "C:\\Program Files\\Demo\\Demo.exe\r\n"
            "C:\\Program Files\\Demo\\data\\a.txt\r\n"
            "C:\\Program Files\\Demo\\data\\maps\\n.map\r\n");
}

TEST_F(Make, WritesDoubleByteNamesInTheirCodePage) {
  staging.Write("\u8868\u8a08\u7b97.exe");
  MadeLog made = MakeLog(932, "\u8868\u8a08\u7b97.exe", "C:\\\u8868");
  ASSERT_EQ(made.refusals, std::vector<std::string>());
  EXPECT_EQ(made.log, "C:\\\x95\x5C\\\x95\x5C\x8C\x76\x8E\x5A.exe\r\n");
}

TEST_F(Make, ASubfolderIsLoggedWithTheLeftoverWarningForetold) {
  staging.Write("Demo.exe");
  staging.Write("data/level1.dat");
  MadeLog made = MakeLog();
  ASSERT_EQ(made.refusals, std::vector<std::string>());
  EXPECT_EQ(made.log,
            "C:\\Program Files\\Demo\\Demo.exe\r\n"
            "C:\\Program Files\\Demo\\data\\level1.dat\r\n");
  ASSERT_EQ(made.warnings.size(), 1u);
  EXPECT_NE(made.warnings[0].find("the folder data stays"), std::string::npos);
}

TEST_F(Make, RefusesWhatTheUninstallWouldNotCarryOut) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    unsigned codePage;
    const char* main;
    const char* folder;
    const char* said;
  } cases[] = {
      {"a name 1252 lacks", {"Demo.exe", "\u03a9.txt"}, 1252, "Demo.exe", kFolder,
       "code page 1252 cannot hold this name exactly"},
      {"a name with a best fit only", {"Demo.exe", "\uff24.txt"}, 1252, "Demo.exe", kFolder,
       "cannot hold this name exactly"},
      {"an accent in 932", {"Demo.exe", "Caf\u00e9.txt"}, 932, "Demo.exe", kFolder,
       "code page 932 cannot hold"},
      {"a path of 260 bytes", {"Demo.exe", std::string(260 - 22 - 4, 'a') + ".txt"}, 1252,
       "Demo.exe", kFolder, ": 260 bytes in code page 1252, over the 259"},
      {"a trailing dot", {"Demo.exe", "notes."}, 1252, "Demo.exe", kFolder,
       "notes.: the name ends in a dot or a space"},
      {"a device name", {"Demo.exe", "con.txt"}, 1252, "Demo.exe", kFolder,
       "con.txt: the name is a device name"},
      {"a backslash in a name", {"Demo.exe", "a\\b.txt"}, 1252, "Demo.exe", kFolder,
       "holds \\, which Windows refuses"},
      {"the uninstaller in the staging folder", {"Demo.exe", "Uninstall.exe"}, 1252, "Demo.exe",
       kFolder, "names the uninstaller"},
      {"a log in the staging folder", {"Demo.exe", "INSTALL.LOG"}, 1252, "Demo.exe", kFolder,
       "names the install log"},
      {"names that differ only in case", {"Demo.exe", "a.txt", "A.TXT"}, 1252, "Demo.exe", kFolder,
       "names the same file as line 2"},
      {"no main file", {"readme.txt"}, 1252, "Demo.exe", kFolder,
       "the main file Demo.exe is not in the staging folder"},
      {"a main file without a dot", {"Demo"}, 1252, "Demo", kFolder, "line 1 has no dot"},
      {"the root of a drive", {"Demo.exe"}, 1252, "Demo.exe", "C:\\",
       "the install folder is the root of drive C:"},
      {"the root of a share", {"Demo.exe"}, 1252, "Demo.exe", "\\\\srv\\apps",
       "the install folder is the root of share \\\\srv\\apps"},
      {"a device name with a space", {"Demo.exe", "aux .log"}, 1252, "Demo.exe", kFolder,
       "aux .log: the name is a device name"},
      {"a colon", {"Demo.exe", "a:b"}, 1252, "Demo.exe", kFolder, "a:b: the name holds :"},
      {"a folder beginning with a dot", {"Demo.exe", ".git/config"}, 1252, "Demo.exe", kFolder,
       "names a file in .git, whose name begins with a dot: the folder stays"},
      {"names that differ only in case", {"Demo.exe", "Read.txt", "read.txt"}, 1252, "Demo.exe",
       kFolder, " holds Read.txt and read.txt, names that differ only in case: Windows holds them "
       "as one file, Read.txt"},
      {"a folder the OEM code page cannot name", {"Demo.exe"}, 1252, "Demo.exe",
       "C:\\Apps\\\u20acuro", "OEM code page 850, in which the command interpreter reads the "
       "removal script, cannot name"},
      {"a program name too long for its key", {std::string(233, 'n') + ".exe"}, 1252,
       nullptr, kFolder, "RegCreateKeyExA refuses its path of 285 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    for (const std::string& file : c.files) folder.Write(file);
    MakeOptions options;
    options.installFolder = c.folder;
    options.mainFile = c.main ? c.main : c.files[0];
    options.stagingFolder = folder.u8();
    MadeLog made = MakeInstallLog(*CodePage::Open(c.codePage),
                                  *CodePage::Open(PairedOemCodePage(c.codePage)), options);
    EXPECT_EQ(made.log, "");
    EXPECT_NE(Refusals(made).find(c.said), std::string::npos) << Refusals(made);
  }
}

TEST_F(Make, ADotFileAtTheTopIsLoggedAndGoes) {
  staging.Write("Demo.exe");
  staging.Write(".version");
  MadeLog made = MakeLog();
  ASSERT_EQ(made.refusals, std::vector<std::string>());
  EXPECT_EQ(made.log, "C:\\Program Files\\Demo\\Demo.exe\r\nC:\\Program Files\\Demo\\.version\r\n");
  EXPECT_TRUE(made.warnings.empty());
}

// A staged file that no one may write to is installed read-only: the
// unconfigured exe's DeleteFileA would leave it, a configured exe clears the
// attribute first.
TEST_F(Make, AReadOnlyFileIsRefusedForTheUnconfiguredExeOnly) {
  staging.Write("Demo.exe");
  std::filesystem::permissions(staging.Write("data/ro.dat"),
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  MadeLog unconfigured = MakeLog();
  EXPECT_EQ(unconfigured.log, "");
  EXPECT_NE(Refusals(unconfigured).find("line 2 names a read-only file: DeleteFileA refuses it"),
            std::string::npos)
      << Refusals(unconfigured);

  ConfigureOptions configuration;
  configuration.removeEmptyFolders = true;
  MadeLog configured =
      MakeInstallLog(*CodePage::Open(1252), *CodePage::Open(850), OptionsFor(configuration));
  EXPECT_EQ(configured.refusals, std::vector<std::string>());
  EXPECT_EQ(configured.warnings, std::vector<std::string>());
  EXPECT_EQ(configured.log, "C:\\Program Files\\Demo\\Demo.exe\r\n"
                            "C:\\Program Files\\Demo\\data\\ro.dat\r\n");
}

TEST_F(Make, AcceptsAPathOf259Bytes) {
  staging.Write("Demo.exe");
  staging.Write(std::string(259 - 22 - 4, 'a') + ".txt");
  MadeLog made = MakeLog();
  EXPECT_EQ(made.refusals, std::vector<std::string>());
  EXPECT_EQ(made.log.size(), 22 + 8 + 2 + 259 + 2u);
}

TEST_F(Make, RegFileHoldsBothKeysInUtf16) {
  staging.Write("bin/D\u00e9mo.exe");
  MadeLog made = MakeLog(1252, "bin/D\u00e9mo.exe");
  ASSERT_EQ(made.refusals, std::vector<std::string>());
  std::string expected =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; The keys that Uninstall.exe removes. Import them into the 32-bit view:\r\n"
      ";   reg import FILE.reg /reg:32\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\D\u00e9mo]\r\n"
      "\"DisplayName\"=\"D\u00e9mo\"\r\n"
      "\"UninstallString\"=\"\\\"C:\\\\Program Files\\\\Demo\\\\Uninstall.exe\\\"\"\r\n"
      "\"InstallLocation\"=\"C:\\\\Program Files\\\\Demo\"\r\n"
      "\"DisplayIcon\"=\"C:\\\\Program Files\\\\Demo\\\\bin\\\\D\u00e9mo.exe\"\r\n"
      "\"Publisher\"=\"Quevarin\"\r\n"
      "\"VersionMajor\"=dword:00000002\r\n"
      "\"VersionMinor\"=dword:0000000a\r\n"
      "\r\n"
      "; The program keeps its settings here: the uninstaller deletes Son, Minutage, "
      "Redimensionner,\r\n"
      "; then the key. A subkey would keep it.\r\n"
      "[HKEY_CURRENT_USER\\Software\\Quevarin\\Brumalis\\D\u00e9mo]\r\n";
  std::u16string wide = *CodePage::Open(65001)->Widen(expected);
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : wide) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  EXPECT_EQ(made.regFile, bytes);
}

// For an exe that removes emptied folders, subfolders leave nothing; the
// .reg file names the keys as that exe does.
TEST_F(Make, ForAConfiguredExe) {
  staging.Write("Demo.exe");
  staging.Write("data/maps/north.map");
  staging.Write(".cache/index");
  ConfigureOptions configuration;
  configuration.removeEmptyFolders = true;
  configuration.keyName = "Demo 2";
  configuration.noSettingsKey = true;
  MakeOptions options = OptionsFor(configuration);
  std::vector<std::string> refusals;
  MadeLog made = MakeInstallLog(*CodePage::Open(1252), *CodePage::Open(850), options);
  ASSERT_EQ(made.refusals, std::vector<std::string>());
  EXPECT_EQ(made.warnings, std::vector<std::string>());
  std::string reg = Utf8(made.regFile);
  EXPECT_NE(reg.find("[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                     "Demo 2]\r\n\"DisplayName\"=\"Demo 2\"\r\n"),
            std::string::npos)
      << reg;
  EXPECT_EQ(reg.find("HKEY_CURRENT_USER"), std::string::npos) << reg;

  configuration.noSettingsKey = false;
  configuration.settingsKey = "Software\\Acme";
  std::string stored = BuildConfiguration(*CodePage::Open(1252), configuration, &refusals);
  ASSERT_TRUE(ReadConfigurationModel(*CodePage::Open(1252), stored, &options.uninstaller));
  reg = Utf8(MakeInstallLog(*CodePage::Open(1252), *CodePage::Open(850), options).regFile);
  EXPECT_NE(reg.find("; The program keeps its settings here: the uninstaller deletes it with its "
                     "values.\r\n; A subkey would keep it.\r\n"
                     "[HKEY_CURRENT_USER\\Software\\Acme\\Demo 2]\r\n"),
            std::string::npos)
      << reg;

  // A per-user exe's entry is the user's, and nothing goes to the machine.
  configuration.perUser = true;
  stored = BuildConfiguration(*CodePage::Open(1252), configuration, &refusals);
  ASSERT_TRUE(ReadConfigurationModel(*CodePage::Open(1252), stored, &options.uninstaller));
  reg = Utf8(MakeInstallLog(*CodePage::Open(1252), *CodePage::Open(850), options).regFile);
  EXPECT_NE(reg.find("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                     "Demo 2]\r\n\"DisplayName\"=\"Demo 2\"\r\n"),
            std::string::npos)
      << reg;
  EXPECT_EQ(reg.find("HKEY_LOCAL_MACHINE"), std::string::npos) << reg;

  configuration.perUser = false;
  // The whole settings key, its subkeys with it: the key name is not appended.
  configuration.settingsKey.reset();
  configuration.settingsKeyPath = "Software\\Acme\\Launcher";
  configuration.settingsTree = true;
  stored = BuildConfiguration(*CodePage::Open(1252), configuration, &refusals);
  ASSERT_TRUE(ReadConfigurationModel(*CodePage::Open(1252), stored, &options.uninstaller));
  reg = Utf8(MakeInstallLog(*CodePage::Open(1252), *CodePage::Open(850), options).regFile);
  EXPECT_NE(reg.find("the uninstaller deletes it with its values.\r\n; Its subkeys go with it.\r\n"
                     "[HKEY_CURRENT_USER\\Software\\Acme\\Launcher]\r\n"),
            std::string::npos)
      << reg;

  // An exe that refuses its configuration makes no log at all.
  options.uninstaller.refused = "carries a configuration that is damaged";
  MadeLog refused = MakeInstallLog(*CodePage::Open(1252), *CodePage::Open(850), options);
  EXPECT_EQ(refused.log, "");
  EXPECT_NE(Refusals(refused).find("it stops at once with the French error box"), std::string::npos)
      << Refusals(refused);
}

}  // namespace

namespace {

// The lines the staging folder cannot give: a shared file, the folders and
// keys the installer makes. make logs them after the staged files and tells,
// by check's verdict, what the uninstall does with each: goes (a note), stays
// (a warning; with strict, no log), or never does what it says (no log).
TEST_F(Make, TellsWhatTheUninstallDoesWithTheLinesOutsideTheStagingFolder) {
  enum class Told { Note, Warning, Refused };
  struct Case {
    const char* name;
    bool configured;
    bool perUser;
    const char* line;
    Told told;
    const char* said;
  };
  const Case cases[] = {
      {"a shared file", true, false, "C:\\Program Files\\Common Files\\Lumen\\codec.dll",
       Told::Note,
       "unless its SharedDLLs count says other programs use it too (a count above 1 is lowered "
       "by one and the file stays; the counts are the machine's at the uninstall, which this "
       "tool cannot see)"},
      {"a shared file, per-user", true, true, "C:\\Program Files\\Common Files\\Lumen\\codec.dll",
       Told::Note, "the uninstaller deletes it all the same"},
      {"a made folder", true, false, "C:\\Program Files\\Common Files\\Lumen\\", Told::Note,
       "the uninstaller removes it after the files when it is empty"},
      {"a made folder around the install folder", true, false, "C:\\Program Files\\Demo\\..\\",
       Told::Refused, ""},
      {"a made folder that holds the install folder", true, false, "C:\\Program Files\\",
       Told::Note, "the removal script removes it after the install folder"},
      {"the same, spelt otherwise", true, false, "C:\\PROGRAM FILES\\", Told::Warning,
       "spelt otherwise than the install folder: it stays"},
      {"a made key", true, false, "HKEY_CURRENT_USER\\Software\\Lumen\\", Told::Note,
       "deletes it after the settings key when it holds no value and no subkey"},
      {"a key of the system's", true, false, "HKEY_CURRENT_USER\\Software\\Microsoft\\",
       Told::Warning, "names a key the uninstaller never deletes"},
      {"a machine's key, per-user", true, true, "HKEY_LOCAL_MACHINE\\Software\\Lumen\\",
       Told::Warning, "names a key the uninstaller never deletes"},
      {"a made folder, unconfigured exe", false, false, "C:\\Program Files\\Common Files\\Lumen\\",
       Told::Refused, ""},
      {"a made key, unconfigured exe", false, false, "HKEY_CURRENT_USER\\Software\\Lumen\\",
       Told::Refused, ""},
  };
  staging.Write("Demo.exe");
  for (const Case& c : cases) {
    for (bool strict : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (strict ? ", strict" : ""));
      ConfigureOptions configuration;
      configuration.exitCodes = true;
      configuration.perUser = c.perUser;
      MakeOptions options = OptionsFor(configuration);
      if (!c.configured) options.uninstaller = UninstallerModel::Unconfigured();
      options.outsideLines = {c.line};
      options.strict = strict;
      MadeLog made = MakeInstallLog(*CodePage::Open(1252), *CodePage::Open(850), options);
      std::string told;
      for (const std::string& text : c.told == Told::Note ? made.notes : made.warnings) told += text;
      bool refused = c.told == Told::Refused || (strict && c.told == Told::Warning);
      if (refused) {
        EXPECT_EQ(made.log, "");
        EXPECT_FALSE(made.refusals.empty());
        if (*c.said) {
          EXPECT_NE(Refusals(made).find(c.said), std::string::npos) << Refusals(made);
        }
        continue;
      }
      ASSERT_EQ(made.refusals, std::vector<std::string>());
      EXPECT_EQ(made.log, std::string(kFolder) + "\\Demo.exe\r\n" + c.line + "\r\n");
      EXPECT_NE(told.find(c.said), std::string::npos) << told;
      EXPECT_EQ(told.find("line 2 "), 0u) << told;
      if (c.perUser) {
        EXPECT_EQ(told.find("SharedDLLs"), std::string::npos) << told;
      }
    }
  }
}

}  // namespace
