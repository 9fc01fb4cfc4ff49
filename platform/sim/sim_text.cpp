// Text services of the simulated machine: code pages (CharToOemA,
// MultiByteToWideChar, IsDBCSLeadByte), the string helpers of kernel32, user32's wsprintfA with
// its 1024-byte limit, and message boxes answered from the script.
#include <cstdarg>
#include <cstring>
#include <map>

#include "platform/codepage.h"
#include "platform/names.h"
#include "platform/sim/oem_tables.h"
#include "platform/sim/sim_state.h"

namespace sim {

namespace {

constexpr int kWsprintfLimit = 1024;  // bytes, terminating zero included

// The output of wsprintfA: at most 1023 characters and the zero. Once the
// 1023rd is written nothing more goes in, and the call returns 1024 however
// much was cut (user32's own count, as Wine gives it).
class Output {
 public:
  explicit Output(char* buffer) : buffer_(buffer) {}
  bool Full() const { return room_ <= 1; }
  void Put(char c) {
    if (Full()) return;
    buffer_[length_++] = c;
    --room_;
  }
  int Finish() {
    buffer_[length_] = 0;
    return Full() ? kWsprintfLimit : length_;
  }

 private:
  char* buffer_;
  int length_ = 0;
  int room_ = kWsprintfLimit;
};

struct FieldFormat {
  bool left = false;
  bool zero = false;
  bool alternate = false;
  int width = 0;
  int precision = -1;
};

void PutField(Output& out, const FieldFormat& field, const std::string& prefix, const std::string& digits,
              bool isNumber) {
  std::string body = digits;
  if (isNumber && field.precision >= 0 && static_cast<int>(body.size()) < field.precision) {
    body.insert(0, static_cast<size_t>(field.precision) - body.size(), '0');
  }
  int length = static_cast<int>(prefix.size() + body.size());
  int pad = field.width > length ? field.width - length : 0;
  if (!field.left && !(field.zero && isNumber)) {
    for (int i = 0; i < pad; ++i) out.Put(' ');
  }
  for (char c : prefix) out.Put(c);
  if (!field.left && field.zero && isNumber) {
    for (int i = 0; i < pad; ++i) out.Put('0');
  }
  for (char c : body) out.Put(c);
  if (field.left) {
    for (int i = 0; i < pad; ++i) out.Put(' ');
  }
}

std::string Digits(uint32_t value, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), set[value % base]);
    value /= base;
  } while (value != 0);
  return text;
}

// The flags, width, precision and size of a field after its '%': fills
// *field and returns where its type character is.
const char* ReadField(const char* p, FieldFormat* field) {
  for (;; ++p) {
    if (*p == '-') field->left = true;
    else if (*p == '0') field->zero = true;
    else if (*p == '#') field->alternate = true;
    else break;
  }
  while (*p >= '0' && *p <= '9') field->width = field->width * 10 + (*p++ - '0');
  if (*p == '.') {
    ++p;
    field->precision = 0;
    while (*p >= '0' && *p <= '9') field->precision = field->precision * 10 + (*p++ - '0');
  }
  if (*p == 'l' || *p == 'h') ++p;
  return p;
}

// Takes the argument of a field of this type and writes it; false for an
// unknown type, which takes none.
bool PutArgument(CallScope& call, Output& out, const FieldFormat& field, char type, va_list* args) {
  switch (type) {
    case 'c':
    case 'C': {
      int c = va_arg(*args, int);
      call.AddArgument(Hex(static_cast<uint32_t>(c)));
      PutField(out, field, "", std::string(1, static_cast<char>(c)), false);
      return true;
    }
    case 'd':
    case 'i': {
      int value = va_arg(*args, int);
      call.AddArgument(Hex(static_cast<uint32_t>(value)));
      uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
      PutField(out, field, value < 0 ? "-" : "", Digits(magnitude, 10, false), true);
      return true;
    }
    case 'u': {
      unsigned value = va_arg(*args, unsigned);
      call.AddArgument(Hex(value));
      PutField(out, field, "", Digits(value, 10, false), true);
      return true;
    }
    case 'x':
    case 'X': {
      unsigned value = va_arg(*args, unsigned);
      call.AddArgument(Hex(value));
      std::string prefix = field.alternate ? (type == 'x' ? "0x" : "0X") : "";
      PutField(out, field, prefix, Digits(value, 16, type == 'X'), true);
      return true;
    }
    case 's':
    case 'S': {
      const char* text = va_arg(*args, const char*);
      call.AddArgument(Text(text));
      std::string s = text ? text : "(null)";
      if (field.precision >= 0 && static_cast<int>(s.size()) > field.precision) {
        s.resize(static_cast<size_t>(field.precision));
      }
      PutField(out, field, "", s, false);
      return true;
    }
    default:
      return false;
  }
}

// The formatting of user32's wsprintfA: flags '-', '0', '#', a width, a
// precision, the sizes 'l' and 'h', and the types c C d i u x X s S. An
// unknown type character is printed as text; "%%" gives '%'.
int Format(CallScope& call, char* buffer, const char* format, va_list args) {
  Output out(buffer);
  // A va_list of its own, which PutArgument can take by its address.
  va_list rest;
  va_copy(rest, args);
  const char* p = format;
  while (*p != 0 && !out.Full()) {
    if (*p != '%') {
      out.Put(*p++);
      continue;
    }
    ++p;
    if (*p == '%') {
      out.Put(*p++);
      continue;
    }
    FieldFormat field;
    p = ReadField(p, &field);
    // An unknown type character is printed as text on the next turn.
    if (PutArgument(call, out, field, *p, &rest)) ++p;
  }
  va_end(rest);
  return out.Finish();
}

}  // namespace

// The host's converter for a code page, opened once: tests and fuzzers
// convert often. SetCodePages admits only code pages it has.
const CodePage& Converter(UINT codePage) {
  static std::map<UINT, CodePage> pages;
  auto found = pages.find(codePage);
  if (found == pages.end()) found = pages.emplace(codePage, *CodePage::Open(codePage)).first;
  return found->second;
}

bool KnownCodePage(UINT codePage) {
  return codePage == 1252 || codePage == 850 || codePage == 437 || codePage == 932 ||
         codePage == 936 || codePage == CP_UTF8;
}

UINT ActualCodePage(const Machine::State& state, UINT codePage) {
  if (codePage == CP_ACP) return state.ansiCodePage;
  if (codePage == CP_OEMCP) return state.oemCodePage;
  return codePage;
}

// The converter's lead bytes are those that Wine reports (the conformance
// suite checks both against the same ranges).
bool IsLeadByte(UINT codePage, BYTE value) {
  return KnownCodePage(codePage) && Converter(codePage).IsLeadByte(value);
}

bool DecodeText(UINT codePage, const char* text, size_t count, bool replace, std::u16string* out) {
  const CodePage& page = Converter(codePage);
  std::optional<std::u16string> whole = page.Widen(std::string_view(text, count));
  if (whole) {
    *out += *whole;
    return true;
  }
  if (!replace) return false;
  *out += names::Widen(page, std::string_view(text, count));
  return true;
}

const CodePage& AnsiPage(const Machine::State& state) { return Converter(state.ansiCodePage); }

std::u16string WideName(const Machine::State& state, const std::string& name) {
  return names::Widen(AnsiPage(state), name);
}

int WINAPI SimMultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int size, LPWSTR wide,
                                  int wideSize) {
  Machine::State& state = ActiveState();
  std::string shown = text == nullptr ? "(null)"
                      : size < 0      ? std::string(text)
                                      : std::string(text, static_cast<size_t>(size));
  CallScope call(state, "MultiByteToWideChar",
                 {Hex(codePage), Hex(flags), shown, Hex(static_cast<uint32_t>(size)), Pointer(wide),
                  Hex(static_cast<uint32_t>(wideSize))});
  if (call.Failing()) return call.Return(0);
  UINT page = ActualCodePage(state, codePage);
  if (!KnownCodePage(page) || text == nullptr || size == 0 || wideSize < 0 ||
      (wideSize > 0 && wide == nullptr)) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return call.Return(0);
  }
  if ((flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) {
    state.lastError = ERROR_INVALID_FLAGS;
    return call.Return(0);
  }
  // With size -1 the terminating zero is converted too.
  size_t count = size < 0 ? std::strlen(text) + 1 : static_cast<size_t>(size);
  std::u16string converted;
  // Without MB_ERR_INVALID_CHARS Windows puts a default character in place
  // of what the code page does not define.
  if (!DecodeText(page, text, count, (flags & MB_ERR_INVALID_CHARS) == 0, &converted)) {
    state.lastError = ERROR_NO_UNICODE_TRANSLATION;
    return call.Return(0);
  }
  int needed = static_cast<int>(converted.size());
  if (wideSize == 0) return call.Return(needed);
  if (needed > wideSize) {
    state.lastError = ERROR_INSUFFICIENT_BUFFER;
    return call.Return(0);
  }
  for (size_t i = 0; i < converted.size(); ++i) wide[i] = converted[i];
  return call.Return(needed);
}

int ShowBox(Machine::State& state, HWND owner, const std::string& text, const std::string& title,
            UINT type, bool unicode) {
  int answer;
  if (!state.scriptedAnswers.empty()) {
    answer = state.scriptedAnswers.front();
    state.scriptedAnswers.erase(state.scriptedAnswers.begin());
  } else {
    // The default button: OK for the OK-only and OK/Cancel boxes, Abort,
    // Yes, Yes, Retry for the others.
    static const int kDefault[] = {IDOK, IDOK, 3, IDYES, IDYES, 4};
    UINT buttons = type & 0xFu;
    answer = buttons < 6 ? kDefault[buttons] : IDOK;
  }
  MessageBox box;
  box.owner = owner;
  box.text = text;
  box.title = title;
  box.type = type;
  box.answer = answer;
  box.unicode = unicode;
  state.boxes.push_back(box);
  return answer;
}

int WINAPI SimMessageBoxA(HWND owner, LPCSTR text, LPCSTR title, UINT type) {
  Machine::State& state = ActiveState();
  CallScope call(state, "MessageBoxA", {HexHandle(owner), Text(text), Text(title), Hex(type)});
  if (call.Failing()) return call.Return(0);
  return call.Return(ShowBox(state, owner, text ? text : "", title ? title : "Error", type, false));
}

BOOL WINAPI SimCharToOemA(LPCSTR source, LPSTR target) {
  Machine::State& state = ActiveState();
  CallScope call(state, "CharToOemA", {Text(source), Pointer(target)});
  if (call.Failing()) return call.Return(FALSE);
  if (source == nullptr || target == nullptr) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return call.Return(FALSE);
  }
  const unsigned char* table = nullptr;
  if (state.ansiCodePage == 1252) {
    table = state.oemCodePage == 437 ? oem_tables::kAnsi1252ToOem437 : oem_tables::kAnsi1252ToOem850;
  }
  // 932 to 932 and 936 to 936 are the identity (for well-formed double-byte text).
  size_t i = 0;
  for (; source[i] != 0; ++i) {
    unsigned char c = static_cast<unsigned char>(source[i]);
    target[i] = static_cast<char>((table != nullptr && c >= 0x80) ? table[c - 0x80] : c);
  }
  target[i] = 0;
  return call.Return(TRUE);
}

BOOL WINAPI SimIsDBCSLeadByte(BYTE value) {
  Machine::State& state = ActiveState();
  CallScope call(state, "IsDBCSLeadByte", {Hex(value)});
  if (call.Failing()) return call.Return(FALSE);
  return call.Return(IsLeadByte(state.ansiCodePage, value) ? TRUE : FALSE);
}

UINT WINAPI SimGetACP(void) {
  Machine::State& state = ActiveState();
  CallScope call(state, "GetACP", {});
  // Never fails: a process always has its code page.
  return call.Return(static_cast<DWORD>(state.ansiCodePage));
}

int WINAPIV SimwsprintfA(LPSTR buffer, LPCSTR format, ...) {
  Machine::State& state = ActiveState();
  CallScope call(state, "wsprintfA", {Pointer(buffer), Text(format)});
  if (call.Failing()) return call.Return(0);
  va_list args;
  va_start(args, format);
  int length = Format(call, buffer, format ? format : "", args);
  va_end(args);
  return call.Return(length);
}

}  // namespace sim
