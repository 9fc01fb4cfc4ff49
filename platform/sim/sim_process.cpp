// Processes of the simulated machine: the own module path, CreateProcessA
// (recorded, never run), priorities and the resume of a suspended thread.
#include <cstring>

#include "platform/sim/sim_state.h"

namespace sim {

namespace {

// A path that does not resolve and a path that names a folder both give false. FindNode keeps its
// error to itself, so the caller has to set lastError.
bool IsFile(const Machine::State& state, const std::string& path) {
  std::shared_ptr<Node> node = FindNode(state, path);
  return node && !node->folder;
}

// Whether the last name of a path, found by characters (a second byte 0x5C
// is no backslash), holds a dot.
bool HasExtension(const Machine::State& state, const std::string& path) {
  names::PathParts parts;
  names::ReadPath(AnsiPage(state), path, &parts);
  return path.find('.', parts.lastPiece.start) != std::string::npos;
}

bool IsFileOrExe(const Machine::State& state, const std::string& path) {
  return IsFile(state, path) || (!HasExtension(state, path) && IsFile(state, path + ".exe"));
}

// The program a command line starts: a quoted first token, or else the
// shortest run of space-separated words that names a file, as Windows tries
// them ("C:\Program Files\a.exe" without quotes is tried as "C:\Program"
// first). Names are taken from the current folder; ".exe" is added to a
// name without extension.
bool CommandLineNamesFile(const Machine::State& state, const std::string& line) {
  if (!line.empty() && line[0] == '"') {
    size_t end = line.find('"', 1);
    // The substring starts after the opening quote, so its length is end - 1: in "a b" with quotes
    // the closing quote is at 4 and three characters are taken. Without a closing quote the rest
    // of the line is the name. No other reading is tried for a quoted line.
    return IsFileOrExe(state, line.substr(1, end == std::string::npos ? std::string::npos : end - 1));
  }
  // The index runs one past the last character so that the whole line is also a candidate. For
  // C:\Program Files\a.exe -x the tries are "C:\Program", then "C:\Program Files\a.exe", each also
  // with ".exe" if it has no extension.
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ' ' || line[i] == '\t') {
      // A blank at the very start would give an empty name, which is skipped; an empty line
      // therefore names no file.
      if (i > 0 && IsFileOrExe(state, line.substr(0, i))) return true;
    }
  }
  return false;
}

// Checks run in a fixed order: arguments, command line, program, current folder. Each failure sets
// lastError and returns before a process is recorded or *process is written, so a failed call
// leaves no half-made record.
BOOL StartProcess(Machine::State& state, LPCSTR application, LPSTR commandLine,
                  BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                  LPCSTR currentDirectory, LPSTARTUPINFOA startup,
                  LPPROCESS_INFORMATION process) {
  if ((application == nullptr && commandLine == nullptr) || startup == nullptr ||
      process == nullptr) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  if (commandLine != nullptr) {
    // CreateProcessA may write into the command line: it must be writable,
    // and a string constant faults here as it would on Windows.
    volatile char* line = commandLine;
    // Each character is written back unchanged. The volatile pointer keeps the compiler from
    // dropping these writes, and they come before the file lookup, so a read-only line faults even
    // when the program does not exist.
    for (size_t i = 0; line[i] != 0; ++i) line[i] = line[i];
  }
  // An application name must match a file exactly: no ".exe" is added and the command line is not
  // searched. The command line decides only when application is null.
  bool found = application != nullptr ? IsFile(state, application)
                                       : CommandLineNamesFile(state, commandLine);
  if (!found) {
    state.lastError = ERROR_FILE_NOT_FOUND;
    return FALSE;
  }
  // A null folder is accepted without a check; a given one must exist and be a folder, not a file.
  if (currentDirectory != nullptr) {
    std::shared_ptr<Node> folder = FindNode(state, currentDirectory);
    if (!folder || !folder->folder) {
      state.lastError = kErrorDirectory;
      return FALSE;
    }
  }
  Process p;
  p.application = Text(application);
  p.commandLine = Text(commandLine);
  p.currentDirectory = Text(currentDirectory);
  p.creationFlags = creationFlags;
  p.inheritHandles = inheritHandles;
  // Only the presence of an environment block is kept, not its contents.
  p.hadEnvironment = environment != nullptr;
  p.startup = *startup;
  p.threadPriority = 0;
  p.suspended = (creationFlags & CREATE_SUSPENDED) != 0;
  // -1 marks a process that no ResumeThread call has resumed; SimResumeThread replaces it with the
  // index of its call.
  p.resumedAtCall = -1;
  state.processes.push_back(p);

  HandleEntry entry;
  // Handles refer to the record by its index, so this must follow the push_back. Removing or
  // reordering records in state.processes would make existing handles point at the wrong process.
  entry.process = state.processes.size() - 1;
  entry.kind = HandleKind::Process;
  process->hProcess = reinterpret_cast<HANDLE>(NewHandle(state, entry));
  // The thread handle carries the same index as the process handle and differs only in kind, so
  // both lead to one Process record.
  entry.kind = HandleKind::Thread;
  process->hThread = reinterpret_cast<HANDLE>(NewHandle(state, entry));
  // One start uses up eight ids: with nextProcessId at 1000 the process gets 1000, the thread
  // 1004, and the next process starts at 1008.
  process->dwProcessId = state.nextProcessId;
  process->dwThreadId = state.nextProcessId + 4;
  state.nextProcessId += 8;
  return TRUE;
}

// Besides the two extremes, -15 and 15, only the steps from -2 to 2 are valid; 3 or -7 is refused.
bool ValidThreadPriority(int priority) {
  return priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
         (priority >= -2 && priority <= 2);
}

// Exactly one class must be given. Values are compared whole and not as bits, so 0x60, a mix of
// normal and idle, is refused.
bool ValidPriorityClass(DWORD priorityClass) {
  switch (priorityClass) {
    case 0x20:    // NORMAL_PRIORITY_CLASS
    case 0x40:    // IDLE_PRIORITY_CLASS
    case 0x80:    // HIGH_PRIORITY_CLASS
    case 0x100:   // REALTIME_PRIORITY_CLASS
    case 0x4000:  // BELOW_NORMAL_PRIORITY_CLASS
    case 0x8000:  // ABOVE_NORMAL_PRIORITY_CLASS
      return true;
    default:
      return false;
  }
}

// Our own path into buffer[size], in either form, cut as platform/names.h says.
template <typename Text, typename Char>
DWORD CopyModulePath(Machine::State& state, HMODULE module, const Text& path, Char* buffer,
                     DWORD size) {
  // Only the program itself, named by a null module, has a path here.
  if (module != nullptr) {
    state.lastError = kErrorModNotFound;
    return 0;
  }
  names::ModulePathCopy copy = names::CopyModulePath(path, buffer, size);
  // A cut path sets lastError but still returns the result of the copy. When the path fits,
  // lastError keeps its earlier value.
  if (copy.cut) state.lastError = ERROR_INSUFFICIENT_BUFFER;
  return copy.result;
}

}  // namespace

DWORD WINAPI SimGetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  Machine::State& state = ActiveState();
  CallScope call(state, "GetModuleFileNameA", {HexHandle(module), Pointer(buffer), Hex(size)});
  // Asked before any work, so a call that is made to fail leaves the caller's buffer and the last
  // error as this function found them.
  if (call.Failing()) return call.Return(static_cast<DWORD>(0));
  return call.Return(CopyModulePath(state, module, state.ownPath, buffer, size));
}

DWORD WINAPI SimGetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  Machine::State& state = ActiveState();
  CallScope call(state, "GetModuleFileNameW", {HexHandle(module), Pointer(buffer), Hex(size)});
  if (call.Failing()) return call.Return(static_cast<DWORD>(0));
  std::u16string path = state.trueOwnPath;
  // trueOwnPath takes precedence; when it is empty the wide path is decoded from the ANSI one. The
  // result stays in a local copy, so the state is not changed.
  if (path.empty()) {
    // Bytes the ANSI code page does not define stand for no letter at all.
    DecodeText(state.ansiCodePage, state.ownPath.data(), state.ownPath.size(), true, &path);
  }
  return call.Return(CopyModulePath(state, module, path, buffer, size));
}

// The two security attributes are only listed among the arguments of the call; StartProcess does
// not receive them.
BOOL WINAPI SimCreateProcessA(LPCSTR application, LPSTR commandLine,
                              LPSECURITY_ATTRIBUTES processSecurity,
                              LPSECURITY_ATTRIBUTES threadSecurity, BOOL inheritHandles,
                              DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                              LPSTARTUPINFOA startup, LPPROCESS_INFORMATION process) {
  Machine::State& state = ActiveState();
  CallScope call(state, "CreateProcessA",
                 {Text(application), Text(commandLine), Pointer(processSecurity),
                  Pointer(threadSecurity), Hex(static_cast<uint32_t>(inheritHandles)),
                  Hex(creationFlags), Pointer(environment), Text(currentDirectory),
                  Pointer(startup), Pointer(process)});
  if (call.Failing()) return call.Return(FALSE);
  return call.Return(StartProcess(state, application, commandLine, inheritHandles, creationFlags,
                                  environment, currentDirectory, startup, process));
}

BOOL WINAPI SimSetThreadPriority(HANDLE thread, int priority) {
  Machine::State& state = ActiveState();
  CallScope call(state, "SetThreadPriority", {HexHandle(thread), Hex(static_cast<uint32_t>(priority))});
  if (call.Failing()) return call.Return(FALSE);
  HandleEntry* entry = thread == CurrentThreadHandle() ? nullptr : FindHandle(state, thread, HandleKind::Thread);
  if (thread != CurrentThreadHandle() && entry == nullptr) {
    state.lastError = ERROR_INVALID_HANDLE;
    return call.Return(FALSE);
  }
  if (!ValidThreadPriority(priority)) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return call.Return(FALSE);
  }
  if (entry == nullptr) {
    state.ownThreadPriority = priority;
  } else {
    state.processes[entry->process].threadPriority = priority;
  }
  return call.Return(TRUE);
}

BOOL WINAPI SimSetPriorityClass(HANDLE process, DWORD priorityClass) {
  Machine::State& state = ActiveState();
  CallScope call(state, "SetPriorityClass", {HexHandle(process), Hex(priorityClass)});
  if (call.Failing()) return call.Return(FALSE);
  bool own = process == CurrentProcessHandle();
  if (!own && FindHandle(state, process, HandleKind::Process) == nullptr) {
    state.lastError = ERROR_INVALID_HANDLE;
    return call.Return(FALSE);
  }
  if (!ValidPriorityClass(priorityClass)) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return call.Return(FALSE);
  }
  if (own) state.ownPriorityClass = priorityClass;
  return call.Return(TRUE);
}

DWORD WINAPI SimGetCurrentProcessId(void) {
  Machine::State& state = ActiveState();
  CallScope call(state, "GetCurrentProcessId", {});
  return call.Return(state.ownProcessId);
}

BOOL WINAPI SimQueryPerformanceCounter(LARGE_INTEGER* count) {
  Machine::State& state = ActiveState();
  CallScope call(state, "QueryPerformanceCounter", {Pointer(count)});
  if (call.Failing()) return call.Return(FALSE);
  count->QuadPart = state.performanceCounter;
  state.performanceCounter += state.performanceStep;
  return call.Return(TRUE);
}

// Returns the earlier suspend count, as Windows does. Suspension is a flag here, so the count is 1
// for a suspended thread and 0 for a running one: a second resume returns 0 and keeps the call
// index of the first.
DWORD WINAPI SimResumeThread(HANDLE thread) {
  Machine::State& state = ActiveState();
  CallScope call(state, "ResumeThread", {HexHandle(thread)});
  const DWORD failed = static_cast<DWORD>(-1);
  if (call.Failing()) return call.Return(failed);
  HandleEntry* entry = FindHandle(state, thread, HandleKind::Thread);
  if (entry == nullptr) {
    state.lastError = ERROR_INVALID_HANDLE;
    return call.Return(failed);
  }
  Process& p = state.processes[entry->process];
  if (!p.suspended) return call.Return(static_cast<DWORD>(0));
  p.suspended = false;
  p.resumedAtCall = static_cast<int>(call.Index());
  return call.Return(static_cast<DWORD>(1));
}

}  // namespace sim
