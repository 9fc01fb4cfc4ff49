// The files install-log reads: a log, an exe. Only a regular file is taken
// (a folder, a device, a pipe or a socket could never be read whole, and a
// pipe would hold the tool waiting for a writer), and every read is checked.
#ifndef TOOLS_INSTALL_LOG_INPUT_FILE_H
#define TOOLS_INSTALL_LOG_INPUT_FILE_H

#include <cstddef>
#include <cstdio>
#include <string>

class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens path (UTF-8) for reading; false, with *why, when it cannot be
  // opened or is not a regular file.
  bool Open(const std::string& path, std::string* why);
  // Up to size bytes into buffer; *got is 0 at the end. False, with *why
  // (the system's reason), on a read error.
  bool Read(char* buffer, std::size_t size, std::size_t* got, std::string* why);

 private:
  std::FILE* file_ = nullptr;
};

// The whole file at path into *bytes; false, with *why, as above.
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* why);

#endif  // TOOLS_INSTALL_LOG_INPUT_FILE_H
