// Test helper: the Windows-1252 bytes of a text written in UTF-8, so the
// expected messages can be spelled in the tests as a reader sees them.
// Covers ASCII and the Latin-1 letters (U+00A0 to U+00FF), which Windows-1252
// stores as the same byte values.
#ifndef TESTS_SUPPORT_CP1252_H
#define TESTS_SUPPORT_CP1252_H

#include <stdexcept>
#include <string>

inline std::string Cp1252(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      unsigned char next = static_cast<unsigned char>(utf8[++i]);
      out += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
    } else {
      throw std::invalid_argument("Cp1252: character outside Latin-1");
    }
  }
  return out;
}

#endif  // TESTS_SUPPORT_CP1252_H
