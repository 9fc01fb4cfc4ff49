// The Restart Manager of the simulated machine: rstrtmgr.dll in the system
// folder (unless a test takes it away), loaded by its full path, and its
// four functions, which name the programs a test said hold each file.
#include <cstring>

#include "platform/restart_manager.h"
#include "platform/sim/sim_state.h"

namespace sim {

namespace {

// The library's module: an address of ours, bit 1 clear as for any module
// loaded to run.
alignas(16) char restartManagerModule[16];

HMODULE RestartManagerModule() { return static_cast<HMODULE>(restartManagerModule); }

constexpr DWORD kSession = 1;

// A function as GetProcAddress gives it.
template <typename Function>
FARPROC AsExport(Function function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}

bool SessionOpen(const Machine::State& state, DWORD session) {
  return session == kSession && state.rmSessionOpen;
}

DWORD WINAPI SimRmStartSession(DWORD* session, DWORD flags, WCHAR* sessionKey) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RmStartSession", {Pointer(session), Hex(flags), Pointer(sessionKey)});
  if (call.Failing()) return call.Return(static_cast<DWORD>(state.lastError));
  // One session at a time is all the stages use.
  if (state.rmSessionOpen) return call.Return(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  state.rmSessionOpen = true;
  state.rmRegistered.clear();
  *session = kSession;
  for (int i = 0; i < kRmSessionKeySize - 1; ++i) sessionKey[i] = '0';
  sessionKey[kRmSessionKeySize - 1] = 0;
  return call.Return(static_cast<DWORD>(ERROR_SUCCESS));
}

DWORD WINAPI SimRmRegisterResources(DWORD session, UINT fileCount, LPCWSTR* fileNames,
                                    UINT processCount, RmUniqueProcess* processes,
                                    UINT serviceCount, LPCWSTR* serviceNames) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RmRegisterResources",
                 {Hex(session), Hex(fileCount), Pointer(fileNames), Hex(processCount),
                  Pointer(processes), Hex(serviceCount), Pointer(serviceNames)});
  if (call.Failing()) return call.Return(static_cast<DWORD>(state.lastError));
  if (!SessionOpen(state, session)) return call.Return(static_cast<DWORD>(ERROR_INVALID_HANDLE));
  for (UINT i = 0; i < fileCount; ++i) {
    std::u16string path;
    for (const WCHAR* unit = fileNames[i]; *unit != 0; ++unit) path.push_back(*unit);
    state.rmRegistered.push_back(HolderKey(path));
  }
  return call.Return(static_cast<DWORD>(ERROR_SUCCESS));
}

DWORD WINAPI SimRmGetList(DWORD session, UINT* needed, UINT* count, RmProcessInfo* list,
                          DWORD* rebootReasons) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RmGetList",
                 {Hex(session), Pointer(needed), Pointer(count), Pointer(list), Pointer(rebootReasons)});
  if (call.Failing()) return call.Return(static_cast<DWORD>(state.lastError));
  if (!SessionOpen(state, session)) return call.Return(static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // One entry for each program that holds any registered file, in the
  // order the tests named them.
  std::vector<std::u16string> programs;
  for (const std::u16string& path : state.rmRegistered) {
    auto found = state.fileHolders.find(path);
    if (found == state.fileHolders.end()) continue;
    for (const std::u16string& program : found->second) {
      bool listed = false;
      for (const std::u16string& p : programs) listed = listed || p == program;
      if (!listed) programs.push_back(program);
    }
  }
  *needed = static_cast<UINT>(programs.size());
  *rebootReasons = 0;
  if (programs.size() > *count) {
    *count = 0;
    return call.Return(static_cast<DWORD>(ERROR_MORE_DATA));
  }
  *count = static_cast<UINT>(programs.size());
  for (size_t i = 0; i < programs.size(); ++i) {
    RmProcessInfo info;
    std::memset(&info, 0, sizeof info);
    info.process.processId = static_cast<DWORD>(0x2000 + i);
    // A program is named by the part before a "#": two processes of one
    // program hold the same name.
    std::u16string name = programs[i].substr(0, programs[i].find(u'#'));
    for (size_t k = 0; k < name.size() && k < kRmAppNameSize - 1; ++k) info.appName[k] = name[k];
    list[i] = info;
  }
  return call.Return(static_cast<DWORD>(ERROR_SUCCESS));
}

DWORD WINAPI SimRmEndSession(DWORD session) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RmEndSession", {Hex(session)});
  if (call.Failing()) return call.Return(static_cast<DWORD>(state.lastError));
  if (!SessionOpen(state, session)) return call.Return(static_cast<DWORD>(ERROR_INVALID_HANDLE));
  state.rmSessionOpen = false;
  state.rmRegistered.clear();
  return call.Return(static_cast<DWORD>(ERROR_SUCCESS));
}

}  // namespace

std::u16string HolderKey(const std::u16string& path) { return names::Folded(path); }

HMODULE LoadSystemLibrary(Machine::State& state, LPCSTR path) {
  std::string wanted = state.systemDirectory + kRestartManagerLibrary;
  if (state.restartManager && path != nullptr &&
      names::SameName(WideName(state, path), WideName(state, wanted))) {
    ++state.restartManagerLoads;
    state.lastError = 0;
    return RestartManagerModule();
  }
  state.lastError = kErrorModNotFound;
  return nullptr;
}

bool IsRestartManager(HMODULE module) { return module == RestartManagerModule(); }

BOOL FreeRestartManager(Machine::State& state) {
  if (state.restartManagerLoads == 0) {
    state.lastError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  --state.restartManagerLoads;
  return TRUE;
}

FARPROC WINAPI SimGetProcAddress(HMODULE module, LPCSTR name) {
  Machine::State& state = ActiveState();
  CallScope call(state, "GetProcAddress", {HexHandle(module), Text(name)});
  FARPROC found = nullptr;
  if (call.Failing()) {
    // The injected error stands.
  } else if (!IsRestartManager(module) || state.restartManagerLoads == 0 || name == nullptr) {
    state.lastError = IsRestartManager(module) ? ERROR_INVALID_HANDLE : ERROR_PROC_NOT_FOUND;
  } else {
    std::string wanted = name;
    if (wanted == "RmStartSession") found = AsExport(SimRmStartSession);
    if (wanted == "RmRegisterResources") found = AsExport(SimRmRegisterResources);
    if (wanted == "RmGetList") found = AsExport(SimRmGetList);
    if (wanted == "RmEndSession") found = AsExport(SimRmEndSession);
    if (found == nullptr) state.lastError = ERROR_PROC_NOT_FOUND;
  }
  call.Return(reinterpret_cast<const void*>(found));
  return found;
}

void Machine::SetRestartManager(bool present) { state_->restartManager = present; }

void Machine::AddFileHolder(const std::string& path, const std::u16string& program) {
  state_->fileHolders[HolderKey(WideName(*state_, path))].push_back(program);
}

}  // namespace sim
