// A minimal list of operations for the fuzz targets that need no whole
// machine: ReadFile serves the bytes of one in-memory file, one per call, and
// may fail at chosen calls; IsDBCSLeadByte answers for code page 1252, 932 or 936.
// Every other member is null: a call to one of them is a fault of its own.
#ifndef TESTS_FUZZ_BYTE_OPS_H
#define TESTS_FUZZ_BYTE_OPS_H

#include <cstddef>
#include <cstdint>

#include "platform/windows_ops.h"

namespace fuzz {

struct ByteFile {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
  long calls = 0;        // ReadFile calls so far
  long failAt = -1;      // 0-based index of the one call that fails, or -1
  bool misuse = false;   // a call that broke the reader's contract
};

// The file that ReadFile reads, whatever handle it is given, and the code page.
void BindByteFile(ByteFile* file);
void SetAnsiCodePage(unsigned codePage);
const WindowsOps& ByteOps();

// The handle the targets pass to ReadLogLine.
inline HANDLE ByteFileHandle() { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1234)); }

}  // namespace fuzz

#endif  // TESTS_FUZZ_BYTE_OPS_H
