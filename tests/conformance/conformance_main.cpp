// conformance.exe: the conformance suite against the real system, through the
// real binding of the list of operations. The cases' starting state is made
// with ordinary Win32 calls in a scratch folder below the current directory.
// Exit code 0 when every check passed, 1 otherwise.
#include <windows.h>
#include <aclapi.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/win32_ops.h"
#include "tests/conformance/conformance_suite.h"

namespace {

class Win32Setup : public conformance::Setup {
 public:
  Win32Setup() {
    char current[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof(current), current);
    std::string base(current, n);
    if (!base.empty() && base.back() == '\\') base.pop_back();
    char unique[32];
    std::snprintf(unique, sizeof(unique), "%lu-%lu", static_cast<unsigned long>(GetTickCount()),
                  static_cast<unsigned long>(GetCurrentProcessId()));
    current_ = base;
    scratch_ = base + "\\scratch-" + unique;
    key_ = std::string("Software\\ConformanceScratch\\run-") + unique;
    CreateDirectoryA(scratch_.c_str(), nullptr);
  }
  ~Win32Setup() override {
    for (auto& held : held_) CloseHandle(held.second);
    for (auto& loaded : loaded_) FreeLibrary(loaded.second);
  }

  std::string ScratchFolder() override { return scratch_; }
  std::string CurrentDirectory() override { return current_; }
  std::string ScratchKey() override { return key_; }
  void MakeFolder(const std::string& path) override {
    if (!CreateDirectoryA(path.c_str(), nullptr)) Complain("CreateDirectoryA", path);
  }
  void MakeFile(const std::string& path, const std::string& content) override {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Complain("CreateFileA", path);
    DWORD written = 0;
    if (!content.empty()) WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
  }
  void SetAttributes(const std::string& path, DWORD attributes) override {
    if (!SetFileAttributesA(path.c_str(), attributes)) Complain("SetFileAttributesA", path);
  }
  bool Exists(const std::string& path) override {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  void HoldOpen(const std::string& path) override {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Complain("CreateFileA (holder)", path);
    held_[path] = h;
  }
  void Release(const std::string& path) override {
    auto at = held_.find(path);
    if (at == held_.end()) return;
    CloseHandle(at->second);
    held_.erase(at);
  }
  void LoadModule(const std::string& path) override {
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) return Complain("LoadLibraryA", path);
    loaded_[path] = module;
  }
  void UnloadModule(const std::string& path) override {
    auto at = loaded_.find(path);
    if (at == loaded_.end()) return;
    FreeLibrary(at->second);
    loaded_.erase(at);
  }
  void SetValue(const std::string& path, const std::string& name, const std::string& data) override {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
      return Complain("RegOpenKeyExA", path);
    }
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>(data.size() + 1));
    RegCloseKey(key);
  }
  // An access list that denies everything to Everyone; the system enforces
  // it on every later open of the key.
  void DenyKey(const std::string& path) override {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, WRITE_DAC, &key) != ERROR_SUCCESS) {
      return Complain("RegOpenKeyExA (WRITE_DAC)", path);
    }
    EXPLICIT_ACCESSA deny;
    ZeroMemory(&deny, sizeof(deny));
    deny.grfAccessPermissions = KEY_ALL_ACCESS;
    deny.grfAccessMode = DENY_ACCESS;
    deny.grfInheritance = NO_INHERITANCE;
    deny.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    deny.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    char everyone[] = "Everyone";
    deny.Trustee.ptstrName = everyone;
    PACL acl = nullptr;
    if (SetEntriesInAclA(1, &deny, nullptr, &acl) == ERROR_SUCCESS) {
      SECURITY_DESCRIPTOR descriptor;
      InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
      SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
      if (RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) != ERROR_SUCCESS) {
        Complain("RegSetKeySecurity", path);
      }
      LocalFree(acl);
    } else {
      Complain("SetEntriesInAclA", path);
    }
    RegCloseKey(key);
  }
  std::string OwnPath() override {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    return std::string(path, n);
  }
  std::string ImageFile() override { return OwnPath(); }
  UINT AnsiCodePage() override { return GetACP(); }
  UINT OemCodePage() override { return GetOEMCP(); }
  bool RealSystem() override { return true; }
  // A file named e-acute (in 1252; in the double-byte pages a kanji), made
  // and looked for by a listing.
  bool HoldsNamesOutsideAscii() override {
    std::string name = GetACP() == 1252 ? "\xE9" : "\x95\x5C";
    std::string path = scratch_ + "\\" + name;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((scratch_ + "\\*").c_str(), &entry);
    bool listed = false;
    if (find != INVALID_HANDLE_VALUE) {
      do listed = listed || name == entry.cFileName;
      while (FindNextFileA(find, &entry));
      FindClose(find);
    }
    DeleteFileA(path.c_str());
    return listed;
  }
  DWORD LastError() override { return GetLastError(); }
  void SetLastError(DWORD error) override { ::SetLastError(error); }

 private:
  // A set-up step that fails makes the checks after it meaningless: say so,
  // and fail the run.
  void Complain(const char* call, const std::string& path) {
    std::printf("FAIL setup: %s for %s (error %lu)\n", call, path.c_str(),
                static_cast<unsigned long>(GetLastError()));
    ++failures_;
  }

 public:
  int failures_ = 0;

 private:

  std::string current_;
  std::string scratch_;
  std::string key_;
  std::map<std::string, HANDLE> held_;
  std::map<std::string, HMODULE> loaded_;
};

}  // namespace

int main() {
  WindowsOps os;
  BindWin32Operations(&os);
  Win32Setup setup;
  std::printf("code pages %u/%u, scratch %s\n", GetACP(), GetOEMCP(), setup.ScratchFolder().c_str());
  conformance::Outcome outcome = conformance::RunConformanceSuite(os, setup);
  std::fflush(stdout);
  return outcome.failed == 0 && setup.failures_ == 0 && outcome.passed > 0 ? 0 : 1;
}
