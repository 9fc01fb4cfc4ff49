// The registry of the simulated machine: four predefined roots, keys with
// values and subkeys, key handles that outlive a deletion, and the errors
// advapi32 gives.
#include <algorithm>

#include "platform/sim/sim_state.h"

namespace sim {

namespace {

constexpr DWORD kRegMultiSz = 7;

// InitRegistry makes one key for each of these. A predefined handle that is not listed gets no key
// there.
const HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};

// The names of a key path, by characters of the machine's ANSI code page.
std::vector<std::string> SplitKeyPath(const Machine::State& state, const std::string& path) {
  return names::SplitKeyPath(AnsiPage(state), path);
}

// Names are compared with EqualNames, the same rule as for files. Null means there is no such
// subkey, and Follow passes that null on.
std::shared_ptr<Key> SubkeyNamed(const Key& key, const std::string& name) {
  for (const std::shared_ptr<Key>& k : key.subkeys) {
    if (EqualNames(k->name, name)) return k;
  }
  return nullptr;
}

// The key behind a predefined root or an open handle; *error is set when
// there is none.
std::shared_ptr<Key> KeyOfHandle(Machine::State& state, HKEY handle, LONG* error) {
  // Roots come first because they live in state.roots and not in the handle table; they are not
  // tested for deletion.
  auto root = state.roots.find(reinterpret_cast<uintptr_t>(handle));
  if (root != state.roots.end()) return root->second;
  HandleEntry* entry = FindHandle(state, handle, HandleKind::Key);
  if (entry == nullptr) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  // The handle shares ownership of its key, so the Key object is still there after a deletion. The
  // flag is what tells a stale handle from an unknown one.
  if (entry->key->deleted) {
    *error = ERROR_KEY_DELETED;
    return nullptr;
  }
  return entry->key;
}

// Where a symbolic link leads: its target, made when create is set, or null
// when the target does not exist. A link to a link leads on.
std::shared_ptr<Key> Follow(Machine::State& state, std::shared_ptr<Key> key, bool create) {
  // A null key passes straight through, so the result of SubkeyNamed can be handed in unchecked. A
  // key that is no link comes back as it is.
  for (int hops = 0; key && key->link; ++hops) {
    // A chain of 32 links is still followed to its end; a key that is still a link after 32 steps
    // gives null.
    if (hops == 32) return nullptr;  // a loop of links names no key
    key = create ? MakeKeyPath(state, key->linkRoot, key->linkTarget)
                 : FindKeyPath(state, key->linkRoot, key->linkTarget);
  }
  return key;
}

bool IsRoot(const Machine::State& state, HKEY handle) {
  return state.roots.count(reinterpret_cast<uintptr_t>(handle)) != 0;
}

// Every key of the tree must be marked, because an open handle may still hold any of them;
// KeyOfHandle then answers ERROR_KEY_DELETED for it.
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
    // A link is followed, and what it names is created when it is missing.
    key = Follow(state, sub, true);
    if (!key) return ERROR_FILE_NOT_FOUND;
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
    key = Follow(state, SubkeyNamed(*key, name), false);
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

LONG OpenKey(Machine::State& state, HKEY root, LPCSTR path, DWORD options, PHKEY result) {
  LONG error = ERROR_SUCCESS;
  std::shared_ptr<Key> key = KeyOfHandle(state, root, &error);
  if (!key) return error;
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  if ((options & ~static_cast<DWORD>(REG_OPTION_OPEN_LINK)) != 0) return ERROR_INVALID_PARAMETER;
  std::string text = path ? path : "";
  LONG pathError = names::KeyPathError(WideName(state, text));
  if (pathError != ERROR_SUCCESS) return pathError;
  std::vector<std::string> parts = SplitKeyPath(state, text);
  for (size_t i = 0; i < parts.size(); ++i) {
    std::shared_ptr<Key> sub = SubkeyNamed(*key, parts[i]);
    if (!sub) return ERROR_FILE_NOT_FOUND;
    // Only the last name of the path is opened as the link itself.
    bool openLink = (options & REG_OPTION_OPEN_LINK) != 0 && i + 1 == parts.size();
    key = openLink ? sub : Follow(state, sub, false);
    if (!key) return ERROR_FILE_NOT_FOUND;
  }
  if (key->denied) return ERROR_ACCESS_DENIED;
  HandleEntry entry;
  entry.kind = HandleKind::Key;
  entry.key = key;
  *result = reinterpret_cast<HKEY>(NewHandle(state, entry));
  return ERROR_SUCCESS;
}

bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == kRegMultiSz; }

// A value's data as the A functions (wide false) or the W functions give it:
// a string value in the ANSI code page or in UTF-16 (little-endian).
std::string DataAs(const Machine::State& state, const RegValue& v, bool wide) {
  if (!IsString(v.type) || v.wide == wide) return v.data;
  if (wide) {
    std::string bytes;
    for (char16_t unit : WideName(state, v.data)) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
  }
  std::u16string units;
  for (size_t i = 0; i + 1 < v.data.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(v.data[i]) |
                                          static_cast<unsigned char>(v.data[i + 1]) << 8));
  }
  return names::Narrow(AnsiPage(state), units);
}

// The value named wanted (UTF-16), its data as DataAs gives it.
LONG QueryValue(Machine::State& state, HKEY handle, const std::u16string& wanted, bool wide,
                LPDWORD type, LPBYTE data, LPDWORD size) {
  LONG error = ERROR_SUCCESS;
  std::shared_ptr<Key> key = KeyOfHandle(state, handle, &error);
  if (!key) return error;
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  for (const RegValue& v : key->values) {
    if (!names::SameName(WideName(state, v.name), wanted)) continue;
    if (type != nullptr) *type = v.type;
    std::string bytes = DataAs(state, v, wide);
    DWORD needed = static_cast<DWORD>(bytes.size());
    if (size == nullptr) return ERROR_SUCCESS;
    bool fits = *size >= needed;
    *size = needed;
    if (data == nullptr) return ERROR_SUCCESS;
    if (!fits) return ERROR_MORE_DATA;
    for (DWORD i = 0; i < needed; ++i) data[i] = static_cast<BYTE>(bytes[i]);
    return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;
}

LONG DeleteValue(Machine::State& state, HKEY handle, LPCSTR name) {
  LONG error = ERROR_SUCCESS;
  std::shared_ptr<Key> key = KeyOfHandle(state, handle, &error);
  if (!key) return error;
  std::string wanted = name ? name : "";
  for (size_t i = 0; i < key->values.size(); ++i) {
    if (EqualNames(key->values[i].name, wanted)) {
      key->values.erase(key->values.begin() + static_cast<long>(i));
      // Returning right after the erase matters: the later values have moved down by one, and the
      // index no longer fits them.
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

// The name of the subkey number index, in the ANSI code page.
LONG EnumKey(Machine::State& state, HKEY handle, DWORD index, LPSTR name, LPDWORD nameSize) {
  LONG error = ERROR_SUCCESS;
  std::shared_ptr<Key> key = KeyOfHandle(state, handle, &error);
  if (!key) return error;
  if (name == nullptr || nameSize == nullptr) return ERROR_INVALID_PARAMETER;
  if (index >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  const std::string& found = key->subkeys[index]->name;
  if (found.size() + 1 > *nameSize) return ERROR_MORE_DATA;
  for (size_t i = 0; i < found.size(); ++i) name[i] = found[i];
  name[found.size()] = '\0';
  *nameSize = static_cast<DWORD>(found.size());
  return ERROR_SUCCESS;
}

LONG SetValue(Machine::State& state, HKEY handle, LPCSTR name, DWORD type, const BYTE* data,
              DWORD size) {
  LONG error = ERROR_SUCCESS;
  std::shared_ptr<Key> key = KeyOfHandle(state, handle, &error);
  if (!key) return error;
  if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  if (key->denied) return ERROR_ACCESS_DENIED;
  RegValue value;
  value.name = name ? name : "";
  value.type = type;
  value.data.assign(reinterpret_cast<const char*>(data), size);
  for (RegValue& v : key->values) {
    if (EqualNames(v.name, value.name)) {
      value.name = v.name;  // the registry keeps the name it first had
      v = value;
      return ERROR_SUCCESS;
    }
  }
  key->values.push_back(value);
  return ERROR_SUCCESS;
}

}  // namespace

// Sets up an empty key for each root. A second run on the same state replaces the roots, and with
// them the trees below.
void InitRegistry(Machine::State& state) {
  for (HKEY root : kRoots) {
    auto key = std::make_shared<Key>();
    // The map uses the full handle value, while the name keeps its low 32 bits, because predefined
    // handles are sign-extended in 64-bit programs.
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

// Reserved, class, options, access and security are only listed with the call and have no effect
// on what CreateKey does.
LONG WINAPI SimRegCreateKeyExA(HKEY root, LPCSTR path, DWORD reserved, LPSTR keyClass,
                               DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                               PHKEY key, LPDWORD disposition) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RegCreateKeyExA",
                 {HexHandle(root), Text(path), Hex(reserved), Text(keyClass), Hex(options),
                  Hex(access), Pointer(security), Pointer(key), Pointer(disposition)});
  // Registry functions return their error code as the result and leave lastError alone, so a
  // failing call returns the code held by the call scope.
  if (call.Failing()) return call.Return(static_cast<LONG>(call.Error()));
  return call.Return(CreateKey(state, root, path, key, disposition));
}

LONG WINAPI SimRegOpenKeyExA(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY key) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RegOpenKeyExA",
                 {HexHandle(root), Text(path), Hex(options), Hex(access), Pointer(key)});
  if (call.Failing()) return call.Return(static_cast<LONG>(call.Error()));
  return call.Return(OpenKey(state, root, path, options, key));
}

LONG WINAPI SimRegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD size) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RegQueryValueExA",
                 {HexHandle(key), Text(name), Pointer(reserved), Pointer(type), Pointer(data),
                  Pointer(size)});
  if (call.Failing()) return call.Return(static_cast<LONG>(call.Error()));
  if (reserved != nullptr) return call.Return(static_cast<LONG>(ERROR_INVALID_PARAMETER));
  return call.Return(QueryValue(state, key, WideName(state, name ? name : ""), false, type, data, size));
}

LONG WINAPI SimRegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD size) {
  Machine::State& state = ActiveState();
  std::u16string wanted;
  for (int i = 0; name != nullptr && name[i] != 0; ++i) wanted.push_back(static_cast<char16_t>(name[i]));
  CallScope call(state, "RegQueryValueExW",
                 {HexHandle(key), name ? Utf8(wanted) : "(null)", Pointer(reserved), Pointer(type),
                  Pointer(data), Pointer(size)});
  if (call.Failing()) return call.Return(static_cast<LONG>(call.Error()));
  if (reserved != nullptr) return call.Return(static_cast<LONG>(ERROR_INVALID_PARAMETER));
  return call.Return(QueryValue(state, key, wanted, true, type, data, size));
}

LONG WINAPI SimRegDeleteValueA(HKEY key, LPCSTR name) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RegDeleteValueA", {HexHandle(key), Text(name)});
  if (call.Failing()) return call.Return(static_cast<LONG>(call.Error()));
  return call.Return(DeleteValue(state, key, name));
}

LONG WINAPI SimRegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD size) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RegSetValueExA",
                 {HexHandle(key), Text(name), Hex(reserved), Hex(type), Pointer(data), Hex(size)});
  if (call.Failing()) return call.Return(static_cast<LONG>(call.Error()));
  if (reserved != 0) return call.Return(static_cast<LONG>(ERROR_INVALID_PARAMETER));
  return call.Return(SetValue(state, key, name, type, data, size));
}

LONG WINAPI SimRegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved,
                                LPDWORD subkeys, LPDWORD maxSubkeyLength, LPDWORD maxClassLength,
                                LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                                LPDWORD securityDescriptorSize, FILETIME* lastWriteTime) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RegQueryInfoKeyA",
                 {HexHandle(key), Pointer(keyClass), Pointer(classSize), Pointer(reserved),
                  Pointer(subkeys), Pointer(maxSubkeyLength), Pointer(maxClassLength),
                  Pointer(values), Pointer(maxValueNameLength), Pointer(maxValueLength),
                  Pointer(securityDescriptorSize), Pointer(lastWriteTime)});
  if (call.Failing()) return call.Return(static_cast<LONG>(call.Error()));
  // The stages ask for the two counts alone; the model keeps nothing else.
  if (keyClass != nullptr || classSize != nullptr || reserved != nullptr ||
      maxSubkeyLength != nullptr || maxClassLength != nullptr || maxValueNameLength != nullptr ||
      maxValueLength != nullptr || securityDescriptorSize != nullptr || lastWriteTime != nullptr) {
    return call.Return(static_cast<LONG>(ERROR_INVALID_PARAMETER));
  }
  LONG error = ERROR_SUCCESS;
  std::shared_ptr<Key> found = KeyOfHandle(state, key, &error);
  if (!found) return call.Return(error);
  if (subkeys != nullptr) *subkeys = static_cast<DWORD>(found->subkeys.size());
  if (values != nullptr) *values = static_cast<DWORD>(found->values.size());
  return call.Return(static_cast<LONG>(ERROR_SUCCESS));
}

LONG WINAPI SimRegDeleteKeyA(HKEY root, LPCSTR path) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RegDeleteKeyA", {HexHandle(root), Text(path)});
  if (call.Failing()) return call.Return(static_cast<LONG>(call.Error()));
  return call.Return(DeleteKey(state, root, path));
}

LONG WINAPI SimRegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                             LPSTR keyClass, LPDWORD classSize, PFILETIME lastWrite) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RegEnumKeyExA",
                 {HexHandle(key), Hex(index), Pointer(name), Pointer(nameSize), Pointer(reserved),
                  Pointer(keyClass), Pointer(classSize), Pointer(lastWrite)});
  if (call.Failing()) return call.Return(static_cast<LONG>(call.Error()));
  if (reserved != nullptr) return call.Return(static_cast<LONG>(ERROR_INVALID_PARAMETER));
  return call.Return(EnumKey(state, key, index, name, nameSize));
}

LONG WINAPI SimRegCloseKey(HKEY key) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RegCloseKey", {HexHandle(key)});
  // Looked up before the erase, since afterwards a closed handle could not be told from one that
  // never existed.
  bool known = FindHandle(state, key, HandleKind::Key) != nullptr;
  // The handle goes even when the call is then made to fail. This also drops its share of the key,
  // so a deleted key is freed once nothing else holds it.
  if (known) state.handles.erase(reinterpret_cast<uintptr_t>(key));
  if (call.Failing()) return call.Return(static_cast<LONG>(call.Error()));
  // Closing a predefined root succeeds and changes nothing. Closing an ordinary handle twice gives
  // ERROR_INVALID_HANDLE the second time.
  if (!known && !IsRoot(state, key)) return call.Return(static_cast<LONG>(ERROR_INVALID_HANDLE));
  return call.Return(static_cast<LONG>(ERROR_SUCCESS));
}

}  // namespace sim
