// The leftover check. Our own executable is still in the folder while it
// runs, so it is always one of the entries counted: two mean a leftover.
#include "uninstall/leftover_check.h"

#include "uninstall/messages.h"
#include "uninstall/run.h"
#include "uninstall/text.h"

static const int kLeftoverThreshold = 2;

void CheckLeftovers(const WindowsOps& os, const char* logPath, char* nameBuffer,
                    char* textBuffer) {
  // The pattern: the log path up to and with its last backslash, then "*.*".
  if (!CopyText(nameBuffer, MAX_PATH, logPath)) return;
  int backslash = FindLastByte(nameBuffer, '\\');
  if (backslash < 0) return;
  nameBuffer[backslash + 1] = '\0';
  if (!AppendText(nameBuffer, MAX_PATH, "*.*")) return;

  WIN32_FIND_DATAA entry;
  HANDLE find = os.FindFirstFileA(nameBuffer, &entry);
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

  // The folder without its trailing backslash: "C:" for a drive's root.
  nameBuffer[backslash] = '\0';
  FormatText(textBuffer, kTextBufferSize, kLeftoverFormat, nameBuffer);
  os.MessageBoxA(nullptr, textBuffer, kLeftoverTitle, MB_OK);
}
