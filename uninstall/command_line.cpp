// Finds the argument text and reads the silent switch from it.
#include "uninstall/command_line.h"

#include "uninstall/characters.h"

static bool IsBlankOrControl(char byte) { return byte >= 0x01 && byte <= 0x20; }

const char* SkipProgramName(const WindowsOps& os, const char* commandLine) {
  const char* p = commandLine;
  if (*p == '"') {
    // The quoted name reaches to the next quote, found by characters: the
    // second byte of a double-byte character is never taken for it.
    p = FindCharacter(os, p + 1, '"');
    // The closing quote belongs to the name; without one the name reaches to
    // the end of the text, a lone lead byte there included.
    if (*p != '\0') ++p;
  } else {
    while (static_cast<unsigned char>(*p) > 0x20) ++p;
  }
  while (IsBlankOrControl(*p)) ++p;
  return p;
}

static const char* FindByte(const char* text, char value) {
  for (; *text != '\0'; ++text) {
    if (*text == value) return text;
  }
  return nullptr;
}

RunMode ParseRunMode(const char* argumentText) {
  const char* mark = FindByte(argumentText, '/');
  if (mark == nullptr) mark = FindByte(argumentText, '-');
  if (mark != nullptr && (mark[1] == 'S' || mark[1] == 's')) return Silent;
  return Interactive;
}
