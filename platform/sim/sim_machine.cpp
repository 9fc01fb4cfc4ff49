// The simulated machine itself: its set-up and inspection methods, the list
// of operations bound to it, the journal, fault injection and the handle table.
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/sim/sim_state.h"

namespace sim {

namespace {

Machine::State* g_active = nullptr;

std::shared_ptr<Node> NeedNode(const Machine::State& state, const std::string& path) {
  std::shared_ptr<Node> node = FindNode(state, path);
  if (!node) throw std::invalid_argument("sim: no such file or folder: " + path);
  return node;
}

// Makes the folder a resolved path names, with its missing parents.
std::shared_ptr<Node> MakeFolders(Machine::State& state, const ResolvedPath& path, size_t count) {
  std::shared_ptr<Node> folder = DriveRoot(state, path.drive);
  if (!folder) throw std::invalid_argument("sim: no drive " + std::string(1, path.drive) + ":");
  for (size_t i = 0; i < count; ++i) {
    std::shared_ptr<Node> next = ChildNamed(*folder, path.components[i]);
    if (!next) {
      next = std::make_shared<Node>();
      next->name = path.components[i];
      next->folder = true;
      next->attributes = FILE_ATTRIBUTE_DIRECTORY;
      InsertChild(*folder, next);
    } else if (!next->folder) {
      throw std::invalid_argument("sim: a file stands in the way: " + FormatPath(path));
    }
    folder = next;
  }
  return folder;
}

ResolvedPath Resolve(const Machine::State& state, const std::string& path) {
  ResolvedPath resolved;
  DWORD error = 0;
  if (!ResolvePath(state, path.c_str(), &resolved, &error)) {
    throw std::invalid_argument("sim: not a usable path: " + path);
  }
  return resolved;
}

std::shared_ptr<Key> NeedKey(const Machine::State& state, HKEY root, const std::string& path) {
  std::shared_ptr<Key> key = FindKeyPath(state, root, path);
  if (!key) throw std::invalid_argument("sim: no such key: " + path);
  return key;
}

}  // namespace

const Machine::State* ActiveStateIfAny() { return g_active; }

Machine::State& ActiveState() {
  if (g_active == nullptr) {
    std::fprintf(stderr, "sim: an operation was called with no machine active\n");
    std::abort();
  }
  return *g_active;
}

// --- Journal formatting.

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%x", value);
  return text;
}

std::string HexHandle(const void* handle) {
  return Hex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
}

std::string Text(const char* text) { return text ? std::string(text) : "(null)"; }

std::string Pointer(const void* pointer) { return pointer ? "ptr" : "(null)"; }

// --- Calls.

CallScope::CallScope(Machine::State& state, const char* name, std::vector<std::string> args)
    : state_(state) {
  int count = ++state.callCounts[name];
  for (const Hook& hook : std::vector<Hook>(state.hooks)) {
    if (hook.name == name && (hook.nth == 0 || hook.nth == count)) hook.fn(*state.owner, hook.ctx);
  }
  for (const FaultRule& rule : state.faults) {
    if (rule.name == name && (rule.nth == 0 || rule.nth == count)) {
      failing_ = true;
      error_ = rule.error;
      break;
    }
  }
  Call call;
  call.name = name;
  call.args = std::move(args);
  if (state.recordCallers) {
    void* frames[48];
    int depth = backtrace(frames, 48);
    call.callers.assign(frames, frames + depth);
  }
  state.journal.push_back(call);
  index_ = state.journal.size() - 1;
}

bool CallScope::Failing() {
  if (failing_) state_.lastError = error_;
  return failing_;
}

void CallScope::AddArgument(std::string arg) { state_.journal[index_].args.push_back(std::move(arg)); }

void CallScope::Finish(const std::string& result) {
  state_.journal[index_].result = result;
  state_.journal[index_].lastError = state_.lastError;
}

// --- Handles.

uintptr_t NewHandle(Machine::State& state, HandleEntry entry) {
  uintptr_t value = state.nextHandle;
  state.nextHandle += 4;
  state.handles[value] = std::move(entry);
  return value;
}

HandleEntry* FindHandle(Machine::State& state, const void* handle, HandleKind kind) {
  auto at = state.handles.find(reinterpret_cast<uintptr_t>(handle));
  if (at == state.handles.end() || at->second.kind != kind) return nullptr;
  return &at->second;
}

BOOL WINAPI SimCloseHandle(HANDLE handle) {
  Machine::State& state = ActiveState();
  CallScope call(state, "CloseHandle", {HexHandle(handle)});
  auto at = state.handles.find(reinterpret_cast<uintptr_t>(handle));
  // Find handles and keys have closing calls of their own.
  bool known = at != state.handles.end() && at->second.kind != HandleKind::Find &&
               at->second.kind != HandleKind::Key;
  if (known) {
    // The last handle of a file whose deletion was asked for deletes it.
    std::shared_ptr<Node> pending = at->second.deletePending ? at->second.node : nullptr;
    state.handles.erase(at);
    if (pending && pending->parent != nullptr) RemoveChild(*pending->parent, *pending);
  }
  if (call.Failing()) return call.Return(FALSE);
  intptr_t value = reinterpret_cast<intptr_t>(handle);
  if (value == -1 || value == -2) return call.Return(TRUE);  // the pseudo-handles
  if (!known) {
    state.lastError = ERROR_INVALID_HANDLE;
    return call.Return(FALSE);
  }
  return call.Return(TRUE);
}

// --- The machine.

Machine::Machine() : state_(new State) {
  state_->owner = this;
  AddDrive('C');
  InitRegistry(*state_);
  // The system's own programs that the removal script names.
  AddFile(state_->systemDirectory + "\\cmd.exe", "MZ");
  AddFile(state_->systemDirectory + "\\PING.EXE", "MZ");
  state_->ownPath = "C:\\Program Files\\Demo\\Uninstall.exe";
  // An image without resources: the exe nobody configured.
  SetImage(BuildImage({}));
  Activate();
}

Machine::~Machine() {
  if (g_active == state_) g_active = nullptr;
  delete state_;
}

void Machine::Activate() { g_active = state_; }

namespace {

// Filled by name, one member per line, so that the order of the list does not matter.
WindowsOps BindSimulatedOperations() {
  WindowsOps ops = {};
  ops.GetModuleFileNameA = SimGetModuleFileNameA;
  ops.GetModuleFileNameW = SimGetModuleFileNameW;
  ops.MultiByteToWideChar = SimMultiByteToWideChar;
  ops.WideCharToMultiByte = SimWideCharToMultiByte;
  ops.GetLastError = SimGetLastError;
  ops.GetSystemDirectoryA = SimGetSystemDirectoryA;
  ops.GetCurrentDirectoryA = SimGetCurrentDirectoryA;
  ops.SetCurrentDirectoryA = SimSetCurrentDirectoryA;
  ops.CreateFileA = SimCreateFileA;
  ops.SetFileInformationByHandle = SimSetFileInformationByHandle;
  ops.ReadFile = SimReadFile;
  ops.WriteFile = SimWriteFile;
  ops.CloseHandle = SimCloseHandle;
  ops.DeleteFileA = SimDeleteFileA;
  ops.RemoveDirectoryA = SimRemoveDirectoryA;
  ops.GetFileAttributesA = SimGetFileAttributesA;
  ops.SetFileAttributesA = SimSetFileAttributesA;
  ops.FindFirstFileA = SimFindFirstFileA;
  ops.FindNextFileA = SimFindNextFileA;
  ops.FindClose = SimFindClose;
  ops.RegCreateKeyExA = SimRegCreateKeyExA;
  ops.RegOpenKeyExA = SimRegOpenKeyExA;
  ops.RegQueryValueExA = SimRegQueryValueExA;
  ops.RegQueryValueExW = SimRegQueryValueExW;
  ops.RegDeleteValueA = SimRegDeleteValueA;
  ops.RegSetValueExA = SimRegSetValueExA;
  ops.RegQueryInfoKeyA = SimRegQueryInfoKeyA;
  ops.RegDeleteKeyA = SimRegDeleteKeyA;
  ops.RegEnumKeyExA = SimRegEnumKeyExA;
  ops.RegCloseKey = SimRegCloseKey;
  ops.MessageBoxA = SimMessageBoxA;
  ops.MessageBoxW = SimMessageBoxW;
  ops.GetUserDefaultUILanguage = SimGetUserDefaultUILanguage;
  ops.GetModuleHandleA = SimGetModuleHandleA;
  ops.CompareStringOrdinal = SimCompareStringOrdinal;
  ops.CharToOemA = SimCharToOemA;
  ops.wsprintfA = SimwsprintfA;
  ops.wsprintfW = SimwsprintfW;
  ops.CreateProcessA = SimCreateProcessA;
  ops.SetThreadPriority = SimSetThreadPriority;
  ops.SetPriorityClass = SimSetPriorityClass;
  ops.ResumeThread = SimResumeThread;
  ops.GetCurrentProcessId = SimGetCurrentProcessId;
  ops.QueryPerformanceCounter = SimQueryPerformanceCounter;
  ops.IsDBCSLeadByte = SimIsDBCSLeadByte;
  ops.OpenProcessToken = SimOpenProcessToken;
  ops.GetTokenInformation = SimGetTokenInformation;
  ops.InitializeSecurityDescriptor = SimInitializeSecurityDescriptor;
  ops.InitializeAcl = SimInitializeAcl;
  ops.AddAccessAllowedAce = SimAddAccessAllowedAce;
  ops.SetSecurityDescriptorDacl = SimSetSecurityDescriptorDacl;
  ops.SetSecurityDescriptorControl = SimSetSecurityDescriptorControl;
  ops.GetACP = SimGetACP;
  ops.LoadLibraryExA = SimLoadLibraryExA;
  ops.GetProcAddress = SimGetProcAddress;
  ops.FreeLibrary = SimFreeLibrary;
  return ops;
}

}  // namespace

const WindowsOps& Machine::Ops() {
  static const WindowsOps ops = BindSimulatedOperations();
  return ops;
}

void Machine::AddDrive(char letter) {
  char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  if (DriveRoot(*state_, upper)) return;
  auto root = std::make_shared<Node>();
  root->name = std::string(1, upper) + ":";
  root->folder = true;
  root->attributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  state_->drives.push_back({upper, root});
}

void Machine::SetCurrentDirectory(const std::string& path) {
  ResolvedPath resolved = Resolve(*state_, path);
  std::shared_ptr<Node> node = NeedNode(*state_, path);
  if (!node->folder) throw std::invalid_argument("sim: not a folder: " + path);
  state_->currentDrive = resolved.drive;
  state_->currentDirectory = resolved.components;
}

void Machine::AddFolder(const std::string& path) {
  ResolvedPath resolved = Resolve(*state_, path);
  MakeFolders(*state_, resolved, resolved.components.size());
}

void Machine::AddFile(const std::string& path, const std::string& content, DWORD attributes) {
  ResolvedPath resolved = Resolve(*state_, path);
  if (resolved.components.empty()) throw std::invalid_argument("sim: a file needs a name: " + path);
  std::shared_ptr<Node> folder = MakeFolders(*state_, resolved, resolved.components.size() - 1);
  std::shared_ptr<Node> node = ChildNamed(*folder, resolved.components.back());
  if (node && node->folder) throw std::invalid_argument("sim: a folder has that name: " + path);
  if (!node) {
    node = std::make_shared<Node>();
    node->name = resolved.components.back();
    InsertChild(*folder, node);
  }
  node->content = content;
  node->attributes = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
}

void Machine::AddRunningImage(const std::string& path) {
  if (!Exists(path)) AddFile(path, "MZ");
  NeedNode(*state_, path)->runningImage = true;
}

void Machine::SetAttributes(const std::string& path, DWORD attributes) {
  std::shared_ptr<Node> node = NeedNode(*state_, path);
  node->attributes = node->folder ? (attributes | FILE_ATTRIBUTE_DIRECTORY)
                                  : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

void Machine::HoldOpen(const std::string& path, bool held) { NeedNode(*state_, path)->held = held; }

void Machine::MapImage(const std::string& path, bool mapped) {
  NeedNode(*state_, path)->runningImage = mapped;
}

void Machine::DenyFileAccess(const std::string& path, bool denied) {
  NeedNode(*state_, path)->denied = denied;
}

bool Machine::Exists(const std::string& path) const { return FindNode(*state_, path) != nullptr; }

bool Machine::IsFolder(const std::string& path) const {
  std::shared_ptr<Node> node = FindNode(*state_, path);
  return node && node->folder;
}

std::string Machine::Content(const std::string& path) const {
  std::shared_ptr<Node> node = NeedNode(*state_, path);
  if (node->folder) throw std::invalid_argument("sim: a folder has no content: " + path);
  return node->content;
}

std::vector<std::string> Machine::List(const std::string& folder) const {
  std::shared_ptr<Node> node = NeedNode(*state_, folder);
  std::vector<std::string> names;
  for (const std::shared_ptr<Node>& child : node->children) names.push_back(child->name);
  return names;
}

DWORD Machine::Attributes(const std::string& path) const { return NeedNode(*state_, path)->attributes; }

void Machine::SetOwnPath(const std::string& path) { state_->ownPath = path; }

void Machine::SetTrueOwnPath(const std::u16string& path) { state_->trueOwnPath = path; }

void Machine::AddKey(HKEY root, const std::string& path) {
  if (!MakeKeyPath(*state_, root, path)) throw std::invalid_argument("sim: not a root key");
}

void Machine::SetValue(HKEY root, const std::string& path, const std::string& name,
                       const std::string& data, DWORD type) {
  std::shared_ptr<Key> key = MakeKeyPath(*state_, root, path);
  if (!key) throw std::invalid_argument("sim: not a root key");
  for (RegValue& v : key->values) {
    if (EqualNames(v.name, name)) {
      v.type = type;
      v.data = data;
      v.wide = false;
      return;
    }
  }
  key->values.push_back({name, type, data});
}

void Machine::SetWideValue(HKEY root, const std::string& path, const std::string& name,
                           const std::u16string& data, DWORD type) {
  std::string bytes;
  for (char16_t unit : data) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  SetValue(root, path, name, bytes, type);
  for (RegValue& v : FindKeyPath(*state_, root, path)->values) {
    if (EqualNames(v.name, name)) v.wide = true;
  }
}

void Machine::AddKeyLink(HKEY root, const std::string& path, HKEY targetRoot,
                         const std::string& targetPath) {
  std::shared_ptr<Key> key = MakeKeyPath(*state_, root, path);
  if (!key || !FindKeyPath(*state_, targetRoot, "")) throw std::invalid_argument("sim: not a root key");
  key->link = true;
  key->linkRoot = targetRoot;
  key->linkTarget = targetPath;
  // The NT path of the target, UTF-16 without a terminator; only its presence counts here.
  std::string target = "\\Registry\\" + targetPath;
  std::string utf16;
  for (char c : target) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  key->values.push_back({"SymbolicLinkValue", REG_LINK, utf16});
}

void Machine::DenyKeyAccess(HKEY root, const std::string& path, bool denied) {
  NeedKey(*state_, root, path)->denied = denied;
}

bool Machine::KeyExists(HKEY root, const std::string& path) const {
  return FindKeyPath(*state_, root, path) != nullptr;
}

bool Machine::ValueExists(HKEY root, const std::string& path, const std::string& name) const {
  std::shared_ptr<Key> key = FindKeyPath(*state_, root, path);
  if (!key) return false;
  for (const RegValue& v : key->values) {
    if (EqualNames(v.name, name)) return true;
  }
  return false;
}

std::string Machine::ValueData(HKEY root, const std::string& path, const std::string& name) const {
  for (const RegValue& v : NeedKey(*state_, root, path)->values) {
    if (EqualNames(v.name, name)) return v.data;
  }
  throw std::invalid_argument("sim: no such value: " + name);
}

DWORD Machine::ValueType(HKEY root, const std::string& path, const std::string& name) const {
  for (const RegValue& v : NeedKey(*state_, root, path)->values) {
    if (EqualNames(v.name, name)) return v.type;
  }
  throw std::invalid_argument("sim: no such value: " + name);
}

std::vector<std::string> Machine::ValueNames(HKEY root, const std::string& path) const {
  std::vector<std::string> names;
  std::shared_ptr<Key> key = FindKeyPath(*state_, root, path);
  if (key) {
    for (const RegValue& v : key->values) names.push_back(v.name);
  }
  return names;
}

std::vector<std::string> Machine::SubkeyNames(HKEY root, const std::string& path) const {
  std::vector<std::string> names;
  std::shared_ptr<Key> key = FindKeyPath(*state_, root, path);
  if (key) {
    for (const std::shared_ptr<Key>& k : key->subkeys) names.push_back(k->name);
  }
  return names;
}

void Machine::ScriptAnswer(int answer) { state_->scriptedAnswers.push_back(answer); }

const std::vector<MessageBox>& Machine::Boxes() const { return state_->boxes; }

void Machine::SetCodePages(UINT ansi, UINT oem) {
  // 65001/65001: Windows' UTF-8 option for programs that are not Unicode.
  bool valid = (ansi == 1252 && (oem == 850 || oem == 437)) || (ansi == 932 && oem == 932) ||
               (ansi == 936 && oem == 936) || (ansi == CP_UTF8 && oem == CP_UTF8);
  if (!valid) {
    throw std::invalid_argument(
        "sim: code pages must be 1252/850, 1252/437, 932/932, 936/936 or 65001/65001");
  }
  state_->ansiCodePage = ansi;
  state_->oemCodePage = oem;
}

const std::vector<Process>& Machine::Processes() const { return state_->processes; }

DWORD Machine::OwnPriorityClass() const { return state_->ownPriorityClass; }

int Machine::OwnThreadPriority() const { return state_->ownThreadPriority; }

void Machine::SetOwnProcessId(DWORD id) { state_->ownProcessId = id; }

void Machine::SetPerformanceCounter(int64_t start, int64_t step) {
  state_->performanceCounter = start;
  state_->performanceStep = step;
}

void Machine::FailCall(const std::string& name, int nth, uint32_t error) {
  state_->faults.push_back({name, nth, error});
}

void Machine::RecordCallers(bool record) { state_->recordCallers = record; }

void Machine::ShortenWrite(int nth, DWORD count) { state_->shortWrites[nth] = count; }

void Machine::BeforeCall(const std::string& name, int nth, void (*fn)(Machine&, void*), void* ctx) {
  state_->hooks.push_back({name, nth, fn, ctx});
}

const std::vector<Call>& Machine::Journal() const { return state_->journal; }

std::vector<Call> Machine::CallsNamed(const std::string& name) const {
  std::vector<Call> calls;
  for (const Call& c : state_->journal) {
    if (c.name == name) calls.push_back(c);
  }
  return calls;
}

std::vector<std::string> Machine::CallNames() const {
  std::vector<std::string> names;
  for (const Call& c : state_->journal) names.push_back(c.name);
  return names;
}

int Machine::OpenHandleCount() const {
  return static_cast<int>(state_->handles.size() + state_->resourceImages.size()) +
         state_->restartManagerLoads + (state_->rmSessionOpen ? 1 : 0);
}

uint32_t Machine::LastError() const { return state_->lastError; }

DWORD WINAPI SimGetLastError(void) {
  Machine::State& state = ActiveState();
  // Never fails, and leaves the error as it is: an injected fault of the
  // call before shows here.
  CallScope call(state, "GetLastError", {});
  return call.Return(static_cast<DWORD>(state.lastError));
}

void Machine::SetLastError(uint32_t error) { state_->lastError = error; }

}  // namespace sim
