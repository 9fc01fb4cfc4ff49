// Text in a Windows code page, converted by the platform's own converter:
// iconv on Linux, MultiByteToWideChar and WideCharToMultiByte on Windows.
// Text of the tool itself (arguments, messages, file names) is UTF-8.
#ifndef PLATFORM_CODEPAGE_H
#define PLATFORM_CODEPAGE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // The same into *wide (emptied first); false instead of nothing.
  bool Widen(std::string_view bytes, std::u16string* wide) const;

  // Whether the byte begins a double-byte character.
  bool IsLeadByte(unsigned char byte) const { return leadBytes_[byte]; }

 private:
  explicit CodePage(unsigned number) : number_(number) {}
  unsigned number_;
  bool leadBytes_[256] = {};
  // Bytes 0x80-0x9F that iconv leaves undefined and Windows reads as the C1
  // control of the same value (1252: 0x81, 0x8D, 0x8F, 0x90, 0x9D; 932: 0x80).
  bool controlBytes_[256] = {};
  // Every character of a single- or double-byte code page, read once from
  // the converter when the page is opened: 256 single bytes, then 256
  // second bytes for each lead byte. A code point, or kNoCharacter.
  static constexpr std::uint32_t kNoCharacter = 0xFFFFFFFFu;
  struct Characters {
    std::uint32_t single[256];
    std::vector<std::uint32_t> pairs;  // pairs[pairIndex[lead] * 256 + second]
    std::int32_t pairIndex[256];
  };
  std::shared_ptr<const Characters> characters_;
  static std::shared_ptr<const Characters> ReadCharacters(unsigned number, const bool* leadBytes,
                                                          const bool* controlBytes);
};

// The code page that Windows programs use here: the system's ANSI code page
// on Windows, 1252 elsewhere.
unsigned DefaultCodePage();
// The OEM code page that goes with it: the system's on Windows, 850 elsewhere.
unsigned DefaultOemCodePage();

// UTF-16 as UTF-8, for messages: a surrogate without its pair as U+FFFD.
std::string Utf8(std::u16string_view wide);

// Whether text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// UTF-16 text (as the system holds names) as UTF-8; nothing for a surrogate
// without its pair.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);
// UTF-8 text (of the tool: arguments, file names) as UTF-16; nothing when it
// is not well-formed UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

#endif  // PLATFORM_CODEPAGE_H
