// What every run must satisfy, whatever its input and whatever call fails:
// a checker over the simulated machine's journal and final state. Host tests,
// the fault sweep and the fuzz target of the whole run share it.
//
//   sim::Machine machine;  ... build the machine ...
//   invariants::RunWatch watch(machine);          // before the run
//   int code = RunUninstall(sim::Machine::Ops(), argumentText);
//   std::vector<std::string> faults = watch.Check(input, code);  // empty: all held
#ifndef TESTS_SUPPORT_RUN_INVARIANTS_H
#define TESTS_SUPPORT_RUN_INVARIANTS_H

#include <map>
#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"

namespace invariants {

// What the run was given.
struct RunInput {
  std::string ownPath;       // as GetModuleFileNameA reports it
  // false when the true path (GetModuleFileNameW) is another: the ANSI code
  // page lacks a letter of it.
  bool ownPathExact = true;
  unsigned ansiCodePage = 1252;
  std::string argumentText;  // the text RunUninstall was called with
  std::string logContent;    // the install log's bytes before the run
  // The log stays as it was through the run. When a test changes it
  // between stages, deletions are checked against the lines of logContent
  // only (each allowed), not as the exact sequence.
  bool logFixed = true;
  // 0-based indexes of the ReadFile calls of the run that were made to fail.
  std::vector<long> failedReads;
  // Files that the run must leave in place (they exist before the run),
  // unless the log as read names them whole.
  std::vector<std::string> mustSurvive;
};

// What Check works out once from the input and the journal.
struct RunFacts;

// Arms the machine's hooks and takes a snapshot of the shared registry keys;
// must be made before the run and live until Check.
class RunWatch {
 public:
  explicit RunWatch(sim::Machine& machine);
  RunWatch(const RunWatch&) = delete;
  RunWatch& operator=(const RunWatch&) = delete;

  // Every broken invariant, one line each; empty when all held.
  std::vector<std::string> Check(const RunInput& input, int exitCode) const;

  // Open handles seen right before the calls that begin a stage or show a box.
  struct Sample {
    size_t journalIndex;
    std::string name;
    int openHandles;
  };

  // An uninstall entry as it was before the run: its values, and the data
  // of the two that tell whose it is (empty unless REG_SZ).
  struct EntrySnapshot {
    std::vector<std::string> values;
    std::string uninstallString;
    std::string installLocation;
  };

 private:
  struct KeySnapshot {
    bool exists;
    std::vector<std::string> values;
    std::vector<std::string> subkeys;
  };

  static void OnCall(sim::Machine& machine, void* self);

  // Sections of Check that read the snapshots taken before the run.
  void CheckOtherEntries(const RunFacts& facts, std::vector<std::string>* faults) const;
  void CheckSharedKeys(const RunFacts& facts, std::vector<std::string>* faults) const;
  void CheckHandles(std::vector<std::string>* faults) const;

  sim::Machine& machine_;
  std::vector<Sample> samples_;
  // (root, path) of each shared parent key, as it was before the run.
  std::map<std::pair<unsigned, std::string>, KeySnapshot> parents_;
  // Every uninstall entry, by its name.
  std::map<std::string, EntrySnapshot> entries_;
};

// The uninstall entry's and the settings key's paths for a program name.
std::string UninstallEntryPath(const std::string& programName);
std::string SettingsKeyPath(const std::string& programName);

// Joins the lines of a Check result for a test's failure message.
std::string Describe(const std::vector<std::string>& faults);

}  // namespace invariants

#endif  // TESTS_SUPPORT_RUN_INVARIANTS_H
