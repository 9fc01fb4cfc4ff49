// The registry keys that the uninstaller removes, named by the program name,
// and the values it deletes from each one by one before the key itself.
#ifndef UNINSTALL_REGISTRY_KEYS_H
#define UNINSTALL_REGISTRY_KEYS_H

// Under HKEY_LOCAL_MACHINE (the 32-bit view): this path, a backslash, the name.
constexpr char kUninstallParent[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Under HKEY_CURRENT_USER. Ends in the backslash already: the name follows it directly.
constexpr char kSettingsParent[] = "Software\\Quevarin\\Brumalis\\";

constexpr const char* kUninstallValues[] = {
    "DisplayName", "UninstallString", "InstallLocation", "DisplayIcon",
    "Publisher",   "VersionMajor",    "VersionMinor",
};
constexpr const char* kSettingsValues[] = {"Son", "Minutage", "Redimensionner"};

constexpr int kUninstallValueCount =
    static_cast<int>(sizeof kUninstallValues / sizeof kUninstallValues[0]);
constexpr int kSettingsValueCount =
    static_cast<int>(sizeof kSettingsValues / sizeof kSettingsValues[0]);

#endif  // UNINSTALL_REGISTRY_KEYS_H
