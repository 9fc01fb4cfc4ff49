// One more binding of the list of operations: the uninstaller's own log and
// path rules run over an install log held in memory, for a chosen code page.
// Bound: ReadFile (the log), GetModuleFileNameA and GetModuleFileNameW (the
// uninstaller's path as it will be installed), MultiByteToWideChar,
// WideCharToMultiByte and IsDBCSLeadByte (the code page). Every other member
// is null: the rules used here never reach them.
#ifndef TOOLS_INSTALL_LOG_LOG_OPS_H
#define TOOLS_INSTALL_LOG_LOG_OPS_H

#include <cstddef>
#include <string>

#include "platform/windows_ops.h"
#include "platform/codepage.h"

// The machine the bound operations see. One at a time: the operations are
// plain functions, so they reach it through BindLogOperations.
struct LogMachine {
  const CodePage* codePage = nullptr;
  std::string log;                // the install log's bytes
  std::size_t position = 0;       // where the next ReadFile reads
  bool lastReadHitEnd = false;    // whether the last ReadFile found no byte
  std::string ownPath;            // the uninstaller's path, in the code page
  std::u16string ownPathWide;     // the same path as the system holds it
};

// The handle that stands for the log in memory.
extern const HANDLE kMemoryLogHandle;

// Points the operations at machine, which must outlive their use.
WindowsOps BindLogOperations(LogMachine* machine);

#endif  // TOOLS_INSTALL_LOG_LOG_OPS_H
