// Fuzz target: ReadLogLine, DeriveProgramName and IsFullPath on arbitrary
// log bytes. Input: a flags byte, a size byte, two bytes naming the read call
// that fails (when flag 0x04 is set), then the log's bytes. Flags 0x18 choose
// the ANSI code page: 1252, 932 or 936.
// Each line read is compared with the reference model, byte for byte over the
// whole buffer, which is allocated at its exact size so that a write or read
// past it is caught by AddressSanitizer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/byte_ops.h"
#include "tests/support/log_oracle.h"
#include "uninstall/install_log.h"
#include "uninstall/paths.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_log_reader: %s\n", what);
  std::abort();
}

// The reader's buffer size: 260 as the run passes it, or sizes around the
// edges of the contract (1 to 256, 255 to 264).
int BufferSize(uint8_t flags, uint8_t sizeByte) {
  switch (flags & 0x03) {
    case 2:
      return 1 + sizeByte;
    case 3:
      return 255 + sizeByte % 10;
    default:
      return MAX_PATH;
  }
}

unsigned CodePage(uint8_t flags) {
  static const unsigned kCodePages[] = {1252, 932, 936, 1252};
  return kCodePages[(flags >> 3) & 0x03];
}

// DeriveProgramName and IsFullPath on a copy of text in a buffer just large enough.
void CheckDerivation(const std::string& text, unsigned codePage) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  if (IsFullPath(fuzz::ByteOps(), buffer.data()) != oracle::IsFullPath(text, codePage)) {
    Fail("IsFullPath differs from the model");
  }
  std::string expected;
  bool expectedOk = oracle::DeriveName(text, &expected, codePage);
  bool ok = DeriveProgramName(fuzz::ByteOps(), buffer.data());
  if (ok != expectedOk) Fail("DeriveProgramName: success differs from the model");
  if (ok && std::string(buffer.data()) != expected) Fail("DeriveProgramName: wrong name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint8_t flags = data[0];
  unsigned codePage = CodePage(flags);
  fuzz::SetAnsiCodePage(codePage);
  int bufferSize = BufferSize(flags, data[1]);
  long failAt = (flags & 0x04) ? static_cast<long>(data[2] | (data[3] << 8)) : -1;
  const uint8_t* log = data + 4;
  size_t logSize = size - 4;
  std::string content(reinterpret_cast<const char*>(log), logSize);

  std::vector<long> failedReads;
  if (failAt >= 0) failedReads.push_back(failAt);
  std::vector<oracle::LogLine> expected = oracle::SplitLog(content, failedReads, bufferSize);

  fuzz::ByteFile file;
  file.data = log;
  file.size = logSize;
  file.failAt = failAt;
  fuzz::BindByteFile(&file);

  char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(bufferSize)));
  for (size_t index = 0; index <= expected.size(); ++index) {
    std::memset(buffer, 0xA5, static_cast<size_t>(bufferSize));  // not zero: the reader clears it
    LogLineResult result = ReadLogLine(fuzz::ByteOps(), fuzz::ByteFileHandle(), buffer, bufferSize);
    if (file.misuse) Fail("ReadFile called outside its contract");

    if (index == expected.size()) {
      if (result != LogLineEnd) Fail("a line after the last one");
      for (int i = 0; i < bufferSize; ++i) {
        if (buffer[i] != '\0') Fail("End leaves the buffer not empty");
      }
      break;
    }
    const oracle::LogLine& line = expected[index];
    int length = static_cast<int>(line.text.size());
    if (line.truncated) {
      if (result != LogLineTruncated) Fail("a long line not reported as cut");
      if (length != bufferSize - 1) Fail("model: cut line of the wrong length");
    } else if (result != length) {
      Fail("a line of the wrong length, or End too early");
    }
    if (std::memcmp(buffer, line.text.data(), line.text.size()) != 0) Fail("wrong line bytes");
    for (int i = length; i < bufferSize; ++i) {
      if (buffer[i] != '\0') Fail("the buffer after the line is not zero");
    }
    if (index == 0 && result > 0 && bufferSize == MAX_PATH) CheckDerivation(line.text, codePage);
  }
  std::free(buffer);

  // Nothing is read ahead or read twice: one call per byte, and a few at the end.
  if (failAt < 0 && file.position != logSize) Fail("bytes left unread");
  if (file.calls > static_cast<long>(logSize) + 4) Fail("more reads than bytes");

  // The derivation also on the raw bytes, as a first line of any content.
  std::string raw = content.substr(0, content.find('\0'));
  if (raw.size() > 259) raw.resize(259);
  CheckDerivation(raw, codePage);
  return 0;
}
