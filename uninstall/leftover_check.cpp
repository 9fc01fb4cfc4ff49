// The leftover check. Our own executable is still in the folder while it
// runs, so it is always one of the entries counted: two mean a leftover.
#include "uninstall/leftover_check.h"

#include "uninstall/messages.h"
#include "uninstall/text.h"

static const int kLeftoverThreshold = 2;

void CheckLeftovers(const WindowsOps& os, const char* installFolder, char* patternBuffer,
                    int patternSize, char* textBuffer, int textSize) {
  if (!CopyText(patternBuffer, patternSize, installFolder) ||
      !AppendText(patternBuffer, patternSize, "\\*.*")) {
    return;
  }

  WIN32_FIND_DATAA entry;
  HANDLE find = os.FindFirstFileA(patternBuffer, &entry);
  if (find == INVALID_HANDLE_VALUE) return;

  // "." and "..", and any other name that begins with a dot, are passed over.
  int count = 0;
  bool found = false;
  for (;;) {
    if (entry.cFileName[0] != '.') ++count;
    if (count >= kLeftoverThreshold) {
      found = true;
      break;
    }
    if (!os.FindNextFileA(find, &entry)) break;
  }
  // Released before the box, so the folder is not held while the user looks.
  os.FindClose(find);
  if (!found) return;

  FormatText(textBuffer, textSize, kLeftoverFormat, installFolder);
  os.MessageBoxA(nullptr, textBuffer, kLeftoverTitle, MB_OK);
}
