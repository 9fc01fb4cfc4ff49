// The leftover check: one warning, naming the install folder, as soon as the
// folder holds anything besides the running uninstaller.
#include "uninstall/leftover_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/demo_install.h"
#include "tests/support/french_texts.h"
#include "uninstall/configuration.h"

namespace {

using french::LeftoverText;
const std::string& kWarningTitle = french::kLeftoverTitle;

// The install folder after stage 6: the uninstaller, still running, and
// whatever a case adds.
struct Folder {
  Folder() {
    machine.AddFolder(kFolder);
    machine.AddRunningImage(kExe);
    UseDefaultConfiguration(&config);
  }

  bool Check(const char* folder = kFolder) {
    return CheckLeftovers(sim::Machine::Ops(), folder, dialogue);
  }

  sim::Machine machine;
  Configuration config;
  Dialogue dialogue = {&config, Interactive};
};

struct LeftoverCase {
  const char* what;
  void (*setUp)(sim::Machine&);
  bool warns;            // the unconfigured exe: names with a dot first passed over
  bool warnsConfigured;  // a configured one: only "." and ".." passed over
};

const LeftoverCase kCases[] = {
    {"only the uninstaller", [](sim::Machine&) {}, false, false},
    {"one more file", [](sim::Machine& m) { m.AddFile("C:\\Apps\\Demo\\notes.txt"); }, true, true},
    {"one hidden system file",
     [](sim::Machine& m) {
       m.AddFile("C:\\Apps\\Demo\\desktop.ini", "", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
     },
     true, true},
    {"one empty folder", [](sim::Machine& m) { m.AddFolder("C:\\Apps\\Demo\\saves"); }, true, true},
    {"one folder with files",
     [](sim::Machine& m) { m.AddFile("C:\\Apps\\Demo\\saves\\slot1.sav"); }, true, true},
    {"the log left by stage 6", [](sim::Machine& m) { m.AddFile(kLog, "C:\\Apps\\Demo\\Demo.exe"); },
     true, true},
    {"only dot-named extras",
     [](sim::Machine& m) {
       m.AddFile("C:\\Apps\\Demo\\.settings");
       m.AddFolder("C:\\Apps\\Demo\\.cache");
       m.AddFile("C:\\Apps\\Demo\\..x");
     },
     false, true},
    {"one dot-named folder", [](sim::Machine& m) { m.AddFolder("C:\\Apps\\Demo\\.git"); }, false,
     true},
    {"one file named with two dots first", [](sim::Machine& m) { m.AddFile("C:\\Apps\\Demo\\..x"); },
     false, true},
    {"a dot-named extra and a real one",
     [](sim::Machine& m) {
       m.AddFile("C:\\Apps\\Demo\\.settings");
       m.AddFile("C:\\Apps\\Demo\\z.txt");
     },
     true, true},
};

TEST(LeftoverCheck, WarnsOnceForAnythingButTheUninstaller) {
  for (bool configured : {false, true}) {
    for (const LeftoverCase& c : kCases) {
      SCOPED_TRACE(configured ? "configured" : "unconfigured");
      Folder f;
      f.config.present = configured;
      c.setUp(f.machine);
      bool warns = configured ? c.warnsConfigured : c.warns;
      EXPECT_EQ(f.Check(), warns) << c.what;

      std::vector<sim::Call> first = f.machine.CallsNamed("FindFirstFileA");
      ASSERT_EQ(first.size(), 1u) << c.what;
      EXPECT_EQ(first[0].args[0], "C:\\Apps\\Demo\\*.*") << c.what;
      if (warns) {
        ASSERT_EQ(f.machine.Boxes().size(), 1u) << c.what;
        const sim::MessageBox& box = f.machine.Boxes()[0];
        EXPECT_EQ(box.owner, nullptr) << c.what;
        EXPECT_EQ(box.text, LeftoverText(kFolder)) << c.what;
        EXPECT_EQ(box.title, kWarningTitle) << c.what;
        EXPECT_EQ(box.type, MB_OK) << c.what;
      } else {
        EXPECT_TRUE(f.machine.Boxes().empty()) << c.what;
      }
      EXPECT_EQ(f.machine.CallsNamed("FindClose").size(), 1u) << c.what;
      EXPECT_EQ(f.machine.OpenHandleCount(), 0) << c.what;
      EXPECT_TRUE(f.machine.Exists(kExe)) << c.what;
      EXPECT_TRUE(f.machine.CallsNamed("DeleteFileA").empty()) << c.what;
    }
  }
}

TEST(LeftoverCheck, ManyLeftoversGiveOneWarningAndTheListingStopsAtTheSecond) {
  Folder f;
  for (int i = 0; i < 40; ++i) f.machine.AddFile("C:\\Apps\\Demo\\extra" + std::to_string(i) + ".dat");
  f.Check();

  ASSERT_EQ(f.machine.Boxes().size(), 1u);
  // The listing: ".", "..", then the first two names; the second ends it.
  std::vector<std::string> listing;
  for (const std::string& name : f.machine.CallNames()) {
    if (name.rfind("Find", 0) == 0) listing.push_back(name);
  }
  EXPECT_EQ(listing, (std::vector<std::string>{"FindFirstFileA", "FindNextFileA", "FindNextFileA",
                                               "FindNextFileA", "FindClose"}));
}

TEST(LeftoverCheck, TheFolderIsReleasedBeforeTheWarningIsShown) {
  Folder f;
  f.machine.AddFile("C:\\Apps\\Demo\\notes.txt");
  static int openAtBox;
  openAtBox = -1;
  f.machine.BeforeCall(
      "MessageBoxA", 1, [](sim::Machine& m, void*) { openAtBox = m.OpenHandleCount(); }, nullptr);
  f.Check();
  EXPECT_EQ(openAtBox, 0);
}

TEST(LeftoverCheck, AtADriveRootTheWarningNamesTheDriveAlone) {
  Folder f;
  sim::Machine& machine = f.machine;
  machine.AddRunningImage("C:\\Uninstall.exe");
  machine.AddFile("C:\\leftover.txt");
  EXPECT_TRUE(f.Check("C:"));

  std::vector<sim::Call> first = machine.CallsNamed("FindFirstFileA");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].args[0], "C:\\*.*");
  ASSERT_EQ(machine.Boxes().size(), 1u);
  EXPECT_EQ(machine.Boxes()[0].text, LeftoverText("C:"));
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST(LeftoverCheck, AFolderThatCannotBeListedGivesNoWarning) {
  {
    Folder f;
    sim::Machine machine;  // the folder is gone
    EXPECT_FALSE(f.Check());
    EXPECT_TRUE(machine.Boxes().empty());
    EXPECT_TRUE(machine.CallsNamed("FindClose").empty());
    EXPECT_EQ(machine.OpenHandleCount(), 0);
  }
  {
    Folder f;
    f.machine.AddFile("C:\\Apps\\Demo\\notes.txt");
    f.machine.DenyFileAccess(kFolder);
    f.Check();
    EXPECT_TRUE(f.machine.Boxes().empty());
    EXPECT_EQ(f.machine.OpenHandleCount(), 0);
  }
}

TEST(LeftoverCheck, AFailingListingEndsTheCheckAndReleasesTheHandle) {
  Folder f;
  f.machine.AddFile("C:\\Apps\\Demo\\notes.txt");
  f.machine.FailCall("FindNextFileA", 2, ERROR_NOT_ENOUGH_MEMORY);
  f.Check();
  EXPECT_TRUE(f.machine.Boxes().empty());
  EXPECT_EQ(f.machine.CallsNamed("FindNextFileA").size(), 2u);
  EXPECT_EQ(f.machine.CallsNamed("FindClose").size(), 1u);
  EXPECT_EQ(f.machine.OpenHandleCount(), 0);
}

TEST(LeftoverCheck, TheLongestFolderIsListedAndNamedWhole) {
  // The longest folder: its log path has 259 bytes, the most a path buffer holds.
  std::string folder = "C:\\" + std::string(259 - 3 - 12, 'f');
  Folder f;
  f.machine.AddRunningImage(folder + "\\U.exe");
  f.machine.AddFile(folder + "\\left.txt");
  EXPECT_TRUE(f.Check(folder.c_str()));

  ASSERT_EQ(f.machine.Boxes().size(), 1u);
  EXPECT_EQ(f.machine.Boxes()[0].text, LeftoverText(folder));
  EXPECT_EQ(f.machine.CallsNamed("FindFirstFileA")[0].args[0], folder + "\\*.*");
}

// Quiet /S shows nothing; the run learns of the leftover all the same.
TEST(LeftoverCheck, AQuietSilentRunIsToldButShowsNoBox) {
  Folder f;
  f.machine.AddFile("C:\\Apps\\Demo\\notes.txt");
  f.config.flags = kConfigQuietSilent | kConfigExitCodes;
  f.dialogue.mode = Silent;
  EXPECT_TRUE(f.Check());
  EXPECT_TRUE(f.machine.Boxes().empty());
  EXPECT_EQ(f.machine.OpenHandleCount(), 0);
}

}  // namespace
