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
  return a[i] == b[i];
}

bool CopyText(char* target, int size, const char* source) {
  if (size <= 0) return false;
  target[0] = '\0';
  return AppendText(target, size, source);
}

bool AppendText(char* target, int size, const char* source) {
  int start = TextLength(target);
  int added = TextLength(source);
  if (start + added >= size) return false;
  for (int i = 0; i <= added; ++i) target[start + i] = source[i];
  return true;
}

bool FormatText(char* target, int size, const char* format, const char* argument) {
  if (size <= 0) return false;
  int out = 0;
  bool filled = false;
  for (int i = 0; format[i] != '\0'; ++i) {
    const char* piece = nullptr;
    if (!filled && format[i] == '%' && format[i + 1] == 's') {
      piece = argument;
      filled = true;
      ++i;
    }
    int count = piece ? TextLength(piece) : 1;
    if (out + count >= size) {
      target[0] = '\0';
      return false;
    }
    for (int k = 0; k < count; ++k) target[out++] = piece ? piece[k] : format[i];
  }
  target[out] = '\0';
  return true;
}
