// A run of an exe configured for a program installed for the current user
// alone: its uninstall entry is under HKEY_CURRENT_USER, the rights probe is
// made there, and nothing under HKEY_LOCAL_MACHINE is opened at all, so that
// a machine-wide entry of the same name (another copy of the program) stays
// and a user without administrators' rights can uninstall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/sim/sim_windows.h"
#include "tests/support/config_builder.h"
#include "tests/support/demo_install.h"
#include "uninstall/configuration.h"
#include "uninstall/run.h"

namespace {

constexpr char kOtherCopy[] = "C:\\Program Files\\Demo\\Uninstall.exe";
constexpr uint32_t kMachineRoot = 0x80000002u;  // HKEY_LOCAL_MACHINE in the journal

// Demo installed for the user: the log, its files, its entry and settings
// under HKEY_CURRENT_USER, and under HKEY_LOCAL_MACHINE an entry of the same
// name whose UninstallString names machineOwner. Without userEntry the
// user's entry is missing.
struct PerUser {
  PerUser(WORD flags, const std::string& machineOwner, bool userEntry = true) {
    machine.SetOwnPath(kExe);
    machine.AddRunningImage(kExe);
    machine.AddFile(kMain, "MZ");
    machine.AddFile(kLog, std::string(kMain) + "\r\n");
    for (const std::string& v : kEntryValues) {
      if (userEntry) machine.SetValue(HKEY_CURRENT_USER, kEntry, v, "x");
    }
    if (userEntry) {
      machine.SetValue(HKEY_CURRENT_USER, kEntry, "UninstallString", std::string("\"") + kExe + "\"");
    }
    for (const std::string& v : kSettingsValues) machine.SetValue(HKEY_CURRENT_USER, kSettings, v, "1");
    AddMachineEntry(machineOwner);
    AddNeighbourKeys(machine);
    machine.SetUiLanguage(0x0409);
    machine.SetResource(10, 1,
                        ConfigBuilder().Flags(flags).Texts(0x0409, kEnglishTexts).Bytes());
  }

  void AddMachineEntry(const std::string& owner) {
    for (const std::string& v : kEntryValues) machine.SetValue(HKEY_LOCAL_MACHINE, kEntry, v, "copy");
    machine.SetValue(HKEY_LOCAL_MACHINE, kEntry, "UninstallString", "\"" + owner + "\"");
    machine.SetValue(HKEY_LOCAL_MACHINE, kEntry, "InstallLocation",
                     owner.substr(0, owner.rfind('\\')));
  }

  int Run(const char* argumentText) { return RunUninstall(sim::Machine::Ops(), argumentText); }

  // The registry calls made on a key under HKEY_LOCAL_MACHINE: opening,
  // creating or deleting one by its path.
  std::vector<std::string> MachineKeyCalls() const {
    std::vector<std::string> calls;
    for (const sim::Call& c : machine.Journal()) {
      if (c.name.rfind("Reg", 0) == 0 && !c.args.empty() && c.args[0].rfind("0x", 0) == 0 &&
          Number(c.args[0]) == kMachineRoot) {
        calls.push_back(c.name + " " + (c.args.size() > 1 ? c.args[1] : ""));
      }
    }
    return calls;
  }

  bool MachineEntryWhole() const {
    return machine.ValueNames(HKEY_LOCAL_MACHINE, kEntry).size() == kEntryValues.size();
  }

  sim::Machine machine;
};

TEST(RunPerUser, TheUsersEntryGoesAndTheMachineWideOneIsNeverOpened) {
  struct {
    const char* what;
    std::string machineOwner;
    bool userEntry;
    bool machineDenied;
  } cases[] = {
      {"another copy's machine-wide entry", kOtherCopy, true, false},
      // Even an entry that names our own exe is the machine's, not ours to
      // change in a per-user run.
      {"a machine-wide entry that names our exe", kExe, true, false},
      // A standard user may not change the machine's keys: that is no
      // obstacle to removing a program of their own.
      {"a machine-wide entry the user may not open", kOtherCopy, true, true},
      {"the user's entry missing: the probe makes it and it goes", kOtherCopy, false, false},
  };
  for (const auto& c : cases) {
    PerUser demo(kConfigPerUser | kConfigQuietSilent, c.machineOwner, c.userEntry);
    if (c.machineDenied) demo.machine.DenyKeyAccess(HKEY_LOCAL_MACHINE, kEntry);
    EXPECT_EQ(demo.Run("/S"), kExitRemoved) << c.what;
    EXPECT_TRUE(demo.machine.Boxes().empty()) << c.what;
    EXPECT_FALSE(demo.machine.KeyExists(HKEY_CURRENT_USER, kEntry)) << c.what;
    EXPECT_FALSE(demo.machine.KeyExists(HKEY_CURRENT_USER, kSettings)) << c.what;
    EXPECT_FALSE(demo.machine.Exists(kMain)) << c.what;
    EXPECT_TRUE(demo.MachineEntryWhole()) << c.what;
    EXPECT_EQ(demo.MachineKeyCalls(), std::vector<std::string>{}) << c.what;
    EXPECT_TRUE(NeighbourKeysIntact(demo.machine)) << c.what;
    EXPECT_EQ(demo.machine.Processes().size(), 1u) << c.what;
    EXPECT_EQ(demo.machine.OpenHandleCount(), 0) << c.what;
  }
}

// The user's own entry refused: the rights box in the user's language, or
// in a quiet run its code alone, and nothing changed.
TEST(RunPerUser, RightsRefusedOnTheUsersEntryStopBeforeAnyChange) {
  for (const char* args : {"", "/S"}) {
    PerUser demo(kConfigPerUser | kConfigQuietSilent, kOtherCopy);
    demo.machine.DenyKeyAccess(HKEY_CURRENT_USER, kEntry);
    demo.machine.ScriptAnswer(IDYES);
    EXPECT_EQ(demo.Run(args), kExitRightsRefused) << args;
    std::vector<std::string> titles;
    for (const sim::MessageBox& b : demo.machine.Boxes()) titles.push_back(b.title);
    std::vector<std::string> expected;
    if (args[0] == '\0') expected = {Utf8(kEnglishTexts[kConfirmTitleId]), Utf8(kEnglishTexts[kRightsTitleId])};
    EXPECT_EQ(titles, expected) << args;
    if (args[0] == '\0') {
      EXPECT_EQ(demo.machine.Boxes()[1].text, Utf8(kEnglishTexts[kRightsTextId]));
    }
    EXPECT_TRUE(demo.machine.Exists(kMain) && demo.machine.Exists(kLog)) << args;
    EXPECT_TRUE(demo.machine.KeyExists(HKEY_CURRENT_USER, kSettings)) << args;
    EXPECT_TRUE(demo.machine.CallsNamed("DeleteFileA").empty()) << args;
    EXPECT_TRUE(demo.MachineEntryWhole()) << args;
    EXPECT_EQ(demo.MachineKeyCalls(), std::vector<std::string>{}) << args;
  }
}

// Without the option the same machine is the machine-wide install's: the
// entry under HKEY_LOCAL_MACHINE is the one probed and, when ours, removed,
// and the user's entry of the same name is not looked at.
TEST(RunPerUser, WithoutTheOptionTheMachineWideEntryIsTheOne) {
  PerUser demo(kConfigQuietSilent, kExe);
  EXPECT_EQ(demo.Run("/S"), kExitRemoved);
  EXPECT_FALSE(demo.machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_EQ(demo.machine.ValueNames(HKEY_CURRENT_USER, kEntry).size(), kEntryValues.size());
}

}  // namespace
