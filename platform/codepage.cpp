// Code-page conversion through the platform's converter. Every conversion is
// strict: a byte sequence or character the other side lacks fails it.
#include "platform/codepage.h"

#include <algorithm>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <map>
#include <iconv.h>
#endif

namespace {

#ifdef _WIN32

// MultiByteToWideChar refuses a length of zero with the same 0 it returns for a bad sequence, so
// empty text is answered before it is asked. The first call measures and checks, the second fills
// a buffer of exactly that many units. The length is passed explicitly, so no terminator is
// converted or counted.
std::optional<std::u16string> ToWide(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return std::u16string();
  int size = static_cast<int>(bytes.size());
  int count = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (count <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, &wide[0], count);
  return std::u16string(wide.begin(), wide.end());
}

// Measures, then converts, as ToWide does. Empty text gets its answer first because the converter
// reports a zero length as a failure.
std::optional<std::string> FromWide(UINT codePage, const std::u16string& text) {
  if (text.empty()) return std::string();
  std::wstring wide(text.begin(), text.end());
  int size = static_cast<int>(wide.size());
  // UTF-8 takes neither flag nor the used-default report; it has no best fit.
  DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* used = codePage == CP_UTF8 ? nullptr : &usedDefault;
  int count = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, used);
  // With best fit off, a character that the code page lacks is still counted, as the default
  // character. A positive count therefore proves nothing by itself; usedDefault is what turns such
  // text away.
  if (count <= 0 || usedDefault) return std::nullopt;
  std::string bytes(static_cast<size_t>(count), '\0');
  // The same text as the call that measured it: no default character now either.
  WideCharToMultiByte(codePage, flags, wide.data(), size, &bytes[0], count, nullptr, nullptr);
  return bytes;
}

#else

// The converter's name for a code page number: 1252 gives "CP1252", while 65001 gives "UTF-8".
std::string IconvName(unsigned codePage) {
  return codePage == 65001 ? std::string("UTF-8") : "CP" + std::to_string(codePage);
}

// Converts with iconv; nothing on an invalid, incomplete or irreversible sequence.
// One converter for each pair of encodings, opened once: iconv_open loads
// its tables anew on every call.
struct Converters {
  // Keyed by (from, to). A pair that iconv_open refused is kept as well, as iconv_t(-1), so it is
  // not tried again; whoever takes an entry has to test for that value.
  std::map<std::pair<std::string, std::string>, iconv_t> open;
  ~Converters() {
    for (auto& entry : open) {
      if (entry.second != reinterpret_cast<iconv_t>(-1)) iconv_close(entry.second);
    }
  }
};

// Returns the shared converter for the pair, opening it on first use. It belongs to the static
// map, so callers must not close it.
iconv_t Converter(const std::string& from, const std::string& to) {
  static Converters converters;
  auto found = converters.open.find({from, to});
  if (found == converters.open.end()) {
    // The key is (from, to), but iconv_open takes the target encoding first.
    found = converters.open.emplace(std::make_pair(from, to),
                                    iconv_open(to.c_str(), from.c_str())).first;
  }
  iconv_t converter = found->second;
  // Called with null pointers, iconv goes back to its initial state. The converter may have been
  // left in the middle of a character by a conversion that failed, and that must not leak into the
  // next one.
  if (converter != reinterpret_cast<iconv_t>(-1)) iconv(converter, nullptr, nullptr, nullptr, nullptr);
  return converter;
}

// Converts the input in chunks of up to 4096 output bytes. Empty input never enters the loop and
// gives an empty string, provided that the converter exists.
std::optional<std::string> Iconv(const std::string& from, const std::string& to,
                                 std::string_view input) {
  iconv_t converter = Converter(from, to);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string output;
  // iconv's parameter is a pointer to non-const char, though it only moves the pointer and leaves
  // the input bytes as they are.
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  bool ok = true;
  while (inLeft > 0 && ok) {
    char chunk[4096];
    char* out = chunk;
    size_t outLeft = sizeof chunk;
    size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    output.append(chunk, static_cast<size_t>(out - chunk));
    // E2BIG only means that the chunk is full: in and inLeft have already moved on, so the next
    // turn continues with the rest. Any other error is an invalid or incomplete sequence. A
    // positive result counts characters converted irreversibly, which strict conversion refuses
    // too.
    if (done == static_cast<size_t>(-1)) ok = errno == E2BIG;
    else if (done != 0) ok = false;
  }
  if (!ok) return std::nullopt;
  return output;
}

// Naming the byte order in "UTF-16LE" keeps iconv from writing a byte order mark first. The units
// are put together low byte first, whatever the byte order of the machine: the bytes AC 20 become
// 0x20AC.
std::optional<std::u16string> ToWide(const std::string& from, std::string_view bytes) {
  std::optional<std::string> raw = Iconv(from, "UTF-16LE", bytes);
  if (!raw) return std::nullopt;
  std::u16string wide;
  for (size_t i = 0; i + 1 < raw->size(); i += 2) {
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>((*raw)[i]) |
                                         static_cast<unsigned char>((*raw)[i + 1]) << 8));
  }
  return wide;
}

#endif

}  // namespace

#ifndef _WIN32
// Each character once through iconv: the tables then convert without it.
std::shared_ptr<const CodePage::Characters> CodePage::ReadCharacters(unsigned number,
                                                                     const bool* leadBytes,
                                                                     const bool* controlBytes) {
  // Read once for each code page, however often it is opened.
  static std::map<unsigned, std::shared_ptr<const Characters>> read;
  // The table depends on the number alone here, since Open derives both byte arrays from the same
  // converter each time. Copies of a CodePage and later openings all share one table.
  auto known = read.find(number);
  if (known != read.end()) return known->second;
  auto table = std::make_shared<Characters>();
  // The map and the local pointer share one object, so the entries filled in below are seen
  // through the map too.
  read[number] = table;
  std::string name = IconvName(number);
  // Gives the one code point that a byte sequence stands for. A sequence that iconv turns into two
  // separate characters does not fit into a table entry and counts as no character; two units are
  // accepted only as a surrogate pair.
  auto codePoint = [&](std::string_view bytes) {
    std::optional<std::u16string> wide = ToWide(name, bytes);
    if (!wide || wide->empty() || wide->size() > 2) return kNoCharacter;
    if (wide->size() == 1) {
      char16_t unit = (*wide)[0];
      return unit >= 0xD800 && unit <= 0xDFFF ? kNoCharacter : static_cast<std::uint32_t>(unit);
    }
    char16_t high = (*wide)[0];
    char16_t low = (*wide)[1];
    if (high < 0xD800 || high > 0xDBFF || low < 0xDC00 || low > 0xDFFF) return kNoCharacter;
    // For D840 DC0B: 0x10000 + (0x40 << 10) + 0x0B = 0x2000B.
    return 0x10000 + ((static_cast<std::uint32_t>(high) - 0xD800) << 10) + (low - 0xDC00u);
  };
  std::int32_t leads = 0;
  for (int octet = 0; octet < 256; ++octet) {
    char one = static_cast<char>(octet);
    // Lead bytes are numbered in the order they are met, from 0; -1 marks a byte that stands
    // alone. The number selects the lead byte's row of 256 entries in pairs.
    table->pairIndex[octet] = leadBytes[octet] ? leads++ : -1;
    // The control bytes take their own value without a conversion, because iconv refuses them. A
    // lead byte has no meaning alone, so only its pairs are looked up.
    table->single[octet] = leadBytes[octet]      ? kNoCharacter
                           : controlBytes[octet] ? static_cast<std::uint32_t>(octet)
                                                 : codePoint(std::string_view(&one, 1));
  }
  // Filling with kNoCharacter settles the entries for second byte 0, which the loop below leaves
  // out.
  table->pairs.assign(static_cast<std::size_t>(leads) * 256, kNoCharacter);
  for (int lead = 0; lead < 256; ++lead) {
    if (table->pairIndex[lead] < 0) continue;
    // A lead byte before the zero that ends a string is no character.
    for (int second = 1; second < 256; ++second) {
      char pair[2] = {static_cast<char>(lead), static_cast<char>(second)};
      // With the third lead byte (index 2) and second byte 0x41 the entry is 2 * 256 + 65 = 577.
      table->pairs[static_cast<std::size_t>(table->pairIndex[lead]) * 256 + second] =
          codePoint(std::string_view(pair, 2));
    }
  }
  return table;
}
#endif

// Learns how each byte behaves before anything is converted, as the other methods rely on
// leadBytes_ and, off Windows, on controlBytes_ and characters_.
std::optional<CodePage> CodePage::Open(unsigned number) {
  CodePage page(number);
#ifdef _WIN32
  if (!IsValidCodePage(number)) return std::nullopt;
  for (int octet = 0; octet < 256; ++octet) {
    page.leadBytes_[octet] = IsDBCSLeadByteEx(number, static_cast<BYTE>(octet)) != FALSE;
  }
#else
  iconv_t converter = Converter(IconvName(number), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // A lead byte alone is an incomplete character; iconv tells it by EINVAL.
  // UTF-8 has no lead bytes in the Windows sense.
  if (number != 65001) {
    // Bytes below 0x80 are not probed: they keep false in both arrays and so count as single
    // bytes.
    for (int octet = 0x80; octet < 256; ++octet) {
      char in[1] = {static_cast<char>(octet)};
      char out[8];
      char* inPointer = in;
      char* outPointer = out;
      size_t inLeft = 1;
      size_t outLeft = sizeof out;
      size_t done = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
      page.leadBytes_[octet] = done == static_cast<size_t>(-1) && errno == EINVAL;
      // EILSEQ says that the byte is invalid, not just incomplete. The limit of 0x9F keeps
      // undefined bytes from 0xA0 up out of this, so they still fail to decode.
      page.controlBytes_[octet] = octet <= 0x9F && done == static_cast<size_t>(-1) &&
                                  errno == EILSEQ;
      // The converter is the shared one, and each byte has to be judged from the initial state,
      // not as the continuation of the one before.
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    // Has to follow the loop, since the table is built from both finished arrays. UTF-8 gets no
    // table, and the null characters_ sends Decode and Widen the other way.
    page.characters_ = ReadCharacters(page.number_, page.leadBytes_, page.controlBytes_);
  }
#endif
  return page;
}

std::optional<std::string> CodePage::Decode(std::string_view bytes) const {
#ifdef _WIN32
  std::optional<std::u16string> wide = ToWide(number_, bytes);
  if (!wide) return std::nullopt;
  return FromWide(CP_UTF8, *wide);
#else
  // Decode calls Widen only with a table, and Widen calls Decode only without one, so the two
  // never go round in a circle.
  if (characters_) {
    std::u16string wide;
    if (!Widen(bytes, &wide)) return std::nullopt;
    return Utf8(wide);
  }
  std::string text;
  std::size_t run = 0;  // the first byte not converted yet
  std::size_t i = 0;
  // Collects bytes into a run for iconv. For UTF-8 no byte is marked as lead or control, so the
  // whole input is one run and iconv's strict pass is what checks it.
  for (;;) {
    bool atEnd = i >= bytes.size();
    unsigned char octet = atEnd ? 0 : static_cast<unsigned char>(bytes[i]);
    if (!atEnd && !controlBytes_[octet]) {
      // A lead byte at the end stays in the run, where iconv refuses it.
      i = std::min(i + (leadBytes_[octet] ? 2 : 1), bytes.size());
      continue;
    }
    std::optional<std::string> converted =
        Iconv(IconvName(number_), "UTF-8", bytes.substr(run, i - run));
    if (!converted) return std::nullopt;
    text += *converted;
    if (atEnd) return text;
    text += {static_cast<char>(0xC2), static_cast<char>(octet)};  // U+0080-U+009F
    run = ++i;
  }
#endif
}

std::optional<std::string> CodePage::Encode(std::string_view utf8) const {
#ifdef _WIN32
  std::optional<std::u16string> wide = ToWide(CP_UTF8, utf8);
  if (!wide) return std::nullopt;
  std::optional<std::string> bytes = FromWide(number_, *wide);
#else
  std::optional<std::string> bytes = std::string();
  std::size_t run = 0;
  // The index goes one past the last byte so that the final run is converted too. A failed run
  // empties bytes, which ends the loop.
  for (std::size_t i = 0; i <= utf8.size() && bytes; ++i) {
    // U+0080-U+009F are C2 and the byte itself in UTF-8. C2 is never a continuation byte, so this
    // cannot match inside another character.
    bool control = i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i]) == 0xC2 &&
                   controlBytes_[static_cast<unsigned char>(utf8[i + 1])];
    if (i < utf8.size() && !control) continue;
    std::optional<std::string> converted = Iconv("UTF-8", IconvName(number_), utf8.substr(run, i - run));
    if (!converted) bytes = std::nullopt;
    else *bytes += *converted;
    // Steps over the C2 and copies the byte after it. In code page 1252, 61 C2 81 62 converts the
    // run 61, copies 81, then converts 62, giving 61 81 62.
    if (control && bytes) *bytes += utf8[++i];
    run = i + 1;
  }
#endif
  // Only a form that reads back as the same text is exact.
  if (!bytes || Decode(*bytes) != std::string(utf8)) return std::nullopt;
  return bytes;
}

std::optional<std::u16string> CodePage::Widen(std::string_view bytes) const {
  std::u16string wide;
  if (!Widen(bytes, &wide)) return std::nullopt;
  return wide;
}

// Looks each character up in the table, without iconv. The contents of *wide count only when the
// result is true.
bool CodePage::Widen(std::string_view bytes, std::u16string* wide) const {
  wide->clear();
#ifdef _WIN32
  std::optional<std::u16string> converted = ToWide(number_, bytes);
  if (!converted) return false;
  *wide = *converted;
  return true;
#else
  if (!characters_) {
    // Through Decode, which reads the C1 bytes as Windows does.
    std::optional<std::string> text = Decode(bytes);
    std::optional<std::u16string> converted = text ? ToWide("UTF-8", *text) : std::nullopt;
    if (!converted) return false;
    *wide = *converted;
    return true;
  }
  const Characters& table = *characters_;
  // At most two units a byte (a code point past U+FFFF from a byte pair).
  wide->resize(2 * bytes.size());
  // The string has its largest size already, so the loop writes by index without growing it. For
  // empty input this points at the terminator, and nothing is written.
  char16_t* out = &(*wide)[0];
  std::size_t n = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char octet = static_cast<unsigned char>(bytes[i]);
    std::uint32_t code = table.single[octet];
    if (table.pairIndex[octet] >= 0) {
      // A lead byte as the last byte has no second byte to look up.
      if (i + 1 == bytes.size()) return false;
      unsigned char second = static_cast<unsigned char>(bytes[++i]);
      code = table.pairs[static_cast<std::size_t>(table.pairIndex[octet]) * 256 + second];
    }
    if (code == kNoCharacter) {
      wide->clear();
      return false;
    }
    if (code > 0xFFFF) {
      // Splits into a surrogate pair, undoing what codePoint put together: 0x2000B leaves 0x1000B,
      // whose upper bits 0x40 give D840 and lower ten bits 0x0B give DC0B.
      code -= 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 + (code >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out[n++] = static_cast<char16_t>(code);
    }
  }
  // Cuts off the units reserved but not used.
  wide->resize(n);
  return true;
#endif
}

unsigned DefaultCodePage() {
#ifdef _WIN32
  return GetACP();
#else
  return 1252;
#endif
}

unsigned DefaultOemCodePage() {
#ifdef _WIN32
  return GetOEMCP();
#else
  return 850;
#endif
}

std::string Utf8(std::u16string_view wide) {
  // Well-formed text, the usual case, is done here without a copy.
  std::optional<std::string> exact = Utf16ToUtf8(wide);
  if (exact) return *exact;
  std::u16string paired(wide);
  for (std::size_t i = 0; i < paired.size(); ++i) {
    bool high = paired[i] >= 0xD800 && paired[i] <= 0xDBFF;
    bool low = paired[i] >= 0xDC00 && paired[i] <= 0xDFFF;
    if (high && i + 1 < paired.size() && paired[i + 1] >= 0xDC00 && paired[i + 1] <= 0xDFFF) {
      // Steps over the low half as well, which would otherwise be taken for a surrogate without
      // its pair on the next turn.
      ++i;
    } else if (high || low) {
      paired[i] = 0xFFFD;
    }
  }
  // No lone surrogate is left, the only thing Utf16ToUtf8 refuses, so the result can be taken
  // without a test.
  return *Utf16ToUtf8(paired);
}

bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra;
    unsigned long code;
    if (c < 0x80) {
      // The lead byte tells how many bytes follow and gives the top bits. C0 and C1 could only
      // begin overlong forms and F5 upward only values past U+10FFFF, so they fall through to the
      // refusal.
      extra = 0, code = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, code = c & 0x07;
    } else {
      return false;
    }
    // The character needs extra + 1 bytes; this also keeps the loop below within the text.
    if (text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Six bits from each byte: E2 82 AC goes 0x02, 0x82, 0x20AC.
      code = code << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters.
    if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (extra == 3 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
  std::string utf8;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned long code = text[i];
    if (code >= 0xD800 && code <= 0xDFFF) {
      // Refuses a low surrogate that comes first, a high one at the end, and a high one followed
      // by anything but a low one.
      if (code > 0xDBFF || i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
        return std::nullopt;
      }
      // Takes in the second unit as well: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00u);
    }
    if (code < 0x80) {
      utf8.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | code >> 6));
      utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      // U+20AC becomes E2 82 AC: the top four bits, then twice six.
      utf8.push_back(static_cast<char>(0xE0 | code >> 12));
      utf8.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xF0 | code >> 18));
      utf8.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return utf8;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
  // The loop below reads continuation bytes without looking at the size, which only holds for text
  // that has passed this check.
  if (!IsUtf8(text)) return std::nullopt;
  std::u16string wide;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // The shift makes the mask for the lead byte's own bits: 0x1F, 0x0F or 0x07 for one, two or
    // three bytes to follow.
    unsigned long code = extra == 0 ? c : c & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) code = code << 6 | (text[i + k] & 0x3F);
    if (code >= 0x10000) {
      code -= 0x10000;
      wide.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      wide.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      wide.push_back(static_cast<char16_t>(code));
    }
    i += extra + 1;
  }
  return wide;
}
