// The character walk of the ANSI code page.
#include "uninstall/characters.h"

int CharacterSize(const WindowsOps& os, const char* text) {
  if (text[0] == '\0') return 0;
  if (!os.IsDBCSLeadByte(static_cast<BYTE>(text[0]))) return 1;
  return text[1] != '\0' ? 2 : 0;
}

bool IsWholeText(const WindowsOps& os, const char* text) {
  int size;
  while ((size = CharacterSize(os, text)) != 0) text += size;
  return *text == '\0';
}
