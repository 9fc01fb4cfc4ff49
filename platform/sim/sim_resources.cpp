// Resources of our own executable in the simulated machine: FindResourceA,
// SizeofResource, LoadResource and LockResource, over data that tests set.
#include "platform/sim/sim_state.h"

namespace sim {

namespace {

// A resource name or type given as a number (MAKEINTRESOURCEA), or -1.
long ResourceNumber(LPCSTR name) {
  uintptr_t value = reinterpret_cast<uintptr_t>(name);
  return value >> 16 == 0 ? static_cast<long>(value) : -1;
}

std::string ShowName(LPCSTR name) {
  long number = ResourceNumber(name);
  return number >= 0 ? "#" + std::to_string(number) : Text(name);
}

Machine::State::Resource* ResourceOf(Machine::State& state, const void* handle) {
  for (Machine::State::Resource& r : state.resources) {
    if (static_cast<const void*>(&r) == handle) return &r;
  }
  return nullptr;
}

}  // namespace

void Machine::SetResource(WORD type, WORD id, const std::string& data) {
  State::Resource resource;
  resource.type = type;
  resource.id = id;
  resource.size = static_cast<DWORD>(data.size());
  resource.data.assign((data.size() + 1) / 2, 0);
  for (size_t i = 0; i < data.size(); ++i) {
    reinterpret_cast<unsigned char*>(resource.data.data())[i] = static_cast<unsigned char>(data[i]);
  }
  for (State::Resource& r : state_->resources) {
    if (r.type == type && r.id == id) {
      r = resource;
      return;
    }
  }
  state_->resources.push_back(resource);
}

// The resources are found by the address of their entry, as handles; a
// handle's entry stays as long as the machine's resources are not set again.
HRSRC WINAPI SimFindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  Machine::State& state = ActiveState();
  CallScope call(state, "FindResourceA", {HexHandle(module), ShowName(name), ShowName(type)});
  HRSRC found = nullptr;
  if (call.Failing()) return call.Return(found);
  long id = ResourceNumber(name);
  long kind = ResourceNumber(type);
  bool typeFound = false;
  for (Machine::State::Resource& r : state.resources) {
    if (module != nullptr || r.type != kind) continue;
    typeFound = true;
    if (r.id == id) found = reinterpret_cast<HRSRC>(&r);
  }
  if (found == nullptr) {
    state.lastError = typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
  }
  return call.Return(found);
}

DWORD WINAPI SimSizeofResource(HMODULE module, HRSRC resource) {
  Machine::State& state = ActiveState();
  CallScope call(state, "SizeofResource", {HexHandle(module), HexHandle(resource)});
  DWORD size = 0;
  Machine::State::Resource* r = ResourceOf(state, resource);
  if (call.Failing()) return call.Return(size);
  if (r == nullptr) {
    state.lastError = ERROR_INVALID_HANDLE;
  } else {
    size = r->size;
  }
  return call.Return(size);
}

HGLOBAL WINAPI SimLoadResource(HMODULE module, HRSRC resource) {
  Machine::State& state = ActiveState();
  CallScope call(state, "LoadResource", {HexHandle(module), HexHandle(resource)});
  HGLOBAL loaded = nullptr;
  Machine::State::Resource* r = ResourceOf(state, resource);
  if (call.Failing()) return call.Return(loaded);
  // The data of a module's resource stays mapped with the module.
  if (r == nullptr) {
    state.lastError = ERROR_INVALID_HANDLE;
  } else {
    loaded = r->data.data();
  }
  return call.Return(loaded);
}

LPVOID WINAPI SimLockResource(HGLOBAL resource) {
  Machine::State& state = ActiveState();
  CallScope call(state, "LockResource", {HexHandle(resource)});
  LPVOID locked = call.Failing() ? nullptr : resource;
  return call.Return(locked);
}

}  // namespace sim
