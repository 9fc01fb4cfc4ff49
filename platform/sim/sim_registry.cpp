// The registry of the simulated machine: four predefined roots, keys with
// values and subkeys, key handles that outlive a deletion, and the errors
// advapi32 gives.
#include "platform/sim/sim_state.h"

namespace sim {

namespace {

const HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};

// The names of a key path, by characters of the machine's ANSI code page.
std::vector<std::string> SplitKeyPath(const Machine::State& state, const std::string& path) {
  return names::SplitKeyPath(AnsiPage(state), path);
}

std::shared_ptr<Key> SubkeyNamed(const Key& key, const std::string& name) {
  for (const std::shared_ptr<Key>& k : key.subkeys) {
    if (EqualNames(k->name, name)) return k;
  }
  return nullptr;
}

// The key behind a predefined root or an open handle; *error is set when
// there is none.
std::shared_ptr<Key> KeyOfHandle(Machine::State& state, HKEY handle, LONG* error) {
  auto root = state.roots.find(reinterpret_cast<uintptr_t>(handle));
  if (root != state.roots.end()) return root->second;
  HandleEntry* entry = FindHandle(state, handle, HandleKind::Key);
  if (entry == nullptr) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if (entry->key->deleted) {
    *error = ERROR_KEY_DELETED;
    return nullptr;
  }
  return entry->key;
}

bool IsRoot(const Machine::State& state, HKEY handle) {
  return state.roots.count(reinterpret_cast<uintptr_t>(handle)) != 0;
}

void DeleteKeyTree(Key& key) {
  key.deleted = true;
  key.values.clear();
  for (const std::shared_ptr<Key>& k : key.subkeys) DeleteKeyTree(*k);
  key.subkeys.clear();
}

LONG CreateKey(Machine::State& state, HKEY root, LPCSTR path, PHKEY result, LPDWORD disposition) {
  LONG error = ERROR_SUCCESS;
  std::shared_ptr<Key> key = KeyOfHandle(state, root, &error);
  if (!key) return error;
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  std::string text = path ? path : "";
  // The ANSI path is converted whole first; one too long, or with a name of
  // more than 255 characters, creates nothing.
  LONG pathError = names::KeyPathError(WideName(state, text));
  if (pathError != ERROR_SUCCESS) return pathError;
  std::vector<std::string> parts = SplitKeyPath(state, text);
  bool created = false;
  for (const std::string& name : parts) {
    std::shared_ptr<Key> sub = SubkeyNamed(*key, name);
    if (!sub) {
      // Creating a subkey needs the parent's leave.
      if (key->denied) return ERROR_ACCESS_DENIED;
      sub = std::make_shared<Key>();
      sub->name = name;
      sub->parent = key.get();
      key->subkeys.push_back(sub);
      created = true;
    }
    key = sub;
  }
  if (key->denied) return ERROR_ACCESS_DENIED;
  // advapi32 reports a new handle to the key itself (empty path) as a created key.
  if (parts.empty()) created = true;
  HandleEntry entry;
  entry.kind = HandleKind::Key;
  entry.key = key;
  *result = reinterpret_cast<HKEY>(NewHandle(state, entry));
  if (disposition != nullptr) {
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  return ERROR_SUCCESS;
}

LONG DeleteKey(Machine::State& state, HKEY root, LPCSTR path) {
  LONG error = ERROR_SUCCESS;
  std::shared_ptr<Key> key = KeyOfHandle(state, root, &error);
  if (!key) return error;
  std::string text = path ? path : "";
  LONG pathError = names::KeyPathError(WideName(state, text));
  if (pathError != ERROR_SUCCESS) return pathError;
  std::vector<std::string> parts = SplitKeyPath(state, text);
  if (parts.empty() && IsRoot(state, root)) return ERROR_ACCESS_DENIED;
  for (const std::string& name : parts) {
    key = SubkeyNamed(*key, name);
    if (!key) return ERROR_FILE_NOT_FOUND;
  }
  // Since Windows NT a key with subkeys stays.
  if (key->denied || !key->subkeys.empty()) return ERROR_ACCESS_DENIED;
  Key* parent = key->parent;
  for (size_t i = 0; i < parent->subkeys.size(); ++i) {
    if (parent->subkeys[i] == key) {
      parent->subkeys.erase(parent->subkeys.begin() + static_cast<long>(i));
      break;
    }
  }
  key->parent = nullptr;
  DeleteKeyTree(*key);
  return ERROR_SUCCESS;
}

LONG DeleteValue(Machine::State& state, HKEY handle, LPCSTR name) {
  LONG error = ERROR_SUCCESS;
  std::shared_ptr<Key> key = KeyOfHandle(state, handle, &error);
  if (!key) return error;
  std::string wanted = name ? name : "";
  for (size_t i = 0; i < key->values.size(); ++i) {
    if (EqualNames(key->values[i].name, wanted)) {
      key->values.erase(key->values.begin() + static_cast<long>(i));
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}


}  // namespace

void InitRegistry(Machine::State& state) {
  for (HKEY root : kRoots) {
    auto key = std::make_shared<Key>();
    key->name = Hex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(root)));
    state.roots[reinterpret_cast<uintptr_t>(root)] = key;
  }
}

std::shared_ptr<Key> FindKeyPath(const Machine::State& state, HKEY root, const std::string& path) {
  auto r = state.roots.find(reinterpret_cast<uintptr_t>(root));
  if (r == state.roots.end()) return nullptr;
  std::shared_ptr<Key> key = r->second;
  for (const std::string& name : SplitKeyPath(state, path)) {
    key = SubkeyNamed(*key, name);
    if (!key) return nullptr;
  }
  return key;
}

std::shared_ptr<Key> MakeKeyPath(Machine::State& state, HKEY root, const std::string& path) {
  auto r = state.roots.find(reinterpret_cast<uintptr_t>(root));
  if (r == state.roots.end()) return nullptr;
  std::shared_ptr<Key> key = r->second;
  for (const std::string& name : SplitKeyPath(state, path)) {
    std::shared_ptr<Key> sub = SubkeyNamed(*key, name);
    if (!sub) {
      sub = std::make_shared<Key>();
      sub->name = name;
      sub->parent = key.get();
      key->subkeys.push_back(sub);
    }
    key = sub;
  }
  return key;
}

LONG WINAPI SimRegCreateKeyExA(HKEY root, LPCSTR path, DWORD reserved, LPSTR keyClass,
                               DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                               PHKEY key, LPDWORD disposition) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RegCreateKeyExA",
                 {HexHandle(root), Text(path), Hex(reserved), Text(keyClass), Hex(options),
                  Hex(access), Pointer(security), Pointer(key), Pointer(disposition)});
  if (call.Failing()) return call.Return(static_cast<LONG>(call.Error()));
  return call.Return(CreateKey(state, root, path, key, disposition));
}

LONG WINAPI SimRegDeleteValueA(HKEY key, LPCSTR name) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RegDeleteValueA", {HexHandle(key), Text(name)});
  if (call.Failing()) return call.Return(static_cast<LONG>(call.Error()));
  return call.Return(DeleteValue(state, key, name));
}

LONG WINAPI SimRegDeleteKeyA(HKEY root, LPCSTR path) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RegDeleteKeyA", {HexHandle(root), Text(path)});
  if (call.Failing()) return call.Return(static_cast<LONG>(call.Error()));
  return call.Return(DeleteKey(state, root, path));
}

LONG WINAPI SimRegCloseKey(HKEY key) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RegCloseKey", {HexHandle(key)});
  bool known = FindHandle(state, key, HandleKind::Key) != nullptr;
  if (known) state.handles.erase(reinterpret_cast<uintptr_t>(key));
  if (call.Failing()) return call.Return(static_cast<LONG>(call.Error()));
  if (!known && !IsRoot(state, key)) return call.Return(static_cast<LONG>(ERROR_INVALID_HANDLE));
  return call.Return(static_cast<LONG>(ERROR_SUCCESS));
}

}  // namespace sim
