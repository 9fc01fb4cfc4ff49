// Windows' rules for names. The path rules follow RtlGetFullPathName_U and
// RtlIsDosDeviceName_U; the conformance suite checks each against Wine.
#include "platform/names.h"

#include <algorithm>
#include <optional>

#include "platform/codepage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cwctype>
#include <locale.h>
#endif

namespace names {

namespace {

template <typename Char>
bool IsSeparator(Char c) {
  return c == '\\' || c == '/';
}

template <typename Char>
bool IsPiece(std::basic_string_view<Char> text, Span span, const char* piece) {
  std::size_t length = std::char_traits<char>::length(piece);
  if (span.length != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[span.start + i] != static_cast<Char>(piece[i])) return false;
  }
  return true;
}

// The reading of a path, for bytes and for UTF-16 alike: next(i) is the
// index of the character after the one at i. Dots, spaces, colons and
// separators are single units in both, and never the second byte of a
// character.

// The form and the root: where the names below the root begin.
template <typename Char, typename Next>
std::size_t ReadRoot(std::basic_string_view<Char> text, Next next, PathParts* out) {
  std::size_t size = text.size();
  auto at = [&](std::size_t i) { return i < size ? text[i] : Char(0); };
  if (IsSeparator(at(0)) && IsSeparator(at(1))) {
    if ((at(2) == '.' || at(2) == '?') && (IsSeparator(at(3)) || size == 3)) {
      out->form = PathForm::Device;
      std::size_t from = std::min<std::size_t>(4, size);
      out->root = {0, from};
      return from;
    }
    // \\server\share: the server, its separators, the share.
    out->form = PathForm::Unc;
    std::size_t i = 2;
    while (i < size && !IsSeparator(text[i])) i = next(i);
    while (i < size && IsSeparator(text[i])) ++i;
    while (i < size && !IsSeparator(text[i])) i = next(i);
    out->root = {0, i};
    return i;
  }
  if (IsSeparator(at(0))) {
    out->form = PathForm::Rooted;
  } else if (size >= 2 && text[1] == ':' && next(0) == 1) {
    out->form = IsSeparator(at(2)) ? PathForm::DriveAbsolute : PathForm::DriveRelative;
    out->root = {0, 2};
    return 2;
  }
  return 0;
}

// The names from text[from] on, between separators, found by characters,
// each normalised as it ends: a name that a separator follows has another
// after it, or ends the path with that separator. The last name loses its
// trailing dots and spaces unless a separator ends the path.
template <typename Char, typename Next>
void ReadNames(std::basic_string_view<Char> text, std::size_t from, Next next, PathParts* out) {
  std::size_t size = text.size();
  bool separatorAtEnd = out->endsWithSeparator;
  std::size_t start = from;
  std::size_t lastStart = from;
  for (std::size_t i = from;;) {
    bool end = i >= size;
    if (!end && !IsSeparator(text[i])) {
      i = next(i);
      continue;
    }
    if (i > start) {
      Span piece = {start, i - start};
      bool followed = !end;
      if (IsPiece(text, piece, ".") || IsPiece(text, piece, "..")) {
        if (piece.length == 2 && !out->names.empty()) out->names.pop_back();
        if (!followed) separatorAtEnd = false;
      } else {
        if (followed && text[piece.start + piece.length - 1] == '.') --piece.length;
        out->names.push_back(piece);
      }
    }
    if (end) break;
    start = i + 1;
    lastStart = start;
    ++i;
  }
  out->lastPiece = {lastStart, size - lastStart};

  if (!separatorAtEnd && !out->names.empty()) {
    Span& last = out->names.back();
    while (last.length > 0 && (text[last.start + last.length - 1] == '.' ||
                               text[last.start + last.length - 1] == ' ')) {
      --last.length;
    }
    if (last.length == 0) {
      out->names.pop_back();
      separatorAtEnd = true;
    }
  }
  out->endsWithSeparator = separatorAtEnd;
}

template <typename Char, typename Next>
void Read(std::basic_string_view<Char> text, Next next, PathParts* out) {
  // Field by field: the names keep their room, for a caller that reads many paths.
  out->form = PathForm::Relative;
  out->root = Span();
  out->names.clear();
  std::size_t from = ReadRoot(text, next, out);
  out->onlySpaces = !text.empty() &&
                    std::all_of(text.begin(), text.end(), [](Char c) { return c == ' '; });
  out->endsWithSeparator = text.size() > from && IsSeparator(text[text.size() - 1]);
  ReadNames(text, from, next, out);
}

bool SameAscii(std::u16string_view text, const char* word) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 'a' + 'A');
    if (word[i] == 0 || c != static_cast<char16_t>(word[i])) return false;
  }
  return word[text.size()] == 0;
}

struct FoldTable {
  char16_t units[65536];
  FoldTable() {
#ifdef _WIN32
    for (unsigned c = 0; c < 65536; ++c) {
      WCHAR one = static_cast<WCHAR>(c);
      CharUpperBuffW(&one, 1);
      units[c] = static_cast<char16_t>(one);
    }
#else
    locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!unicode) unicode = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
    for (unsigned c = 0; c < 65536; ++c) {
      unsigned upper = c;
      bool surrogate = c >= 0xD800 && c <= 0xDFFF;
      if (unicode && !surrogate) {
        upper = static_cast<unsigned>(towupper_l(static_cast<wint_t>(c), unicode));
      }
      // One unit stays one unit, and no letter outside ASCII becomes an ASCII
      // one (dotless i, long s). Wine leaves the micro sign as it is.
      if (upper > 0xFFFF || (c >= 0x80 && upper < 0x80) || c == 0xB5) upper = c;
      units[c] = static_cast<char16_t>(upper);
    }
    if (unicode) freelocale(unicode);
#endif
  }
};

const FoldTable& Table() {
  static const FoldTable* table = new FoldTable();
  return *table;
}

// The length of the character at text[i]: 2 for a surrogate pair, else 1.
std::size_t CharacterLength(std::u16string_view text, std::size_t i) {
  bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
              text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
  return pair ? 2 : 1;
}

// The character's exact form in the code page, or nothing.
std::optional<std::string> Exactly(const CodePage& page, std::u16string_view character) {
  std::optional<std::string> utf8 = Utf16ToUtf8(character);
  return utf8 ? page.Encode(*utf8) : std::nullopt;
}

}  // namespace

std::size_t CharacterLength(const CodePage& page, std::string_view text, std::size_t i) {
  bool pair = page.IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
              text[i + 1] != 0;
  return pair ? 2 : 1;
}

void ReadPath(const CodePage& page, std::string_view path, PathParts* out) {
  Read(path, [&](std::size_t i) { return i + CharacterLength(page, path, i); }, out);
}

void ReadPath(std::u16string_view path, PathParts* out) {
  Read(path, [](std::size_t i) { return i + 1; }, out);
}

bool IsDeviceName(std::u16string_view piece) {
  std::size_t end = 0;
  while (end < piece.size() && piece[end] != '.' && piece[end] != ':') ++end;
  while (end > 0 && piece[end - 1] == ' ') --end;
  std::u16string_view name = piece.substr(0, end);
  switch (name.size()) {
    case 3:
      return SameAscii(name, "AUX") || SameAscii(name, "CON") || SameAscii(name, "NUL") ||
             SameAscii(name, "PRN");
    case 4:
      return (SameAscii(name.substr(0, 3), "COM") || SameAscii(name.substr(0, 3), "LPT")) &&
             name[3] >= '1' && name[3] <= '9';
    case 6:
      return SameAscii(name, "CONIN$");
    case 7:
      return SameAscii(name, "CONOUT$");
    default:
      return false;
  }
}

bool NamesDevice(PathForm form, std::u16string_view lastPiece) {
  if (form == PathForm::Unc || form == PathForm::Device) return false;
  return IsDeviceName(lastPiece);
}

NameProblem CheckName(std::u16string_view name) {
  NameProblem problem = NameProblem::None;
  for (char16_t c : name) {
    if (c < 0x20 || c == '"' || c == '*' || c == '<' || c == '>' || c == '?' || c == '|') {
      return NameProblem::InvalidCharacter;
    }
    if (c == ':') problem = NameProblem::Stream;
  }
  return problem;
}

std::u16string Widen(const CodePage& page, std::string_view bytes) {
  std::optional<std::u16string> whole = page.Widen(bytes);
  if (whole) return *whole;
  std::u16string wide;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length = CharacterLength(page, bytes, i);
    std::optional<std::u16string> one = page.Widen(bytes.substr(i, length));
    wide += one ? *one : std::u16string(1, u'\xFFFD');
    i += length;
  }
  return wide;
}

std::string Narrow(const CodePage& page, std::u16string_view text, char defaultChar,
                   bool* usedDefault) {
  std::string narrow;
  bool defaulted = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = CharacterLength(text, i);
    std::optional<std::string> exact = Exactly(page, text.substr(i, length));
    if (exact) {
      narrow += *exact;
    } else {
      narrow.push_back(defaultChar);
      defaulted = true;
    }
    i += length;
  }
  if (usedDefault != nullptr) *usedDefault = defaulted;
  return narrow;
}

std::vector<std::u16string> Lacking(const CodePage& page, std::u16string_view text) {
  std::vector<std::u16string> lacking;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = CharacterLength(text, i);
    std::u16string_view character = text.substr(i, length);
    if (!Exactly(page, character)) lacking.emplace_back(character);
    i += length;
  }
  return lacking;
}

char16_t FoldUnit(char16_t unit) { return Table().units[unit]; }

std::u16string Folded(std::u16string_view name) {
  const FoldTable& table = Table();
  std::u16string folded(name);
  for (char16_t& unit : folded) unit = table.units[unit];
  return folded;
}

void Fold(std::u16string* name) {
  const FoldTable& table = Table();
  for (char16_t& unit : *name) unit = table.units[unit];
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  const FoldTable& table = Table();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (table.units[a[i]] != table.units[b[i]]) return false;
  }
  return true;
}

bool ListsBefore(std::u16string_view a, std::u16string_view b) {
  const FoldTable& table = Table();
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = table.units[a[i]];
    char16_t y = table.units[b[i]];
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

int CompareOrdinal(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
  const FoldTable& table = Table();
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = ignoreCase ? table.units[a[i]] : a[i];
    char16_t y = ignoreCase ? table.units[b[i]] : b[i];
    if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  if (a.size() == b.size()) return CSTR_EQUAL;
  return a.size() < b.size() ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

LONG KeyPathError(std::u16string_view path) {
  if (path.size() > kAnsiKeyPathMax) return ERROR_MORE_DATA;
  if (!path.empty() && path[0] == '\\') return ERROR_BAD_PATHNAME;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '\\') continue;
    if (i - start > kKeyNameMax) return ERROR_INVALID_PARAMETER;
    start = i + 1;
  }
  return ERROR_SUCCESS;
}

std::vector<std::string> SplitKeyPath(const CodePage& page, std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size();) {
    if (i < path.size() && path[i] != '\\') {
      i += CharacterLength(page, path, i);
      continue;
    }
    if (i > start) parts.emplace_back(path.substr(start, i - start));
    start = ++i;
  }
  return parts;
}

}  // namespace names
