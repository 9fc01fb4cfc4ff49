// A run of an exe that an installer author configured: the author's texts in
// UTF-16 boxes, both keys under the author's names, quiet /S, exit codes that
// tell how the run ended, and the emptied folders removed. A damaged
// configuration stops the run before anything changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/sim/sim_windows.h"
#include "tests/support/config_builder.h"
#include "tests/support/demo_install.h"
#include "tests/support/french_texts.h"
#include "uninstall/configuration.h"
#include "uninstall/run.h"

namespace {

const char kMap[] = "C:\\Apps\\Demo\\data\\maps\\west.map";
const char kSave[] = "C:\\Apps\\Demo\\data\\saves\\slot1.sav";
const char kHelp[] = "C:\\Apps\\Demo\\help\\index.htm";

std::string English(int id) { return Utf8(kEnglishTexts[static_cast<size_t>(id)]); }

// Demo with two levels of subfolders, its keys, and another program's.
struct Configured {
  // Without the resource (carried false) the same install is an unconfigured exe's.
  // The same install, its exe carrying no configuration.
  Configured() : Configured(ConfigBuilder(), false) {}
  explicit Configured(const ConfigBuilder& config, bool carried = true) {
    machine.SetOwnPath(kExe);
    machine.AddRunningImage(kExe);
    for (const char* file : {kMain, kMap, kSave, kHelp}) machine.AddFile(file, "x");
    machine.AddFile(kLog, std::string(kMain) + "\r\n" + kMap + "\r\n" + kSave + "\r\n" + kHelp + "\r\n");
    AddProgramKeys(machine, "Demo", "x");
    AddNeighbourKeys(machine);
    machine.SetUiLanguage(0x0409);
    if (carried) machine.SetResource(10, 1, config.Bytes());
  }

  int Run(const char* argumentText) { return RunUninstall(sim::Machine::Ops(), argumentText); }

  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (const sim::MessageBox& b : machine.Boxes()) titles.push_back(b.title);
    return titles;
  }

  bool NothingChanged() const {
    return machine.Exists(kMain) && machine.Exists(kLog) && machine.Exists(kMap) &&
           machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry) &&
           machine.KeyExists(HKEY_CURRENT_USER, kSettings) &&
           machine.CallsNamed("DeleteFileA").empty() && machine.CallsNamed("RegDeleteKeyA").empty() &&
           machine.Processes().empty();
  }

  sim::Machine machine;
};

ConfigBuilder Deployment(WORD moreFlags = 0) {
  ConfigBuilder b;
  b.Flags(kConfigQuietSilent | kConfigRemoveEmptyFolders | moreFlags).Texts(0x0409, kEnglishTexts);
  return b;
}

TEST(RunConfigured, QuietSilentRemovesEverythingWithoutABox) {
  Configured demo(Deployment());
  EXPECT_EQ(demo.Run("/S"), kExitRemoved);
  EXPECT_TRUE(demo.machine.Boxes().empty());
  for (const char* gone : {kMain, kMap, kSave, kHelp, kLog}) EXPECT_FALSE(demo.machine.Exists(gone)) << gone;
  // The folders the deletions emptied went, deepest first; the install
  // folder is the script's to remove.
  EXPECT_EQ(demo.machine.List(kFolder), std::vector<std::string>{"Uninstall.exe"});
  EXPECT_FALSE(demo.machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_FALSE(demo.machine.KeyExists(HKEY_CURRENT_USER, kSettings));
  EXPECT_TRUE(NeighbourKeysIntact(demo.machine));
  ASSERT_EQ(demo.machine.Processes().size(), 1u);
  EXPECT_EQ(demo.machine.OpenHandleCount(), 0);
}

// C:\DelUS.bat, C:\DelUS1.bat ... C:\DelUS99.bat, as folders.
void TakeNumberedScriptNames(sim::Machine& m) {
  m.AddFolder("C:\\DelUS.bat");
  for (int n = 1; n < 100; ++n) m.AddFolder("C:\\DelUS" + std::to_string(n) + ".bat");
}

// A logged shortcut outside the install folder, held open by another program.
void HoldLoggedShortcut(sim::Machine& m) {
  m.AddFile("C:\\Users\\Public\\Desktop\\Demo.lnk", "x");
  m.HoldOpen("C:\\Users\\Public\\Desktop\\Demo.lnk");
  m.AddFile(kLog, std::string(kMain) + "\r\nC:\\Users\\Public\\Desktop\\Demo.lnk\r\n" + kMap +
                      "\r\n" + kSave + "\r\n" + kHelp + "\r\n");
}

// The code of a run after which only what the log does not name keeps the
// folder: 0, or 145 when the author asks (kConfigLeftoversExitCode).
constexpr int kUsersLeftovers = -1;

// What a box would have said, the exit code says.
TEST(RunConfigured, EachEndOfAQuietRunHasItsCode) {
  struct {
    const char* what;
    void (*setUp)(sim::Machine&);
    int code;
  } cases[] = {
      {"removed", [](sim::Machine&) {}, kExitRemoved},
      {"no log", [](sim::Machine& m) { m.HoldOpen(kLog); }, kExitCannotRun},
      {"own path unknown",
       [](sim::Machine& m) { m.FailCall("GetModuleFileNameA", 0, ERROR_NOT_ENOUGH_MEMORY); },
       kExitCannotRun},
      {"rights refused", [](sim::Machine& m) { m.DenyKeyAccess(HKEY_LOCAL_MACHINE, kEntry); },
       kExitRightsRefused},
      {"a file the log does not name",
       [](sim::Machine& m) { m.AddFile("C:\\Apps\\Demo\\data\\notes.txt", "mine"); },
       kUsersLeftovers},
      {"no script: the exe and its folder stay",
       [](sim::Machine& m) { m.FailCall("CreateProcessA", 0, ERROR_ACCESS_DENIED); }, kExitLeftovers},
      // Folders that any user may make at the root hold the hundred numbered
      // script names: the script takes an unforeseen one.
      {"the numbered script names taken", TakeNumberedScriptNames, kExitRemoved},
      {"every script name taken",
       [](sim::Machine& m) {
         TakeNumberedScriptNames(m);
         // The counter is read only for the names past the hundred: from
         // then on every name is taken.
         m.BeforeCall("QueryPerformanceCounter", 1,
                      [](sim::Machine& machine, void*) {
                        machine.FailCall("CreateFileA", 0, ERROR_FILE_EXISTS);
                      },
                      nullptr);
       },
       kExitLeftovers},
      // Every logged file the run handed over is gone, or the code says not.
      {"a read-only logged file: it loses the attribute and goes",
       [](sim::Machine& m) { m.SetAttributes(kMap, FILE_ATTRIBUTE_READONLY); }, kExitRemoved},
      {"a logged file the system refuses to delete",
       [](sim::Machine& m) { m.DenyFileAccess(kHelp); }, kExitLeftovers},
      // A file in use stops the run before anything changed.
      {"a logged file held open", [](sim::Machine& m) { m.HoldOpen(kHelp); }, kExitFilesInUse},
      {"a logged shortcut outside the folder held open",
       HoldLoggedShortcut, kExitFilesInUse},
      {"a line that names nothing, and one that names a folder",
       [](sim::Machine& m) {
         m.AddFolder("C:\\Users\\Public\\Desktop");
         m.AddFile(kLog, std::string(kMain) + "\r\nC:\\Apps\\Demo\\gone.txt\r\n"
                         "C:\\Users\\Public\\Desktop\r\n" + kMap + "\r\n" + kSave + "\r\n" +
                         kHelp + "\r\n");
       },
       kExitRemoved},
      // A logged file's attributes cannot be read (its folder may not be
      // listed): only the deletion tells whether it is there.
      {"a logged file whose attributes cannot be read, held open",
       [](sim::Machine& m) {
         HoldLoggedShortcut(m);
         m.FailCall("GetFileAttributesA", 2, ERROR_ACCESS_DENIED);
       },
       kExitLeftovers},
      {"a logged file whose attributes cannot be read, deleted",
       [](sim::Machine& m) { m.FailCall("GetFileAttributesA", 1, ERROR_ACCESS_DENIED); },
       kExitRemoved},
      {"a logged file whose attributes cannot be read, not there",
       [](sim::Machine& m) {
         m.AddFile(kLog, std::string(kMain) + "\r\nC:\\Apps\\Demo\\gone.txt\r\n" + kMap + "\r\n" +
                             kSave + "\r\n" + kHelp + "\r\n");
         m.FailCall("GetFileAttributesA", 2, ERROR_ACCESS_DENIED);
       },
       kExitRemoved},
      // The log goes right after the files, our executable with the script.
      {"lines that name the log and our executable",
       [](sim::Machine& m) {
         m.AddFile(kLog, std::string(kMain) + "\r\n" + kLog + "\r\n" + kExe + "\r\n" + kMap +
                             "\r\n" + kSave + "\r\n" + kHelp + "\r\n");
       },
       kExitRemoved},
      {"the same, in other letter cases",
       [](sim::Machine& m) {
         m.AddFile(kLog, std::string(kMain) + "\r\nc:\\apps\\demo\\install.log\r\n"
                         "C:\\APPS\\DEMO\\UNINSTALL.EXE\r\n" + kMap + "\r\n" + kSave + "\r\n" +
                         kHelp + "\r\n");
       },
       kExitRemoved},
      // A current directory in a subfolder would keep it: the run leaves it.
      {"the current directory in a subfolder",
       [](sim::Machine& m) { m.SetCurrentDirectory("C:\\Apps\\Demo\\data\\maps"); }, kExitRemoved},
      {"a line that names a device, which the system says is there",
       [](sim::Machine& m) {
         m.AddFile(kLog, std::string(kMain) + "\r\nC:\\Apps\\Demo\\NUL.txt\r\n" + kMap + "\r\n" +
                             kSave + "\r\n" + kHelp + "\r\n");
       },
       kExitLeftovers},
      // Both of the program's keys go, or the code says not.
      {"the uninstall entry has a subkey",
       [](sim::Machine& m) { m.AddKey(HKEY_LOCAL_MACHINE, std::string(kEntry) + "\\Sub"); },
       kExitLeftovers},
      {"the settings key has a subkey",
       [](sim::Machine& m) { m.AddKey(HKEY_CURRENT_USER, std::string(kSettings) + "\\Sub"); },
       kExitLeftovers},
      {"the settings key cannot be opened",
       [](sim::Machine& m) { m.DenyKeyAccess(HKEY_CURRENT_USER, kSettings); }, kExitLeftovers},
      {"the uninstall entry is a link: left alone, as no key of ours",
       [](sim::Machine& m) {
         m.AddKeyLink(HKEY_LOCAL_MACHINE, kEntry, HKEY_LOCAL_MACHINE, kSibling);
       },
       kExitRemoved},
      // What keeps the install folder is a leftover, a dot-named entry too.
      {"a folder named with a dot",
       [](sim::Machine& m) { m.AddFolder("C:\\Apps\\Demo\\.cache"); }, kUsersLeftovers},
      {"a file named with a dot", [](sim::Machine& m) { m.AddFile("C:\\Apps\\Demo\\.version"); },
       kUsersLeftovers},
  };
  for (const auto& c : cases) {
    for (bool leftoversCode : {false, true}) {
      SCOPED_TRACE(leftoversCode ? "with the leftovers' code" : "without the leftovers' code");
      Configured demo(Deployment(leftoversCode ? kConfigLeftoversExitCode : 0));
      c.setUp(demo.machine);
      int code = c.code != kUsersLeftovers ? c.code : leftoversCode ? kExitLeftovers : kExitRemoved;
      EXPECT_EQ(demo.Run("/S"), code) << c.what;
      EXPECT_TRUE(demo.machine.Boxes().empty()) << c.what;
    }
  }
}

// A current directory inside the install folder (a shortcut's working
// folder, a console) would keep its folder: a configured exe first moves to
// the root the script goes to, that of the current drive, or the system's
// for a network folder. The unconfigured exe never moves.
TEST(RunConfigured, TheRunLeavesItsCurrentDirectoryForTheScriptsRoot) {
  struct {
    const char* what;
    void (*setUp)(sim::Machine&);
    const char* root;  // where the run moves, and the script goes
  } cases[] = {
      {"a subfolder of the install folder",
       [](sim::Machine& m) { m.SetCurrentDirectory("C:\\Apps\\Demo\\data\\maps"); }, "C:\\"},
      {"the install folder", [](sim::Machine& m) { m.SetCurrentDirectory(kFolder); }, "C:\\"},
      {"another drive",
       [](sim::Machine& m) {
         m.AddDrive('D');
         m.AddFolder("D:\\Work");
         m.SetCurrentDirectory("D:\\Work");
       },
       "D:\\"},
      {"a network folder",
       [](sim::Machine& m) { m.SetNetworkCurrentDirectory("\\\\srv\\share\\work"); }, "C:\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Configured demo(Deployment(kConfigLeftoversExitCode));
    c.setUp(demo.machine);
    EXPECT_EQ(demo.Run("/S"), kExitRemoved);
    EXPECT_EQ(demo.machine.List(kFolder), std::vector<std::string>{"Uninstall.exe"});
    std::vector<sim::Call> moves = demo.machine.CallsNamed("SetCurrentDirectoryA");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].args[0], c.root);
    std::vector<std::string> names = demo.machine.CallNames();
    EXPECT_LT(std::find(names.begin(), names.end(), "SetCurrentDirectoryA"),
              std::find(names.begin(), names.end(), "DeleteFileA"));
    ASSERT_EQ(demo.machine.Processes().size(), 1u);
    EXPECT_EQ(demo.machine.Processes()[0].currentDirectory, c.root);
  }

  sim::Machine plain;
  plain.SetOwnPath(kExe);
  plain.AddRunningImage(kExe);
  plain.AddFile(kMap, "x");
  plain.AddFile(kLog, std::string(kMain) + "\r\n" + kMap + "\r\n");
  plain.SetCurrentDirectory("C:\\Apps\\Demo\\data\\maps");
  EXPECT_EQ(RunUninstall(sim::Machine::Ops(), "/S"), 0);
  EXPECT_TRUE(plain.CallsNamed("SetCurrentDirectoryA").empty());
}

TEST(RunConfigured, InteractiveRunsShowTheAuthorsTextsAndHaveTheirCodes) {
  Configured no(Deployment());
  no.machine.ScriptAnswer(IDNO);
  EXPECT_EQ(no.Run(""), kExitAnsweredNo);
  ASSERT_EQ(no.machine.Boxes().size(), 1u);
  const sim::MessageBox& confirm = no.machine.Boxes()[0];
  EXPECT_TRUE(confirm.unicode);
  EXPECT_EQ(confirm.text, "Are you sure you want to completely remove Demo and all of its components?");
  EXPECT_EQ(confirm.title, English(kConfirmTitleId));
  EXPECT_EQ(confirm.type, static_cast<UINT>(MB_YESNO));
  EXPECT_TRUE(no.NothingChanged());

  // The user's own file keeps the folder: the box says so, the code does
  // only when the author asks.
  Configured left(Deployment(kConfigLeftoversExitCode));
  left.machine.AddFile("C:\\Apps\\Demo\\notes.txt", "mine");
  EXPECT_EQ(left.Run(""), kExitLeftovers);
  EXPECT_EQ(left.Titles(), (std::vector<std::string>{English(kConfirmTitleId),
                                                     English(kLeftoverTitleId),
                                                     English(kClosingTitleId)}));
  EXPECT_EQ(left.machine.Boxes()[1].text,
            "Some files could not be removed. Look in the folder 'C:\\Apps\\Demo' for the files "
            "added after the installation.");
  EXPECT_TRUE(left.machine.CallsNamed("MessageBoxA").empty());

  // Without quiet, /S still shows what must be said.
  Configured loud(ConfigBuilder().Flags(kConfigExitCodes).Texts(0x0409, kEnglishTexts));
  loud.machine.HoldOpen(kLog);
  EXPECT_EQ(loud.Run("/S"), kExitCannotRun);
  EXPECT_EQ(loud.Titles(), std::vector<std::string>{English(kErrorTitleId)});
}

// On a double-byte system the author's texts read right, and the name in
// them is the program's, converted exactly.
TEST(RunConfigured, TheNameInABoxIsConvertedFromTheAnsiCodePage) {
  ConfigBuilder texts;
  texts.Texts(0x0411, kEnglishTexts);
  Configured demo(texts);
  demo.machine.SetCodePages(932, 932);
  const std::string kanji = "C:\\Apps\\Demo\\\x95\x5C\x8C\x76\x8E\x5A.exe";  // 表計算.exe
  demo.machine.AddFile(kanji, "MZ");
  demo.machine.AddFile(kLog, kanji + "\r\n");
  demo.machine.ScriptAnswer(IDNO);
  demo.Run("");
  ASSERT_EQ(demo.machine.Boxes().size(), 1u);
  EXPECT_EQ(demo.machine.Boxes()[0].text, "Are you sure you want to completely remove "
                                          "\xE8\xA1\xA8\xE8\xA8\x88\xE7\xAE\x97 and all of its components?");

  // A name the code page does not read is never shown as another: nothing is
  // asked, the error box says in the user's language that the uninstall does
  // not run, and it does not, with exit codes or without. In /S nothing
  // names the program, and the uninstall runs.
  for (WORD flags : {WORD{kConfigExitCodes}, WORD{0}}) {
    Configured bad(ConfigBuilder().Flags(flags).Texts(0x0411, kEnglishTexts));
    bad.machine.SetCodePages(932, 932);
    bad.machine.AddFile(kLog, "C:\\Apps\\Demo\\\x81\x20.exe\r\n");
    EXPECT_EQ(bad.Run(""), flags ? kExitCannotRun : 0);
    ASSERT_EQ(bad.machine.Boxes().size(), 1u);
    EXPECT_TRUE(bad.machine.Boxes()[0].unicode);
    EXPECT_EQ(bad.machine.Boxes()[0].title, English(kErrorTitleId));
    EXPECT_EQ(bad.machine.Boxes()[0].text, English(kErrorTextId));
    EXPECT_EQ(bad.machine.Boxes()[0].type, MB_OK);
    EXPECT_TRUE(bad.machine.CallsNamed("RegCreateKeyExA").empty());
    EXPECT_TRUE(bad.machine.CallsNamed("DeleteFileA").empty());
  }
  Configured silent(ConfigBuilder().Flags(kConfigExitCodes).Texts(0x0411, kEnglishTexts));
  silent.machine.SetCodePages(932, 932);
  silent.machine.AddFile(kLog, "C:\\Apps\\Demo\\\x81\x20.exe\r\n");
  EXPECT_EQ(silent.Run("/S"), kExitRemoved);  // what stays, the log does not name
  EXPECT_FALSE(silent.machine.Exists(kLog));
}

TEST(RunConfigured, BothKeysGoByTheKeyNameAndTheSettingsByTheAuthorsKey) {
  ConfigBuilder b;
  b.Flags(kConfigQuietSilent)
      .Name(ConfigBuilder::KeyName, u"{D3M0}")
      .Name(ConfigBuilder::SettingsKey, u"Software\\Author")
      .Name(ConfigBuilder::SettingsValue, u"Theme");
  Configured demo(b);
  const char* entry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{D3M0}";
  demo.machine.SetValue(HKEY_LOCAL_MACHINE, entry, "DisplayName", "Demo");
  demo.machine.SetValue(HKEY_LOCAL_MACHINE, entry, "InstallLocation", kFolder);
  demo.machine.SetValue(HKEY_CURRENT_USER, "Software\\Author\\{D3M0}", "Theme", "dark");
  demo.machine.SetValue(HKEY_CURRENT_USER, "Software\\Author", "Kept", "1");
  // The emptied folders stay (not configured), and hold nothing logged.
  EXPECT_EQ(demo.Run("/S"), kExitRemoved);
  EXPECT_FALSE(demo.machine.KeyExists(HKEY_LOCAL_MACHINE, entry));
  EXPECT_FALSE(demo.machine.KeyExists(HKEY_CURRENT_USER, "Software\\Author\\{D3M0}"));
  EXPECT_TRUE(demo.machine.ValueExists(HKEY_CURRENT_USER, "Software\\Author", "Kept"));
  // The program name's keys belong to someone else now.
  EXPECT_TRUE(demo.machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_TRUE(demo.machine.KeyExists(HKEY_CURRENT_USER, kSettings));
  EXPECT_TRUE(NeighbourKeysIntact(demo.machine));
}

TEST(RunConfigured, WithoutASettingsKeyOnlyTheEntryGoes) {
  Configured demo(ConfigBuilder().Flags(kConfigNoSettingsKey));
  EXPECT_EQ(demo.Run("/S"), 0);  // no exit codes asked for
  EXPECT_FALSE(demo.machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_TRUE(demo.machine.KeyExists(HKEY_CURRENT_USER, kSettings));
  for (const sim::Call& c : demo.machine.CallsNamed("RegCreateKeyExA")) {
    EXPECT_EQ(Number(c.args[0]), 0x80000002u);
  }
}

// The earlier version's removal for an upgrade keeps the settings key, with
// its values, for the version that replaces it; everything else goes as in
// an uninstall. Only a configured exe knows the switch.
TEST(RunConfigured, AnUpgradeKeepsTheSettingsKeyAndNothingElse) {
  struct {
    const char* what;
    bool configured;
    const char* argumentText;
    bool settingsStay;
  } cases[] = {
      {"configured, upgrade", true, "/S /UPGRADE", true},
      {"configured, upgrade in small letters", true, "/s /upgrade", true},
      {"configured, a plain silent run", true, "/S", false},
      {"configured, the word decides the mode: interactive", true, "/UPGRADE", false},
      {"unconfigured, upgrade", false, "/S /UPGRADE", false},
  };
  for (const auto& c : cases) {
    Configured demo(Deployment(), c.configured);
    int code = demo.Run(c.argumentText);
    EXPECT_EQ(code, kExitRemoved) << c.what;
    for (const std::string& v : kSettingsValues) {
      EXPECT_EQ(demo.machine.ValueExists(HKEY_CURRENT_USER, kSettings, v), c.settingsStay)
          << c.what << ": " << v;
    }
    for (const char* gone : {kMain, kMap, kSave, kHelp, kLog}) {
      EXPECT_FALSE(demo.machine.Exists(gone)) << c.what << ": " << gone;
    }
    EXPECT_FALSE(demo.machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry)) << c.what;
    EXPECT_TRUE(NeighbourKeysIntact(demo.machine)) << c.what;
    EXPECT_EQ(demo.machine.Processes().size(), 1u) << c.what;
  }
}

// A configuration that cannot be trusted: the exe says so in its own words,
// in every mode, and changes nothing.
// The configurable exe as built carries a configuration that sets nothing:
// its run is the unconfigured exe's, call for call, box for box, code for
// code, but for the language it asks for while reading the configuration.
TEST(RunConfigured, AConfigurationThatSetsNothingRunsAsNone) {
  struct Seen {
    int code;
    std::vector<std::string> calls;
    std::vector<sim::MessageBox> boxes;
  };
  // One machine at a time: the operations act on the latest.
  auto run = [](const char* args, bool withEmptyConfiguration) {
    Configured demo;
    if (withEmptyConfiguration) demo.machine.SetResource(10, 1, ConfigBuilder().Bytes());
    // A user's file keeps the folder: the leftover box, exit code 0.
    demo.machine.AddFile("C:\\Apps\\Demo\\mine.txt", "x");
    Seen seen{demo.Run(args), demo.machine.CallNames(), demo.machine.Boxes()};
    seen.calls.erase(std::remove(seen.calls.begin(), seen.calls.end(), "GetUserDefaultUILanguage"),
                     seen.calls.end());
    return seen;
  };
  for (const char* args : {"", "/S"}) {
    Seen none = run(args, false);
    Seen empty = run(args, true);
    EXPECT_EQ(empty.code, none.code) << args;
    EXPECT_EQ(empty.calls, none.calls) << args;
    ASSERT_EQ(empty.boxes.size(), none.boxes.size()) << args;
    for (size_t i = 0; i < none.boxes.size(); ++i) {
      EXPECT_FALSE(empty.boxes[i].unicode) << args;
      EXPECT_EQ(empty.boxes[i].title, none.boxes[i].title) << args;
      EXPECT_EQ(empty.boxes[i].text, none.boxes[i].text) << args;
    }
  }
}

TEST(RunConfigured, ADamagedConfigurationStopsWithTheFrenchErrorBox) {
  std::string damaged = Deployment().Bytes();
  damaged[7] = '\x80';  // an unknown flag
  for (const char* args : {"", "/S"}) {
    sim::Machine m;
    m.SetOwnPath(kExe);
    m.AddRunningImage(kExe);
    m.AddFile(kMain, "MZ");
    m.AddFile(kLog, std::string(kMain) + "\r\n");
    AddProgramKeys(m, "Demo", "x");
    m.SetResource(10, 1, damaged);
    EXPECT_EQ(RunUninstall(sim::Machine::Ops(), args), kExitCannotRun) << args;
    ASSERT_EQ(m.Boxes().size(), 1u) << args;
    EXPECT_FALSE(m.Boxes()[0].unicode);
    EXPECT_EQ(m.Boxes()[0].text, french::kErrorText);
    EXPECT_EQ(m.Boxes()[0].title, french::kErrorTitle);
    EXPECT_TRUE(m.Exists(kMain) && m.Exists(kLog)) << args;
    EXPECT_TRUE(m.KeyExists(HKEY_LOCAL_MACHINE, kEntry)) << args;
    EXPECT_TRUE(m.CallsNamed("CreateFileA").empty()) << args;
  }
}

// A logged file in use (the program runs, a DLL of it is loaded, a file is
// held open): nothing is deleted while it is; the user may close the program
// and retry, or keep it.
TEST(RunConfigured, FilesInUseStopTheRunBeforeAnythingChanges) {
  const std::string inUse =
      "Files of this program are in use. Close Demo Viewer, then choose Retry.";
  const struct {
    const char* what;
    WORD flags;
    const char* arguments;
    int answer;  // to the files-in-use box; 0: none is shown
    int code;
  } cases[] = {
      {"interactive, Cancel", kConfigExitCodes, "", IDCANCEL, kExitAnsweredNo},
      {"interactive, no box could be shown", kConfigExitCodes, "", 0, kExitFilesInUse},
      {"quiet /S", kConfigQuietSilent, "/S", 0, kExitFilesInUse},
      {"/S with its boxes, Cancel", kConfigExitCodes, "/S", IDCANCEL, kExitAnsweredNo},
      {"interactive, Cancel, without exit codes", 0, "", IDCANCEL, kExitRemoved},
  };
  for (const auto& c : cases) {
    Configured demo(ConfigBuilder().Flags(c.flags).Texts(0x0409, kEnglishTexts));
    demo.machine.MapImage(kMain);
    demo.machine.AddFileHolder(kMain, u"Demo Viewer");
    bool asks = std::string(c.arguments).empty();
    if (asks) demo.machine.ScriptAnswer(IDYES);
    if (c.answer == 0 && !(c.flags & kConfigQuietSilent)) demo.machine.FailCall("MessageBoxW", asks ? 2 : 1, 0);
    if (c.answer != 0) demo.machine.ScriptAnswer(c.answer);
    EXPECT_EQ(demo.Run(c.arguments), c.code) << c.what;
    EXPECT_TRUE(demo.NothingChanged()) << c.what;
    EXPECT_TRUE(NeighbourKeysIntact(demo.machine)) << c.what;
    EXPECT_TRUE(demo.machine.CallsNamed("RegDeleteValueA").empty()) << c.what;
    EXPECT_EQ(demo.machine.OpenHandleCount(), 0) << c.what;
    if (c.answer == 0) continue;
    const sim::MessageBox& box = demo.machine.Boxes().back();
    EXPECT_TRUE(box.unicode) << c.what;
    EXPECT_EQ(box.text, inUse) << c.what;
    EXPECT_EQ(box.title, English(kInUseTitleId)) << c.what;
    EXPECT_EQ(box.type, static_cast<UINT>(MB_RETRYCANCEL)) << c.what;
  }
}

// Retry looks again: while the files are in use the box comes back; once
// the program ended, the run removes everything.
TEST(RunConfigured, RetryAfterTheProgramEndedRemovesEverything) {
  Configured demo(ConfigBuilder().Flags(kConfigExitCodes | kConfigRemoveEmptyFolders).Texts(0x0409, kEnglishTexts));
  demo.machine.HoldOpen(kHelp);
  for (int answer : {IDYES, IDRETRY, IDRETRY}) demo.machine.ScriptAnswer(answer);
  // The user closes the program while the second files-in-use box is up.
  demo.machine.BeforeCall("MessageBoxW", 3,
                          [](sim::Machine& m, void*) { m.HoldOpen(kHelp, false); }, nullptr);
  EXPECT_EQ(demo.Run(""), kExitRemoved);
  EXPECT_EQ(demo.Titles(), (std::vector<std::string>{English(kConfirmTitleId), English(kInUseTitleId),
                                                     English(kInUseTitleId), English(kClosingTitleId)}));
  // Nothing names the holder: the box names the program.
  EXPECT_EQ(demo.machine.Boxes()[1].text,
            "Files of this program are in use. Close Demo, then choose Retry.");
  for (const char* gone : {kMain, kMap, kSave, kHelp, kLog}) EXPECT_FALSE(demo.machine.Exists(gone)) << gone;
  EXPECT_FALSE(demo.machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_EQ(demo.machine.Processes().size(), 1u);
}

// The rights probe made the entry, which was missing: a run stopped by files
// in use takes it back.
TEST(RunConfigured, AStoppedRunTakesBackTheEntryTheProbeMade) {
  sim::Machine fresh;  // no keys at all
  fresh.SetOwnPath(kExe);
  fresh.AddRunningImage(kExe);
  for (const char* file : {kMain, kMap}) fresh.AddFile(file, "x");
  fresh.AddFile(kLog, std::string(kMain) + "\r\n" + kMap + "\r\n");
  fresh.HoldOpen(kMap);
  fresh.SetResource(10, 1, Deployment().Bytes());
  EXPECT_EQ(RunUninstall(sim::Machine::Ops(), "/S"), kExitFilesInUse);
  ASSERT_FALSE(fresh.CallsNamed("RegCreateKeyExA").empty());  // the probe made it
  EXPECT_FALSE(fresh.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_TRUE(fresh.Exists(kMain) && fresh.Exists(kMap) && fresh.Exists(kLog));
}

// Without languages the box is the French ANSI one; a holder the code page
// cannot spell gives way to the program name.
TEST(RunConfigured, TheFrenchFilesInUseBoxNamesWhatItCanSpell) {
  const struct {
    const char16_t* holder;
    std::string named;
  } cases[] = {
      {u"Lecteur \u00E9tendu", Cp1252("Lecteur étendu")},
      {u"\u041B\u0443\u043F\u0430", "Demo"},
  };
  for (const auto& c : cases) {
    Configured demo(ConfigBuilder().Flags(kConfigExitCodes));
    demo.machine.MapImage(kHelp);
    demo.machine.AddFileHolder(kHelp, c.holder);
    demo.machine.ScriptAnswer(IDYES);
    demo.machine.ScriptAnswer(IDCANCEL);
    EXPECT_EQ(demo.Run(""), kExitAnsweredNo);
    ASSERT_EQ(demo.machine.Boxes().size(), 2u);
    const sim::MessageBox& box = demo.machine.Boxes()[1];
    EXPECT_FALSE(box.unicode);
    EXPECT_EQ(box.text, french::InUseText(c.named));
    EXPECT_EQ(box.title, french::kInUseTitle);
    EXPECT_EQ(box.type, static_cast<UINT>(MB_RETRYCANCEL));
    EXPECT_TRUE(demo.NothingChanged());
  }
}

// The unconfigured exe deletes what it can, as it always did: it never looks
// for files in use.
TEST(RunConfigured, TheUnconfiguredExeDoesNotLookForFilesInUse) {
  sim::Machine m;
  m.SetOwnPath(kExe);
  m.AddRunningImage(kExe);
  for (const char* file : {kMain, kMap}) m.AddFile(file, "x");
  m.AddFile(kLog, std::string(kMain) + "\r\n" + kMap + "\r\n");
  m.MapImage(kMain);
  AddProgramKeys(m, "Demo", "x");
  EXPECT_EQ(RunUninstall(sim::Machine::Ops(), "/S"), 0);
  EXPECT_TRUE(m.Exists(kMain));
  EXPECT_FALSE(m.Exists(kMap));
  EXPECT_FALSE(m.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_TRUE(m.CallsNamed("SetFileInformationByHandle").empty());
  EXPECT_TRUE(m.CallsNamed("LoadLibraryExA").empty());
}

}  // namespace
