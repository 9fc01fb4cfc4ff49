// The binding over a log in memory. Each call behaves as its Win32 namesake
// does for what the uninstaller's rules ask of it.
#include "tools/install-log/log_ops.h"

#include <algorithm>

namespace {

LogMachine* machine = nullptr;
char logHandleTarget;

BOOL WINAPI ReadMemoryLog(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read,
                          LPOVERLAPPED) {
  if (file != kMemoryLogHandle) return FALSE;
  std::size_t left = machine->log.size() - machine->position;
  std::size_t count = std::min<std::size_t>(toRead, left);
  std::copy_n(machine->log.data() + machine->position, count, static_cast<char*>(buffer));
  machine->position += count;
  machine->lastReadHitEnd = count == 0;
  *read = static_cast<DWORD>(count);
  return TRUE;
}

// Like Windows: a path that does not fit is cut to size - 1 bytes and
// terminated, and the full size is returned.
template <typename Char, typename Text>
DWORD CopyModulePath(const Text& path, Char* buffer, DWORD size) {
  if (size == 0) return 0;
  if (path.size() >= size) {
    std::copy_n(path.data(), size - 1, buffer);
    buffer[size - 1] = 0;
    return size;
  }
  std::copy(path.begin(), path.end(), buffer);
  buffer[path.size()] = 0;
  return static_cast<DWORD>(path.size());
}

DWORD WINAPI ModulePathA(HMODULE module, LPSTR buffer, DWORD size) {
  if (module != nullptr || machine->ownPath.empty()) return 0;
  return CopyModulePath(machine->ownPath, buffer, size);
}

DWORD WINAPI ModulePathW(HMODULE module, LPWSTR buffer, DWORD size) {
  if (module != nullptr || machine->ownPathWide.empty()) return 0;
  return CopyModulePath(machine->ownPathWide, buffer, size);
}

// Only the calls the path rules make: the chosen code page, MB_ERR_INVALID_CHARS,
// a zero-terminated text.
int WINAPI MemoryMultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int size,
                                     LPWSTR wide, int wideSize) {
  if ((codePage != CP_ACP && codePage != machine->codePage->number()) ||
      flags != MB_ERR_INVALID_CHARS || size != -1) {
    return 0;
  }
  std::optional<std::u16string> converted = machine->codePage->Widen(text);
  if (!converted || static_cast<int>(converted->size()) + 1 > wideSize) return 0;
  std::copy(converted->begin(), converted->end(), wide);
  wide[converted->size()] = 0;
  return static_cast<int>(converted->size()) + 1;
}

// UTF-16 to the chosen code page, exactly through CodePage::Encode; a
// character without a form of its own there becomes '?', the default
// character, and sets *usedDefault, as WC_NO_BEST_FIT_CHARS makes Windows do.
// Only the calls the configuration's names need: that flag, a zero-terminated
// text.
int WINAPI MemoryWideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int size,
                                     LPSTR bytes, int bytesSize, LPCSTR defaultChar,
                                     LPBOOL usedDefault) {
  if ((codePage != CP_ACP && codePage != machine->codePage->number()) ||
      flags != WC_NO_BEST_FIT_CHARS || size != -1 || defaultChar != nullptr) {
    return 0;
  }
  std::u16string wide;
  for (const WCHAR* unit = text; *unit != 0; ++unit) wide.push_back(static_cast<char16_t>(*unit));
  std::string converted;
  bool replaced = false;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    std::size_t width = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() ? 2 : 1;
    std::optional<std::string> utf8 = Utf16ToUtf8(std::u16string_view(wide).substr(i, width));
    std::optional<std::string> exact = utf8 ? machine->codePage->Encode(*utf8) : std::nullopt;
    converted += exact ? *exact : "?";
    replaced = replaced || !exact;
    i += width - 1;
  }
  if (usedDefault) *usedDefault = replaced ? TRUE : FALSE;
  int needed = static_cast<int>(converted.size()) + 1;
  if (bytesSize == 0) return needed;
  if (needed > bytesSize) return 0;
  std::copy(converted.begin(), converted.end(), bytes);
  bytes[converted.size()] = 0;
  return needed;
}

BOOL WINAPI MemoryIsDBCSLeadByte(BYTE value) {
  return machine->codePage->IsLeadByte(value) ? TRUE : FALSE;
}

}  // namespace

const HANDLE kMemoryLogHandle = &logHandleTarget;

WindowsOps BindLogOperations(LogMachine* target) {
  machine = target;
  WindowsOps os = {};
  os.ReadFile = ReadMemoryLog;
  os.GetModuleFileNameA = ModulePathA;
  os.GetModuleFileNameW = ModulePathW;
  os.MultiByteToWideChar = MemoryMultiByteToWideChar;
  os.WideCharToMultiByte = MemoryWideCharToMultiByte;
  os.IsDBCSLeadByte = MemoryIsDBCSLeadByte;
  return os;
}
