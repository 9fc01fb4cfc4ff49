// What an installer author may configure in a released Uninstall.exe, and how
// the configuration is stored: one resource of type RT_RCDATA (10), ID 1,
// language neutral (0) and no other, that install-log configure writes and
// the exe reads at start (uninstall/resource_directory.h finds it). An
// exe without it is the unconfigured one: French ANSI boxes, the default
// keys and values, exit code 0; so is one whose configuration sets nothing
// (flags 0, no record), as the configurable image carries from its link.
//
// The resource's bytes, all numbers little-endian:
//   header, 12 bytes: "UNCF", WORD version (2), WORD flags, DWORD size (of
//     the whole configuration, header included; the resource's size);
//   then records to the end, each a WORD tag, a WORD length (even, in bytes,
//     of the data that follows) and the data:
//     kRecordKeyName       a zero-terminated UTF-16 string: the name of both
//                          keys in place of the program name;
//     kRecordSettingsKey   a zero-terminated UTF-16 string: the settings
//                          key's parent under HKEY_CURRENT_USER, names
//                          separated by one backslash, none at either end,
//                          a vendor's own key (IsVendorKeyPath);
//     kRecordSettingsValue a zero-terminated UTF-16 string: one value of the
//                          settings key, deleted by name (repeatable);
//     kRecordLanguage      a WORD language ID, then kConfigTextCount
//                          zero-terminated UTF-16 strings in ConfigText order
//                          (repeatable; the first is the fallback).
//     kRecordSettingsKeyPath a zero-terminated UTF-16 string: the settings
//                          key's whole path under HKEY_CURRENT_USER, in place
//                          of its parent and the key name (so never with
//                          kRecordSettingsKey): a vendor's own key, at least
//                          three names (Software\<vendor>\<key>[\...]).
// A configuration that breaks any rule of this file is damaged: the run
// stops with the French error box and changes nothing.
#ifndef UNINSTALL_CONFIGURATION_H
#define UNINSTALL_CONFIGURATION_H

#include "platform/windows_ops.h"

constexpr WORD kConfigResourceId = 1;
constexpr WORD kConfigResourceType = 10;  // RT_RCDATA
constexpr char kConfigMagic[4] = {'U', 'N', 'C', 'F'};
constexpr WORD kConfigVersion = 2;
// The version before the files-in-use texts joined the languages: the exe
// refuses it; install-log configure --show still reads it.
constexpr WORD kConfigVersionTenTexts = 1;
constexpr DWORD kConfigHeaderSize = 12;
constexpr DWORD kConfigRecordHeaderSize = 4;
constexpr DWORD kConfigSizeMax = 32768;

enum : WORD {
  // After the deletions, the folders on the logged paths that they left
  // empty are removed, deepest first.
  kConfigRemoveEmptyFolders = 0x0001,
  // In /S no box at all; the exit code tells what a box would have said.
  // Implies kConfigExitCodes.
  kConfigQuietSilent = 0x0002,
  // The exit codes below instead of 0 on every path.
  kConfigExitCodes = 0x0004,
  // No settings key: stage 8 does nothing.
  kConfigNoSettingsKey = 0x0008,
  // Installed for the current user alone: the uninstall entry is under
  // HKEY_CURRENT_USER, and nothing under HKEY_LOCAL_MACHINE is changed.
  kConfigPerUser = 0x0010,
  // The settings key's subkeys go with it, deepest first (never with
  // kConfigNoSettingsKey).
  kConfigSettingsTree = 0x0040,
  // Exit code 145 also when only files the log does not name keep the
  // install folder (the user's own).
  kConfigLeftoversExitCode = 0x0080,
  kConfigKnownFlags = 0x00DF,
};

enum : WORD {
  kRecordKeyName = 1,
  kRecordSettingsKey = 2,
  kRecordSettingsValue = 3,
  kRecordLanguage = 4,
  kRecordSettingsKeyPath = 5,
};

// The texts of one language, in the order a kRecordLanguage record holds
// them. The three formats hold exactly one "%s" (the program name, the
// install folder, the programs that hold files in use) and no other "%"; the
// other texts hold no "%". No text holds a
// control character (below U+0020); each has 1 to kConfigTextMax characters.
enum ConfigText {
  kErrorTextId,
  kErrorTitleId,
  kConfirmFormatId,
  kConfirmTitleId,
  kRightsTextId,
  kRightsTitleId,
  kLeftoverFormatId,
  kLeftoverTitleId,
  kClosingTextId,
  kClosingTitleId,
  kInUseFormatId,
  kInUseTitleId,
  kConfigTextCount
};

// Whether a text is a format, with its one "%s".
constexpr bool IsFormatText(int id) {
  return id == kConfirmFormatId || id == kLeftoverFormatId || id == kInUseFormatId;
}

// Limits in UTF-16 units, the terminating zero not counted. In the ANSI code
// page a unit becomes at most two bytes, so the converted names always fit
// the buffers that hold them.
constexpr int kConfigTextMax = 400;
// The key name, the settings key's parent path or whole path, and each
// value name.
constexpr int kConfigNameMax = 127;
constexpr int kSettingsValuesMax = 16;
constexpr int kSettingsValuesTotalMax = 511;
constexpr int kLanguagesMax = 16;

// The exit codes of a configured exe (kConfigExitCodes), after those of
// msiexec where one fits.
constexpr int kExitRemoved = 0;              // everything removed
constexpr int kExitFilesInUse = 32;          // ERROR_SHARING_VIOLATION: nothing changed
constexpr int kExitLeftovers = 145;          // ERROR_DIR_NOT_EMPTY: removed, something of ours left
constexpr int kExitAnsweredNo = 1602;        // ERROR_INSTALL_USEREXIT
constexpr int kExitCannotRun = 1603;         // ERROR_INSTALL_FAILURE: the error box cases
constexpr int kExitRightsRefused = 1730;     // ERROR_INSTALL_REMOTE_DISALLOWED

// Room for the names converted to the ANSI code page: the key name, the
// settings key's parent and every value, two bytes a unit and their zeros.
constexpr int kConfigNameStoreSize =
    2 * (2 * kConfigNameMax + kSettingsValuesTotalMax) + 2 + kSettingsValuesMax;

// The configuration as the run uses it. Without a configuration every member
// holds what the unconfigured exe does: no flags, no texts (the French ANSI
// ones), the program name for the keys, the default settings key and values.
struct Configuration {
  bool present;     // the exe carries a configuration that sets something
  WORD flags;
  // The chosen language's texts, pointing into the resource; null without
  // languages.
  const WCHAR* texts[kConfigTextCount];
  const char* keyName;         // ANSI; null: the program name
  const char* settingsParent;  // ANSI, no trailing backslash
  const char* settingsPath;    // ANSI, the whole settings key; null: parent\key name
  const char* settingsValues[kSettingsValuesMax];
  int settingsValueCount;
  char nameStore[kConfigNameStoreSize];
};

// Whether this image reads a configuration at all. The plain Uninstall.exe
// is built with UNINSTALL_CONFIGURABLE=0: every configured path is then
// known false at compile time and the linker drops it.
#ifndef UNINSTALL_CONFIGURABLE
#define UNINSTALL_CONFIGURABLE 1
#endif
constexpr bool kConfigurable = UNINSTALL_CONFIGURABLE != 0;

// Whether the run is configured at all, and whether a flag is set. Stage code
// asks through these two, never config.present or config.flags directly.
inline bool IsConfigured(const Configuration& config) { return kConfigurable && config.present; }
inline bool HasConfigFlag(const Configuration& config, WORD flag) {
  return kConfigurable && (config.flags & flag) != 0;
}

// Whether a configuration of these header flags and size (in bytes) sets
// anything: one that sets nothing (flags 0, no record), as the configurable
// image carries from its link, counts as none.
inline bool SetsSomething(WORD flags, DWORD size) { return flags != 0 || size > kConfigHeaderSize; }

// Whether a zero-terminated text keeps the "%" rules above: a format
// (isFormat) exactly one "%s" and no other "%", any other text no "%".
bool KeepsPercentRules(const WCHAR* text, bool isFormat);

// The default configuration: what an exe without one does.
void UseDefaultConfiguration(Configuration* config);

// Reads configuration bytes, as the resource holds them (data aligned to two
// bytes at least), into *config, choosing the texts of uiLanguage (the same
// language ID, else the same primary language, else the first). Names are
// converted to the ANSI code page exactly, through os.WideCharToMultiByte.
// False when the bytes break any rule above or a name has no exact ANSI
// form: *config is then the default one.
bool ParseConfiguration(const WindowsOps& os, const BYTE* data, DWORD size, WORD uiLanguage,
                        Configuration* config);

// Whether a settings key's parent or whole path (names separated by one
// backslash) is a vendor's own: Software\<vendor>[\...], at least two names,
// the vendor none of Microsoft, Classes, Policies, Wow6432Node, Clients,
// RegisteredApplications, AppDataLow and ODBC, which Windows and other
// programs share (compared through os.CompareStringOrdinal, as the registry
// compares names). ParseConfiguration refuses any other.
bool IsVendorKeyPath(const WindowsOps& os, const WCHAR* path);

// The run's configuration: the exe's own resource, found in its image
// (os.GetModuleHandleA) by FindConfigurationResource, or the default one
// when there is none. False when the image holds a damaged copy of it or a
// configuration that ParseConfiguration refuses.
bool LoadConfiguration(const WindowsOps& os, Configuration* config);

#endif  // UNINSTALL_CONFIGURATION_H
