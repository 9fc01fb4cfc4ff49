// Text in a Windows code page, converted by the platform's own converter:
// iconv on Linux, MultiByteToWideChar and WideCharToMultiByte on Windows.
// Text of the tool itself (arguments, messages, file names) is UTF-8.
#ifndef PLATFORM_CODEPAGE_H
#define PLATFORM_CODEPAGE_H

#include <optional>
#include <string>
#include <string_view>

class CodePage {
 public:
  // The code page, or nothing when the platform cannot convert it.
  static std::optional<CodePage> Open(unsigned number);

  unsigned number() const { return number_; }

  // The bytes as UTF-8; nothing when a byte or byte pair is no character of
  // the code page (a lead byte at the end included).
  std::optional<std::string> Decode(std::string_view bytes) const;

  // The UTF-8 text in the code page, exactly: nothing when a character has no
  // form of its own there. Never a best-fit stand-in.
  std::optional<std::string> Encode(std::string_view utf8) const;

  // The text as UTF-16, as the system holds names; nothing as for Decode.
  std::optional<std::u16string> Widen(std::string_view bytes) const;

  // Whether the byte begins a double-byte character.
  bool IsLeadByte(unsigned char byte) const { return leadBytes_[byte]; }

 private:
  explicit CodePage(unsigned number) : number_(number) {}
  unsigned number_;
  bool leadBytes_[256] = {};
  // Bytes 0x80-0x9F that iconv leaves undefined and Windows reads as the C1
  // control of the same value (1252: 0x81, 0x8D, 0x8F, 0x90, 0x9D; 932: 0x80).
  bool controlBytes_[256] = {};
};

// The code page that Windows programs use here: the system's ANSI code page
// on Windows, 1252 elsewhere.
unsigned DefaultCodePage();

// UTF-8 text in upper case, the way Windows compares file names; invalid
// UTF-8 comes back unchanged.
std::string UpperCase(std::string_view utf8);

// Whether text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// UTF-16 text (as the system holds names) as UTF-8; nothing for a surrogate
// without its pair.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

#endif  // PLATFORM_CODEPAGE_H
