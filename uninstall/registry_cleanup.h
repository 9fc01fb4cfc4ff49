// The registry stages of the run: the rights probe on the uninstall entry, and
// the removal of the uninstall entry and of the per-user settings key.
#ifndef UNINSTALL_REGISTRY_CLEANUP_H
#define UNINSTALL_REGISTRY_CLEANUP_H

#include "platform/windows_ops.h"
#include "uninstall/boxes.h"
#include "uninstall/configuration.h"

// Each stage builds its key path afresh, names the key keyName (the program
// name, or the configured key name), and closes every key it opened before
// it returns. A key that is a symbolic link, or lies below one, is left
// exactly as it is, and so is what it points to.

// Where the uninstall entry is: under HKEY_LOCAL_MACHINE, or under
// HKEY_CURRENT_USER for a program installed for the current user alone
// (kConfigPerUser). A per-user run opens nothing under HKEY_LOCAL_MACHINE
// for change, and an entry of the same name there, another copy's, stays.
HKEY UninstallEntryRoot(const Configuration& config);

// Opens (or creates) the uninstall entry under its root (UninstallEntryRoot of
// the dialogue's configuration) with full access. Returns false only when the system refuses that access; the rights
// message has then been shown. Any other failure lets the run go on.
// *created: whether this open made the entry, which was missing: it is then
// the run's own, empty key.
bool ProbeMachineRights(const WindowsOps& os, const char* keyName, const Dialogue& dialogue,
                        bool* created);

// Deletes the uninstall entry's seven known values, then the entry itself
// (under UninstallEntryRoot of config), when it is this program's: the
// rights probe made it (createdByProbe), or
// its UninstallString names our executable (the quoted part, when it begins
// with a quotation mark), or its InstallLocation our install folder, as
// REG_SZ values read in UTF-16 and compared with our true path, case ignored
// as the system does. Another program's entry of the same name stays
// exactly as it is. Nothing is reported, whatever fails; false when the
// entry, ours, stays because the system refused to open or delete it (a
// subkey keeps it), which only a configured exe's exit code tells.
bool RemoveUninstallEntry(const WindowsOps& os, const char* keyName, bool createdByProbe,
                          const Configuration& config);

// Deletes the settings key under HKEY_CURRENT_USER (the configuration's
// parent and values): its values, then the key. Parent keys stay. Nothing
// when the configuration has no settings key. Silent like RemoveUninstallEntry,
// and false as it is.
bool RemoveSettingsKey(const WindowsOps& os, const char* keyName, const Configuration& config);

// Deletes root\path when it holds no value and no subkey and no key on its
// path, itself included, is a link. False only when the system refused to
// open or delete it: a key that holds something, or a link, is left on
// purpose, as one that is missing is no key of ours that stays.
bool RemoveEmptyKey(const WindowsOps& os, HKEY root, const char* path);

#endif  // UNINSTALL_REGISTRY_CLEANUP_H
