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

// The mark that decides the mode: the first "/", or the first "-" when the
// text holds no "/"; null when it holds neither.
static const char* FindModeMark(const char* argumentText) {
  const char* mark = FindByte(argumentText, '/');
  return mark != nullptr ? mark : FindByte(argumentText, '-');
}

static bool IsSilentMark(const char* mark) {
  return mark != nullptr && (mark[1] == 'S' || mark[1] == 's');
}

RunMode ParseRunMode(const char* argumentText) {
  return IsSilentMark(FindModeMark(argumentText)) ? Silent : Interactive;
}

bool ParseUpgrade(const char* argumentText) {
  const char* mark = FindModeMark(argumentText);
  if (!IsSilentMark(mark)) return false;
  static const char kLetters[] = "upgrade";
  // A word begins after a blank or control byte, which no double-byte
  // character holds, so its bytes are the characters they look like.
  for (const char* p = mark + 2; *p != '\0'; ++p) {
    if (*p != '/' || !IsBlankOrControl(p[-1])) continue;
    int i = 0;
    // ASCII case ignored: bit 0x20 set turns a capital letter into its small one.
    while (kLetters[i] != '\0' && (p[i + 1] | 0x20) == kLetters[i]) ++i;
    char after = p[i + 1];
    if (kLetters[i] == '\0' && (after == '\0' || IsBlankOrControl(after))) return true;
  }
  return false;
}
