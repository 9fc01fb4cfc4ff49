// The command line: where the argument text begins, and the switch in it.
#ifndef UNINSTALL_COMMAND_LINE_H
#define UNINSTALL_COMMAND_LINE_H

#include "platform/windows_ops.h"

enum RunMode { Interactive, Silent };

// The argument text inside commandLine (as GetCommandLineA returns it): what
// follows the program's own name and the control bytes and blanks after it.
const char* SkipProgramName(const WindowsOps& os, const char* commandLine);

// Silent when the first "/" (or, when there is none, the first "-") is
// followed by S or s; Interactive otherwise.
RunMode ParseRunMode(const char* argumentText);

// Whether a silent run is an earlier version's removal for an upgrade, which
// keeps the settings key: a word "/UPGRADE" (ASCII case ignored; blanks,
// control bytes or the text's ends around it) after the mark that made the
// run Silent. Only the installer passes it, as "/S /UPGRADE".
bool ParseUpgrade(const char* argumentText);

#endif  // UNINSTALL_COMMAND_LINE_H
