// Call sites from the return addresses the machine recorded, named by the
// sanitizer runtime's symbolizer (it reads the build's debug information, so
// static functions have their names too).
#include "tests/support/call_sites.h"

#include <sanitizer/common_interface_defs.h>

#include <map>

namespace call_sites {
namespace {

// The run's own functions: the stages are the functions they call
// (Confirm holds stage 4's two boxes).
bool IsRunFrame(const std::string& name) {
  return name == "RunUninstall" || name == "RemoveProgram" || name == "Confirm";
}

// The function's name without its parameter list, cached by address.
const std::string& FunctionAt(const void* returnAddress) {
  static std::map<const void*, std::string> names;
  auto found = names.find(returnAddress);
  if (found != names.end()) return found->second;
  char name[512] = {};
  // The byte before the return address lies in the call instruction itself.
  __sanitizer_symbolize_pc(const_cast<char*>(static_cast<const char*>(returnAddress)) - 1, "%f",
                           name, sizeof name);
  std::string text = name;
  text = text.substr(0, text.find('('));
  return names.emplace(returnAddress, text).first->second;
}

// Frames of the simulated machine and of the stack walk itself.
bool IsMachineFrame(const std::string& name) {
  return name.rfind("sim::", 0) == 0 || name.find("backtrace") != std::string::npos;
}

}  // namespace

Origin OriginOf(const sim::Call& call) {
  Origin origin;
  for (const void* frame : call.callers) {
    const std::string& name = FunctionAt(frame);
    if (IsMachineFrame(name)) continue;
    if (origin.site.empty()) origin.site = name;
    if (IsRunFrame(name)) {
      origin.stage = origin.functions.empty() ? name : origin.functions.back();
      if (origin.functions.empty()) origin.functions.push_back(name);
      return origin;
    }
    origin.functions.push_back(name);
  }
  return Origin();
}

bool MadeWithin(const Origin& origin, const std::string& function) {
  for (const std::string& name : origin.functions) {
    if (name == function) return true;
  }
  return false;
}

}  // namespace call_sites
