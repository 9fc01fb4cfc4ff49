// Whether an Uninstall.exe is this project's uninstaller, for the NSIS
// include: before it adopts an earlier install's log beside one, replaces
// one, or runs the one an uninstall entry names. Only the exe's resources
// are read, from its image mapped as data (LoadLibraryExA as an image
// resource): none of its code runs. This tells whose exe it is, not who put
// it there.
#ifndef UNINSTALL_INSTALLER_OURS_H
#define UNINSTALL_INSTALLER_OURS_H

#include "platform/windows_ops.h"

constexpr int kNotOurs = -2;            // another vendor's, no exe, or unreadable
constexpr int kOursUnconfigured = -1;   // ours, as released: no configuration

// What the exe at path (ANSI) is: the flags of its configuration when it is
// ours, configured (its configuration resource, found as the exe finds it,
// begins with kConfigMagic; its version resource's InternalName and
// OriginalFilename are ours, which configure never changes);
// kOursUnconfigured when its configuration sets nothing (flags 0, no
// record), and when it carries no configuration and its version
// resource's string table is the released one whole (the table
// UNINSTALL_RELEASED_TABLE, named by its first translation, with both names,
// the released FileDescription and ProductName); else kNotOurs, a damaged
// configuration among them (the exe would refuse to run). No single field
// tells ours from another vendor's Uninstall.exe, whose names may well be
// the same.
int OurUninstallerFlags(const WindowsOps& os, const char* path);

#endif  // UNINSTALL_INSTALLER_OURS_H
