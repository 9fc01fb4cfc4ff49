// The character walk of the ANSI code page.
#include "uninstall/characters.h"

int CharacterSize(const WindowsOps& os, const char* text) {
  if (text[0] == '\0') return 0;
  if (!os.IsDBCSLeadByte(static_cast<BYTE>(text[0]))) return 1;
  return text[1] != '\0' ? 2 : 0;
}

const char* FindCharacter(const WindowsOps& os, const char* text, char value) {
  int size;
  while ((size = CharacterSize(os, text)) != 0 && (size == 2 || *text != value)) text += size;
  return text;
}

int ExactAnsi(const WindowsOps& os, const WCHAR* text, char* ansi, int size) {
  BOOL usedDefault = FALSE;
  bool utf8 = os.GetACP() == CP_UTF8;
  int written = os.WideCharToMultiByte(CP_ACP, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS,
                                       text, -1, ansi, size, nullptr, utf8 ? nullptr : &usedDefault);
  return usedDefault ? 0 : written;
}
