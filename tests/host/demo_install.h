// The demo program that the host tests install: its folder and files, and its
// registry keys beside their shared parents.
#ifndef TESTS_HOST_DEMO_INSTALL_H
#define TESTS_HOST_DEMO_INSTALL_H

#include <cstdint>
#include <string>
#include <vector>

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

// A number as the simulated Windows's journal writes it ("0x" and hex).
inline uint32_t Number(const std::string& journalArg) {
  return static_cast<uint32_t>(std::stoul(journalArg, nullptr, 16));
}

#endif  // TESTS_HOST_DEMO_INSTALL_H
