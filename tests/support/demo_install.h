// The demo program that the host tests install: its folder and files, and its
// registry keys beside their shared parents.
#ifndef TESTS_SUPPORT_DEMO_INSTALL_H
#define TESTS_SUPPORT_DEMO_INSTALL_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"

inline constexpr char kFolder[] = "C:\\Apps\\Demo";
inline constexpr char kExe[] = "C:\\Apps\\Demo\\Uninstall.exe";
inline constexpr char kLog[] = "C:\\Apps\\Demo\\INSTALL.LOG";
inline constexpr char kMain[] = "C:\\Apps\\Demo\\Demo.exe";

// Under HKEY_LOCAL_MACHINE: the list of installed programs, our entry, another program's.
inline constexpr char kUninstallParent[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char kEntry[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";
inline constexpr char kSibling[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other";

// Under HKEY_CURRENT_USER: the settings key, its two parents and another program's.
inline constexpr char kVendor[] = "Software\\Quevarin";
inline constexpr char kProduct[] = "Software\\Quevarin\\Brumalis";
inline constexpr char kSettings[] = "Software\\Quevarin\\Brumalis\\Demo";
inline constexpr char kSettingsSibling[] = "Software\\Quevarin\\Brumalis\\Other";

inline const std::vector<std::string> kEntryValues = {
    "DisplayName", "UninstallString", "InstallLocation", "DisplayIcon",
    "Publisher",   "VersionMajor",    "VersionMinor"};
inline const std::vector<std::string> kSettingsValues = {"Son", "Minutage", "Redimensionner"};

// Both keys of a program with every value the run deletes, plus one it does
// not name, which only the key's deletion takes along. The entry is the one
// an installer writes for the uninstaller at owner: UninstallString names it
// in quotation marks, InstallLocation its folder; data fills the other values.
inline void AddProgramKeys(sim::Machine& m, const std::string& name, const std::string& data,
                           const std::string& owner = kExe) {
  std::string entry = std::string(kUninstallParent) + "\\" + name;
  std::string settings = std::string(kProduct) + "\\" + name;
  for (const std::string& v : kEntryValues) m.SetValue(HKEY_LOCAL_MACHINE, entry, v, data);
  m.SetValue(HKEY_LOCAL_MACHINE, entry, "UninstallString", "\"" + owner + "\"");
  m.SetValue(HKEY_LOCAL_MACHINE, entry, "InstallLocation", owner.substr(0, owner.rfind('\\')));
  m.SetValue(HKEY_LOCAL_MACHINE, entry, "EstimatedSize", data);
  for (const std::string& v : kSettingsValues) m.SetValue(HKEY_CURRENT_USER, settings, v, data);
}

// Another program's keys and values of the shared parent keys: none may go.
inline void AddNeighbourKeys(sim::Machine& m) {
  m.SetValue(HKEY_LOCAL_MACHINE, kSibling, "DisplayName", "Other");
  m.SetValue(HKEY_LOCAL_MACHINE, kUninstallParent, "ParentValue", "keep");
  m.SetValue(HKEY_CURRENT_USER, kVendor, "ParentValue", "keep");
  m.SetValue(HKEY_CURRENT_USER, kProduct, "ParentValue", "keep");
  m.SetValue(HKEY_CURRENT_USER, kSettingsSibling, "Son", "1");
}

inline bool NeighbourKeysIntact(const sim::Machine& m) {
  return m.ValueExists(HKEY_LOCAL_MACHINE, kSibling, "DisplayName") &&
         m.ValueExists(HKEY_LOCAL_MACHINE, kUninstallParent, "ParentValue") &&
         m.ValueExists(HKEY_CURRENT_USER, kVendor, "ParentValue") &&
         m.ValueExists(HKEY_CURRENT_USER, kProduct, "ParentValue") &&
         m.ValueExists(HKEY_CURRENT_USER, kSettingsSibling, "Son");
}

// A number as the simulated Windows's journal writes it ("0x" and hex).
inline uint32_t Number(const std::string& journalArg) {
  return static_cast<uint32_t>(std::stoul(journalArg, nullptr, 16));
}

// The journal without the looks at each key of a path for a link: its
// RegOpenKeyExA and RegQueryValueExA calls, and the RegCloseKey of a key that
// such an open opened (a stage opens the keys it changes with RegCreateKeyExA).
inline std::vector<sim::Call> JournalWithoutLinkLooks(const sim::Machine& m) {
  std::vector<sim::Call> calls;
  bool closesALook = false;
  for (const sim::Call& c : m.Journal()) {
    if (c.name == "RegOpenKeyExA") {
      closesALook = c.result == "0x0";
      continue;
    }
    if (c.name == "RegQueryValueExA") continue;
    if (c.name == "RegCloseKey") {
      bool look = closesALook;
      closesALook = false;
      if (look) continue;
    }
    calls.push_back(c);
  }
  return calls;
}

#endif  // TESTS_SUPPORT_DEMO_INSTALL_H
