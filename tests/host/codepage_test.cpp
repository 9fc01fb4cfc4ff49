// Code pages through the platform's converter: exact both ways, never a
// best-fit stand-in, and the lead bytes of the double-byte code pages.
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

CodePage Open(unsigned number) {
  std::optional<CodePage> page = CodePage::Open(number);
  EXPECT_TRUE(page.has_value()) << number;
  return *page;
}

TEST(CodePage, ConvertsBothWaysExactly) {
  struct Case {
    unsigned codePage;
    const char* text;
    const char* bytes;
  } cases[] = {
      {1252, "C:\\Program Files\\Caf\u00e9", "C:\\Program Files\\Caf\xE9"},
      {1252, "\u20ac \u0152uvre \u2026", "\x80 \x8Cuvre \x85"},
      {932, "C:\\\u8868\u8a08\u7b97", "C:\\\x95\x5C\x8C\x76\x8E\x5A"},  // 0x5C as a second byte
      {932, "\uff71", "\xB1"},                                             // half-width katakana
      // Bytes that the code page leaves undefined but Windows reads as C1 controls.
      {1252, "a\u0081\u008d\u008f\u0090\u009d", "a\x81\x8D\x8F\x90\x9D"},
      {932, "\u0080\u00f7", "\x80\x81\x80"},  // 0x80 alone, and as a second byte
  };
  for (const Case& c : cases) {
    CodePage page = Open(c.codePage);
    EXPECT_EQ(page.Encode(c.text), std::optional<std::string>(c.bytes)) << c.text;
    EXPECT_EQ(page.Decode(c.bytes), std::optional<std::string>(c.text)) << c.text;
  }
}

TEST(CodePage, RefusesCharactersThatOnlyHaveABestFit) {
  struct Case {
    unsigned codePage;
    const char* text;
  } cases[] = {
      {1252, "\u03a9"},          // Greek omega: no form at all
      {1252, "\u0101"},          // a with macron: Windows would write a plain a
      {1252, "D\uff24emo"},      // fullwidth D: Windows would write D
      {1252, "\u2192"},          // arrow
      {932, "Caf\u00e9"},        // no accented letters in 932
      {932, "\u20ac"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Open(c.codePage).Encode(c.text), std::nullopt) << c.codePage << " " << c.text;
  }
}

TEST(CodePage, RefusesBytesThatAreNoCharacter) {
  struct Case {
    unsigned codePage;
    const char* bytes;
  } cases[] = {
      {932, "a\xA0"},      // undefined in 932
      {932, "a\xFD"},
      {932, "a\x95"},      // a lead byte at the end
      {932, "\x95\x20"},   // a lead byte before a byte that cannot follow it
  };
  for (const Case& c : cases) EXPECT_EQ(Open(c.codePage).Decode(c.bytes), std::nullopt) << c.bytes;
}

TEST(CodePage, LeadBytesAreThoseOfTheCodePage) {
  CodePage japanese = Open(932);
  for (int value = 0; value < 256; ++value) {
    bool lead = (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC);
    EXPECT_EQ(japanese.IsLeadByte(static_cast<unsigned char>(value)), lead) << value;
    EXPECT_FALSE(Open(1252).IsLeadByte(static_cast<unsigned char>(value))) << value;
  }
}

TEST(CodePage, UnknownCodePageIsRefused) { EXPECT_FALSE(CodePage::Open(12345).has_value()); }

TEST(Text, Utf16BecomesUtf8) {
  EXPECT_EQ(Utf8(u"C:\\Caf\u00e9\u8868\U0001F600"), "C:\\Caf\u00e9\u8868\U0001F600");
  EXPECT_EQ(Utf8(std::u16string(1, u'\xD800') + u"a"), "\uFFFDa");  // a lone surrogate
}

TEST(Text, Utf8IsRecognised) {
  EXPECT_TRUE(IsUtf8("Caf\xC3\xA9 \xE8\xA1\xA8 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsUtf8("Caf\xE9"));
  EXPECT_FALSE(IsUtf8("\xC0\xAF"));          // overlong slash
  EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));      // a surrogate
  EXPECT_FALSE(IsUtf8("\xE8\xA1"));          // cut short
}

// UTF-8 and UTF-16 both ways: a surrogate pair for a character past U+FFFF,
// nothing for a surrogate without its pair or for bytes that are no UTF-8.
TEST(Text, Utf8AndUtf16ConvertExactly) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"Caf\xC3\xA9", u"Caf\u00e9"},
      {"\xE8\xA1\xA8.txt", u"\u8868.txt"},
      {"a\xF0\x9F\x98\x80" "b", u"a\U0001F600b"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
  for (const char* bytes : {"Caf\xE9", "\xC0\xAF", "\xED\xA0\x80", "\xE8\xA1"}) {
    EXPECT_EQ(Utf8ToUtf16(bytes), std::nullopt) << bytes;
  }
  for (std::u16string lone : {std::u16string(u"a\xD83D"), std::u16string(u"\xDE00" u"b"),
                              std::u16string(u"\xDE00\xD83D")}) {
    EXPECT_EQ(Utf16ToUtf8(lone), std::nullopt);
    EXPECT_NE(Utf8(lone).find("\xEF\xBF\xBD"), std::string::npos) << "U+FFFD in messages";
  }
}

}  // namespace
