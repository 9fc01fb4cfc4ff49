// The registry stages: the rights probe and the removal of the uninstall entry
// and of the settings key, against the simulated registry.
#include "uninstall/registry_cleanup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/demo_install.h"
#include "tests/support/french_texts.h"
#include "uninstall/configuration.h"

namespace {

using french::kRightsText;

// The configuration of an exe that nobody configured.
Configuration Unconfigured() {
  Configuration config;
  UseDefaultConfiguration(&config);
  return config;
}


// The registry calls of the journal that open, change and close keys, each
// as its name and its key or value argument: "RegCreateKeyExA HKLM path",
// "RegDeleteValueA name", ... The looks at each key of a path for a link are
// left out.
std::vector<std::string> RegistryTrace(const sim::Machine& m) {
  // Calls with other names, such as RegOpenKeyExA, are dropped, and the journal's order is kept,
  // so comparing two traces checks the sequence of steps as well as their arguments.
  std::vector<std::string> trace;
  for (const sim::Call& c : JournalWithoutLinkLooks(m)) {
    if (c.name == "RegCreateKeyExA" || c.name == "RegDeleteKeyA") {
      // A root other than the two known ones stays as its raw text. A key deleted through an
      // opened handle would therefore not match the "HKLM" or "HKCU" that RemovalTrace expects.
      std::string root = Number(c.args[0]) == 0x80000002u   ? "HKLM"
                         : Number(c.args[0]) == 0x80000001u ? "HKCU"
                                                            : c.args[0];
      trace.push_back(c.name + " " + root + " " + c.args[1]);
    } else if (c.name == "RegDeleteValueA") {
      // The first argument is the opened key's handle, whose number a test cannot predict, so the
      // value's name in the second is what is kept.
      trace.push_back(c.name + " " + c.args[1]);
    } else if (c.name == "RegCloseKey") {
      trace.push_back(c.name);
    }
  }
  return trace;
}

// Whether a key that a stage opened to change was closed.
bool ClosedAKey(const sim::Machine& m) {
  // This searches the filtered trace, not the raw journal: a close that belongs to a look for a
  // link must not count as a close of the key to be changed.
  std::vector<std::string> trace = RegistryTrace(m);
  return std::find(trace.begin(), trace.end(), "RegCloseKey") != trace.end();
}

// Builds what RegistryTrace gives for one complete removal: open, one deletion per value in list
// order, deletion of the key by its full path, close. For the values "Theme" and "Size" that makes
// five entries. It describes calls made, not their success, so it also fits removals where some
// deletions fail.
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
    machine.SetOwnPath(kExe);
    for (const std::string& v : kEntryValues) machine.SetValue(HKEY_LOCAL_MACHINE, kEntry, v, "x");
    // Demo's entry, as its installer wrote it: it names Demo's uninstaller.
    machine.SetValue(HKEY_LOCAL_MACHINE, kEntry, "UninstallString", std::string("\"") + kExe + "\"");
    machine.SetValue(HKEY_LOCAL_MACHINE, kSibling, "DisplayName", "Other");
    machine.SetValue(HKEY_LOCAL_MACHINE, kUninstallParent, "ParentValue", "keep");
    for (const std::string& v : kSettingsValues) machine.SetValue(HKEY_CURRENT_USER, kSettings, v, "1");
    machine.SetValue(HKEY_CURRENT_USER, kSettingsSibling, "Son", "0");
    machine.SetValue(HKEY_CURRENT_USER, kProduct, "ParentValue", "keep");
    machine.SetValue(HKEY_CURRENT_USER, kVendor, "ParentValue", "keep");
    UseDefaultConfiguration(&config);
  }

  const WindowsOps& os() const { return sim::Machine::Ops(); }

  // Everything that is not Demo's own is still there.
  void ExpectOthersIntact() const {
    // Values are checked instead of keys because an open with RegCreateKeyExA creates a missing
    // key. A key that was deleted and made again would exist but would have lost its value.
    EXPECT_TRUE(machine.ValueExists(HKEY_LOCAL_MACHINE, kUninstallParent, "ParentValue"));
    EXPECT_TRUE(machine.ValueExists(HKEY_LOCAL_MACHINE, kSibling, "DisplayName"));
    EXPECT_TRUE(machine.ValueExists(HKEY_CURRENT_USER, kProduct, "ParentValue"));
    EXPECT_TRUE(machine.ValueExists(HKEY_CURRENT_USER, kVendor, "ParentValue"));
    EXPECT_TRUE(machine.ValueExists(HKEY_CURRENT_USER, kSettingsSibling, "Son"));
  }

  sim::Machine machine;
  Configuration config;
  Dialogue dialogue = {&config, Interactive};
  bool created = false;  // the probe made the entry
};

TEST_F(RegistryTest, ProbeOpensTheEntryWithFullAccessAndClosesIt) {
  EXPECT_TRUE(ProbeMachineRights(os(), "Demo", dialogue, &created));
  EXPECT_FALSE(created);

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
  EXPECT_TRUE(ProbeMachineRights(os(), name, dialogue, &created));
  EXPECT_TRUE(created);
  EXPECT_TRUE(machine.KeyExists(HKEY_LOCAL_MACHINE, entry));
  EXPECT_TRUE(machine.ValueNames(HKEY_LOCAL_MACHINE, entry).empty());

  RemoveUninstallEntry(os(), name, created, config);
  EXPECT_FALSE(machine.KeyExists(HKEY_LOCAL_MACHINE, entry));
  EXPECT_TRUE(machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  ExpectOthersIntact();
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST_F(RegistryTest, RefusedProbeShowsTheRightsMessageAndClosesNothing) {
  machine.DenyKeyAccess(HKEY_LOCAL_MACHINE, kEntry);
  EXPECT_FALSE(ProbeMachineRights(os(), "Demo", dialogue, &created));

  ASSERT_EQ(machine.Boxes().size(), 1u);
  const sim::MessageBox& box = machine.Boxes()[0];
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.text, kRightsText);
  EXPECT_EQ(box.title, french::kRightsTitle);
  EXPECT_EQ(box.type, MB_OK);
  EXPECT_FALSE(ClosedAKey(machine));
  EXPECT_EQ(machine.ValueNames(HKEY_LOCAL_MACHINE, kEntry).size(), kEntryValues.size());
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST_F(RegistryTest, RefusedProbeIgnoresTheAnswerOfItsBox) {
  machine.DenyKeyAccess(HKEY_LOCAL_MACHINE, kEntry);
  machine.FailCall("MessageBoxA", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(ProbeMachineRights(os(), "Demo", dialogue, &created));
}

TEST(RegistryProbe, ErrorsOtherThanAccessDeniedLetTheRunGoOnSilently) {
  Configuration config;
  UseDefaultConfiguration(&config);
  Dialogue dialogue = {&config, Silent};
  for (long error : {ERROR_INVALID_PARAMETER, ERROR_NOT_ENOUGH_MEMORY, ERROR_BAD_PATHNAME,
                     ERROR_FILE_NOT_FOUND}) {
    sim::Machine fresh;
    fresh.FailCall("RegCreateKeyExA", 1, static_cast<uint32_t>(error));
    bool created = true;
    EXPECT_TRUE(ProbeMachineRights(sim::Machine::Ops(), "Demo", dialogue, &created)) << error;
    EXPECT_FALSE(created) << error;
    EXPECT_TRUE(fresh.Boxes().empty()) << error;
    EXPECT_FALSE(ClosedAKey(fresh)) << error;
    EXPECT_EQ(fresh.OpenHandleCount(), 0) << error;
  }
}

TEST_F(RegistryTest, UninstallEntryGoesValueByValueThenByItsFullPath) {
  machine.SetValue(HKEY_LOCAL_MACHINE, kEntry, "EstimatedSize", "42", REG_DWORD);
  EXPECT_TRUE(RemoveUninstallEntry(os(), "Demo", false, config));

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
  EXPECT_TRUE(RemoveSettingsKey(os(), "Demo", config));

  EXPECT_EQ(RegistryTrace(machine), RemovalTrace("HKCU", kSettings, kSettingsValues));
  EXPECT_FALSE(machine.KeyExists(HKEY_CURRENT_USER, kSettings));
  ExpectOthersIntact();
  EXPECT_TRUE(machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST(RegistryMissingKeys, AMissingSettingsKeyIsCreatedWithItsParentsAndRemoved) {
  sim::Machine machine;
  Configuration config;
  UseDefaultConfiguration(&config);
  RemoveSettingsKey(sim::Machine::Ops(), "Demo", config);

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
  sparse.SetOwnPath(kExe);
  sparse.SetValue(HKEY_LOCAL_MACHINE, kEntry, "InstallLocation", kFolder);
  sparse.SetValue(HKEY_LOCAL_MACHINE, kEntry, "VersionMinor", "2");
  RemoveUninstallEntry(sim::Machine::Ops(), "Demo", false, Unconfigured());
  // Every value is tried, present or not.
  EXPECT_EQ(RegistryTrace(sparse), RemovalTrace("HKLM", kEntry, kEntryValues));
  EXPECT_FALSE(sparse.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_TRUE(sparse.KeyExists(HKEY_LOCAL_MACHINE, kUninstallParent));
}

// Whose the entry of our name is, by its UninstallString or InstallLocation
// (set as UTF-16 REG_SZ, as the registry holds strings, unless said), read
// against our true path, the registry's comparison of names.
struct OwnerCase {
  const char* what;
  const char* ownPath;  // ANSI, as GetModuleFileNameA gives it
  const char16_t* value;
  const char* name;     // the value that holds it
  DWORD type;
  bool ours;
};

TEST(RegistryOwnership, OnlyAnEntryThatNamesThisExeOrFolderGoes) {
  const char* demo = kExe;
  const char* root = "C:\\Uninstall.exe";
  const char* accented = "C:\\Apps\\D\xE9mo\\Uninstall.exe";
  const OwnerCase cases[] = {
      {"quoted, as installers write it", demo, u"\"C:\\Apps\\Demo\\Uninstall.exe\"",
       "UninstallString", REG_SZ, true},
      {"quoted, other case, arguments after", demo, u"\"c:\\apps\\DEMO\\uninstall.EXE\" /S",
       "UninstallString", REG_SZ, true},
      {"unquoted, the whole value", demo, u"C:\\Apps\\Demo\\Uninstall.exe", "UninstallString",
       REG_SZ, true},
      {"unquoted, with arguments", demo, u"C:\\Apps\\Demo\\Uninstall.exe /S", "UninstallString",
       REG_SZ, false},
      {"another program's uninstaller", demo, u"\"C:\\Apps\\Other\\Uninstall.exe\"",
       "UninstallString", REG_SZ, false},
      {"another program's, our path a prefix of it", demo,
       u"\"C:\\Apps\\Demo\\Uninstall.exe.bak\"", "UninstallString", REG_SZ, false},
      {"a quotation mark never closed", demo, u"\"C:\\Apps\\Demo\\Uninstall.exe",
       "UninstallString", REG_SZ, false},
      {"unexpanded", demo, u"\"C:\\Apps\\Demo\\Uninstall.exe\"", "UninstallString",
       REG_EXPAND_SZ, false},
      // The ANSI form of U+FF24 is a best-fit D: only UTF-16 tells them apart.
      {"a fullwidth letter", demo, u"\"C:\\Apps\\\uFF24emo\\Uninstall.exe\"",
       "UninstallString", REG_SZ, false},
      {"accents in another case", accented, u"C:\\APPS\\D\u00C9MO\\UNINSTALL.EXE",
       "UninstallString", REG_SZ, true},
      {"the folder", demo, u"C:\\Apps\\Demo", "InstallLocation", REG_SZ, true},
      {"the folder and a backslash", demo, u"C:\\Apps\\Demo\\", "InstallLocation", REG_SZ, true},
      {"the folder and two backslashes", demo, u"C:\\Apps\\Demo\\\\", "InstallLocation", REG_SZ,
       false},
      {"the folder's parent", demo, u"C:\\Apps", "InstallLocation", REG_SZ, false},
      {"a folder our folder's name begins", demo, u"C:\\Apps\\Demo 2", "InstallLocation", REG_SZ,
       false},
      {"a drive root install's folder", root, u"C:\\", "InstallLocation", REG_SZ, true},
      {"neither value, another one", demo, u"Demo", "DisplayName", REG_SZ, false},
  };
  for (const OwnerCase& c : cases) {
    sim::Machine machine;
    machine.SetOwnPath(c.ownPath);
    machine.SetWideValue(HKEY_LOCAL_MACHINE, kEntry, c.name, c.value, c.type);
    machine.SetValue(HKEY_LOCAL_MACHINE, kEntry, "Publisher", "Quevarin");
    RemoveUninstallEntry(sim::Machine::Ops(), "Demo", false, Unconfigured());
    EXPECT_EQ(machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry), !c.ours) << c.what;
    if (!c.ours) {
      // Another program's entry stays exactly as it is: not a value goes.
      EXPECT_TRUE(machine.CallsNamed("RegDeleteValueA").empty()) << c.what;
      EXPECT_EQ(machine.ValueNames(HKEY_LOCAL_MACHINE, kEntry),
                (std::vector<std::string>{c.name, "Publisher"}))
          << c.what;
    }
    EXPECT_EQ(machine.OpenHandleCount(), 0) << c.what;
  }
}

// The entry the rights probe had to create is the run's own; an empty entry
// that was there before (another installer writing it) is not.
TEST(RegistryOwnership, OnlyTheEntryTheProbeMadeGoesWithoutNamingUs) {
  Configuration config;
  UseDefaultConfiguration(&config);
  Dialogue dialogue = {&config, Silent};
  for (bool existed : {false, true}) {
    sim::Machine machine;
    machine.SetOwnPath(kExe);
    if (existed) machine.AddKey(HKEY_LOCAL_MACHINE, kEntry);
    bool created = false;
    EXPECT_TRUE(ProbeMachineRights(sim::Machine::Ops(), "Demo", dialogue, &created));
    EXPECT_EQ(created, !existed);
    RemoveUninstallEntry(sim::Machine::Ops(), "Demo", created, config);
    EXPECT_EQ(machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry), existed);
    EXPECT_EQ(machine.OpenHandleCount(), 0);
  }
}

// A value written through the ANSI functions is read back in UTF-16: in a
// double-byte code page the folder's last character ends in 0x5C.
TEST(RegistryOwnership, AValueSetInAnsiIsReadInUtf16) {
  sim::Machine kanji;
  kanji.SetCodePages(932, 932);
  kanji.SetOwnPath("C:\\Apps\\\x95\x5C\\Uninstall.exe");
  kanji.SetValue(HKEY_LOCAL_MACHINE, kEntry, "InstallLocation", "C:\\Apps\\\x95\x5C");
  RemoveUninstallEntry(sim::Machine::Ops(), "Demo", false, Unconfigured());
  EXPECT_FALSE(kanji.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  std::vector<sim::Call> reads = kanji.CallsNamed("RegQueryValueExW");
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].args[1], "UninstallString");
  EXPECT_EQ(reads[1].args[1], "InstallLocation");
}

TEST_F(RegistryTest, AKeyWithSubkeysLosesItsValuesAndStaysSilently) {
  machine.SetValue(HKEY_LOCAL_MACHINE, std::string(kEntry) + "\\Components", "Core", "1");
  machine.SetValue(HKEY_LOCAL_MACHINE, kEntry, "EstimatedSize", "42", REG_DWORD);
  machine.AddKey(HKEY_CURRENT_USER, std::string(kSettings) + "\\Window");

  // Each stays: the stages say so, for a configured exe's exit code alone.
  EXPECT_FALSE(RemoveUninstallEntry(os(), "Demo", false, config));
  EXPECT_FALSE(RemoveSettingsKey(os(), "Demo", config));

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
  EXPECT_FALSE(RemoveUninstallEntry(os(), "Demo", false, config));
  EXPECT_FALSE(RemoveSettingsKey(os(), "Demo", config));

  EXPECT_EQ(machine.CallsNamed("RegCreateKeyExA").size(), 2u);
  EXPECT_TRUE(machine.CallsNamed("RegDeleteValueA").empty());
  EXPECT_TRUE(machine.CallsNamed("RegDeleteKeyA").empty());
  EXPECT_FALSE(ClosedAKey(machine));
  EXPECT_EQ(machine.ValueNames(HKEY_LOCAL_MACHINE, kEntry).size(), kEntryValues.size());
  EXPECT_EQ(machine.ValueNames(HKEY_CURRENT_USER, kSettings).size(), kSettingsValues.size());
  EXPECT_TRUE(machine.Boxes().empty());
}

TEST_F(RegistryTest, FailedDeletionsAreIgnoredAndTheKeyIsStillClosed) {
  machine.FailCall("RegDeleteValueA", 1, ERROR_ACCESS_DENIED);
  machine.FailCall("RegDeleteKeyA", 0, ERROR_ACCESS_DENIED);
  EXPECT_FALSE(RemoveUninstallEntry(os(), "Demo", false, config));
  EXPECT_EQ(RegistryTrace(machine), RemovalTrace("HKLM", kEntry, kEntryValues));
  EXPECT_EQ(machine.ValueNames(HKEY_LOCAL_MACHINE, kEntry),
            std::vector<std::string>{"DisplayName"});
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

// The longest name that the run can hand over is 257 bytes; the registry
// refuses key names of more than 255 characters.
TEST_F(RegistryTest, ANameTheRegistryRefusesLetsTheRunGoOnAndTouchesNothing) {
  std::string name(257, 'n');
  EXPECT_TRUE(ProbeMachineRights(os(), name.c_str(), dialogue, &created));
  RemoveUninstallEntry(os(), name.c_str(), created, config);
  RemoveSettingsKey(os(), name.c_str(), config);

  std::vector<sim::Call> opens = machine.CallsNamed("RegCreateKeyExA");
  ASSERT_EQ(opens.size(), 3u);
  for (const sim::Call& c : opens) EXPECT_NE(c.result, "0x0");
  EXPECT_EQ(opens[0].args[1], std::string(kUninstallParent) + "\\" + name);
  EXPECT_EQ(opens[2].args[1], std::string(kProduct) + "\\" + name);
  EXPECT_TRUE(machine.CallsNamed("RegDeleteValueA").empty());
  EXPECT_TRUE(machine.CallsNamed("RegDeleteKeyA").empty());
  EXPECT_FALSE(ClosedAKey(machine));
  EXPECT_TRUE(machine.Boxes().empty());
  EXPECT_TRUE(machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_TRUE(machine.KeyExists(HKEY_CURRENT_USER, kSettings));
  ExpectOthersIntact();
}

TEST_F(RegistryTest, AnEmptyNameNeverReachesTheParentKeys) {
  EXPECT_TRUE(ProbeMachineRights(os(), "", dialogue, &created));
  RemoveUninstallEntry(os(), "", created, config);
  RemoveSettingsKey(os(), "", config);
  EXPECT_TRUE(RegistryTrace(machine).empty());
  ExpectOthersIntact();
  EXPECT_TRUE(machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry));
  EXPECT_TRUE(machine.KeyExists(HKEY_CURRENT_USER, kSettings));
}

// Registry symbolic links: another vendor's key that a link stands for is
// never reached, through the key itself or through a parent of it.
struct LinkCase {
  const char* what;
  HKEY root;
  const char* link;    // where the link is
  const char* target;  // the other vendor's key it names
  // Equal to target when the link is the key itself. When the link is a parent, the rest of the
  // path is added: a link at kProduct to Software\Other\Product leads to
  // Software\Other\Product\Demo.
  const char* reached; // the key the stages would have deleted through it
};

TEST(RegistryLinks, NoStageFollowsALinkAndTheLinkStaysAsItIs) {
  const LinkCase cases[] = {
      {"the uninstall entry", HKEY_LOCAL_MACHINE, kEntry, "Software\\Other\\App",
       "Software\\Other\\App"},
      {"the settings key", HKEY_CURRENT_USER, kSettings, "Software\\Other\\Settings",
       "Software\\Other\\Settings"},
      {"a parent of the settings key", HKEY_CURRENT_USER, kProduct, "Software\\Other\\Product",
       "Software\\Other\\Product\\Demo"},
  };
  for (const LinkCase& c : cases) {
    sim::Machine machine;
    machine.SetValue(c.root, c.reached, "DisplayName", "theirs");
    machine.SetValue(c.root, c.reached, "Son", "theirs");
    machine.AddKeyLink(c.root, c.link, c.root, c.target);
    Configuration config;
    UseDefaultConfiguration(&config);
    Dialogue dialogue = {&config, Silent};
    const WindowsOps& os = sim::Machine::Ops();

    bool created = false;
    EXPECT_TRUE(ProbeMachineRights(os, "Demo", dialogue, &created)) << c.what;
    // A link left alone is no key of ours that stays.
    EXPECT_TRUE(RemoveUninstallEntry(os, "Demo", created, config)) << c.what;
    EXPECT_TRUE(RemoveSettingsKey(os, "Demo", config)) << c.what;

    EXPECT_TRUE(machine.ValueExists(c.root, c.reached, "DisplayName")) << c.what;
    EXPECT_TRUE(machine.ValueExists(c.root, c.reached, "Son")) << c.what;
    EXPECT_TRUE(machine.ValueExists(c.root, c.link, "SymbolicLinkValue")) << c.what;
    // The link was only looked at: opened as itself, never through RegCreateKeyExA.
    for (const sim::Call& call : machine.CallsNamed("RegCreateKeyExA")) {
      EXPECT_NE(call.args[1].rfind(c.link, 0), 0u) << c.what << ": " << call.args[1];
    }
    EXPECT_EQ(machine.OpenHandleCount(), 0) << c.what;
  }
}

TEST(RegistryLinks, EveryNameOfThePathIsOpenedAsTheLinkItWouldBe) {
  sim::Machine machine;
  Configuration config;
  UseDefaultConfiguration(&config);
  RemoveSettingsKey(sim::Machine::Ops(), "Demo", config);
  std::vector<std::string> opened;
  for (const sim::Call& c : machine.CallsNamed("RegOpenKeyExA")) {
    EXPECT_EQ(Number(c.args[2]), static_cast<uint32_t>(REG_OPTION_OPEN_LINK));
    opened.push_back(c.args[1]);
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"Software", kVendor, kProduct, kSettings}));
  EXPECT_FALSE(machine.KeyExists(HKEY_CURRENT_USER, kSettings));
}

// A double-byte name whose second byte is 0x5C is one name: the registry
// reads the path as UTF-16.
TEST(RegistryLinks, ANamesSecondByteIsNoSeparator) {
  sim::Machine machine;
  machine.SetCodePages(932, 932);
  RemoveUninstallEntry(sim::Machine::Ops(), "\x95\x5C", false, Unconfigured());
  std::vector<sim::Call> opens = machine.CallsNamed("RegOpenKeyExA");
  ASSERT_FALSE(opens.empty());
  EXPECT_EQ(opens.back().args[1], std::string(kUninstallParent) + "\\\x95\x5C");
  EXPECT_EQ(opens[opens.size() - 2].args[1], kUninstallParent);
}

// What a configuration names: both keys by the key name, the settings key
// under the author's parent with the author's values, or none at all.
TEST(RegistryConfigured, TheAuthorsSettingsKeyGoesWithItsValuesAndItsParentsStay) {
  sim::Machine machine;
  const char* settings = "Software\\Author\\Tool\\{GUID}";
  machine.SetValue(HKEY_CURRENT_USER, settings, "Theme", "dark");
  machine.SetValue(HKEY_CURRENT_USER, settings, "Son", "kept by name");
  machine.AddKey(HKEY_CURRENT_USER, std::string(settings) + "\\Window");
  machine.SetValue(HKEY_CURRENT_USER, "Software\\Author", "ParentValue", "keep");
  Configuration config;
  UseDefaultConfiguration(&config);
  const char* values[] = {"Theme", "Size"};
  config.settingsParent = "Software\\Author\\Tool";
  config.settingsValues[0] = values[0];
  config.settingsValues[1] = values[1];
  config.settingsValueCount = 2;

  RemoveSettingsKey(sim::Machine::Ops(), "{GUID}", config);
  EXPECT_EQ(RegistryTrace(machine),
            RemovalTrace("HKCU", settings, std::vector<std::string>{"Theme", "Size"}));
  // The subkey keeps the key: only the listed value went.
  EXPECT_EQ(machine.ValueNames(HKEY_CURRENT_USER, settings), std::vector<std::string>{"Son"});
  EXPECT_TRUE(machine.ValueExists(HKEY_CURRENT_USER, "Software\\Author", "ParentValue"));

  sim::Machine none;
  config.flags = kConfigNoSettingsKey;
  RemoveSettingsKey(sim::Machine::Ops(), "{GUID}", config);
  EXPECT_TRUE(none.Journal().empty());
}

// The settings key as an author configured it: its whole path, the values,
// and with the tree every subkey, deepest first, never through a link.
struct SettingsTree {
  SettingsTree() {
    UseDefaultConfiguration(&config);
    config.present = true;
    config.flags = kConfigSettingsTree;
    config.settingsPath = kPath;
    config.settingsValues[0] = "Theme";
    config.settingsValueCount = 1;
    machine.SetValue(HKEY_CURRENT_USER, kPath, "Theme", "dark");
    machine.SetValue(HKEY_CURRENT_USER, std::string(kPath) + "\\Recent\\Files", "1", "a.doc");
    machine.AddKey(HKEY_CURRENT_USER, std::string(kPath) + "\\Recent\\Folders");
    machine.SetValue(HKEY_CURRENT_USER, std::string(kPath) + "\\Window", "Size", "big");
    machine.SetValue(HKEY_CURRENT_USER, "Software\\Lumen", "Kept", "1");
    machine.SetValue(HKEY_CURRENT_USER, "Software\\Lumen\\Other", "Kept", "1");
  }
  bool Remove() { return RemoveSettingsKey(sim::Machine::Ops(), "{GUID}", config); }
  std::vector<std::string> Deleted() const {
    std::vector<std::string> deleted;
    for (const sim::Call& c : machine.CallsNamed("RegDeleteKeyA")) deleted.push_back(c.args[1]);
    return deleted;
  }

  static constexpr char kPath[] = "Software\\Lumen\\Atelier";
  sim::Machine machine;
  Configuration config;
};

TEST(RegistryConfigured, TheSettingsTreeGoesDeepestFirstAndItsParentsStay) {
  SettingsTree tree;
  EXPECT_TRUE(tree.Remove());
  const std::string path = SettingsTree::kPath;
  EXPECT_EQ(tree.Deleted(),
            (std::vector<std::string>{path + "\\Recent\\Files", path + "\\Recent\\Folders",
                                      path + "\\Recent", path + "\\Window", path}));
  EXPECT_FALSE(tree.machine.KeyExists(HKEY_CURRENT_USER, path));
  EXPECT_TRUE(tree.machine.ValueExists(HKEY_CURRENT_USER, "Software\\Lumen", "Kept"));
  EXPECT_TRUE(tree.machine.ValueExists(HKEY_CURRENT_USER, "Software\\Lumen\\Other", "Kept"));
  EXPECT_EQ(tree.machine.OpenHandleCount(), 0);

  // Without the tree a subkey keeps the key, as for the unconfigured exe.
  SettingsTree flat;
  flat.config.flags = 0;
  EXPECT_FALSE(flat.Remove());
  EXPECT_EQ(flat.Deleted(), std::vector<std::string>{path});
  EXPECT_TRUE(flat.machine.KeyExists(HKEY_CURRENT_USER, path + "\\Window"));
}

// A link among the subkeys stays, with what it points to, and so do the
// keys above it: the settings key counts as staying.
TEST(RegistryConfigured, ALinkInTheSettingsTreeStaysAndKeepsTheKey) {
  SettingsTree tree;
  const std::string path = SettingsTree::kPath;
  tree.machine.SetValue(HKEY_CURRENT_USER, "Software\\Lumen\\Other\\Data", "Mine", "1");
  tree.machine.AddKeyLink(HKEY_CURRENT_USER, path + "\\Recent\\Link", HKEY_CURRENT_USER,
                          "Software\\Lumen\\Other");
  EXPECT_FALSE(tree.Remove());
  EXPECT_TRUE(tree.machine.KeyExists(HKEY_CURRENT_USER, path + "\\Recent\\Link"));
  EXPECT_TRUE(tree.machine.ValueExists(HKEY_CURRENT_USER, "Software\\Lumen\\Other\\Data", "Mine"));
  EXPECT_FALSE(tree.machine.KeyExists(HKEY_CURRENT_USER, path + "\\Recent\\Files"));
  EXPECT_FALSE(tree.machine.KeyExists(HKEY_CURRENT_USER, path + "\\Window"));
  EXPECT_TRUE(tree.machine.KeyExists(HKEY_CURRENT_USER, path + "\\Recent"));
  EXPECT_TRUE(tree.machine.KeyExists(HKEY_CURRENT_USER, path));
  EXPECT_FALSE(tree.machine.ValueExists(HKEY_CURRENT_USER, path, "Theme"));
  EXPECT_EQ(tree.machine.OpenHandleCount(), 0);

  // A subkey the system will not open or delete stays the same way.
  SettingsTree denied;
  denied.machine.DenyKeyAccess(HKEY_CURRENT_USER, path + "\\Window");
  EXPECT_FALSE(denied.Remove());
  EXPECT_TRUE(denied.machine.KeyExists(HKEY_CURRENT_USER, path + "\\Window"));
  EXPECT_FALSE(denied.machine.KeyExists(HKEY_CURRENT_USER, path + "\\Recent"));
}

// Run as LocalSystem, as a deployment tool runs it, HKEY_CURRENT_USER is
// SYSTEM's own: a configured exe leaves it alone; the unconfigured one runs
// as it always has.
TEST(RegistryConfigured, RunAsSystemTheSettingsKeyIsNotTouched) {
  for (bool configured : {true, false}) {
    SCOPED_TRACE(configured ? "configured" : "unconfigured");
    SettingsTree tree;
    tree.config.present = configured;
    tree.machine.SetUserSid("S-1-5-18");
    EXPECT_TRUE(tree.Remove());
    EXPECT_EQ(tree.machine.KeyExists(HKEY_CURRENT_USER, SettingsTree::kPath), configured);
    if (configured) {
      EXPECT_TRUE(tree.machine.CallsNamed("RegCreateKeyExA").empty());
      EXPECT_TRUE(tree.machine.CallsNamed("RegOpenKeyExA").empty());
    }
  }
  // Another service account's, or an administrator's, is the user's own.
  for (const char* sid : {"S-1-5-19", "S-1-5-20", "S-1-5-32-544", "S-1-5-21-1-2-3-500"}) {
    SettingsTree tree;
    tree.machine.SetUserSid(sid);
    EXPECT_TRUE(tree.Remove()) << sid;
    EXPECT_FALSE(tree.machine.KeyExists(HKEY_CURRENT_USER, SettingsTree::kPath)) << sid;
  }
}

}  // namespace
