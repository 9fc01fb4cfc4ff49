// Opening and reading the tool's inputs, with every error told.
#include "tools/install-log/input_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr char kNotAFile[] = "is not a regular file (a device, a pipe or a socket)";

std::string Reason(int error) { return error != 0 ? std::strerror(error) : "read error"; }

}  // namespace

InputFile::~InputFile() {
  // Only read: nothing is lost when closing fails.
  if (file_ != nullptr) static_cast<void>(std::fclose(file_));
}

#ifdef _WIN32

bool InputFile::Open(const std::string& path, std::string* why) {
  std::filesystem::path name = std::filesystem::u8path(path);
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *why = "is a folder";
    return false;
  }
  file_ = _wfopen(name.c_str(), L"rb");
  if (file_ == nullptr) {
    *why = Reason(errno);
    return false;
  }
  // A console, a printer port or a named pipe opens like a file.
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_)));
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    *why = kNotAFile;
    return false;
  }
  return true;
}

#else

bool InputFile::Open(const std::string& path, std::string* why) {
  // Without O_NONBLOCK, opening a FIFO waits until something writes to it.
  int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    *why = Reason(errno);
    return false;
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0) {
    *why = Reason(errno);
    close(descriptor);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    *why = S_ISDIR(status.st_mode) ? "is a folder" : kNotAFile;
    close(descriptor);
    return false;
  }
  int flags = fcntl(descriptor, F_GETFL);
  if (flags == -1 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1 ||
      (file_ = fdopen(descriptor, "rb")) == nullptr) {
    *why = Reason(errno);
    close(descriptor);
    return false;
  }
  return true;
}

#endif

bool InputFile::Read(char* buffer, std::size_t size, std::size_t* got, std::string* why) {
  errno = 0;
  *got = std::fread(buffer, 1, size, file_);
  if (std::ferror(file_)) {
    *why = Reason(errno);
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* why) {
  InputFile file;
  if (!file.Open(path, why)) return false;
  bytes->clear();
  char block[65536];
  for (;;) {
    std::size_t got = 0;
    if (!file.Read(block, sizeof block, &got, why)) return false;
    if (got == 0) return true;
    bytes->append(block, got);
  }
}
