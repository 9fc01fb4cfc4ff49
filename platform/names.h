// Windows' rules for names, on the host: how Win32 reads a path given in a
// code page (by characters, so the second byte 0x5C of a double-byte
// character is no backslash), how it normalises the path, how it compares
// names (case folded as Windows folds them), which names stand for devices,
// which it refuses, which key paths the ANSI registry functions take, and how
// GetModuleFileName cuts a path. The simulated Windows and install-log both
// follow these rules, and the conformance suite holds them against Wine.
#ifndef PLATFORM_NAMES_H
#define PLATFORM_NAMES_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

class CodePage;

namespace names {

// --- Paths.

// The forms Windows tells paths apart by (RtlDetermineDosPathNameType_U).
enum class PathForm {
  Relative,       // a\b: below the current folder
  Rooted,         // \a: below the current drive's root
  DriveRelative,  // C:a: below the current folder of drive C
  DriveAbsolute,  // C:\a
  Unc,            // \\server\share\a
  Device,         // \\.\a and \\?\a
};

// A part of the text a path was read from: text[start, start + length).
struct Span {
  std::size_t start = 0;
  std::size_t length = 0;
};

// A path as Win32 reads it (RtlGetFullPathName_U). '/' counts as '\'. The
// names below the root are normalised: empty ones vanish, "." goes, ".."
// takes the name before it away, a name followed by a separator loses one
// trailing dot, and the last name loses all its trailing dots and spaces
// unless the path ends in a separator; a last name made of dots and spaces
// only goes, and the path then ends in a separator ("a.txt\ " is "a.txt\").
// A relative form is normalised on its own: ".." never climbs above it.
struct PathParts {
  PathForm form = PathForm::Relative;
  Span root;                    // "C:" or "\\server\share"; empty for the other forms
  std::vector<Span> names;      // each a trimmed part of the text
  bool endsWithSeparator = false;
  Span lastPiece;               // the text after the last separator, as written
  bool onlySpaces = false;      // nothing but spaces: names no file at all
};

// The length in bytes of the character at text[i] in a code page, as
// MultiByteToWideChar reads one: 2 for a lead byte and the byte after it, 1
// for any other byte, and 1 for a lead byte that the text's end or a zero
// follows, which reads as no character of the code page. The one walk of
// the names in a code page.
std::size_t CharacterLength(const CodePage& page, std::string_view text, std::size_t i);

// Reads a path of bytes in a code page, by characters (CharacterLength).
void ReadPath(const CodePage& page, std::string_view path, PathParts* out);
// Reads a path in UTF-16.
void ReadPath(std::u16string_view path, PathParts* out);

// Whether a name is one of the DOS devices (NUL, CON, AUX, PRN, COM1-COM9,
// LPT1-LPT9, CONIN$, CONOUT$), as Windows tells them by the last piece of a
// path (RtlIsDosDeviceName_U): the piece cut at its first dot or colon and
// without its trailing spaces, in any case: "nul.txt", "Con", "aux .log",
// "COM1:". Such a path opens the device (or fails when the machine lacks
// it), never a file; a UNC path names no device.
bool IsDeviceName(std::u16string_view lastPiece);
bool NamesDevice(PathForm form, std::u16string_view lastPiece);

enum class NameProblem {
  None,
  InvalidCharacter,  // a control character or one of " * < > ? |: ERROR_INVALID_NAME
  Stream,            // a colon: the system reads "a:b" as stream b of a file a
};
NameProblem CheckName(std::u16string_view name);

// --- Names in a code page.

// The bytes in UTF-16, as the system converts file names: each byte or byte
// pair that the code page does not define becomes U+FFFD.
std::u16string Widen(const CodePage& page, std::string_view bytes);

// UTF-16 text in a code page as WideCharToMultiByte with WC_NO_BEST_FIT_CHARS
// writes it: character by character (a high surrogate with the low one after
// it is one character; any other surrogate is one alone), each in its own
// exact form, or defaultChar when it has none (a surrogate without its pair
// never has one), which sets *usedDefault. Never a best-fit stand-in.
std::string Narrow(const CodePage& page, std::u16string_view text, char defaultChar = '?',
                   bool* usedDefault = nullptr);
// The characters of text, split as Narrow splits them, that have no exact
// form in the code page, in their order.
std::vector<std::u16string> Lacking(const CodePage& page, std::u16string_view text);

// --- Comparing names.

// A UTF-16 unit in upper case, as Windows compares file, key and value names
// (one unit at a time: é and É, ａ and Ａ are the same name, ß and SS are not).
char16_t FoldUnit(char16_t unit);
std::u16string Folded(std::u16string_view name);
void Fold(std::u16string* name);
bool SameName(std::u16string_view a, std::u16string_view b);
// The order of a folder listing on NTFS (and under Wine): by name, unit by
// unit, after folding.
bool ListsBefore(std::u16string_view a, std::u16string_view b);
// What CompareStringOrdinal answers: CSTR_LESS_THAN, CSTR_EQUAL or
// CSTR_GREATER_THAN, unit by unit, each folded first when case is ignored
// (as the system compares names); a text that begins the other comes first.
int CompareOrdinal(std::u16string_view a, std::u16string_view b, bool ignoreCase);

// --- Registry key paths.

// RegCreateKeyExA, RegOpenKeyExA and RegDeleteKeyA convert an ANSI key path
// into the thread's buffer of MAX_PATH + 1 UTF-16 units: a path of more than
// 260 units fails with ERROR_MORE_DATA before any key is looked at. Each name
// of a key path holds at most 255 units (Windows: ERROR_INVALID_PARAMETER;
// Wine takes 256).
constexpr std::size_t kAnsiKeyPathMax = MAX_PATH;
constexpr std::size_t kKeyNameMax = 255;
// The error for a key path (in UTF-16) before any key is looked at, or
// ERROR_SUCCESS: over 260 units, a name over 255, a leading backslash
// (ERROR_BAD_PATHNAME).
LONG KeyPathError(std::u16string_view path);
// The names of a key path in a code page, split at its backslashes by
// characters; empty names (a doubled or trailing backslash) are dropped.
std::vector<std::string> SplitKeyPath(const CodePage& page, std::string_view path);

// --- The module path.

// How GetModuleFileNameA and W copy a path into buffer[size]: a path that
// fits is copied with its zero and its length returned; one that does not is
// cut to size - 1 units and terminated (since Vista; XP and Wine leave the
// buffer unterminated), and size is returned with the cut flag set.
struct ModulePathCopy {
  DWORD result = 0;
  bool cut = false;  // ERROR_INSUFFICIENT_BUFFER
};
template <typename Char, typename Text>
ModulePathCopy CopyModulePath(const Text& path, Char* buffer, DWORD size) {
  ModulePathCopy copy;
  if (size == 0) {
    copy.cut = true;
    return copy;
  }
  DWORD copied = path.size() < size ? static_cast<DWORD>(path.size()) : size - 1;
  for (DWORD i = 0; i < copied; ++i) buffer[i] = static_cast<Char>(path[i]);
  buffer[copied] = 0;
  copy.cut = path.size() >= size;
  copy.result = copy.cut ? size : copied;
  return copy;
}

}  // namespace names

#endif  // PLATFORM_NAMES_H
