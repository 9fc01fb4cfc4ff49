// Which product code made a call of the simulated machine's journal: the
// function that called the operation, and the stage of the run (the function
// that the run itself, RunUninstall, RemoveProgram or Confirm, called) it
// belongs to. Needs a machine that recorded its callers
// (sim::Machine::RecordCallers) and a build with the sanitizers' symbolizer.
#ifndef TESTS_SUPPORT_CALL_SITES_H
#define TESTS_SUPPORT_CALL_SITES_H

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"

namespace call_sites {

struct Origin {
  std::string site;   // the function that made the call, e.g. "CreateScriptFile"
  std::string stage;  // e.g. "LaunchRemovalScript"; the run's function for its own calls
  std::vector<std::string> functions;  // from the site out to the stage
};

Origin OriginOf(const sim::Call& call);

// Whether the call was made inside function (or by it).
bool MadeWithin(const Origin& origin, const std::string& function);

}  // namespace call_sites

#endif  // TESTS_SUPPORT_CALL_SITES_H
