// The binding over a streamed log. Each call behaves as its Win32 namesake
// does for what the uninstaller's rules ask of it.
#include "tools/install-log/log_ops.h"

#include <algorithm>
#include <cstring>

#include "platform/names.h"
#include "uninstall/install_log.h"

namespace {

LogMachine* machine = nullptr;
char logHandleTarget;

// Follows the uninstaller's reading byte by byte: the line starts at the
// first byte that is no separator and ends at the next one that is.
void Capture(LogMachine& m, unsigned char octet) {
  LineCapture& c = m.capture;
  if (c.inLine && !m.separator[octet]) {
    // The uninstaller keeps the first 259 bytes itself.
    if (c.length++ >= static_cast<std::uint64_t>(kLogLineMax) &&
        c.kept.size() + kLogLineMax < LineCapture::kKeptBytes) {
      c.kept.push_back(static_cast<char>(octet));
    }
  } else if (c.inLine) {
    c.inLine = false;
    c.ended = true;
    c.endByte = octet;
    c.endAt = m.position;
  } else if (c.ended) {
    return;
  } else if (!m.separator[octet]) {
    c.inLine = true;
    c.start = m.position;
    c.length = 1;
  } else if (octet != '\r' && octet != '\n' && !c.strangeSeparator) {
    c.strangeSeparator = true;
    c.strangeByte = octet;
    c.strangeAt = m.position;
  }
}

// The uninstaller reads its log a byte at a time: that call is the one
// that must cost nothing but the byte.
BOOL WINAPI ReadLog(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED) {
  if (file != LogHandle() || read == nullptr) return FALSE;
  LogMachine& m = *machine;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  if (toRead == 1 && m.blockStart < m.blockEnd) {
    // The caller's buffer is written last: a byte written through it could
    // be any of the machine's, and would have to be read again.
    unsigned char octet = static_cast<unsigned char>(m.block[m.blockStart++]);
    Capture(m, octet);
    ++m.position;
    *out = octet;
    *read = 1;
    return TRUE;
  }
  DWORD count = 0;
  while (count < toRead) {
    if (m.blockStart == m.blockEnd && !m.Refill()) break;
    unsigned char octet = static_cast<unsigned char>(m.block[m.blockStart++]);
    Capture(m, octet);
    ++m.position;
    out[count++] = octet;
  }
  *read = count;
  return m.readFailed ? FALSE : TRUE;
}

DWORD WINAPI ModulePathA(HMODULE module, LPSTR buffer, DWORD size) {
  if (module != nullptr || machine->ownPath.empty()) return 0;
  return names::CopyModulePath(machine->ownPath, buffer, size).result;
}

DWORD WINAPI ModulePathW(HMODULE module, LPWSTR buffer, DWORD size) {
  if (module != nullptr || machine->ownPathWide.empty()) return 0;
  return names::CopyModulePath(machine->ownPathWide, buffer, size).result;
}

// Only the calls the path rules make: one of the two code pages,
// MB_ERR_INVALID_CHARS, a zero-terminated text.
int WINAPI MultiByteToWide(UINT codePage, DWORD flags, LPCSTR text, int size, LPWSTR wide,
                           int wideSize) {
  const CodePage* page = nullptr;
  if (codePage == CP_ACP || codePage == machine->codePage->number()) page = machine->codePage;
  else if (machine->oemCodePage != nullptr &&
           (codePage == CP_OEMCP || codePage == machine->oemCodePage->number())) {
    page = machine->oemCodePage;
  }
  if (page == nullptr || flags != MB_ERR_INVALID_CHARS || size != -1) return 0;
  std::optional<std::u16string> converted = page->Widen(text);
  if (!converted || static_cast<int>(converted->size()) + 1 > wideSize) return 0;
  std::copy(converted->begin(), converted->end(), wide);
  wide[converted->size()] = 0;
  return static_cast<int>(converted->size()) + 1;
}

// UTF-16 to the chosen code page, exactly (names::Narrow); a character
// without a form of its own there becomes '?', the default character, and
// sets *usedDefault, as WC_NO_BEST_FIT_CHARS makes Windows do. UTF-8 refuses
// that flag and the report, as Windows does, and takes WC_ERR_INVALID_CHARS,
// with which a lone surrogate fails the call.
// Only the calls the configuration's names need: those flags, a
// zero-terminated text.
int WINAPI MemoryWideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int size,
                                     LPSTR bytes, int bytesSize, LPCSTR defaultChar,
                                     LPBOOL usedDefault) {
  bool utf8 = machine->codePage->number() == CP_UTF8;
  if ((codePage != CP_ACP && codePage != machine->codePage->number()) ||
      flags != (utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS) || size != -1 ||
      defaultChar != nullptr || (utf8 && usedDefault != nullptr)) {
    return 0;
  }
  std::u16string wide;
  for (const WCHAR* unit = text; *unit != 0; ++unit) wide.push_back(static_cast<char16_t>(*unit));
  bool replaced = false;
  std::string converted = names::Narrow(*machine->codePage, wide, '?', &replaced);
  if (utf8 && replaced) return 0;
  if (usedDefault) *usedDefault = replaced ? TRUE : FALSE;
  int needed = static_cast<int>(converted.size()) + 1;
  if (bytesSize == 0) return needed;
  if (needed > bytesSize) return 0;
  std::copy(converted.begin(), converted.end(), bytes);
  bytes[converted.size()] = 0;
  return needed;
}

// ANSI to OEM: read in the ANSI code page, written in the OEM one character
// by character, exactly or as '?'. Windows gives a best-fit letter instead
// (O for Œ); no such stand-in reads back as the character it replaces, and
// the one that could end a quoted name, '"', is refused by the script's rule
// too, so the script's verdict on a name is the same. The text never grows
// past the source's bytes: a longer one is cut there, as Windows converts
// into the source's length, and then names nothing.
BOOL WINAPI AnsiAsOem(LPCSTR source, LPSTR target) {
  if (source == nullptr || target == nullptr || machine->oemCodePage == nullptr) return FALSE;
  std::string_view ansi(source);
  std::string oem = names::Narrow(*machine->oemCodePage, names::Widen(*machine->codePage, ansi));
  if (oem.size() > ansi.size()) oem.resize(ansi.size());
  std::copy(oem.begin(), oem.end(), target);
  target[oem.size()] = 0;
  return TRUE;
}

// As Windows compares names, for the configuration's rule on its settings
// key: each unit folded (platform/names.h) when case is ignored.
int WINAPI CompareOrdinal(LPCWSTR a, int aCount, LPCWSTR b, int bCount, BOOL ignoreCase) {
  auto text = [](LPCWSTR units, int count) {
    std::u16string wide;
    for (int i = 0; count < 0 ? units[i] != 0 : i < count; ++i) wide.push_back(static_cast<char16_t>(units[i]));
    return wide;
  };
  if (a == nullptr || b == nullptr) return 0;
  return names::CompareOrdinal(text(a, aCount), text(b, bCount), ignoreCase != FALSE);
}

BOOL WINAPI LeadByte(BYTE value) { return machine->codePage->IsLeadByte(value) ? TRUE : FALSE; }

UINT WINAPI AnsiCodePage() { return machine->codePage->number(); }

}  // namespace

HANDLE LogHandle() { return &logHandleTarget; }

bool MemorySource::Read(char* buffer, std::size_t size, std::size_t* got) {
  *got = std::min(size, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, *got);
  position_ += *got;
  return true;
}

void LineCapture::Reset() {
  inLine = ended = strangeSeparator = false;
  start = length = strangeAt = endAt = 0;
  strangeByte = endByte = 0;
  kept.clear();
}

bool LogMachine::Refill() {
  if (atEnd || readFailed) return false;
  if (block.size() != blockSize) block.resize(blockSize);
  std::size_t got = 0;
  if (!source->Read(block.data(), block.size(), &got)) {
    readFailed = true;
    got = 0;
  }
  blockStart = 0;
  blockEnd = got;
  if (got == 0) atEnd = true;
  return got > 0;
}

std::string_view LogMachine::Peek() {
  if (position == 0 && blockStart == blockEnd) Refill();
  return std::string_view(block.data() + blockStart, blockEnd - blockStart);
}

WindowsOps BindLogOperations(LogMachine* target) {
  WindowsOps os = {};
  os.ReadFile = ReadLog;
  os.GetModuleFileNameA = ModulePathA;
  os.GetModuleFileNameW = ModulePathW;
  os.MultiByteToWideChar = MultiByteToWide;
  os.WideCharToMultiByte = MemoryWideCharToMultiByte;
  os.IsDBCSLeadByte = LeadByte;
  os.GetACP = AnsiCodePage;
  os.CharToOemA = AnsiAsOem;
  os.CompareStringOrdinal = CompareOrdinal;

  // Each byte alone, as a log of one byte: a separator gives no line.
  LogMachine probe;
  for (int octet = 0; octet < 256; ++octet) {
    char one = static_cast<char>(octet);
    MemorySource source(std::string_view(&one, 1));
    probe = LogMachine();
    probe.codePage = target->codePage;
    probe.source = &source;
    probe.blockSize = 16;
    machine = &probe;
    char line[4];
    target->separator[octet] = ReadLogLine(os, LogHandle(), line, sizeof line) == LogLineEnd;
  }
  machine = target;
  return os;
}
