// The registry stages of the run: the rights probe on the uninstall entry, and
// the removal of the uninstall entry and of the per-user settings key.
#ifndef UNINSTALL_REGISTRY_CLEANUP_H
#define UNINSTALL_REGISTRY_CLEANUP_H

#include "platform/windows_ops.h"

// Each stage builds its key path in textBuffer[textSize], over whatever it
// held, and closes every key it opened before it returns.

// Opens (or creates) the uninstall entry under HKEY_LOCAL_MACHINE with full
// access. Returns false only when the system refuses that access; the rights
// message has then been shown. Any other failure lets the run go on.
bool ProbeMachineRights(const WindowsOps& os, const char* programName, char* textBuffer,
                        int textSize);

// Deletes the uninstall entry's seven known values, then the entry itself.
// Silent: nothing is reported, whatever fails.
void RemoveUninstallEntry(const WindowsOps& os, const char* programName, char* textBuffer,
                          int textSize);

// Deletes the settings key under HKEY_CURRENT_USER: its three values, then
// the key. Parent keys stay. Silent like RemoveUninstallEntry.
void RemoveSettingsKey(const WindowsOps& os, const char* programName, char* textBuffer,
                       int textSize);

#endif  // UNINSTALL_REGISTRY_CLEANUP_H
