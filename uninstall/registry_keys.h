// The registry keys that the uninstaller removes, and the values it deletes
// from each one by one before the key itself. A key's path is its parent's,
// a backslash and the key's name (the program name, or a configured one).
#ifndef UNINSTALL_REGISTRY_KEYS_H
#define UNINSTALL_REGISTRY_KEYS_H

// Under HKEY_LOCAL_MACHINE (the 32-bit view).
constexpr char kUninstallParent[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Under HKEY_CURRENT_USER, unless a configuration names another.
constexpr char kSettingsParent[] = "Software\\Quevarin\\Brumalis";

// The uninstall entry's values that tell whose it is: the command that
// uninstalls the program, and its install folder.
constexpr char kUninstallStringValue[] = "UninstallString";
constexpr char kInstallLocationValue[] = "InstallLocation";

constexpr const char* kUninstallValues[] = {
    "DisplayName", kUninstallStringValue, kInstallLocationValue, "DisplayIcon",
    "Publisher",   "VersionMajor",        "VersionMinor",
};
constexpr const char* kSettingsValues[] = {"Son", "Minutage", "Redimensionner"};

constexpr int kUninstallValueCount =
    static_cast<int>(sizeof kUninstallValues / sizeof kUninstallValues[0]);
constexpr int kSettingsValueCount =
    static_cast<int>(sizeof kSettingsValues / sizeof kSettingsValues[0]);

// The value that makes a key a symbolic link to another (type REG_LINK).
constexpr char kSymbolicLinkValue[] = "SymbolicLinkValue";

#endif  // UNINSTALL_REGISTRY_KEYS_H
