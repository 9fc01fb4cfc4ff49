// The leftover check. Our own executable is still in the folder while it
// runs, so it is always one of the entries counted: two mean a leftover.
#include "uninstall/leftover_check.h"

#include "uninstall/text.h"

static const int kLeftoverThreshold = 2;

bool CheckLeftovers(const WindowsOps& os, const char* installFolder, const Dialogue& dialogue) {
  char pattern[MAX_PATH];
  if (!CopyText(pattern, sizeof pattern, installFolder) ||
      !AppendText(pattern, sizeof pattern, "\\*.*")) {
    return false;
  }

  WIN32_FIND_DATAA entry;
  HANDLE find = os.FindFirstFileA(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) return false;

  // "." and ".." are passed over, and so, by an exe that nobody configured,
  // is any other name that begins with a dot. A configured exe counts such
  // a name: it keeps the folder as any entry does.
  bool countDotNames = IsConfigured(*dialogue.config);
  int count = 0;
  bool found = false;
  for (;;) {
    // After a first dot, "." ends at the next byte and ".." at the one after.
    const char* name = entry.cFileName;
    if (name[0] != '.' || (countDotNames && name[name[1] == '.' ? 2 : 1] != '\0')) ++count;
    if (count >= kLeftoverThreshold) {
      found = true;
      break;
    }
    if (!os.FindNextFileA(find, &entry)) break;
  }
  // Released before the box, so the folder is not held while the user looks.
  os.FindClose(find);
  if (found) ShowBox(os, dialogue, LeftoverBox, installFolder);
  return found;
}
