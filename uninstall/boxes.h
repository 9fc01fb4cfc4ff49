// The run's message boxes: the French ANSI texts of the unconfigured exe, or
// a configuration's UTF-16 texts in the user's language; none at all in a
// quiet /S run.
#ifndef UNINSTALL_BOXES_H
#define UNINSTALL_BOXES_H

#include "platform/windows_ops.h"
#include "uninstall/command_line.h"
#include "uninstall/configuration.h"

enum Box { ErrorBox, ConfirmBox, RightsBox, LeftoverBox, ClosingBox, InUseBox };

// What the run's boxes depend on: its configuration and its mode.
struct Dialogue {
  const Configuration* config;
  RunMode mode;
};

// ShowBox's answer when the box's text could not be built whole: nothing was
// shown, and nothing counts as the user's consent.
constexpr int kBoxNotBuilt = -1;

// Shows the box, with argument (ANSI) in place of the "%s" of the
// confirmation (the program name) and of the leftover warning (the install
// folder), and returns the button pressed; 0 when the box itself failed. In
// a quiet /S run nothing is shown and the answer is IDOK.
int ShowBox(const WindowsOps& os, const Dialogue& dialogue, Box box, const char* argument);

// The files-in-use box (Retry and Cancel), naming the programs that hold
// them (holders, UTF-16, zero-terminated) or, when holders is empty or the
// French ANSI box cannot spell it exactly, the program (ANSI). The answers
// of ShowBox: IDRETRY, IDCANCEL, 0, kBoxNotBuilt, or IDOK in a quiet /S run.
int ShowInUseBox(const WindowsOps& os, const Dialogue& dialogue, const WCHAR* holders,
                 const char* programName);

#endif  // UNINSTALL_BOXES_H
