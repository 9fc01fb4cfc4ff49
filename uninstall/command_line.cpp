// Finds the argument text and reads the silent switch from it.
#include "uninstall/command_line.h"

static bool IsBlankOrControl(unsigned char byte) { return byte >= 0x01 && byte <= 0x20; }

const char* SkipProgramName(const WindowsOps& os, const char* commandLine) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(commandLine);
  if (*p == '"') {
    // The quoted name reaches to the next quote; the second byte of a
    // double-byte character is never taken for it.
    ++p;
    while (*p != '\0' && *p != '"') {
      if (os.IsDBCSLeadByte(*p) && p[1] != '\0') ++p;
      ++p;
    }
    if (*p == '"') ++p;
  } else {
    while (*p > 0x20) ++p;
  }
  while (IsBlankOrControl(*p)) ++p;
  return reinterpret_cast<const char*>(p);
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
