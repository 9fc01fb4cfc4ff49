// What several programs share and what the installer made outside the
// install folder: a shared file's count under SharedDLLs, and the folders
// and keys that log lines ending with a backslash name, which a configured
// exe removes once they are empty, deepest first, never through a link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/config_builder.h"
#include "tests/support/demo_install.h"
#include "uninstall/configuration.h"
#include "uninstall/install_log.h"
#include "uninstall/made_entries.h"
#include "uninstall/run.h"

namespace {

const char kSharedKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char kCodec[] = "C:\\Program Files\\Common Files\\Lumen\\Codec\\codec.dll";

std::string Dword(uint32_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                     static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
}

Configuration ConfiguredWith(WORD flags) {
  Configuration config;
  UseDefaultConfiguration(&config);
  config.present = true;
  config.flags = flags;
  return config;
}

std::vector<std::string> FirstArguments(const sim::Machine& machine, const char* call) {
  std::vector<std::string> args;
  for (const sim::Call& c : machine.CallsNamed(call)) args.push_back(c.args[0]);
  return args;
}

struct SharedCase {
  const char* what;
  bool configured;
  WORD flags;
  const char* valueName;  // null: no value
  DWORD type;
  std::string data;
  bool fileStays;
  const char* dataAfter;  // null: the value is gone
};

// A count above 1 is lowered and the file stays for the other programs; a
// count of 1 or 0 goes with the file; without a value the file goes as it
// always did; a value no one can read as a count keeps both. The
// unconfigured exe and a per-user install never look.
TEST(SharedFiles, TheCountDecidesWhetherTheFileStays) {
  const SharedCase cases[] = {
      {"count 2", true, 0, kCodec, REG_DWORD, Dword(2), true, "\x01"},
      {"count 7", true, 0, kCodec, REG_DWORD, Dword(7), true, "\x06"},
      {"count 1", true, 0, kCodec, REG_DWORD, Dword(1), false, nullptr},
      {"count 0", true, 0, kCodec, REG_DWORD, Dword(0), false, nullptr},
      {"another case, count 2", true, 0,
       "c:\\PROGRAM FILES\\Common Files\\Lumen\\Codec\\CODEC.DLL", REG_DWORD, Dword(2), true, "\x01"},
      {"no value", true, 0, nullptr, 0, "", false, nullptr},
      {"a string", true, 0, kCodec, REG_SZ, "2", true, "2"},
      {"a short DWORD", true, 0, kCodec, REG_DWORD, "\x02", true, "\x02"},
      {"unconfigured", false, 0, kCodec, REG_DWORD, Dword(2), false, "\x02"},
      {"per-user", true, kConfigPerUser, kCodec, REG_DWORD, Dword(2), false, "\x02"},
  };
  for (const SharedCase& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Machine machine;
    machine.AddFile(kCodec, "x");
    machine.AddFile(kLog, std::string(kMain) + "\r\n" + kCodec + "\r\n");
    machine.AddKey(HKEY_LOCAL_MACHINE, kSharedKey);
    machine.SetValue(HKEY_LOCAL_MACHINE, kSharedKey, "C:\\Other\\keep.dll", Dword(3), REG_DWORD);
    if (c.valueName != nullptr) {
      machine.SetValue(HKEY_LOCAL_MACHINE, kSharedKey, c.valueName, c.data, c.type);
    }
    Configuration config = ConfiguredWith(c.flags);
    config.present = c.configured;

    // A file kept for others is no file of ours that stays.
    EXPECT_FALSE(DeleteLoggedFiles(sim::Machine::Ops(), kLog, kFolder, kExe, config));
    EXPECT_EQ(machine.Exists(kCodec), c.fileStays);
    if (c.valueName != nullptr) {
      ASSERT_EQ(machine.ValueExists(HKEY_LOCAL_MACHINE, kSharedKey, c.valueName),
                c.dataAfter != nullptr);
      if (c.dataAfter != nullptr) {
        std::string after = machine.ValueData(HKEY_LOCAL_MACHINE, kSharedKey, c.valueName);
        EXPECT_EQ(after.substr(0, 1), std::string(c.dataAfter));
        EXPECT_EQ(machine.ValueType(HKEY_LOCAL_MACHINE, kSharedKey, c.valueName), c.type);
      }
    }
    EXPECT_EQ(machine.ValueData(HKEY_LOCAL_MACHINE, kSharedKey, "C:\\Other\\keep.dll"), Dword(3));
    if (!c.configured || (c.flags & kConfigPerUser)) {
      EXPECT_TRUE(machine.CallsNamed("RegOpenKeyExA").empty());
    }
    EXPECT_EQ(machine.OpenHandleCount(), 0);
  }
}

// Without the SharedDLLs key (or closed to us) every file goes as it always did.
TEST(SharedFiles, AMissingOrClosedKeyKeepsNothing) {
  for (bool denied : {false, true}) {
    SCOPED_TRACE(denied ? "closed" : "missing");
    sim::Machine machine;
    machine.AddFile(kCodec, "x");
    machine.AddFile(kLog, std::string(kMain) + "\r\n" + kCodec + "\r\n");
    if (denied) {
      machine.SetValue(HKEY_LOCAL_MACHINE, kSharedKey, kCodec, Dword(2), REG_DWORD);
      machine.DenyKeyAccess(HKEY_LOCAL_MACHINE, kSharedKey);
    }
    EXPECT_FALSE(DeleteLoggedFiles(sim::Machine::Ops(), kLog, kFolder, kExe, ConfiguredWith(0)));
    EXPECT_FALSE(machine.Exists(kCodec));
  }
}

struct MadeFolderCase {
  const char* what;
  std::vector<std::string> lines;     // after the main file's
  std::vector<std::string> folders;   // made before the run
  std::vector<std::string> files;     // made before the run
  std::vector<std::string> junctions; // made before the run
  bool refused;                        // what RemoveMadeEntries returns
  std::vector<std::string> removed;   // the RemoveDirectoryA calls, in order
};

const char kMenu[] = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Lumen";
const char kCommon[] = "C:\\Program Files\\Common Files\\Lumen";

// A folder the installer made goes once it is empty, deepest first wherever
// the log lists it, never when it or a folder on its path is a link, and
// never one that a line names in a form Win32 reads as another.
TEST(MadeFolders, GoWhenEmptyDeepestFirstNeverThroughALink) {
  const std::string menu = kMenu;
  const std::string common = kCommon;
  const std::string codec = common + "\\Codec";
  const MadeFolderCase cases[] = {
      {"emptied", {menu + "\\"}, {menu}, {}, {}, false, {menu}},
      {"not empty", {menu + "\\"}, {}, {menu + "\\mine.lnk"}, {}, false, {menu}},
      {"missing", {menu + "\\"}, {}, {}, {}, false, {}},
      {"a junction", {menu + "\\"}, {}, {}, {menu}, false, {}},
      {"below a junction", {codec + "\\"}, {}, {}, {common}, false, {}},
      {"nested, parent logged first", {common + "\\", codec + "\\"}, {codec}, {}, {}, false,
       {codec, common}},
      {"nested, the parent keeps a file", {common + "\\", codec + "\\"}, {codec},
       {common + "\\readme.txt"}, {}, false, {codec, common}},
      {"refused", {menu + "\\"}, {menu}, {}, {}, true, {menu}},
      {"a trailing dot", {menu + ".\\"}, {menu}, {}, {}, false, {}},
      {"a trailing space", {menu + " \\"}, {menu}, {}, {}, false, {}},
      {"a doubled backslash", {"C:\\ProgramData\\\\Lumen\\"}, {"C:\\ProgramData\\Lumen"}, {}, {},
       false, {}},
      {"a drive's root", {"C:\\"}, {}, {}, {}, false, {}},
      {"no drive", {"\\\\server\\share\\Lumen\\"}, {}, {}, {}, false, {}},
      {"a file's line", {menu + "\\x.lnk"}, {menu}, {}, {}, false, {}},
  };
  for (const MadeFolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Machine machine;
    std::string log = std::string(kMain) + "\r\n";
    for (const std::string& line : c.lines) log += line + "\r\n";
    machine.AddFile(kLog, log);
    for (const std::string& f : c.folders) machine.AddFolder(f);
    for (const std::string& f : c.files) machine.AddFile(f, "x");
    for (const std::string& j : c.junctions) machine.AddJunction(j);
    if (c.refused) machine.FailCall("RemoveDirectoryA", 0, ERROR_ACCESS_DENIED);
    EXPECT_EQ(RemoveMadeEntries(sim::Machine::Ops(), kLog, kMadeFolder, ConfiguredWith(0)),
              c.refused);
    EXPECT_EQ(FirstArguments(machine, "RemoveDirectoryA"), c.removed);
    for (const std::string& j : c.junctions) EXPECT_TRUE(machine.Exists(j)) << j;
    EXPECT_EQ(machine.OpenHandleCount(), 0);
  }
}

struct MadeKeyCase {
  const char* what;
  WORD flags;
  std::vector<std::string> lines;
  bool refused;                      // RegDeleteKeyA fails: what RemoveMadeEntries returns
  std::vector<std::string> deleted;  // the RegDeleteKeyA paths, in order
};

// A key the installer made goes when it holds no value and no subkey,
// deepest first, never through a link, only a vendor's own below Software,
// and never under HKEY_LOCAL_MACHINE in a per-user install.
TEST(MadeKeys, GoWhenEmptyOnlyAVendorsOwn) {
  const MadeKeyCase cases[] = {
      {"empty", 0, {"HKEY_CURRENT_USER\\Software\\Lumen\\Empty\\"}, false, {"Software\\Lumen\\Empty"}},
      {"refused", 0, {"HKEY_CURRENT_USER\\Software\\Lumen\\Empty\\"}, true, {"Software\\Lumen\\Empty"}},
      {"with a value", 0, {"HKEY_CURRENT_USER\\Software\\Lumen\\Valued\\"}, false, {}},
      {"with a subkey", 0, {"HKEY_CURRENT_USER\\Software\\Lumen\\Parent\\"}, false, {}},
      {"nested, parent logged first", 0,
       {"HKEY_CURRENT_USER\\Software\\Lumen\\", "HKEY_CURRENT_USER\\Software\\Lumen\\Empty\\"}, false,
       {"Software\\Lumen\\Empty"}},
      {"a link", 0, {"HKEY_CURRENT_USER\\Software\\Lumen\\Link\\"}, false, {}},
      {"missing", 0, {"HKEY_CURRENT_USER\\Software\\Lumen\\Gone\\"}, false, {}},
      {"Software itself", 0, {"HKEY_CURRENT_USER\\Software\\"}, false, {}},
      {"Microsoft's", 0, {"HKEY_CURRENT_USER\\Software\\Microsoft\\Empty\\"}, false, {}},
      {"Classes", 0, {"HKEY_CURRENT_USER\\Software\\Classes\\Empty\\"}, false, {}},
      {"outside Software", 0, {"HKEY_CURRENT_USER\\Environment\\Empty\\"}, false, {}},
      {"a doubled backslash", 0, {"HKEY_CURRENT_USER\\Software\\\\Lumen\\Empty\\"}, false, {}},
      {"another root", 0, {"HKEY_USERS\\Software\\Lumen\\Empty\\"}, false, {}},
      {"machine-wide", 0, {"HKEY_LOCAL_MACHINE\\Software\\Lumen\\Empty\\"}, false,
       {"Software\\Lumen\\Empty"}},
      {"machine-wide, per-user", kConfigPerUser, {"HKEY_LOCAL_MACHINE\\Software\\Lumen\\Empty\\"},
       false, {}},
  };
  for (const MadeKeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Machine machine;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
      machine.AddKey(root, "Software\\Lumen\\Empty");
      machine.SetValue(root, "Software\\Lumen\\Valued", "Theme", "dark");
      machine.AddKey(root, "Software\\Lumen\\Parent\\Child");
      machine.AddKey(root, "Software\\Microsoft\\Empty");
      machine.AddKey(root, "Software\\Classes\\Empty");
      machine.AddKey(root, "Environment\\Empty");
    }
    machine.AddKey(HKEY_CURRENT_USER, "Software\\Target");
    machine.AddKeyLink(HKEY_CURRENT_USER, "Software\\Lumen\\Link", HKEY_CURRENT_USER,
                       "Software\\Target");
    std::string log = std::string(kMain) + "\r\n";
    for (const std::string& line : c.lines) log += line + "\r\n";
    machine.AddFile(kLog, log);
    if (c.refused) machine.FailCall("RegDeleteKeyA", 0, ERROR_ACCESS_DENIED);
    EXPECT_EQ(RemoveMadeEntries(sim::Machine::Ops(), kLog, kMadeKey, ConfiguredWith(c.flags)),
              c.refused);
    std::vector<std::string> deleted;
    for (const sim::Call& call : machine.CallsNamed("RegDeleteKeyA")) deleted.push_back(call.args[1]);
    EXPECT_EQ(deleted, c.deleted);
    EXPECT_TRUE(machine.KeyExists(HKEY_CURRENT_USER, "Software\\Target"));
    EXPECT_EQ(machine.OpenHandleCount(), 0);
  }
}

// The whole run: a configured exe keeps the shared file for the other
// program, removes the Start-menu folder, the vendor's folder and the
// vendor's key after the settings key, and ends with 0; the unconfigured exe
// leaves the folders and keys as it always did.
TEST(MadeEntries, AConfiguredRunRemovesThemAfterTheFilesAndTheSettingsKey) {
  for (bool configured : {true, false}) {
    SCOPED_TRACE(configured ? "configured" : "unconfigured");
    sim::Machine machine;
    machine.SetOwnPath(kExe);
    machine.AddRunningImage(kExe);
    const std::string link = std::string(kMenu) + "\\Demo.lnk";
    const std::string own = std::string(kCommon) + "\\Demo\\data.bin";
    for (const std::string& file : {std::string(kMain), link, own, std::string(kCodec)}) {
      machine.AddFile(file, "x");
    }
    machine.SetValue(HKEY_LOCAL_MACHINE, kSharedKey, kCodec, Dword(2), REG_DWORD);
    AddProgramKeys(machine, "Demo", "x");
    machine.AddFile(kLog, std::string(kMain) + "\r\nC:\\Apps\\\r\n" + kMenu + "\\\r\n" + link + "\r\n" +
                              kCommon + "\\\r\n" + kCommon + "\\Demo\\\r\n" + own + "\r\n" +
                              kCodec + "\r\nHKEY_CURRENT_USER\\Software\\Quevarin\\\r\n"
                              "HKEY_CURRENT_USER\\Software\\Quevarin\\Brumalis\\\r\n");
    if (configured) machine.SetResource(10, 1, ConfigBuilder().Flags(kConfigExitCodes).Bytes());
    EXPECT_EQ(RunUninstall(sim::Machine::Ops(), "/S"), kExitRemoved);

    EXPECT_FALSE(machine.Exists(kLog));
    EXPECT_FALSE(machine.Exists(link));
    EXPECT_EQ(machine.Exists(kCodec), configured);
    EXPECT_EQ(machine.Exists(kMenu), !configured);
    EXPECT_EQ(machine.Exists(std::string(kCommon) + "\\Demo"), !configured);
    EXPECT_TRUE(machine.Exists(kCommon));  // the codec's folder keeps it
    EXPECT_FALSE(machine.KeyExists(HKEY_CURRENT_USER, kSettings));
    EXPECT_EQ(machine.KeyExists(HKEY_CURRENT_USER, kVendor), !configured);
    if (configured) {
      EXPECT_EQ(machine.ValueData(HKEY_LOCAL_MACHINE, kSharedKey, kCodec), Dword(1));
      // The keys after the settings key, the deepest first; the log last.
      std::vector<std::string> keys;
      for (const sim::Call& c : machine.CallsNamed("RegDeleteKeyA")) keys.push_back(c.args[1]);
      EXPECT_EQ(keys, (std::vector<std::string>{kEntry, kSettings, kProduct, kVendor}));
      EXPECT_EQ(FirstArguments(machine, "DeleteFileA").back(), kLog);
    }
    // The vendor's folder around the install folder is the script's to
    // remove, after the install folder.
    std::string script = machine.Content("C:\\DelUS.bat");
    std::string after = configured ? "rmdir \"C:\\Apps\\Demo\"\r\nrmdir \"C:\\Apps\"\r\n:End\r\n"
                                   : "rmdir \"C:\\Apps\\Demo\"\r\n:End\r\n";
    EXPECT_NE(script.find(after), std::string::npos) << script;
  }
}

// The folders around the install folder that the log names as made: only
// those that hold it byte for byte, strictly, through plain folders.
TEST(MadeFolders, AroundTheInstallFolderOnlyThoseThatHoldItExactly) {
  struct Case {
    const char* what;
    const char* line;
    bool junction;
    DWORD around;
  };
  const Case cases[] = {
      {"its parent", "C:\\Apps\\", false, 1u << 1},
      {"the install folder itself", "C:\\Apps\\Demo\\", false, 0},
      {"another case", "c:\\apps\\", false, 0},
      {"a shorter name", "C:\\Ap\\", false, 0},
      {"the drive's root", "C:\\", false, 0},
      {"through a junction", "C:\\Apps\\", true, 0},
      {"elsewhere", "C:\\ProgramData\\Lumen\\", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Machine machine;
    if (c.junction) {
      machine.AddJunction("C:\\Apps");
    } else {
      machine.AddFolder("C:\\Apps\\Demo");
    }
    machine.AddFolder("C:\\ProgramData\\Lumen");
    machine.AddFile(kLog, std::string(kMain) + "\r\n" + c.line + "\r\n");
    EXPECT_EQ(MadeFoldersAround(sim::Machine::Ops(), kLog, kFolder), c.around);
  }
}

}  // namespace
