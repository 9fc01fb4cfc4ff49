// UTF-16 text as the include's plugin hands it to the rules (zero-terminated
// WCHAR units), to and from the tests' own strings.
#ifndef TESTS_SUPPORT_WIDE_TEXT_H
#define TESTS_SUPPORT_WIDE_TEXT_H

#include <string>
#include <vector>

#include "platform/win_types.h"

// text's units with a zero after them.
inline std::vector<WCHAR> Wide(const std::u16string& text) {
  std::vector<WCHAR> units(text.begin(), text.end());
  units.push_back(0);
  return units;
}

// The units up to the zero.
inline std::u16string Text(const WCHAR* units) {
  std::u16string text;
  for (; *units != 0; ++units) text.push_back(static_cast<char16_t>(*units));
  return text;
}

#endif  // TESTS_SUPPORT_WIDE_TEXT_H
