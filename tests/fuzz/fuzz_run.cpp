// Fuzz target: the whole run on the simulated Windows, with a fuzzed install
// log, command line, own path, code page and machine, checked by the run's
// invariants; any broken invariant aborts.
//
// Input: two flag bytes (little-endian), a byte of machine settings, the own
// path up to a zero byte (empty: C:\Apps\Demo\Uninstall.exe), the command
// line up to a zero byte, then the install log's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/demo_install.h"
#include "tests/support/log_oracle.h"
#include "tests/support/run_invariants.h"
#include "uninstall/command_line.h"
#include "uninstall/run.h"

namespace {

enum Flags : unsigned {
  kNoSharedKeys = 0x0001,     // no other program's keys or shared values around
  kAnswerMask = 0x0006,       // confirmation: Yes, No, the box fails, Yes
  kProbeRefused = 0x0008,     // the uninstall entry refuses full access
  kLogHeld = 0x0010,          // another process holds the log open
  kNoLog = 0x0020,            // there is no log
  kLeftover = 0x0040,         // the install folder holds a file the log does not list
  kMoreFaults = 0x0080,       // the failing call comes from the second list
  kProgramKeys = 0x0100,      // the program's entry and settings key hold their values
  kReadOnly = 0x0200,         // the logged files are read-only
  kNoLoggedFiles = 0x0400,    // the logged files do not exist
  kFaultNthShift = 11,        // 2 bits: the fault hits call 1 to 4 of its name
  kFaultNameShift = 13,       // 3 bits: which call fails (0: none)
};

// The third byte: the machine.
enum Settings : unsigned {
  kCodePageMask = 0x03,    // 1252/850, 1252/437, 932/932, 936/936
  kBestFit = 0x04,         // the true path has a fullwidth letter the ANSI form lacks
  kScriptsShift = 3,       // 2 bits: how many of the script's names other files hold
  kShortWrite = 0x20,      // the first WriteFile writes nothing, and says so
  kOthersEntry = 0x40,     // the program's entry names another program's uninstaller
};

const char kDefaultOwnPath[] = "C:\\Apps\\Demo\\Uninstall.exe";

struct Fault {
  const char* name;
  uint32_t error;
};
const Fault kFaults[] = {
    {nullptr, 0},
    {"DeleteFileA", ERROR_ACCESS_DENIED},
    {"RegCreateKeyExA", ERROR_ACCESS_DENIED},
    {"FindFirstFileA", ERROR_ACCESS_DENIED},
    {"FindNextFileA", ERROR_NO_MORE_FILES},
    {"CloseHandle", ERROR_INVALID_HANDLE},
    {"MessageBoxA", ERROR_NOT_ENOUGH_MEMORY},
    {"ReadFile", ERROR_ACCESS_DENIED},
};
const Fault kMoreFaultList[] = {
    {"GetModuleFileNameW", ERROR_INSUFFICIENT_BUFFER},
    {"MultiByteToWideChar", ERROR_NO_UNICODE_TRANSLATION},
    {"CharToOemA", ERROR_INVALID_PARAMETER},
    {"WriteFile", ERROR_DISK_FULL},
    {"CreateFileA", ERROR_ACCESS_DENIED},
    {"CreateProcessA", ERROR_FILE_NOT_FOUND},
    {"wsprintfA", ERROR_NOT_ENOUGH_MEMORY},
    {"GetModuleFileNameA", ERROR_INSUFFICIENT_BUFFER},
};

// The true path of an own path of ASCII letters, with its first letter past
// the drive in its fullwidth form, which the ANSI code page best-fits back.
bool BestFitTruePath(const std::string& ownPath, std::u16string* truePath) {
  bool replaced = false;
  for (size_t i = 0; i < ownPath.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(ownPath[i]);
    if (c >= 0x80) return false;
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letter && i > 2 && !replaced) {
      unsigned fullwidth = c <= 'Z' ? 0xFF21 + (c - 'A') : 0xFF41 + (c - 'a');
      truePath->push_back(static_cast<char16_t>(fullwidth));
      replaced = true;
    } else {
      truePath->push_back(static_cast<char16_t>(c));
    }
  }
  return replaced;
}

// Takes bytes up to the next zero byte (dropped) or the end.
std::string TakeField(const uint8_t*& data, size_t& size) {
  std::string field;
  while (size > 0) {
    uint8_t byte = *data++;
    --size;
    if (byte == 0) break;
    field += static_cast<char>(byte);
  }
  return field;
}

// Whether a path is one the simulated machine can be given as a file: a full
// path on drive C: whose parts are plain names, none of them an existing file
// or folder. Paths the machine cannot hold are simply not created.
bool CanAddFile(const sim::Machine& machine, const std::string& path) {
  if (path.size() < 4 || path.size() >= MAX_PATH || !(path[0] == 'C' || path[0] == 'c') ||
      path[1] != ':' || path[2] != '\\' || path.back() == '\\') {
    return false;
  }
  std::string part;
  for (size_t i = 3; i <= path.size(); ++i) {
    char c = i < path.size() ? path[i] : '\\';
    if (c == '\\') {
      if (part.empty() || part == "." || part == ".." || part.back() == '.' ||
          part.back() == ' ' || part[0] == ' ') {
        return false;
      }
      std::string prefix = path.substr(0, i);
      if (i < path.size() && machine.Exists(prefix) && !machine.IsFolder(prefix)) return false;
      part.clear();
      continue;
    }
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' ||
        c == '<' || c == '>' || c == '|') {
      return false;
    }
    part += c;
  }
  return !machine.Exists(path);
}

std::string Folded(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  unsigned flags = static_cast<unsigned>(data[0] | (data[1] << 8));
  unsigned settings = data[2];
  data += 3;
  size -= 3;
  std::string ownPath = TakeField(data, size);
  if (ownPath.empty()) ownPath = kDefaultOwnPath;
  std::string commandLine = TakeField(data, size);
  std::string log(reinterpret_cast<const char*>(data), size);

  sim::Machine machine;
  static const unsigned kAnsi[] = {1252, 1252, 932, 936};
  static const unsigned kOem[] = {850, 437, 932, 936};
  unsigned codePage = kAnsi[settings & kCodePageMask];
  machine.SetCodePages(codePage, kOem[settings & kCodePageMask]);
  machine.SetOwnPath(ownPath);
  invariants::RunInput input;
  input.ownPath = ownPath;
  input.ansiCodePage = codePage;
  std::u16string truePath;
  if ((settings & kBestFit) && BestFitTruePath(ownPath, &truePath)) {
    machine.SetTrueOwnPath(truePath);
    input.ownPathExact = false;
  }
  if (CanAddFile(machine, ownPath)) machine.AddRunningImage(ownPath);

  std::string folder, logPath;
  bool hasFolder = oracle::InstallFolder(ownPath, &folder, codePage);
  logPath = folder + "\\INSTALL.LOG";
  input.logContent = log;

  // The log first: a line may name it, in another case.
  if (hasFolder && !(flags & kNoLog) && CanAddFile(machine, logPath)) {
    machine.AddFile(logPath, log);
    if (flags & kLogHeld) machine.HoldOpen(logPath);
  } else if (hasFolder && machine.Exists(logPath) && !machine.IsFolder(logPath)) {
    // The own executable is itself named INSTALL.LOG: that is what the run reads.
    input.logContent = machine.Content(logPath);
  } else {
    input.logContent.clear();
  }

  // The logged files, and the cut prefixes of long lines beside them.
  std::vector<oracle::LogLine> lines = oracle::SplitLog(log);
  std::vector<std::string> wholeLines;
  for (const oracle::LogLine& line : lines) {
    if (!line.truncated && oracle::IsFullPath(line.text, codePage)) wholeLines.push_back(line.text);
  }
  for (const std::string& line : wholeLines) {
    if (!(flags & kNoLoggedFiles) && line != logPath && CanAddFile(machine, line)) {
      machine.AddFile(line, "logged",
                      (flags & kReadOnly) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_ARCHIVE);
    }
  }
  // Files that no line of the log names must stay. Windows resolves names
  // without regard to case and drops trailing dots and blanks, so a file
  // counts as named when any line holds its name in any case.
  auto survives = [&](const std::string& path) {
    std::string leaf = Folded(path.substr(path.rfind('\\') + 1));
    for (const std::string& line : wholeLines) {
      if (Folded(line).find(leaf) != std::string::npos) return;
    }
    input.mustSurvive.push_back(path);
  };
  for (const oracle::LogLine& line : lines) {
    if (line.truncated && CanAddFile(machine, line.text)) {
      machine.AddFile(line.text, "prefix");
      survives(line.text);
    }
  }
  // Relative lines name no file: one resolved from the current directory stays.
  for (const oracle::LogLine& line : lines) {
    std::string resolved = "C:\\" + line.text;
    if (!line.truncated && !oracle::IsFullPath(line.text, codePage) && CanAddFile(machine, resolved)) {
      machine.AddFile(resolved, "not logged in full");
      survives(resolved);
    }
  }
  // Other runs' scripts under the script's first names.
  for (unsigned n = 0; n < ((settings >> kScriptsShift) & 3); ++n) {
    std::string script = n == 0 ? "C:\\DelUS.bat" : "C:\\DelUS" + std::to_string(n) + ".bat";
    if (CanAddFile(machine, script)) {
      machine.AddFile(script, "echo another run's\r\n");
      survives(script);
    }
  }
  if (settings & kShortWrite) machine.ShortenWrite(1, 0);
  const char* const bystanders[] = {"C:\\Windows\\system.ini", "C:\\Apps\\Other\\Other.exe"};
  for (const char* path : bystanders) {
    if (CanAddFile(machine, path)) {
      machine.AddFile(path, "other");
      survives(path);
    }
  }
  if (hasFolder && (flags & kLeftover) && CanAddFile(machine, folder + "\\notes.txt")) {
    machine.AddFile(folder + "\\notes.txt", "mine");
  }

  // The registry: other programs' keys and shared values, the program's keys.
  if (!(flags & kNoSharedKeys)) AddNeighbourKeys(machine);
  std::string name;
  if (oracle::ProgramNameOfLog(log, &name, {}, codePage)) {
    std::string entry = invariants::UninstallEntryPath(name);
    if (flags & kProgramKeys) {
      AddProgramKeys(machine, name, name,
                     (settings & kOthersEntry) ? "C:\\Apps\\Other\\Uninstall.exe" : ownPath);
    }
    if (flags & kProbeRefused) {
      machine.AddKey(HKEY_LOCAL_MACHINE, entry);
      machine.DenyKeyAccess(HKEY_LOCAL_MACHINE, entry);
    }
  }

  unsigned answer = (flags & kAnswerMask) >> 1;
  if (answer == 1) machine.ScriptAnswer(IDNO);
  if (answer == 2) machine.FailCall("MessageBoxA", 1, ERROR_NOT_ENOUGH_MEMORY);
  const Fault& fault = (flags & kMoreFaults) ? kMoreFaultList[(flags >> kFaultNameShift) & 7]
                                             : kFaults[(flags >> kFaultNameShift) & 7];
  int nth = 1 + static_cast<int>((flags >> kFaultNthShift) & 3);
  if (fault.name != nullptr) {
    machine.FailCall(fault.name, nth, fault.error);
    if (std::string(fault.name) == "ReadFile") input.failedReads.push_back(nth - 1);
  }

  invariants::RunWatch watch(machine);
  // As the entry point does: the argument text follows the program's name.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  const char* argumentText = SkipProgramName(sim::Machine::Ops(), line.data());
  // The entry point's own scan is not part of the run's journal.
  input.argumentText = argumentText;
  int exitCode = RunUninstall(sim::Machine::Ops(), argumentText);

  std::vector<std::string> faults = watch.Check(input, exitCode);
  if (!faults.empty()) {
    std::fprintf(stderr, "fuzz_run: broken invariants:\n%s", invariants::Describe(faults).c_str());
    std::abort();
  }
  return 0;
}
