// The minimal list of operations of the fuzz targets.
#include "tests/fuzz/byte_ops.h"

#include "tests/support/log_oracle.h"

namespace fuzz {
namespace {

ByteFile* g_file = nullptr;
unsigned g_codePage = 1252;

BOOL WINAPI ReadOneByte(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read,
                        LPOVERLAPPED overlapped) {
  // The reader asks for exactly one byte, synchronously, of the log it opened.
  if (file != ByteFileHandle() || toRead != 1 || read == nullptr || overlapped != nullptr ||
      buffer == nullptr) {
    g_file->misuse = true;
  }
  long call = g_file->calls++;
  *read = 0;
  if (call == g_file->failAt) return FALSE;
  if (g_file->position < g_file->size) {
    *static_cast<uint8_t*>(buffer) = g_file->data[g_file->position++];
    *read = 1;
  }
  return TRUE;
}

BOOL WINAPI IsLeadByte(BYTE value) {
  return oracle::IsLeadByte(g_codePage, value);
}

WindowsOps MakeOps() {
  WindowsOps ops{};
  ops.ReadFile = ReadOneByte;
  ops.IsDBCSLeadByte = IsLeadByte;
  return ops;
}

const WindowsOps g_ops = MakeOps();

}  // namespace

void BindByteFile(ByteFile* file) { g_file = file; }
void SetAnsiCodePage(unsigned codePage) { g_codePage = codePage; }
const WindowsOps& ByteOps() { return g_ops; }

}  // namespace fuzz
