// UTF-16 services of the simulated machine: WideCharToMultiByte with the
// system's tables (exact forms only: a character without one becomes the
// default character), CompareStringOrdinal with Windows' folding of names,
// MessageBoxW and the user's interface language.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/names.h"
#include "platform/sim/sim_state.h"

namespace sim {

namespace {

std::u16string Wide(LPCWSTR text, int size) {
  std::u16string wide;
  if (text == nullptr) return wide;
  if (size < 0) {
    for (int i = 0; text[i] != 0; ++i) wide.push_back(static_cast<char16_t>(text[i]));
  } else {
    for (int i = 0; i < size; ++i) wide.push_back(static_cast<char16_t>(text[i]));
  }
  return wide;
}

}  // namespace

int WINAPI SimWideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int size, LPSTR bytes,
                                  int bytesSize, LPCSTR defaultChar, LPBOOL usedDefault) {
  Machine::State& state = ActiveState();
  std::u16string wide = Wide(text, size);
  CallScope call(state, "WideCharToMultiByte",
                 {Hex(codePage), Hex(flags), text ? Utf8(wide) : "(null)",
                  Hex(static_cast<uint32_t>(size)), Pointer(bytes),
                  Hex(static_cast<uint32_t>(bytesSize)), Pointer(defaultChar),
                  Pointer(usedDefault)});
  if (usedDefault != nullptr) *usedDefault = FALSE;
  if (call.Failing()) return call.Return(0);
  UINT number = ActualCodePage(state, codePage);
  if (!KnownCodePage(number) || text == nullptr || size == 0 || bytesSize < 0 || (bytesSize > 0 && bytes == nullptr)) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return call.Return(0);
  }
  // Only the exact conversion is modelled: the product asks for no other.
  // UTF-8 refuses the default character and its report, and the flag of the
  // other code pages; it takes WC_ERR_INVALID_CHARS, which they refuse.
  bool utf8 = number == CP_UTF8;
  if (utf8 && (defaultChar != nullptr || usedDefault != nullptr)) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return call.Return(0);
  }
  if (flags != (utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS)) {
    state.lastError = ERROR_INVALID_FLAGS;
    return call.Return(0);
  }
  const CodePage& page = Converter(number);
  bool defaulted = false;
  std::string converted = names::Narrow(page, wide, defaultChar ? *defaultChar : '?', &defaulted);
  // In UTF-8 only a lone surrogate has no form.
  if (utf8 && defaulted) {
    state.lastError = ERROR_NO_UNICODE_TRANSLATION;
    return call.Return(0);
  }
  // With size -1 the terminating zero is converted too.
  if (size < 0) converted.push_back('\0');
  if (usedDefault != nullptr) *usedDefault = defaulted ? TRUE : FALSE;
  int needed = static_cast<int>(converted.size());
  if (bytesSize == 0) return call.Return(needed);
  if (needed > bytesSize) {
    state.lastError = ERROR_INSUFFICIENT_BUFFER;
    return call.Return(0);
  }
  for (size_t i = 0; i < converted.size(); ++i) bytes[i] = converted[i];
  return call.Return(needed);
}

// user32's wsprintfW for what the product gives it: %s (a UTF-16 string) and
// %%, at most 1023 units and the zero, and 1024 returned when it was cut. No
// other conversion is modelled: one would stop the test.
int WINAPIV SimwsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
  Machine::State& state = ActiveState();
  CallScope call(state, "wsprintfW", {Pointer(buffer), format ? Utf8(Wide(format, -1)) : "(null)"});
  if (call.Failing()) return call.Return(0);
  va_list args;
  va_start(args, format);
  std::u16string out;
  for (int i = 0; format != nullptr && format[i] != 0; ++i) {
    if (format[i] != '%') {
      out.push_back(static_cast<char16_t>(format[i]));
    } else if (format[i + 1] == '%') {
      out.push_back(u'%');
      ++i;
    } else if (format[i + 1] == 's') {
      LPCWSTR text = va_arg(args, LPCWSTR);
      call.AddArgument(text ? Utf8(Wide(text, -1)) : "(null)");
      out += text ? Wide(text, -1) : u"(null)";
      ++i;
    } else {
      std::fprintf(stderr, "sim: wsprintfW: only %%s and %%%% are modelled\n");
      std::abort();
    }
  }
  va_end(args);
  constexpr size_t kLimit = 1024;
  bool cut = out.size() >= kLimit;
  if (cut) out.resize(kLimit - 1);
  for (size_t i = 0; i < out.size(); ++i) buffer[i] = out[i];
  buffer[out.size()] = 0;
  return call.Return(cut ? static_cast<int>(kLimit) : static_cast<int>(out.size()));
}

// Unit by unit, each folded as Windows folds names (platform/names.h) when
// case is ignored; a text that is the start of the other comes first.
int WINAPI SimCompareStringOrdinal(LPCWSTR a, int aCount, LPCWSTR b, int bCount,
                                   BOOL ignoreCase) {
  Machine::State& state = ActiveState();
  std::u16string left = Wide(a, aCount);
  std::u16string right = Wide(b, bCount);
  CallScope call(state, "CompareStringOrdinal",
                 {a ? Utf8(left) : "(null)", Hex(static_cast<uint32_t>(aCount)),
                  b ? Utf8(right) : "(null)", Hex(static_cast<uint32_t>(bCount)), Hex(ignoreCase)});
  if (call.Failing()) return call.Return(0);
  if (a == nullptr || b == nullptr || aCount < -1 || bCount < -1) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return call.Return(0);
  }
  return call.Return(names::CompareOrdinal(left, right, ignoreCase != FALSE));
}

int WINAPI SimMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR title, UINT type) {
  Machine::State& state = ActiveState();
  std::string shownText = text ? Utf8(Wide(text, -1)) : "";
  std::string shownTitle = title ? Utf8(Wide(title, -1)) : "Error";
  CallScope call(state, "MessageBoxW",
                 {HexHandle(owner), text ? shownText : "(null)", title ? shownTitle : "(null)",
                  Hex(type)});
  if (call.Failing()) return call.Return(0);
  return call.Return(ShowBox(state, owner, shownText, shownTitle, type, true));
}

LANGID WINAPI SimGetUserDefaultUILanguage(void) {
  Machine::State& state = ActiveState();
  CallScope call(state, "GetUserDefaultUILanguage", {});
  return static_cast<LANGID>(call.Return(static_cast<DWORD>(state.uiLanguage)));
}

}  // namespace sim
