// The registry stages: the rights probe and the removal of the uninstall entry
// and of the settings key, against the simulated registry.
#include "uninstall/registry_cleanup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/cp1252.h"
#include "tests/support/demo_install.h"
#include "uninstall/run.h"

namespace {



const std::string kRightsText = Cp1252(
    "Ce programme a été installé à partir d'un compte administrateur. Vous devez vous "
    "connecter à l'aide d'un compte ayant les mêmes droits pour le désinstaller.");


// The registry calls of the journal, each as its name and its key or value
// argument: "RegCreateKeyExA HKLM path", "RegDeleteValueA name", ...
std::vector<std::string> RegistryTrace(const sim::Machine& m) {
  std::vector<std::string> trace;
  for (const sim::Call& c : m.Journal()) {
    if (c.name == "RegCreateKeyExA" || c.name == "RegDeleteKeyA") {
      std::string root = Number(c.args[0]) == 0x80000002u   ? "HKLM"
                         : Number(c.args[0]) == 0x80000001u ? "HKCU"
                                                            : c.args[0];
      trace.push_back(c.name + " " + root + " " + c.args[1]);
    } else if (c.name == "RegDeleteValueA") {
      trace.push_back(c.name + " " + c.args[1]);
    } else if (c.name == "RegCloseKey") {
      trace.push_back(c.name);
    }
  }
  return trace;
}

std::vector<std::string> RemovalTrace(const std::string& root, const std::string& path,
                                      const std::vector<std::string>& values) {
  std::vector<std::string> trace = {"RegCreateKeyExA " + root + " " + path};
  for (const std::string& v : values) trace.push_back("RegDeleteValueA " + v);
  trace.push_back("RegDeleteKeyA " + root + " " + path);
  trace.push_back("RegCloseKey");
  return trace;
}

// A machine where Demo is installed next to another program: both have their
// uninstall entry and settings key, and each parent key holds a value.
class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() {
    for (const std::string& v : kEntryValues) machine.SetValue(HKEY_LOCAL_MACHINE, kEntry, v, "x");
    machine.SetValue(HKEY_LOCAL_MACHINE, kSibling, "DisplayName", "Other");
    machine.SetValue(HKEY_LOCAL_MACHINE, kUninstallParent, "ParentValue", "keep");
    for (const std::string& v : kSettingsValues) machine.SetValue(HKEY_CURRENT_USER, kSettings, v, "1");
    machine.SetValue(HKEY_CURRENT_USER, kSettingsSibling, "Son", "0");
    machine.SetValue(HKEY_CURRENT_USER, kProduct, "ParentValue", "keep");
    machine.SetValue(HKEY_CURRENT_USER, kVendor, "ParentValue", "keep");
    for (char& c : textBuffer) c = '#';
  }

  const WindowsOps& os() const { return sim::Machine::Ops(); }

  // Everything that is not Demo's own is still there.
  void ExpectOthersIntact() const {
    EXPECT_TRUE(machine.ValueExists(HKEY_LOCAL_MACHINE, kUninstallParent, "ParentValue"));
    EXPECT_TRUE(machine.ValueExists(HKEY_LOCAL_MACHINE, kSibling, "DisplayName"));
    EXPECT_TRUE(machine.ValueExists(HKEY_CURRENT_USER, kProduct, "ParentValue"));
    EXPECT_TRUE(machine.ValueExists(HKEY_CURRENT_USER, kVendor, "ParentValue"));
    EXPECT_TRUE(machine.ValueExists(HKEY_CURRENT_USER, kSettingsSibling, "Son"));
  }

  sim::Machine machine;
  char textBuffer[kTextBufferSize];
};

TEST_F(RegistryTest, ProbeOpensTheEntryWithFullAccessAndClosesIt) {
  EXPECT_TRUE(ProbeMachineRights(os(), "Demo", textBuffer, sizeof textBuffer));

  std::vector<sim::Call> opens = machine.CallsNamed("RegCreateKeyExA");
  ASSERT_EQ(opens.size(), 1u);
  const std::vector<std::string>& a = opens[0].args;
  ASSERT_EQ(a.size(), 9u);
  EXPECT_EQ(Number(a[0]), 0x80000002u);
  EXPECT_EQ(a[1], kEntry);
  EXPECT_EQ(Number(a[2]), 0u);
  EXPECT_EQ(a[3], "");  // an empty class string, not a null pointer
  EXPECT_EQ(Number(a[4]), static_cast<uint32_t>(REG_OPTION_NON_VOLATILE));
  EXPECT_EQ(Number(a[5]), KEY_ALL_ACCESS);
  EXPECT_EQ(a[6], "(null)");
  EXPECT_EQ(a[7], "ptr");
  EXPECT_EQ(a[8], "ptr");
  EXPECT_EQ(RegistryTrace(machine),
            (std::vector<std::string>{std::string("RegCreateKeyExA HKLM ") + kEntry,
                                      "RegCloseKey"}));
  EXPECT_TRUE(machine.Boxes().empty());
  EXPECT_EQ(machine.ValueNames(HKEY_LOCAL_MACHINE, kEntry).size(), kEntryValues.size());
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST_F(RegistryTest, ProbeOnAMissingEntryCreatesItAndStageSevenRemovesIt) {
  const char* name = "Fresh";
  std::string entry = std::string(kUninstallParent) + "\\Fresh";
  EXPECT_TRUE(ProbeMachineRights(os(), name, textBuffer, sizeof textBuffer));
  EXPECT_TRUE(machine.KeyExists(HKEY_LOCAL_MACHINE, entry));
  EXPECT_TRUE(machine.ValueNames(HKEY_LOCAL_MACHINE, entry).empty());

  RemoveUninstallEntry(os(), name, textBuffer, sizeof textBuffer);
  EXPECT_FALSE(machine.KeyExists(HKEY_LOCAL_MACHINE, entry));
  EXPECT_TRUE(machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  ExpectOthersIntact();
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST_F(RegistryTest, RefusedProbeShowsTheRightsMessageAndClosesNothing) {
  machine.DenyKeyAccess(HKEY_LOCAL_MACHINE, kEntry);
  EXPECT_FALSE(ProbeMachineRights(os(), "Demo", textBuffer, sizeof textBuffer));

  ASSERT_EQ(machine.Boxes().size(), 1u);
  const sim::MessageBox& box = machine.Boxes()[0];
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.text, kRightsText);
  EXPECT_EQ(box.title, "Erreur !!!");
  EXPECT_EQ(box.type, MB_OK);
  EXPECT_TRUE(machine.CallsNamed("RegCloseKey").empty());
  EXPECT_EQ(machine.ValueNames(HKEY_LOCAL_MACHINE, kEntry).size(), kEntryValues.size());
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST_F(RegistryTest, RefusedProbeIgnoresTheAnswerOfItsBox) {
  machine.DenyKeyAccess(HKEY_LOCAL_MACHINE, kEntry);
  machine.FailCall("MessageBoxA", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(ProbeMachineRights(os(), "Demo", textBuffer, sizeof textBuffer));
}

TEST(RegistryProbe, ErrorsOtherThanAccessDeniedLetTheRunGoOnSilently) {
  char textBuffer[kTextBufferSize];
  for (long error : {ERROR_INVALID_PARAMETER, ERROR_NOT_ENOUGH_MEMORY, ERROR_BAD_PATHNAME,
                     ERROR_FILE_NOT_FOUND}) {
    sim::Machine fresh;
    fresh.FailCall("RegCreateKeyExA", 1, static_cast<uint32_t>(error));
    EXPECT_TRUE(ProbeMachineRights(sim::Machine::Ops(), "Demo", textBuffer, sizeof textBuffer)) << error;
    EXPECT_TRUE(fresh.Boxes().empty()) << error;
    EXPECT_TRUE(fresh.CallsNamed("RegCloseKey").empty()) << error;
    EXPECT_EQ(fresh.OpenHandleCount(), 0) << error;
  }
}

TEST_F(RegistryTest, UninstallEntryGoesValueByValueThenByItsFullPath) {
  machine.SetValue(HKEY_LOCAL_MACHINE, kEntry, "EstimatedSize", "42", REG_DWORD);
  RemoveUninstallEntry(os(), "Demo", textBuffer, sizeof textBuffer);

  EXPECT_EQ(RegistryTrace(machine), RemovalTrace("HKLM", kEntry, kEntryValues));
  // The key is deleted through the root, while its handle is still open.
  for (const sim::Call& c : machine.CallsNamed("RegDeleteKeyA")) EXPECT_EQ(Number(c.args[0]), 0x80000002u);
  // The value not in the list was never deleted by name; the key took it along.
  for (const sim::Call& c : machine.CallsNamed("RegDeleteValueA")) EXPECT_NE(c.args[1], "EstimatedSize");
  EXPECT_FALSE(machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  ExpectOthersIntact();
  EXPECT_TRUE(machine.KeyExists(HKEY_CURRENT_USER, kSettings));
  EXPECT_TRUE(machine.Boxes().empty());
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST_F(RegistryTest, SettingsKeyGoesValueByValueAndItsParentsStay) {
  RemoveSettingsKey(os(), "Demo", textBuffer, sizeof textBuffer);

  EXPECT_EQ(RegistryTrace(machine), RemovalTrace("HKCU", kSettings, kSettingsValues));
  EXPECT_FALSE(machine.KeyExists(HKEY_CURRENT_USER, kSettings));
  ExpectOthersIntact();
  EXPECT_TRUE(machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST(RegistryMissingKeys, AMissingSettingsKeyIsCreatedWithItsParentsAndRemoved) {
  sim::Machine machine;
  char textBuffer[kTextBufferSize];
  RemoveSettingsKey(sim::Machine::Ops(), "Demo", textBuffer, sizeof textBuffer);

  EXPECT_EQ(RegistryTrace(machine), RemovalTrace("HKCU", kSettings, kSettingsValues));
  EXPECT_FALSE(machine.KeyExists(HKEY_CURRENT_USER, kSettings));
  // The parents that the open created remain, empty.
  EXPECT_TRUE(machine.KeyExists(HKEY_CURRENT_USER, kProduct));
  EXPECT_TRUE(machine.SubkeyNames(HKEY_CURRENT_USER, kProduct).empty());
  EXPECT_TRUE(machine.ValueNames(HKEY_CURRENT_USER, kProduct).empty());
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST(RegistryMissingKeys, AnEntryLackingSomeValuesIsStillDeleted) {
  sim::Machine sparse;
  char textBuffer[kTextBufferSize];
  sparse.SetValue(HKEY_LOCAL_MACHINE, kEntry, "DisplayName", "Demo");
  sparse.SetValue(HKEY_LOCAL_MACHINE, kEntry, "VersionMinor", "2");
  RemoveUninstallEntry(sim::Machine::Ops(), "Demo", textBuffer, sizeof textBuffer);
  // Every value is tried, present or not.
  EXPECT_EQ(RegistryTrace(sparse), RemovalTrace("HKLM", kEntry, kEntryValues));
  EXPECT_FALSE(sparse.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_TRUE(sparse.KeyExists(HKEY_LOCAL_MACHINE, kUninstallParent));
}

TEST_F(RegistryTest, AKeyWithSubkeysLosesItsValuesAndStaysSilently) {
  machine.SetValue(HKEY_LOCAL_MACHINE, std::string(kEntry) + "\\Components", "Core", "1");
  machine.SetValue(HKEY_LOCAL_MACHINE, kEntry, "EstimatedSize", "42", REG_DWORD);
  machine.AddKey(HKEY_CURRENT_USER, std::string(kSettings) + "\\Window");

  RemoveUninstallEntry(os(), "Demo", textBuffer, sizeof textBuffer);
  RemoveSettingsKey(os(), "Demo", textBuffer, sizeof textBuffer);

  // Subkeys are neither listed nor deleted; the system refuses to delete the key.
  std::vector<std::string> expected = RemovalTrace("HKLM", kEntry, kEntryValues);
  std::vector<std::string> settings = RemovalTrace("HKCU", kSettings, kSettingsValues);
  expected.insert(expected.end(), settings.begin(), settings.end());
  EXPECT_EQ(RegistryTrace(machine), expected);
  EXPECT_EQ(machine.ValueNames(HKEY_LOCAL_MACHINE, kEntry),
            std::vector<std::string>{"EstimatedSize"});
  EXPECT_TRUE(machine.ValueExists(HKEY_LOCAL_MACHINE, std::string(kEntry) + "\\Components", "Core"));
  EXPECT_TRUE(machine.KeyExists(HKEY_CURRENT_USER, std::string(kSettings) + "\\Window"));
  EXPECT_TRUE(machine.ValueNames(HKEY_CURRENT_USER, kSettings).empty());
  EXPECT_TRUE(machine.Boxes().empty());
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST_F(RegistryTest, ACleanupWhoseOpenFailsDeletesNothing) {
  machine.DenyKeyAccess(HKEY_LOCAL_MACHINE, kEntry);
  machine.FailCall("RegCreateKeyExA", 2, ERROR_NOT_ENOUGH_MEMORY);
  RemoveUninstallEntry(os(), "Demo", textBuffer, sizeof textBuffer);
  RemoveSettingsKey(os(), "Demo", textBuffer, sizeof textBuffer);

  EXPECT_EQ(machine.CallsNamed("RegCreateKeyExA").size(), 2u);
  EXPECT_TRUE(machine.CallsNamed("RegDeleteValueA").empty());
  EXPECT_TRUE(machine.CallsNamed("RegDeleteKeyA").empty());
  EXPECT_TRUE(machine.CallsNamed("RegCloseKey").empty());
  EXPECT_EQ(machine.ValueNames(HKEY_LOCAL_MACHINE, kEntry).size(), kEntryValues.size());
  EXPECT_EQ(machine.ValueNames(HKEY_CURRENT_USER, kSettings).size(), kSettingsValues.size());
  EXPECT_TRUE(machine.Boxes().empty());
}

TEST_F(RegistryTest, FailedDeletionsAreIgnoredAndTheKeyIsStillClosed) {
  machine.FailCall("RegDeleteValueA", 1, ERROR_ACCESS_DENIED);
  machine.FailCall("RegDeleteKeyA", 0, ERROR_ACCESS_DENIED);
  RemoveUninstallEntry(os(), "Demo", textBuffer, sizeof textBuffer);
  EXPECT_EQ(RegistryTrace(machine), RemovalTrace("HKLM", kEntry, kEntryValues));
  EXPECT_EQ(machine.ValueNames(HKEY_LOCAL_MACHINE, kEntry),
            std::vector<std::string>{"DisplayName"});
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

// The longest name that the run can hand over is 257 bytes; the registry
// refuses key names of more than 255 characters.
TEST_F(RegistryTest, ANameTheRegistryRefusesLetsTheRunGoOnAndTouchesNothing) {
  std::string name(257, 'n');
  EXPECT_TRUE(ProbeMachineRights(os(), name.c_str(), textBuffer, sizeof textBuffer));
  RemoveUninstallEntry(os(), name.c_str(), textBuffer, sizeof textBuffer);
  RemoveSettingsKey(os(), name.c_str(), textBuffer, sizeof textBuffer);

  std::vector<sim::Call> opens = machine.CallsNamed("RegCreateKeyExA");
  ASSERT_EQ(opens.size(), 3u);
  for (const sim::Call& c : opens) EXPECT_NE(c.result, "0x0");
  EXPECT_EQ(opens[0].args[1], std::string(kUninstallParent) + "\\" + name);
  EXPECT_EQ(opens[2].args[1], std::string(kProduct) + "\\" + name);
  EXPECT_TRUE(machine.CallsNamed("RegDeleteValueA").empty());
  EXPECT_TRUE(machine.CallsNamed("RegDeleteKeyA").empty());
  EXPECT_TRUE(machine.CallsNamed("RegCloseKey").empty());
  EXPECT_TRUE(machine.Boxes().empty());
  EXPECT_TRUE(machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_TRUE(machine.KeyExists(HKEY_CURRENT_USER, kSettings));
  ExpectOthersIntact();
}

TEST_F(RegistryTest, TheKeyPathIsWrittenIntoTheTextBufferAndNoFurther) {
  std::string name(257, 'n');
  std::string path = std::string(kUninstallParent) + "\\" + name;
  ProbeMachineRights(os(), name.c_str(), textBuffer, sizeof textBuffer);
  EXPECT_EQ(std::string(textBuffer), path);
  EXPECT_EQ(textBuffer[path.size() + 1], '#');
  EXPECT_EQ(textBuffer[kTextBufferSize - 1], '#');
}

TEST_F(RegistryTest, AnEmptyNameNeverReachesTheParentKeys) {
  RemoveUninstallEntry(os(), "", textBuffer, sizeof textBuffer);
  RemoveSettingsKey(os(), "", textBuffer, sizeof textBuffer);
  EXPECT_TRUE(RegistryTrace(machine).empty());
  ExpectOthersIntact();
  EXPECT_TRUE(machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_TRUE(machine.KeyExists(HKEY_CURRENT_USER, kSettings));
}

}  // namespace
