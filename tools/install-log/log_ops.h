// One more binding of the list of operations: the uninstaller's own log and
// path rules run over an install log that is read as a stream, block by
// block, never whole, for a chosen pair of code pages.
// Bound: ReadFile (the log), GetModuleFileNameA and GetModuleFileNameW (the
// uninstaller's path as it will be installed), MultiByteToWideChar (CP_ACP and
// CP_OEMCP), WideCharToMultiByte, IsDBCSLeadByte and GetACP (the ANSI code page),
// CharToOemA, and CompareStringOrdinal (names folded as Windows folds them).
// Every other member is null: the rules used here never reach them.
#ifndef TOOLS_INSTALL_LOG_LOG_OPS_H
#define TOOLS_INSTALL_LOG_LOG_OPS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/windows_ops.h"

// The install log's bytes, in order.
class LogSource {
 public:
  virtual ~LogSource() = default;
  // Up to size bytes into buffer, *got of them; *got == 0 at the end.
  // False on a read error, with why() saying what it was.
  virtual bool Read(char* buffer, std::size_t size, std::size_t* got) = 0;
  virtual std::string why() const { return std::string(); }
};

class MemorySource : public LogSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  bool Read(char* buffer, std::size_t size, std::size_t* got) override;

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// Where the bytes of the last ReadLogLine went: the separators before the
// line, the line itself and the separator that ended it. The uninstaller's
// reading keeps at most 259 bytes of a line; this keeps its start, its
// length however long it is, and of a longer line some more bytes.
struct LineCapture {
  static constexpr std::size_t kKeptBytes = 1024;
  bool inLine = false;
  bool ended = false;                 // the separator after the line was read
  std::uint64_t start = 0;            // the line's first byte in the log
  std::uint64_t length = 0;           // the line's bytes, however many
  std::string kept;                   // its bytes after the first 259, up to kKeptBytes in all
  // The first separator before the line that is neither CR nor LF (a path
  // holding a TAB or a NUL falls apart there), and where it was.
  bool strangeSeparator = false;
  unsigned char strangeByte = 0;
  std::uint64_t strangeAt = 0;
  unsigned char endByte = 0;  // the separator that ended the line, and where
  std::uint64_t endAt = 0;

  // Ready for the next line (the kept bytes' room stays).
  void Reset();
};

// The machine the bound operations see. One at a time: the operations are
// plain functions, so they reach it through BindLogOperations.
struct LogMachine {
  const CodePage* codePage = nullptr;     // ANSI
  const CodePage* oemCodePage = nullptr;  // OEM, for CP_OEMCP
  LogSource* source = nullptr;
  std::string ownPath;         // the uninstaller's path, in the code page
  std::u16string ownPathWide;  // the same path as the system holds it

  // Which bytes end a line, as the uninstaller's ReadLogLine tells them.
  bool separator[256] = {};

  // The stream: a block of the log and how far it was read.
  std::size_t blockSize = 1 << 20;
  std::vector<char> block;
  std::size_t blockStart = 0;  // the next byte to hand out
  std::size_t blockEnd = 0;
  std::uint64_t position = 0;  // bytes handed out
  bool atEnd = false;
  bool readFailed = false;
  LineCapture capture;

  // Reads the next block; false at the end or on a read error.
  bool Refill();
  // The first bytes of the log, without reading past them (at most a block).
  std::string_view Peek();
};

// The handle that stands for the log.
HANDLE LogHandle();

// Points the operations at machine, which must outlive their use; fills
// machine->separator from the uninstaller's own reading of a byte alone.
WindowsOps BindLogOperations(LogMachine* machine);

#endif  // TOOLS_INSTALL_LOG_LOG_OPS_H
