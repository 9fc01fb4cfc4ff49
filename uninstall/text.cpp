// Bounded byte-string helpers: the product links no C runtime.
#include "uninstall/text.h"

int TextLength(const char* text) {
  int length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

bool SameText(const char* a, const char* b) {
  int i = 0;
  while (a[i] != '\0' && a[i] == b[i]) ++i;
  // "ab" against "abc" stops at index 2, where the zero differs from 'c'.
  return a[i] == b[i];
}

bool CopyText(char* target, int size, const char* source) {
  if (size <= 0) return false;
  // AppendText measures target first, so target must already hold a string.
  target[0] = '\0';
  return AppendText(target, size, source);
}

bool AppendText(char* target, int size, const char* source) {
  int start = TextLength(target);
  int added = TextLength(source);
  // With size 4, three characters fit; a fourth would leave no room for the zero.
  if (start + added >= size) return false;
  for (int i = 0; i <= added; ++i) target[start + i] = source[i];
  return true;
}

void WidenAscii(WCHAR* target, const char* ascii) {
  int i = 0;
  do {
    target[i] = static_cast<BYTE>(ascii[i]);
  } while (ascii[i++] != '\0');
}
