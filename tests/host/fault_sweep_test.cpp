// Fault injection over a whole run: each Windows call of a passing run fails
// in turn, at each of its calls (the list comes from the passing run's
// journal, so new stages are swept as they appear). Every faulted run must
// keep the run's invariants, and its course may change only where the
// failed call's result is examined. What a failure may change is written per
// stage and call site, found from the code that made the call, not from its
// place in the journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/call_sites.h"
#include "tests/support/demo_install.h"
#include "tests/support/french_texts.h"
#include "tests/support/run_invariants.h"
#include "uninstall/run.h"

namespace {

using french::kErrorText;
using french::kErrorTitle;
using french::kLeftoverFormat;
using french::kLeftoverTitle;
using french::kRightsText;
using french::kRightsTitle;

const char kData[] = "C:\\Apps\\Demo\\data\\level1.dat";
const char kReadme[] = "C:\\Apps\\Demo\\readme.txt";
const char kMissing[] = "C:\\Apps\\Demo\\missing.dll";
const char kDataFolder[] = "C:\\Apps\\Demo\\data";
const char kNotes[] = "C:\\Apps\\Demo\\notes.txt";  // not logged: always a leftover
const char kOther[] = "C:\\Apps\\Other\\Other.exe";

const DWORD kErrorLockViolation = 33;
const DWORD kErrorDiskFull = 112;

// A line of 300 bytes: it is cut, and the file named by its first 259 bytes must stay.
std::string LongLine() {
  std::string stem = std::string(kFolder) + "\\";
  return stem + std::string(300 - stem.size() - 4, 'x') + ".dat";
}
std::string LongLinePrefix() { return LongLine().substr(0, 259); }

std::string LogContent() {
  return std::string(kMain) + "\r\n" + kData + "\r\n" + kReadme + "\r\n" + kMissing + "\r\n" +
         LongLine() + "\r\n" + kDataFolder + "\r\n";
}

// The demo program installed in C:\Apps\Demo, with its registry keys and
// other programs' keys and files around it.
void BuildMachine(sim::Machine& m) {
  m.SetOwnPath(kExe);
  m.AddRunningImage(kExe);
  m.AddFile(kMain, "MZ");
  m.AddFile(kData, "1");
  m.AddFile(kReadme, "hi");
  m.AddFile(kNotes, "mine");
  m.AddFile(LongLinePrefix(), "not logged whole");
  m.AddFile(kOther, "MZ");
  m.AddFile(kLog, LogContent());

  AddProgramKeys(m, "Demo", "1");
  AddNeighbourKeys(m);
}

struct Outcome {
  std::vector<sim::Call> journal;
  std::vector<std::string> faults;  // broken invariants
  bool entryKept, settingsKept, logKept, mainKept, scriptLeft, started;
};

Outcome RunOnce(const char* argumentText, const std::string& failName, int nth, DWORD error) {
  sim::Machine machine;
  BuildMachine(machine);
  invariants::RunInput input;
  input.ownPath = kExe;
  input.argumentText = argumentText;
  input.logContent = LogContent();
  input.mustSurvive = {kNotes, LongLinePrefix(), kOther};
  if (!failName.empty()) {
    machine.FailCall(failName, nth, error);
    if (failName == "ReadFile" && nth > 0) input.failedReads.push_back(nth - 1);
    // Every read failing: far more indexes than the run makes reads.
    for (long i = 0; failName == "ReadFile" && nth == 0 && i < 100000; ++i) {
      input.failedReads.push_back(i);
    }
  }
  machine.RecordCallers();
  invariants::RunWatch watch(machine);
  int exitCode = RunUninstall(sim::Machine::Ops(), argumentText);

  Outcome out;
  out.journal = machine.Journal();
  out.faults = watch.Check(input, exitCode);
  out.entryKept = machine.KeyExists(HKEY_LOCAL_MACHINE, kEntry);
  out.settingsKept = machine.KeyExists(HKEY_CURRENT_USER, kSettings);
  out.logKept = machine.Exists(kLog);
  out.mainKept = machine.Exists(kMain);
  out.scriptLeft = machine.Exists("C:\\DelUS.bat");
  out.started = !machine.Processes().empty();
  return out;
}

// A call as the course of the run sees it: its name and the arguments that
// say what it acts on (no handle values, which shift when a call fails).
std::string Step(const sim::Call& c) {
  static const std::map<std::string, std::vector<size_t>> kKept = {
      {"CreateFileA", {0, 1, 2, 4, 5}}, {"DeleteFileA", {0}},     {"RegCreateKeyExA", {0, 1}},
      {"RegDeleteValueA", {1}},         {"RegDeleteKeyA", {0, 1}}, {"MessageBoxA", {1, 2, 3}},
      {"CreateProcessA", {1}},
  };
  std::string step = c.name;
  auto kept = kKept.find(c.name);
  if (kept != kKept.end()) {
    for (size_t i : kept->second) step += "|" + (i < c.args.size() ? c.args[i] : "?");
  }
  return step;
}

bool IsListing(const std::string& name) {
  return name == "FindFirstFileA" || name == "FindNextFileA" || name == "FindClose";
}

// The leftover warning, and the formatting of its text.
bool IsLeftoverBox(const sim::Call& c) {
  return (c.name == "MessageBoxA" && c.args.size() > 2 && c.args[2] == kLeftoverTitle) ||
         (c.name == "wsprintfA" && c.args.size() > 1 && c.args[1] == kLeftoverFormat);
}

// The course without the calls that a filter drops.
std::vector<std::string> Course(const std::vector<sim::Call>& journal,
                                const std::function<bool(size_t, const sim::Call&)>& drop) {
  std::vector<std::string> course;
  for (size_t i = 0; i < journal.size(); ++i) {
    if (!drop(i, journal[i])) course.push_back(Step(journal[i]));
  }
  return course;
}

// Index of the nth (1-based) call of a name, or the journal's size.
size_t IndexOf(const std::vector<sim::Call>& journal, const std::string& name, int nth) {
  int seen = 0;
  for (size_t i = 0; i < journal.size(); ++i) {
    if (journal[i].name == name && ++seen == nth) return i;
  }
  return journal.size();
}

std::vector<std::string> Prefix(const std::vector<sim::Call>& journal, size_t end) {
  std::vector<std::string> course;
  for (size_t i = 0; i < end && i < journal.size(); ++i) course.push_back(Step(journal[i]));
  return course;
}

std::vector<std::string> Boxes(const std::vector<sim::Call>& journal) {
  std::vector<std::string> boxes;
  for (const sim::Call& c : journal) {
    if (c.name == "MessageBoxA") boxes.push_back(c.args.size() > 2 ? c.args[2] : "?");
  }
  return boxes;
}

// The calls whose result the run never examines: failing them changes nothing
// else (the folder listing aside, which a file left behind may shorten).
const std::set<std::string> kUnexamined = {
    "DeleteFileA",       "CloseHandle",      "RegDeleteValueA", "RegDeleteKeyA",
    "RegCloseKey",       "SetThreadPriority", "SetPriorityClass", "ResumeThread",
    "FindClose",         "MessageBoxA",
};

// Calls that have no failure on Windows: the last error, a yes-or-no answer,
// our process's ID, the performance counter (since XP).
const std::set<std::string> kCannotFail = {"GetLastError", "IsDBCSLeadByte", "GetCurrentProcessId",
                                           "QueryPerformanceCounter"};

// Where two courses part, for a readable failure message; empty when equal.
std::string Difference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  if (i == got.size() && i == want.size()) return "";
  return "courses part at step " + std::to_string(i) + ": got \"" +
         (i < got.size() ? got[i] : "(end)") + "\", passing run \"" +
         (i < want.size() ? want[i] : "(end)") + "\"";
}

std::vector<DWORD> PlausibleErrors(const std::string& name) {
  static const std::map<std::string, std::vector<DWORD>> kErrors = {
      {"GetModuleFileNameA", {ERROR_INSUFFICIENT_BUFFER}},
      {"CreateFileA", {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION}},
      {"ReadFile", {kErrorLockViolation}},
      {"WriteFile", {kErrorDiskFull}},
      {"DeleteFileA", {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION}},
      {"FindFirstFileA", {ERROR_ACCESS_DENIED}},
      {"FindNextFileA", {ERROR_NO_MORE_FILES}},
      {"RegCreateKeyExA", {ERROR_ACCESS_DENIED, ERROR_NOT_ENOUGH_MEMORY}},
      {"RegDeleteValueA", {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED}},
      {"RegDeleteKeyA", {ERROR_ACCESS_DENIED}},
      {"MessageBoxA", {ERROR_NOT_ENOUGH_MEMORY}},
      {"CreateProcessA", {ERROR_FILE_NOT_FOUND}},
      {"GetModuleFileNameW", {ERROR_INSUFFICIENT_BUFFER}},
      {"MultiByteToWideChar", {ERROR_NO_UNICODE_TRANSLATION, ERROR_INSUFFICIENT_BUFFER}},
  };
  auto found = kErrors.find(name);
  if (found != kErrors.end()) return found->second;
  return {ERROR_ACCESS_DENIED};
}

// The journal from index from on, less the listing.
std::vector<std::string> CourseFrom(const std::vector<sim::Call>& journal, size_t from) {
  std::vector<std::string> course;
  for (size_t i = from; i < journal.size(); ++i) {
    if (!IsListing(journal[i].name)) course.push_back(Step(journal[i]));
  }
  return course;
}

// The indexes of the calls a stage made, in the passing run.
std::vector<size_t> StageCalls(const std::vector<sim::Call>& journal, const std::string& stage) {
  std::vector<size_t> calls;
  for (size_t i = 0; i < journal.size(); ++i) {
    if (call_sites::OriginOf(journal[i]).stage == stage) calls.push_back(i);
  }
  return calls;
}

class FaultSweep : public ::testing::TestWithParam<const char*> {
 protected:
  // Checks the course of a run whose nth call of name failed against the passing run.
  void CheckCourse(const std::vector<sim::Call>& base, const Outcome& run, const std::string& name,
                   int nth, DWORD error, const std::string& what) {
    const std::vector<sim::Call>& j = run.journal;
    size_t failedAt = IndexOf(j, name, nth);
    ASSERT_LT(failedAt, j.size()) << what << ": the call was not made";
    const call_sites::Origin origin = call_sites::OriginOf(j[failedAt]);
    ASSERT_FALSE(origin.stage.empty()) << what << ": made outside the run";
    const std::string where = what + " (in " + origin.site + ", stage " + origin.stage + ")";
    const std::vector<std::string> before = Prefix(base, failedAt + 1);
    auto noListing = [](size_t, const sim::Call& c) { return IsListing(c.name); };
    // The looks at each key of a path for a link: a failed one finds none,
    // and the stage goes on as it would have.
    auto noLooks = [](size_t, const sim::Call& c) {
      return IsListing(c.name) || call_sites::MadeWithin(call_sites::OriginOf(c), "IsLink");
    };

    // A stage whose call failed ends there; the run goes on with the next
    // stage as it would have.
    auto stageEndsHere = [&](const std::string& stage) {
      std::vector<size_t> calls = StageCalls(base, stage);
      size_t stageEnd = calls.empty() ? failedAt + 1 : calls.back() + 1;
      auto dropRestOfStage = [&](size_t i, const sim::Call& c) {
        return IsListing(c.name) || (i > failedAt && i < stageEnd);
      };
      EXPECT_EQ(Difference(Course(j, noListing), Course(base, dropRestOfStage)), "") << where;
    };

    if (kUnexamined.count(name)) {
      EXPECT_EQ(Difference(Course(j, noListing), Course(base, noListing)), "") << where;
      return;
    }
    if (call_sites::MadeWithin(origin, "IsLink")) {
      EXPECT_EQ(Difference(Course(j, noLooks), Course(base, noLooks)), "") << where;
      return;
    }
    if (call_sites::MadeWithin(origin, "IsOurEntry")) {
      // That call cannot tell whose the entry is: it goes when the calls
      // after it show it ours, else it stays whole; the run goes on either way.
      auto noEntryStage = [](size_t, const sim::Call& c) {
        return IsListing(c.name) || call_sites::OriginOf(c).stage == "RemoveUninstallEntry";
      };
      EXPECT_EQ(Difference(Course(j, noEntryStage), Course(base, noEntryStage)), "") << where;
      // All of the entry's deletions, or none of them.
      auto deletions = [](const std::vector<sim::Call>& calls) {
        std::vector<std::string> made;
        for (const sim::Call& c : calls) {
          if ((c.name == "RegDeleteValueA" || c.name == "RegDeleteKeyA") &&
              call_sites::OriginOf(c).stage == "RemoveUninstallEntry") {
            made.push_back(c.name + "|" + c.args[1]);
          }
        }
        return made;
      };
      std::vector<std::string> made = deletions(j);
      if (made.empty()) {
        EXPECT_TRUE(run.entryKept) << where;
      } else {
        EXPECT_EQ(made, deletions(base)) << where;
      }
      return;
    }
    if (origin.stage == "LoadConfiguration" || call_sites::MadeWithin(origin, "ChooseScriptRoot") ||
        call_sites::MadeWithin(origin, "MakeDeletable")) {
      // No configuration is found, the script's root is taken from the
      // system folder (the same drive here), our exe's attributes are left
      // as they are: the run goes on as unconfigured, unchanged.
      EXPECT_EQ(Difference(Course(j, noListing), Course(base, noListing)), "") << where;
      return;
    }
    if (origin.stage == "ShowBox" && name == "wsprintfA") {
      // The confirmation cannot be built: nothing is asked, the error box
      // says so, and nothing changes.
      std::vector<std::string> want = before;
      want.push_back(Step(sim::Call{"MessageBoxA", {"0x0", kErrorText, kErrorTitle, "0x0"}, "", 0, {}}));
      EXPECT_EQ(Difference(Prefix(j, j.size()), want), "") << where;
      EXPECT_TRUE(run.logKept && run.mainKept && run.entryKept && run.settingsKept) << where;
      return;
    }
    if (origin.stage == "LocateInstallLog" ||
        (origin.stage == "ReadProgramName" && name == "CreateFileA")) {
      // Our own path or the log cannot be had: the error box, and nothing else.
      std::vector<std::string> want = before;
      want.push_back(Step(sim::Call{"MessageBoxA", {"0x0", kErrorText, kErrorTitle, "0x0"}, "", 0, {}}));
      EXPECT_EQ(Difference(Prefix(j, j.size()), want), "") << where;
      return;
    }
    if (origin.stage == "ProbeMachineRights" && error == ERROR_ACCESS_DENIED) {
      // Refused: the rights message, and nothing else happens.
      std::vector<std::string> want = before;
      want.push_back(Step(sim::Call{"MessageBoxA", {"0x0", kRightsText, kRightsTitle, "0x0"}, "", 0, {}}));
      EXPECT_EQ(Difference(Prefix(j, j.size()), want), "") << where;
      EXPECT_TRUE(run.logKept && run.mainKept && run.entryKept && run.settingsKept) << where;
      return;
    }
    if (origin.stage == "ProbeMachineRights" || origin.stage == "RemoveUninstallEntry" ||
        origin.stage == "RemoveSettingsKey" ||
        (origin.stage == "DeleteLoggedFiles" && name == "CreateFileA")) {
      // The key or the log cannot be opened: that stage does nothing more.
      stageEndsHere(origin.stage);
      if (origin.stage == "RemoveUninstallEntry") {
        EXPECT_TRUE(run.entryKept) << where;
      } else if (origin.stage == "RemoveSettingsKey") {
        EXPECT_TRUE(run.settingsKept) << where;
      } else if (origin.stage == "DeleteLoggedFiles") {
        EXPECT_TRUE(run.logKept && run.mainKept) << where;
      }
      return;
    }
    if (origin.stage == "CheckLeftovers") {
      // The listing, or the warning's text, ends early: at most the warning goes.
      auto noWarning = [](size_t, const sim::Call& c) { return IsListing(c.name) || IsLeftoverBox(c); };
      EXPECT_EQ(Difference(Course(j, noWarning), Course(base, noWarning)), "") << where;
      if (name == "FindFirstFileA") {
        std::vector<std::string> boxes = Boxes(j);
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), kLeftoverTitle), 0) << where;
      }
      return;
    }
    if (origin.stage == "LaunchRemovalScript") {
      if (call_sites::MadeWithin(origin, "WriteScript")) {
        // Either the failure does not matter (a conversion of plain ASCII),
        // or the script made for it goes again and nothing is started.
        bool unchanged = Difference(Course(j, noListing), Course(base, noListing)).empty();
        if (!unchanged) {
          std::vector<std::string> tail = CourseFrom(j, failedAt + 1);
          std::vector<std::string> deleted;
          for (const std::string& step : tail) {
            if (step.rfind("DeleteFileA", 0) == 0) deleted.push_back(step);
          }
          EXPECT_EQ(deleted, std::vector<std::string>{"DeleteFileA|C:\\DelUS.bat"}) << where;
          EXPECT_EQ(j.back().name, "DeleteFileA") << where;
          EXPECT_FALSE(run.scriptLeft || run.started) << where;
        }
        return;
      }
      // The system folder, the access list, the file, the command line or
      // the process cannot be had: the stage ends with nothing started and
      // no script left.
      EXPECT_EQ(Difference(Prefix(j, failedAt + 1), before), "") << where;
      EXPECT_EQ(IndexOf(j, "CreateProcessA", name == "CreateProcessA" ? 2 : 1), j.size()) << where;
      EXPECT_FALSE(run.started) << where;
      EXPECT_FALSE(run.scriptLeft) << where;
      return;
    }
    // ReadFile in stages 3 and 6: the invariants, with the reads modelled,
    // are the whole check.
    EXPECT_EQ(name, "ReadFile") << where << ": no expectation for this call";
  }
};

TEST_P(FaultSweep, EveryCallFailingAtEachIndexKeepsTheInvariants) {
  const char* argumentText = GetParam();
  Outcome base = RunOnce(argumentText, "", 0, 0);
  ASSERT_TRUE(base.faults.empty()) << "the passing run itself:\n" << invariants::Describe(base.faults);
  ASSERT_FALSE(base.entryKept);
  ASSERT_FALSE(base.mainKept);

  std::map<std::string, int> counts;
  std::vector<std::string> order;
  for (const sim::Call& c : base.journal) {
    if (counts[c.name]++ == 0) order.push_back(c.name);
  }
  int runs = 0;
  for (const std::string& name : order) {
    if (kCannotFail.count(name)) continue;
    for (int nth = 1; nth <= counts[name]; ++nth) {
      for (DWORD error : PlausibleErrors(name)) {
        std::string what = name + " #" + std::to_string(nth) + " fails with " + std::to_string(error);
        Outcome run = RunOnce(argumentText, name, nth, error);
        EXPECT_TRUE(run.faults.empty()) << what << ":\n" << invariants::Describe(run.faults);
        CheckCourse(base.journal, run, name, nth, error, what);
        ++runs;
        if (HasFailure()) return;  // one broken case is enough to read
      }
    }
  }
  RecordProperty("faulted_runs", runs);
}

// The same calls failing every time they are made (a full disk, a registry
// that refuses everything): the invariants hold, and failures whose result
// is never examined still change nothing else.
TEST_P(FaultSweep, EveryCallFailingAlwaysKeepsTheInvariants) {
  const char* argumentText = GetParam();
  Outcome base = RunOnce(argumentText, "", 0, 0);
  std::set<std::string> names;
  for (const sim::Call& c : base.journal) names.insert(c.name);
  auto noListing = [](size_t, const sim::Call& c) { return IsListing(c.name); };
  for (const std::string& name : names) {
    if (kCannotFail.count(name)) continue;
    for (DWORD error : PlausibleErrors(name)) {
      std::string what = "every " + name + " fails with " + std::to_string(error);
      Outcome run = RunOnce(argumentText, name, 0, error);
      EXPECT_TRUE(run.faults.empty()) << what << ":\n" << invariants::Describe(run.faults);
      if (kUnexamined.count(name)) {
        EXPECT_EQ(Difference(Course(run.journal, noListing), Course(base.journal, noListing)), "")
            << what;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FaultSweep, ::testing::Values("", "/S"),
                         [](const ::testing::TestParamInfo<const char*>& mode) {
                           return std::string(mode.param[0] == '\0' ? "Interactive" : "Silent");
                         });

}  // namespace
