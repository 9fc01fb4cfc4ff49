// Fuzz target: SkipProgramName, ParseRunMode and ParseUpgrade on arbitrary command lines,
// in code pages 1252 and 932. Input: a byte choosing the code page (odd: 932),
// then the command line, which ends at its first zero byte as a C string does.
// The command line sits in a buffer of its exact size, so a scan past its
// terminating zero is caught by AddressSanitizer; the answers are compared
// with the reference model.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/byte_ops.h"
#include "tests/support/log_oracle.h"
#include "uninstall/command_line.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_command_line: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  unsigned codePage = (data[0] & 1) ? 932 : 1252;
  std::string commandLine(reinterpret_cast<const char*>(data + 1), size - 1);
  commandLine = commandLine.substr(0, commandLine.find('\0'));

  fuzz::SetAnsiCodePage(codePage);
  std::vector<char> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back('\0');

  const char* argumentText = SkipProgramName(fuzz::ByteOps(), buffer.data());
  if (argumentText < buffer.data() || argumentText > buffer.data() + commandLine.size()) {
    Fail("argument text outside the command line");
  }
  size_t offset = static_cast<size_t>(argumentText - buffer.data());
  if (offset != oracle::ArgumentTextOffset(commandLine, codePage)) {
    Fail("argument text starts at the wrong byte");
  }

  // ParseRunMode on the argument text, and on the whole line as any text.
  RunMode mode = ParseRunMode(argumentText);
  if ((mode == Silent) != oracle::IsSilentSwitch(commandLine.substr(offset))) {
    Fail("wrong run mode");
  }
  if (mode != Silent && mode != Interactive) Fail("not a run mode");
  RunMode whole = ParseRunMode(buffer.data());
  if ((whole == Silent) != oracle::IsSilentSwitch(commandLine)) Fail("wrong run mode (whole)");

  // ParseUpgrade reads no byte past the text, and only a silent run upgrades.
  if (ParseUpgrade(argumentText) && mode != Silent) Fail("an upgrade that is not silent");
  if (ParseUpgrade(buffer.data()) && whole != Silent) Fail("an upgrade that is not silent (whole)");
  return 0;
}
