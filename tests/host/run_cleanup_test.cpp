// The run's stages 5 to 10: where the rights probe, the registry cleanup and
// the leftover check stand in the run, and how the probe can end it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/demo_install.h"
#include "tests/support/french_texts.h"
#include "uninstall/run.h"

namespace {

const char kHelp[] = "C:\\Apps\\Demo\\Demo.hlp";


using french::kClosingTitle;
using french::kConfirmTitle;
using french::kLeftoverTitle;
using french::kRightsText;


// Demo installed in C:\Apps\Demo with its registry entries, next to another
// program whose entries, like the parent keys' own values, must stay.
struct Installed {
  Installed() {
    machine.SetOwnPath(kExe);
    machine.AddRunningImage(kExe);
    machine.AddFile(kMain, "MZ");
    machine.AddFile(kHelp, "?");
    machine.AddFile(kLog, std::string(kMain) + "\r\n" + kHelp + "\r\n");
    AddProgramKeys(machine, "Demo", "x");
    AddNeighbourKeys(machine);
  }

  int Run(const char* argumentText) { return RunUninstall(sim::Machine::Ops(), argumentText); }

  std::vector<std::string> BoxTitles() const {
    std::vector<std::string> titles;
    for (const sim::MessageBox& b : machine.Boxes()) titles.push_back(b.title);
    return titles;
  }

  bool ParentsIntact() const { return NeighbourKeysIntact(machine); }

  bool EverythingInPlace() const {
    return machine.Exists(kMain) && machine.Exists(kHelp) && machine.Exists(kLog) &&
           machine.ValueNames(HKEY_LOCAL_MACHINE, kEntry).size() == 8 &&
           machine.ValueNames(HKEY_CURRENT_USER, kSettings).size() == 3 && ParentsIntact() &&
           machine.CallsNamed("DeleteFileA").empty() &&
           machine.CallsNamed("RegDeleteValueA").empty() &&
           machine.CallsNamed("RegDeleteKeyA").empty();
  }

  // The stage that each call of the journal belongs to, consecutive repeats
  // folded: file calls before the probe are stage 3, after it stage 6; the
  // first open under HKEY_LOCAL_MACHINE is the probe, the second stage 7;
  // whatever follows the leftover check and the closing message is stage 11.
  // The looks at a key for a link, and the formatting of a box's text,
  // belong to the stage that follows them.
  std::vector<int> StageTrace() const {
    std::vector<int> stages;
    int hklmOpens = 0;
    int registryStage = 0;
    for (const sim::Call& c : JournalWithoutLinkLooks(machine)) {
      int stage = 0;
      if (c.name == "wsprintfA") continue;
      bool listingOrBox = c.name == "FindFirstFileA" || c.name == "FindNextFileA" ||
                          c.name == "FindClose" || c.name == "MessageBoxA";
      if (!stages.empty() && stages.back() >= 9 && !listingOrBox) {
        stage = 11;
      } else if (c.name == "GetModuleFileNameA") {
        stage = 2;
      } else if (c.name == "CreateFileA" || c.name == "ReadFile" || c.name == "CloseHandle" ||
                 c.name == "DeleteFileA") {
        stage = hklmOpens == 0 ? 3 : 6;
      } else if (c.name == "RegCreateKeyExA") {
        if (Number(c.args[0]) == 0x80000002u) {
          registryStage = ++hklmOpens == 1 ? 5 : 7;
        } else {
          registryStage = 8;
        }
        stage = registryStage;
      } else if (c.name == "RegDeleteValueA" || c.name == "RegDeleteKeyA" ||
                 c.name == "RegCloseKey") {
        stage = registryStage;
      } else if (c.name == "FindFirstFileA" || c.name == "FindNextFileA" ||
                 c.name == "FindClose") {
        stage = 9;
      } else if (c.name == "MessageBoxA") {
        const std::string title = c.args[2];
        stage = title == kConfirmTitle    ? 4
                : title == kLeftoverTitle ? 9
                : title == kClosingTitle  ? 10
                                          : -1;
      }
      if (stage != 0 && (stages.empty() || stages.back() != stage)) stages.push_back(stage);
    }
    return stages;
  }

  sim::Machine machine;
};

TEST(RunCleanup, TheStagesRunInOrderInBothModes) {
  struct ModeCase {
    const char* args;
    std::vector<int> stages;
  };
  for (const ModeCase& c : {ModeCase{"", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                            ModeCase{"/S", {2, 3, 5, 6, 7, 8, 9, 11}}}) {
    Installed fresh;
    // A leftover, so that stage 9 shows its warning too.
    fresh.machine.AddFile("C:\\Apps\\Demo\\notes.txt");
    EXPECT_EQ(fresh.Run(c.args), 0) << c.args;
    EXPECT_EQ(fresh.StageTrace(), c.stages) << c.args;
    EXPECT_EQ(fresh.machine.OpenHandleCount(), 0) << c.args;
  }
}

TEST(RunCleanup, ACleanRunRemovesDemoAndLeavesEverythingElse) {
  Installed demo;
  EXPECT_EQ(demo.Run(""), 0);
  EXPECT_EQ(demo.BoxTitles(), (std::vector<std::string>{kConfirmTitle, kClosingTitle}));
  EXPECT_FALSE(demo.machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_FALSE(demo.machine.KeyExists(HKEY_CURRENT_USER, kSettings));
  EXPECT_TRUE(demo.ParentsIntact());
  EXPECT_FALSE(demo.machine.Exists(kMain));
  EXPECT_FALSE(demo.machine.Exists(kLog));
  EXPECT_EQ(demo.machine.OpenHandleCount(), 0);
}

TEST(RunCleanup, AMissingEntryIsCreatedByTheProbeAndGoneAfterTheRun) {
  sim::Machine bare;
  bare.SetOwnPath(kExe);
  bare.AddRunningImage(kExe);
  bare.AddFile(kLog, std::string(kMain) + "\r\n");
  RunUninstall(sim::Machine::Ops(), "/S");
  EXPECT_EQ(bare.CallsNamed("RegCreateKeyExA").size(), 3u);
  EXPECT_FALSE(bare.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_FALSE(bare.KeyExists(HKEY_CURRENT_USER, kSettings));
  EXPECT_TRUE(bare.KeyExists(HKEY_LOCAL_MACHINE, kUninstallParent));
  EXPECT_TRUE(bare.KeyExists(HKEY_CURRENT_USER, kProduct));
  EXPECT_TRUE(bare.Boxes().empty());
}

TEST(RunCleanup, ARefusedProbeEndsTheRunWithEverythingInPlaceInBothModes) {
  struct ModeCase {
    const char* args;
    std::vector<std::string> titles;
  };
  for (const ModeCase& c : {ModeCase{"", {kConfirmTitle, french::kRightsTitle}},
                            ModeCase{"/S", {french::kRightsTitle}}}) {
    Installed fresh;
    fresh.machine.AddFile("C:\\Apps\\Demo\\notes.txt");
    fresh.machine.DenyKeyAccess(HKEY_LOCAL_MACHINE, kEntry);
    EXPECT_EQ(fresh.Run(c.args), 0) << c.args;
    EXPECT_EQ(fresh.BoxTitles(), c.titles) << c.args;
    EXPECT_EQ(fresh.machine.Boxes().back().text, kRightsText) << c.args;
    EXPECT_TRUE(fresh.EverythingInPlace()) << c.args;
    // No later stage ran: one registry open, no listing.
    EXPECT_EQ(fresh.machine.CallsNamed("RegCreateKeyExA").size(), 1u) << c.args;
    EXPECT_TRUE(fresh.machine.CallsNamed("FindFirstFileA").empty()) << c.args;
    EXPECT_EQ(fresh.machine.OpenHandleCount(), 0) << c.args;
  }
}

TEST(RunCleanup, AProbeFailingOtherwiseLetsTheRunGoOn) {
  Installed demo;
  demo.machine.FailCall("RegCreateKeyExA", 1, ERROR_INVALID_PARAMETER);
  demo.Run("");
  EXPECT_EQ(demo.BoxTitles(), (std::vector<std::string>{kConfirmTitle, kClosingTitle}));
  EXPECT_FALSE(demo.machine.Exists(kMain));
  EXPECT_FALSE(demo.machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_FALSE(demo.machine.KeyExists(HKEY_CURRENT_USER, kSettings));
}

TEST(RunCleanup, SilentModeStillShowsTheLeftoverWarning) {
  Installed demo;
  demo.machine.AddFolder("C:\\Apps\\Demo\\saves");
  demo.Run("/S");
  ASSERT_EQ(demo.BoxTitles(), std::vector<std::string>{kLeftoverTitle});
  EXPECT_EQ(demo.machine.Boxes()[0].text, french::LeftoverText("C:\\Apps\\Demo"));
}

TEST(RunCleanup, ALogThatStageSixCouldNotReopenIsALeftover) {
  Installed demo;
  demo.machine.BeforeCall(
      "CreateFileA", 2, [](sim::Machine& m, void*) { m.HoldOpen(kLog); }, nullptr);
  demo.Run("");
  EXPECT_TRUE(demo.machine.Exists(kLog));
  EXPECT_TRUE(demo.machine.Exists(kMain));
  EXPECT_EQ(demo.BoxTitles(), (std::vector<std::string>{kConfirmTitle, kLeftoverTitle, kClosingTitle}));
  // The registry goes all the same.
  EXPECT_FALSE(demo.machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
}

// A first line whose name is empty would make both key paths those of the
// parent keys; the run must end before any registry stage.
TEST(RunCleanup, AnEmptyProgramNameNeverReachesTheRegistry) {
  for (const char* args : {"", "/S"}) {
    Installed fresh;
    fresh.machine.AddFile(kLog, "C:\\Apps\\Demo\\.exe\r\n");
    fresh.machine.SetValue(HKEY_LOCAL_MACHINE, kUninstallParent, "DisplayName", "list");
    fresh.machine.SetValue(HKEY_CURRENT_USER, kProduct, "Son", "1");
    fresh.machine.SetValue(HKEY_CURRENT_USER, kVendor, "Minutage", "1");
    fresh.Run(args);
    EXPECT_EQ(fresh.BoxTitles(), std::vector<std::string>{french::kErrorTitle}) << args;
    EXPECT_TRUE(fresh.machine.CallsNamed("RegCreateKeyExA").empty()) << args;
    EXPECT_TRUE(fresh.EverythingInPlace()) << args;
    EXPECT_TRUE(fresh.machine.ValueExists(HKEY_LOCAL_MACHINE, kUninstallParent, "DisplayName")) << args;
    EXPECT_TRUE(fresh.machine.ValueExists(HKEY_CURRENT_USER, kProduct, "Son")) << args;
    EXPECT_TRUE(fresh.machine.ValueExists(HKEY_CURRENT_USER, kVendor, "Minutage")) << args;
  }
}

}  // namespace
