// Writing an output through a new file renamed over it, and telling which
// file a path names.
#include "tools/install-log/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/codepage.h"
#include "platform/names.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A name planted in advance only costs a try: the new file is made exclusively.
constexpr int kNewNameTries = 16;

// ".install-log-" and 16 hexadecimal digits of the system's random source.
std::string NewFileName() {
  static std::random_device random;
  static const char digits[] = "0123456789abcdef";
  std::string name = ".install-log-";
  for (int half = 0; half < 2; ++half) {
    std::uint32_t value = random();
    for (int i = 0; i < 8; ++i, value >>= 4) name.push_back(digits[value & 0xF]);
  }
  return name + ".tmp";
}

std::string SystemReason(int error) { return std::system_category().message(error); }

struct Identity {
  std::uint64_t device;
  std::uint64_t file;
  bool operator==(const Identity& other) const {
    return device == other.device && file == other.file;
  }
};

#ifdef _WIN32

using FileHandle = HANDLE;

// A new file at path into *file; false, with *taken when the name is held.
bool CreateNew(const fs::path& path, FileHandle* file, bool* taken, std::string* why) {
  *file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
  if (*file != INVALID_HANDLE_VALUE) return true;
  DWORD error = GetLastError();
  *taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
  *why = SystemReason(static_cast<int>(error));
  return false;
}

bool WriteAllAndClose(FileHandle file, const std::string& bytes, std::string* why) {
  bool ok = true;
  for (std::size_t at = 0; ok && at < bytes.size();) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 20));
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + at, chunk, &written, nullptr) && written > 0;
    at += written;
  }
  ok = ok && FlushFileBuffers(file);
  if (!ok) *why = SystemReason(static_cast<int>(GetLastError()));
  return CloseHandle(file) && ok;
}

bool Replace(const fs::path& from, const fs::path& to, std::string* why) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  *why = SystemReason(static_cast<int>(GetLastError()));
  return false;
}

void RemoveNew(const fs::path& path) { DeleteFileW(path.c_str()); }

// What path leads to, or with followLink false what holds its last name.
std::optional<Identity> IdentityOf(const fs::path& path, bool followLink = true) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  bool known = GetFileInformationByHandle(file, &information);
  CloseHandle(file);
  if (!known) return std::nullopt;
  return Identity{information.dwVolumeSerialNumber,
                  static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 |
                      information.nFileIndexLow};
}

bool SameName(const fs::path& a, const fs::path& b) {
  std::optional<std::u16string> wideA = Utf8ToUtf16(a.u8string());
  std::optional<std::u16string> wideB = Utf8ToUtf16(b.u8string());
  return wideA && wideB && names::SameName(*wideA, *wideB);
}

#else

using FileHandle = int;

bool CreateNew(const fs::path& path, FileHandle* file, bool* taken, std::string* why) {
  // O_EXCL fails on any name that exists, a link included; O_NOFOLLOW says
  // so once more. The mode is that of any file the user makes (umask).
  *file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (*file >= 0) return true;
  *taken = errno == EEXIST;
  *why = SystemReason(errno);
  return false;
}

bool WriteAllAndClose(FileHandle file, const std::string& bytes, std::string* why) {
  bool ok = true;
  errno = 0;
  for (std::size_t at = 0; ok && at < bytes.size();) {
    ssize_t written = write(file, bytes.data() + at, bytes.size() - at);
    if (written < 0 && errno == EINTR) continue;
    ok = written > 0;
    if (ok) at += static_cast<std::size_t>(written);
  }
  ok = ok && fsync(file) == 0;
  if (!ok) *why = SystemReason(errno != 0 ? errno : EIO);
  if (close(file) != 0 && ok) {
    *why = SystemReason(errno);
    ok = false;
  }
  return ok;
}

bool Replace(const fs::path& from, const fs::path& to, std::string* why) {
  // rename replaces the name to, whatever holds it: a link is not followed.
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  *why = SystemReason(errno);
  return false;
}

void RemoveNew(const fs::path& path) { unlink(path.c_str()); }

// What path leads to, or with followLink false what holds its last name.
std::optional<Identity> IdentityOf(const fs::path& path, bool followLink = true) {
  struct stat status;
  if ((followLink ? stat(path.c_str(), &status) : lstat(path.c_str(), &status)) != 0) {
    return std::nullopt;
  }
  return Identity{static_cast<std::uint64_t>(status.st_dev),
                  static_cast<std::uint64_t>(status.st_ino)};
}

bool SameName(const fs::path& a, const fs::path& b) { return a == b; }

#endif

}  // namespace

bool WriteOutputFile(const std::string& path, const std::string& bytes, std::string* why) {
  return WriteOutputFile(path, bytes, NewFileName, why);
}

bool WriteOutputFile(const std::string& path, const std::string& bytes,
                     const std::function<std::string()>& newName, std::string* why) {
  fs::path target = fs::u8path(path);
  fs::path folder = target.parent_path();
  for (int attempt = 0; attempt < kNewNameTries; ++attempt) {
    fs::path fresh = folder / fs::u8path(newName());
    FileHandle file;
    bool taken = false;
    if (!CreateNew(fresh, &file, &taken, why)) {
      if (taken) continue;
      return false;
    }
    if (!WriteAllAndClose(file, bytes, why) || !Replace(fresh, target, why)) {
      RemoveNew(fresh);
      return false;
    }
    return true;
  }
  *why = "every new name tried in its folder was taken";
  return false;
}

bool WouldReplace(const std::string& output, const std::string& other, bool otherIsOutput) {
  fs::path pathA = fs::u8path(output);
  fs::path pathB = fs::u8path(other);
  std::optional<Identity> identityA = IdentityOf(pathA, false);
  std::optional<Identity> identityB = IdentityOf(pathB, !otherIsOutput);
  if (identityA || identityB) return identityA && identityB && *identityA == *identityB;
  std::error_code error;
  fs::path folderA = fs::absolute(pathA, error).parent_path();
  fs::path folderB = fs::absolute(pathB, error).parent_path();
  std::optional<Identity> inA = IdentityOf(folderA);
  std::optional<Identity> inB = IdentityOf(folderB);
  return inA && inB && *inA == *inB && SameName(pathA.filename(), pathB.filename());
}

bool InsideFolder(const std::string& path, const std::string& folder) {
  std::optional<Identity> container = IdentityOf(fs::u8path(folder));
  if (!container) return false;
  // The folder that will hold path, as the system finds it.
  std::error_code error;
  fs::path at = fs::absolute(fs::u8path(path), error);
  fs::path resolved = fs::weakly_canonical(at, error);
  if (!error) at = resolved;
  for (;;) {
    if (IdentityOf(at) == container) return true;
    fs::path parent = at.parent_path();
    if (parent == at || parent.empty()) return false;
    at = parent;
  }
}
