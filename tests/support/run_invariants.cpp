// The invariants of a run, checked over the journal and the final state of
// the simulated machine. The expected names, lines and texts come from the
// reference model (log_oracle.h) and the tests' own texts (french_texts.h),
// not from the product code.
#include "tests/support/run_invariants.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "tests/support/demo_install.h"
#include "tests/support/french_texts.h"
#include "tests/support/log_oracle.h"

namespace invariants {
namespace {

// The removal script's n-th name at a drive's root: "X:\DelUS.bat", then
// "X:\DelUS1.bat" to "X:\DelUS99.bat".
std::string ScriptName(char drive, int n) {
  return std::string(1, drive) + ":\\DelUS" + (n == 0 ? "" : std::to_string(n)) + ".bat";
}

// Past the hundred, at most 16 names "X:\DelUS-" and eight hexadecimal digits.
constexpr int kScriptNamesTried = 100 + 16;
bool IsUnforeseenScriptName(const std::string& path) {
  const std::string stem = path.substr(1, 8);
  if (path.size() != 21 || path[0] < 'A' || path[0] > 'Z' || stem != ":\\DelUS-" ||
      path.compare(17, 4, ".bat") != 0) {
    return false;
  }
  return path.find_first_not_of("0123456789ABCDEF", 9) == 17;
}

bool IsScriptName(const std::string& path) {
  if (path.size() < 3 || path[0] < 'A' || path[0] > 'Z') return false;
  for (int n = 0; n < 100; ++n) {
    if (path == ScriptName(path[0], n)) return true;
  }
  return IsUnforeseenScriptName(path);
}
const char kLogName[] = "\\INSTALL.LOG";

const unsigned kMachineRoot = 0x80000002u;
const unsigned kUserRoot = 0x80000001u;


// The shared keys above the program's own keys: none of their values or
// other subkeys may go.
struct ParentKey {
  unsigned root;
  const char* path;
  bool holdsProgramKey;  // the program's key is one of its subkeys
};
const ParentKey kParents[] = {
    {kMachineRoot, "Software", false},
    {kMachineRoot, "Software\\Microsoft", false},
    {kMachineRoot, "Software\\Microsoft\\Windows", false},
    {kMachineRoot, "Software\\Microsoft\\Windows\\CurrentVersion", false},
    {kMachineRoot, kUninstallParent, true},
    {kUserRoot, "Software", false},
    {kUserRoot, kVendor, false},
    {kUserRoot, kProduct, true},
};

// The calls before which no handle may be open: each begins a stage or shows a box.
const char* const kSampledCalls[] = {"CreateFileA", "RegCreateKeyExA", "FindFirstFileA",
                                     "CreateProcessA", "MessageBoxA"};

// The calls of the list of operations that change the machine: none before
// the rights probe has passed (CreateFileA that creates is checked apart).
const char* const kChangingCalls[] = {"DeleteFileA", "RegDeleteValueA", "RegDeleteKeyA",
                                      "RegSetValueExA", "WriteFile", "CreateProcessA",
                                      "SetFileAttributesA", "RemoveDirectoryA",
                                      "SetCurrentDirectoryA"};

unsigned long Number(const std::string& text) { return std::strtoul(text.c_str(), nullptr, 0); }

bool Contains(const char* const* list, size_t count, const std::string& name) {
  for (size_t i = 0; i < count; ++i) {
    if (name == list[i]) return true;
  }
  return false;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// A text with its bytes outside printable ASCII as \xNN, for the messages.
std::string Show(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string At(size_t index, const sim::Call& call) {
  return "call " + std::to_string(index) + " " + call.name + ": ";
}

bool IsReadForm(const sim::Call& c) {
  return c.args.size() == 7 && Number(c.args[1]) == GENERIC_READ && Number(c.args[2]) == 0 &&
         c.args[3] == "(null)" && Number(c.args[4]) == OPEN_EXISTING &&
         Number(c.args[5]) == (FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN) &&
         Number(c.args[6]) == 0;
}

// The script is made new (CREATE_NEW), never over another file, with an
// access list of its own.
bool IsWriteForm(const sim::Call& c) {
  return c.args.size() == 7 && Number(c.args[1]) == GENERIC_WRITE && Number(c.args[2]) == 0 &&
         Number(c.args[4]) == CREATE_NEW &&
         Number(c.args[5]) == (FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN) &&
         Number(c.args[6]) == 0;
}

bool Failed(const sim::Call& c) {
  return Number(c.result) == 0xFFFFFFFFul || Number(c.result) == 0;
}

// The log path of an own path, or false when the run must end at stage 2: the
// path is not the true one, was cut, has no backslash, or its folder leaves
// no room for the name.
bool LogPathOf(const RunInput& input, std::string* logPath) {
  std::string folder;
  const std::string& ownPath = input.ownPath;
  if (!input.ownPathExact || ownPath.empty() || ownPath.size() >= MAX_PATH) return false;
  // Bytes that are no character of the code page cannot be the true path.
  std::string whole;
  for (const std::string& c : oracle::Characters(ownPath, input.ansiCodePage)) whole += c;
  if (whole != ownPath) return false;
  if (!oracle::InstallFolder(ownPath, &folder, input.ansiCodePage)) return false;
  *logPath = folder + kLogName;
  return logPath->size() < MAX_PATH;
}

enum BoxKind { kError, kConfirm, kRights, kLeftover, kClosing, kUnknown };

using Faults = std::vector<std::string>;

}  // namespace

// What the input lets the run do, by the reference model, and what the
// journal shows of its course: worked out once, read by every section of
// the check.
struct RunFacts {
  RunFacts(const RunInput& given, const std::vector<sim::Call>& calls);

  const RunInput& input;
  const std::vector<sim::Call>& journal;
  bool silent;
  unsigned codePage;
  std::string logPath;
  bool ownPathUsable;
  std::string folder;
  size_t stage6Open;               // the journal index of stage 6's opening of the log
  std::vector<long> stage6Failed;  // its failed reads, counted from its first read
  std::string programName;
  bool nameFound;
  std::string sequence;  // the boxes shown, a letter each: E, C, R, L, K, ? (ReadBoxes)
  int firstAnswer = 0;   // the first box's answer
};

RunFacts::RunFacts(const RunInput& given, const std::vector<sim::Call>& calls)
    : input(given), journal(calls) {
  silent = oracle::IsSilentSwitch(input.argumentText);
  codePage = input.ansiCodePage;
  ownPathUsable = LogPathOf(input, &logPath);
  oracle::InstallFolder(input.ownPath, &folder, codePage);

  // The ReadFile calls of stage 3 end at the second opening of the log.
  long stage3Reads = 0;
  stage6Open = journal.size();
  int logOpens = 0;
  for (size_t i = 0; i < journal.size(); ++i) {
    if (journal[i].name == "CreateFileA" && IsReadForm(journal[i]) && ownPathUsable &&
        journal[i].args[0] == logPath) {
      if (++logOpens == 2) {
        stage6Open = i;
        break;
      }
    }
    if (journal[i].name == "ReadFile") ++stage3Reads;
  }
  for (long f : input.failedReads) {
    if (f >= stage3Reads) stage6Failed.push_back(f - stage3Reads);
  }
  nameFound = ownPathUsable &&
              oracle::ProgramNameOfLog(input.logContent, &programName, input.failedReads, codePage);
}

namespace {

// Which of the exe's boxes a box is, by its exact bytes; kUnknown for none.
BoxKind KindOf(const RunFacts& f, const std::string& text, const std::string& title,
               unsigned long type) {
  if (text == french::kErrorText && title == french::kErrorTitle && type == MB_OK) return kError;
  if (title == french::kConfirmTitle && type == MB_YESNO && f.nameFound &&
      text == french::ConfirmText(f.programName)) {
    return kConfirm;
  }
  if (text == french::kRightsText && title == french::kRightsTitle && type == MB_OK) return kRights;
  if (title == french::kLeftoverTitle && type == MB_OK && text == french::LeftoverText(f.folder)) {
    return kLeftover;
  }
  if (text == french::kClosingText && title == french::kClosingTitle && type == MB_OK) return kClosing;
  return kUnknown;
}

// --- Boxes: only the exe's own ones, with their exact bytes. Taken from the
// journal, so that a box whose call failed counts as well. Sets the
// sequence and the first answer.
void ReadBoxes(RunFacts* f, Faults* faults) {
  int b = 0;
  for (const sim::Call& c : f->journal) {
    if (c.name != "MessageBoxA" || c.args.size() != 4) continue;
    unsigned long type = Number(c.args[3]);
    BoxKind kind = KindOf(*f, c.args[1], c.args[2], type);
    if (kind == kUnknown) {
      faults->push_back("box " + std::to_string(b) + " not one of the exe's boxes (or wrong bytes): text \"" +
                        Show(c.args[1]) + "\" title \"" + Show(c.args[2]) + "\" type " +
                        std::to_string(type));
    }
    if (Number(c.args[0]) != 0) faults->push_back("box " + std::to_string(b) + " has an owner");
    if (b == 0) f->firstAnswer = static_cast<int>(Number(c.result));
    f->sequence += "ECRLK?"[kind];
    ++b;
  }
}

// --- The boxes' order, and where the run ends after them.
void CheckBoxOrder(const RunFacts& f, Faults* faults) {
  const std::string& sequence = f.sequence;
  const std::vector<sim::Call>& journal = f.journal;
  static const char* const kInteractive[] = {"E", "C", "CR", "CK", "CLK"};
  static const char* const kSilent[] = {"E", "R", "", "L"};
  bool sequenceOk = f.silent ? Contains(kSilent, 4, sequence) : Contains(kInteractive, 5, sequence);
  // A confirmation whose text could not be built asks nothing: the error
  // box comes in its place, and the run ends there with nothing changed.
  bool confirmationNotBuilt = false;
  for (const sim::Call& c : journal) {
    if (c.name == "wsprintfA" && c.args.size() > 1 && c.args[1] == french::kConfirmFormat &&
        Number(c.result) == 0) {
      confirmationNotBuilt = true;
    }
  }
  if (confirmationNotBuilt && sequence != "E") {
    faults->push_back("a confirmation that could not be built, and then no error box alone: " +
                      sequence);
  }
  if (!sequenceOk) {
    faults->push_back(std::string("boxes out of their order for ") +
                      (f.silent ? "Silent" : "Interactive") + ": " + sequence +
                      " (E error, C confirmation, R rights, L leftover, K closing)");
  }
  bool errorShown = sequence == "E";
  if (!f.nameFound && !errorShown) {
    faults->push_back("stage 2 or 3 must fail (own path \"" + Show(f.input.ownPath) +
                      "\", no usable first line), but no error box alone");
  }
  if (errorShown && f.nameFound) {
    // Only a failing Windows call may end a run with a usable log at stage 3.
    bool callFailed = false;
    for (const sim::Call& c : journal) {
      if (((c.name == "GetModuleFileNameA" || c.name == "GetModuleFileNameW" ||
            c.name == "MultiByteToWideChar") &&
           Number(c.result) == 0) ||
          (c.name == "CreateFileA" && Number(c.result) == 0xFFFFFFFFul)) {
        callFailed = true;
      }
    }
    if (!callFailed && !confirmationNotBuilt) {
      faults->push_back("error box, though the log names program " + f.programName);
    }
  }
}

// --- The run's end: right after the error box, after No and after the
// rights message; never after a confirmation that was not No.
void CheckRunEnds(const RunFacts& f, Faults* faults) {
  const std::string& sequence = f.sequence;
  if (!sequence.empty() && sequence[0] == 'C' && f.firstAnswer == IDNO && sequence != "C") {
    faults->push_back("the run went on after the answer No");
  }
  if (!sequence.empty() && sequence[0] == 'C' && f.firstAnswer != IDNO && sequence == "C") {
    faults->push_back("the run ended after a confirmation that was not No");
  }
  if (!f.journal.empty() && (sequence == "E" || sequence == "R" || sequence == "CR" ||
                             (sequence == "C" && f.firstAnswer == IDNO))) {
    if (f.journal.back().name != "MessageBoxA") {
      faults->push_back("calls after the box that ends the run: last call " + f.journal.back().name);
    }
  }
}

// --- The rights probe: the first registry open, after the confirmation;
// nothing changes the machine before it has passed.
void CheckProbe(const RunFacts& f, Faults* faults) {
  const std::vector<sim::Call>& journal = f.journal;
  const std::string& sequence = f.sequence;
  long gate = -1;  // journal index after which the machine may change
  bool probeSeen = false;
  long confirmIndex = -1;
  int boxesSeen = 0;
  for (size_t i = 0; i < journal.size(); ++i) {
    const sim::Call& c = journal[i];
    if (c.name == "MessageBoxA") {
      if (boxesSeen < static_cast<int>(sequence.size()) && sequence[boxesSeen] == 'C') {
        confirmIndex = static_cast<long>(i);
      }
      ++boxesSeen;
    }
    if (c.name == "RegCreateKeyExA" && !probeSeen) {
      probeSeen = true;
      if (!f.silent && confirmIndex < 0) faults->push_back(At(i, c) + "probe before the confirmation");
      if (c.args.size() < 2 || Number(c.args[0]) != kMachineRoot ||
          !f.nameFound || c.args[1] != UninstallEntryPath(f.programName)) {
        faults->push_back(At(i, c) + "the first registry open is not the probe of the entry");
      } else if (Number(c.result) != ERROR_ACCESS_DENIED) {
        gate = static_cast<long>(i);
      } else if (i + 1 >= journal.size() || journal[i + 1].name != "MessageBoxA" ||
                 sequence.find('R') == std::string::npos) {
        faults->push_back(At(i, c) + "probe refused, but no rights message follows");
      }
    }
    if (Contains(kChangingCalls, sizeof kChangingCalls / sizeof kChangingCalls[0], c.name) ||
        (c.name == "CreateFileA" && !IsReadForm(c))) {
      if (gate < 0 || static_cast<long>(i) <= gate) {
        faults->push_back(At(i, c) + "changes the machine before the rights probe passed");
      }
    }
  }
  if (sequence.find('R') != std::string::npos && gate >= 0) {
    faults->push_back("rights message, though the probe was not refused");
  }
}

// --- Deletions: whole lines of the log that are full paths, then the log;
// the files that must stay are there.
void CheckDeletions(const RunFacts& f, const sim::Machine& machine, Faults* faults) {
  const std::vector<sim::Call>& journal = f.journal;
  std::vector<oracle::LogLine> lines = oracle::SplitLog(f.input.logContent, f.stage6Failed);
  std::set<std::string> allowed;
  std::vector<std::string> expectedDeletions;
  for (const oracle::LogLine& line : lines) {
    if (line.truncated || !oracle::IsFullPath(line.text, f.codePage)) continue;
    allowed.insert(line.text);
    expectedDeletions.push_back(line.text);
  }
  expectedDeletions.push_back(f.logPath);
  bool stage6Opened = f.stage6Open < journal.size() && !Failed(journal[f.stage6Open]);
  if (!stage6Opened) expectedDeletions.clear();
  if (f.ownPathUsable) allowed.insert(f.logPath);
  std::vector<std::string> deletions;
  std::string createdScript;  // the script file this run made, if any
  for (size_t i = 0; i < journal.size(); ++i) {
    const sim::Call& c = journal[i];
    std::string path = c.args.empty() ? std::string() : c.args[0];
    if (c.name == "CreateFileA" && IsScriptName(path) && !Failed(c)) createdScript = path;
    if (c.name != "DeleteFileA") continue;
    // The removal script deletes its own file again when it gives up on it.
    if (!createdScript.empty() && path == createdScript) continue;
    if (allowed.count(path) == 0) {
      faults->push_back(At(i, c) + "\"" + Show(path) + "\" is not a whole full path of the log" +
                        (IsScriptName(path) ? " (a script this run did not make)" : ""));
    }
    deletions.push_back(path);
  }
  if (f.input.logFixed && deletions != expectedDeletions) {
    std::string got, want;
    for (const std::string& d : deletions) got += " \"" + Show(d) + "\"";
    for (const std::string& d : expectedDeletions) want += " \"" + Show(d) + "\"";
    faults->push_back("deletions" + got + "; the log gives" + want);
  }
  for (const std::string& path : f.input.mustSurvive) {
    // Unless a failed read cut a line so that it names the file whole.
    if (allowed.count(path) != 0) continue;
    if (!machine.Exists(path)) faults->push_back("\"" + Show(path) + "\" was deleted");
  }
}

// The script that was started is whole: it ends by deleting itself, and
// removes no bare drive ("C:" is the interpreter's current directory there).
void CheckStartedScript(const sim::Machine& machine, const std::string& scriptMade,
                        Faults* faults) {
  std::string script = machine.Exists(scriptMade) ? machine.Content(scriptMade) : std::string();
  std::string last = "del \"" + scriptMade + "\"\r\n";
  if (script.size() < last.size() ||
      script.compare(script.size() - last.size(), last.size(), last) != 0) {
    faults->push_back("the script started does not end by deleting itself: \"" + Show(script) +
                      "\"");
  }
  size_t rmdir = script.find("\r\nrmdir \"");
  if (rmdir != std::string::npos) {
    size_t start = rmdir + 9;
    std::string removed = script.substr(start, script.find('"', start) - start);
    if (removed.find('\\') == std::string::npos) {
      faults->push_back("the script removes \"" + Show(removed) + "\", a bare drive");
    }
  }
}

// The files a run opens, and what it makes and starts, counted.
struct Opened {
  int logOpens = 0, scriptOpens = 0, scriptsMade = 0, processes = 0;
  std::string scriptMade;
  bool nameTaken = true;  // whether the last script name tried was another file's
};

// A CreateFileA call: the log for reading, or the script for writing under
// the next of its names, only after the last was taken.
void CheckFileOpen(const RunFacts& f, size_t i, const sim::Call& c, Opened* o, Faults* faults) {
  std::string path = c.args.empty() ? std::string() : c.args[0];
  if (f.ownPathUsable && path == f.logPath && IsReadForm(c)) {
    ++o->logOpens;
  } else if (IsScriptName(path) && IsWriteForm(c)) {
    bool inOrder = o->scriptOpens < 100 ? path == ScriptName(path[0], o->scriptOpens)
                                        : IsUnforeseenScriptName(path);
    if (!inOrder) faults->push_back(At(i, c) + "script name out of order: " + path);
    if (!o->nameTaken) faults->push_back(At(i, c) + "another name tried, though the last was not taken");
    o->nameTaken = Failed(c) && (c.lastError == ERROR_FILE_EXISTS || c.lastError == ERROR_ALREADY_EXISTS);
    ++o->scriptOpens;
    if (!Failed(c)) {
      ++o->scriptsMade;
      o->scriptMade = path;
    }
  } else {
    faults->push_back(At(i, c) + "opens \"" + Show(path) + "\" (access " +
                      (c.args.size() > 1 ? c.args[1] : "?") + ")");
  }
}

// --- Files opened: the log for reading (twice at most), the script for
// writing under the first free name, tried in their order; the script's
// interpreter started once, and our exe's attributes changed only after.
void CheckFilesAndProcesses(const RunFacts& f, const sim::Machine& machine, Faults* faults) {
  Opened o;
  for (size_t i = 0; i < f.journal.size(); ++i) {
    const sim::Call& c = f.journal[i];
    if (c.name == "CreateFileA") CheckFileOpen(f, i, c, &o, faults);
    if (c.name == "CreateProcessA") {
      if (!Failed(c)) ++o.processes;
      // The system's own interpreter, named by its full path, given the
      // script by its full path, with AutoRun, extensions and delayed
      // expansion set on the command line.
      std::string interpreter = c.args.empty() ? std::string() : c.args[0];
      std::string expected = "\"" + interpreter + "\" /D /E:ON /V:OFF /C " + o.scriptMade;
      if (o.scriptMade.empty()) {
        faults->push_back(At(i, c) + "starts a script it did not write");
      } else if (interpreter != "C:\\Windows\\System32\\cmd.exe" || c.args.size() < 2 ||
                 c.args[1] != expected) {
        faults->push_back(At(i, c) + "starts something other than its removal script");
      }
    }
    if (c.name == "SetFileAttributesA" &&
        (c.args.empty() || c.args[0] != f.input.ownPath || o.processes != 1)) {
      faults->push_back(At(i, c) + "changes the attributes of another file than our started exe's");
    }
  }
  if (o.logOpens > 2) faults->push_back("the log was opened " + std::to_string(o.logOpens) + " times");
  if (o.scriptsMade > 1) faults->push_back("more than one script was created");
  if (o.scriptOpens > kScriptNamesTried) faults->push_back("more script names tried than there are");
  if (o.processes > 1) faults->push_back("more than one process started");
  if (o.processes == 1) CheckStartedScript(machine, o.scriptMade, faults);
}

// --- Registry keys opened and deleted: only the program's own, with the
// arguments the stages pass, each opened at most as often as the stages do.
void CheckKeysOpened(const RunFacts& f, Faults* faults) {
  int machineOpens = 0, userOpens = 0;
  for (size_t i = 0; i < f.journal.size(); ++i) {
    const sim::Call& c = f.journal[i];
    if (c.name != "RegCreateKeyExA" && c.name != "RegDeleteKeyA") continue;
    unsigned root = c.args.empty() ? 0 : static_cast<unsigned>(Number(c.args[0]));
    std::string path = c.args.size() > 1 ? c.args[1] : std::string();
    bool ownKey = f.nameFound && ((root == kMachineRoot && path == UninstallEntryPath(f.programName)) ||
                                  (root == kUserRoot && path == SettingsKeyPath(f.programName)));
    if (!ownKey) {
      faults->push_back(At(i, c) + "key " + (c.args.empty() ? "?" : c.args[0]) + " \"" +
                        Show(path) + "\" is not one of the program's keys");
    }
    if (c.name == "RegCreateKeyExA") {
      (root == kMachineRoot ? machineOpens : userOpens) += 1;
      if (c.args.size() != 9 || Number(c.args[2]) != 0 || c.args[3] != "" ||
          Number(c.args[4]) != REG_OPTION_NON_VOLATILE || Number(c.args[5]) != KEY_ALL_ACCESS ||
          c.args[6] != "(null)" || c.args[7] == "(null)" || c.args[8] == "(null)") {
        faults->push_back(At(i, c) + "arguments other than the stages pass");
      }
    }
  }
  if (machineOpens > 2 || userOpens > 1) faults->push_back("a registry key opened too often");
}

// --- The looks for links and the values: a key of the program's own key
// paths opened as the link it may be, to read its link value alone; only
// the listed values deleted, never a root key's.
void CheckLinkLooksAndValues(const RunFacts& f, Faults* faults) {
  for (size_t i = 0; i < f.journal.size(); ++i) {
    const sim::Call& c = f.journal[i];
    if (c.name == "RegOpenKeyExA") {
      unsigned root = c.args.empty() ? 0 : static_cast<unsigned>(Number(c.args[0]));
      std::string path = c.args.size() > 1 ? c.args[1] : std::string();
      std::string own = root == kMachineRoot ? UninstallEntryPath(f.programName)
                                             : SettingsKeyPath(f.programName);
      bool prefix = f.nameFound && own.compare(0, path.size(), path) == 0 &&
                    (path.size() == own.size() || own[path.size()] == '\\');
      if (!prefix || c.args.size() != 5 || Number(c.args[2]) != REG_OPTION_OPEN_LINK ||
          Number(c.args[3]) != KEY_QUERY_VALUE) {
        faults->push_back(At(i, c) + "opens \"" + Show(path) + "\" otherwise than to look for a link");
      }
    }
    if (c.name == "RegQueryValueExA" && (c.args.size() < 2 || c.args[1] != "SymbolicLinkValue")) {
      faults->push_back(At(i, c) + "reads a value other than a key's link");
    }
    if (c.name == "RegDeleteValueA") {
      unsigned long key = c.args.empty() ? 0 : Number(c.args[0]);
      std::string name = c.args.size() > 1 ? c.args[1] : std::string();
      if (key >= 0x80000000ul && key <= 0x80000006ul) {
        faults->push_back(At(i, c) + "deletes a value of a root key");
      }
      if (std::find(kEntryValues.begin(), kEntryValues.end(), name) == kEntryValues.end() &&
          std::find(kSettingsValues.begin(), kSettingsValues.end(), name) == kSettingsValues.end()) {
        faults->push_back(At(i, c) + "deletes the unlisted value \"" + Show(name) + "\"");
      }
    }
  }
}

}  // namespace

std::string UninstallEntryPath(const std::string& programName) {
  return std::string(kUninstallParent) + "\\" + programName;
}

std::string SettingsKeyPath(const std::string& programName) {
  return std::string(kProduct) + "\\" + programName;
}

std::string Describe(const std::vector<std::string>& faults) {
  std::string out;
  for (const std::string& f : faults) out += "  " + f + "\n";
  return out;
}

template <int N>
static void SampleHandles(sim::Machine& machine, void* self) {
  auto* samples = static_cast<std::vector<RunWatch::Sample>*>(self);
  samples->push_back({machine.Journal().size(), kSampledCalls[N], machine.OpenHandleCount()});
}

RunWatch::RunWatch(sim::Machine& machine) : machine_(machine) {
  machine_.BeforeCall(kSampledCalls[0], 0, SampleHandles<0>, &samples_);
  machine_.BeforeCall(kSampledCalls[1], 0, SampleHandles<1>, &samples_);
  machine_.BeforeCall(kSampledCalls[2], 0, SampleHandles<2>, &samples_);
  machine_.BeforeCall(kSampledCalls[3], 0, SampleHandles<3>, &samples_);
  machine_.BeforeCall(kSampledCalls[4], 0, SampleHandles<4>, &samples_);
  for (const ParentKey& p : kParents) {
    HKEY root = reinterpret_cast<HKEY>(static_cast<uintptr_t>(static_cast<int32_t>(p.root)));
    KeySnapshot snap;
    snap.exists = machine_.KeyExists(root, p.path);
    if (snap.exists) {
      snap.values = machine_.ValueNames(root, p.path);
      snap.subkeys = machine_.SubkeyNames(root, p.path);
    }
    parents_[{p.root, p.path}] = snap;
  }
  for (const std::string& name : machine_.SubkeyNames(HKEY_LOCAL_MACHINE, kUninstallParent)) {
    std::string path = std::string(kUninstallParent) + "\\" + name;
    EntrySnapshot& entry = entries_[name];
    entry.values = machine_.ValueNames(HKEY_LOCAL_MACHINE, path);
    for (const std::string& value : entry.values) {
      if (machine_.ValueType(HKEY_LOCAL_MACHINE, path, value) != REG_SZ) continue;
      std::string data = machine_.ValueData(HKEY_LOCAL_MACHINE, path, value);
      data = data.substr(0, data.find('\0'));
      if (SameName(value, "UninstallString")) entry.uninstallString = data;
      if (SameName(value, "InstallLocation")) entry.installLocation = data;
    }
  }
}

// Whether an entry that was there before the run is the program's: its
// UninstallString names the uninstaller (in quotation marks or not), or its
// InstallLocation names the install folder (with one trailing backslash or
// without). Only an entry the run's own probe made is the program's without.
static bool EntryIsTheProgramsOwn(const RunWatch::EntrySnapshot& entry, const std::string& ownPath,
                                  const std::string& folder) {
  std::string command = entry.uninstallString;
  if (!command.empty() && command[0] == '"') {
    size_t end = command.find('"', 1);
    command = end == std::string::npos ? std::string() : command.substr(1, end - 1);
  }
  const std::string& location = entry.installLocation;
  return (!command.empty() && SameName(command, ownPath)) ||
         (!location.empty() && (SameName(location, folder) || SameName(location, folder + "\\")));
}


// --- Another program's uninstall entry of the program's name stays whole.
void RunWatch::CheckOtherEntries(const RunFacts& f, Faults* faults) const {
  for (const auto& [name, entry] : entries_) {
    std::string path = std::string(kUninstallParent) + "\\" + name;
    if (!f.nameFound || !SameName(name, f.programName) ||
        EntryIsTheProgramsOwn(entry, f.input.ownPath, f.folder)) {
      continue;
    }
    if (!machine_.KeyExists(HKEY_LOCAL_MACHINE, path) ||
        machine_.ValueNames(HKEY_LOCAL_MACHINE, path) != entry.values) {
      faults->push_back("another program's uninstall entry \"" + Show(name) + "\" was changed");
    }
  }
}

// --- The shared parent keys keep their values and every subkey but the
// program's own.
void RunWatch::CheckSharedKeys(const RunFacts& f, Faults* faults) const {
  for (const ParentKey& p : kParents) {
    const KeySnapshot& before = parents_.at({p.root, p.path});
    if (!before.exists) continue;
    HKEY root = reinterpret_cast<HKEY>(static_cast<uintptr_t>(static_cast<int32_t>(p.root)));
    std::string where = std::string(p.root == kMachineRoot ? "HKLM\\" : "HKCU\\") + p.path;
    if (!machine_.KeyExists(root, p.path)) {
      faults->push_back("shared key " + where + " was deleted");
      continue;
    }
    std::vector<std::string> values = machine_.ValueNames(root, p.path);
    for (const std::string& v : before.values) {
      bool kept = false;
      for (const std::string& now : values) kept = kept || now == v;
      if (!kept) faults->push_back("value \"" + v + "\" of shared key " + where + " was deleted");
    }
    std::vector<std::string> subkeys = machine_.SubkeyNames(root, p.path);
    for (const std::string& s : before.subkeys) {
      bool kept = false;
      for (const std::string& now : subkeys) kept = kept || SameName(now, s);
      bool own = p.holdsProgramKey && f.nameFound && SameName(s, f.programName);
      if (!kept && !own) faults->push_back("subkey \"" + s + "\" of shared key " + where + " was deleted");
    }
  }
}

// --- Handles: none open when a stage begins or a box is shown, none at the end.
void RunWatch::CheckHandles(Faults* faults) const {
  for (const Sample& s : samples_) {
    if (s.openHandles != 0) {
      faults->push_back("call " + std::to_string(s.journalIndex) + " " + s.name + ": " +
                        std::to_string(s.openHandles) + " handle(s) still open from an earlier step");
    }
  }
  if (machine_.OpenHandleCount() != 0) {
    faults->push_back(std::to_string(machine_.OpenHandleCount()) + " handle(s) open at the end");
  }
}

std::vector<std::string> RunWatch::Check(const RunInput& input, int exitCode) const {
  Faults faults;
  if (exitCode != 0) faults.push_back("exit code " + std::to_string(exitCode) + ", not 0");
  RunFacts facts(input, machine_.Journal());
  ReadBoxes(&facts, &faults);
  CheckBoxOrder(facts, &faults);
  CheckRunEnds(facts, &faults);
  CheckProbe(facts, &faults);
  CheckDeletions(facts, machine_, &faults);
  CheckFilesAndProcesses(facts, machine_, &faults);
  CheckKeysOpened(facts, &faults);
  CheckLinkLooksAndValues(facts, &faults);
  CheckOtherEntries(facts, &faults);
  CheckSharedKeys(facts, &faults);
  CheckHandles(&faults);
  return faults;
}

}  // namespace invariants
