// Platform behaviours that the stage tests rely on, written once against the
// list of operations. The same cases run against the simulated Windows on the
// host and, through the real binding, as a Windows exe under Wine, so that
// the simulation answers as the real system does.
#ifndef TESTS_CONFORMANCE_CONFORMANCE_SUITE_H
#define TESTS_CONFORMANCE_CONFORMANCE_SUITE_H

#include <string>

#include "platform/windows_ops.h"

namespace conformance {

// What each side does its own way: making the state a case starts from,
// and setting and reading the thread's last error outside the list of
// operations (the list reads it with GetLastError but never sets it, and a
// case presets a canary to see whether a call set it). Paths are full
// Windows paths.
class Setup {
 public:
  virtual ~Setup() {}
  // An existing, empty folder on a local drive; every case works below it.
  virtual std::string ScratchFolder() = 0;
  // The current directory (full path, no trailing backslash); the scratch
  // folder lies below it, on the same drive.
  virtual std::string CurrentDirectory() = 0;
  // A key path under HKEY_CURRENT_USER that does not exist yet.
  virtual std::string ScratchKey() = 0;
  virtual void MakeFolder(const std::string& path) = 0;
  virtual void MakeFile(const std::string& path, const std::string& content) = 0;
  virtual void SetAttributes(const std::string& path, DWORD attributes) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // Another holder opens the file without sharing anything, until Release.
  virtual void HoldOpen(const std::string& path) = 0;
  virtual void Release(const std::string& path) = 0;
  // A value of the existing key HKEY_CURRENT_USER\path.
  virtual void SetValue(const std::string& path, const std::string& name,
                        const std::string& data) = 0;
  // The existing key HKEY_CURRENT_USER\path refuses every access from now on.
  virtual void DenyKey(const std::string& path) = 0;
  // The process loads the existing image file at path as a module, as a
  // program loads its DLL, until UnloadModule.
  virtual void LoadModule(const std::string& path) = 0;
  virtual void UnloadModule(const std::string& path) = 0;
  // The path of the running executable, as the system reports it.
  virtual std::string OwnPath() = 0;
  // An exe file that the loader can map (on the real system our own).
  virtual std::string ImageFile() = 0;
  virtual UINT AnsiCodePage() = 0;
  virtual UINT OemCodePage() = 0;
  // Whether the cases run on the real system. The simulation's conversion
  // tables are the ones the OEM table case compares with, so that case
  // means something only there.
  virtual bool RealSystem() = 0;
  // Whether file names outside ASCII are kept as given (Wine under the C
  // locale keeps only ASCII ones).
  virtual bool HoldsNamesOutsideAscii() = 0;
  // The thread's last error, as the system holds it; the list's
  // GetLastError must answer the same.
  virtual DWORD LastError() = 0;
  virtual void SetLastError(DWORD error) = 0;
};

struct Outcome {
  int passed = 0;
  int failed = 0;
};

// Runs every case, prints each failed check and then "N passed, N failed".
Outcome RunConformanceSuite(const WindowsOps& os, Setup& setup);

}  // namespace conformance

#endif  // TESTS_CONFORMANCE_CONFORMANCE_SUITE_H
