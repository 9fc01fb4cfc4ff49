// The invariant checker itself: each broken invariant, acted out by a fake run
// on the simulated machine, is reported. A checker that reports nothing would
// let the fault sweep and the fuzz target pass whatever the run does.
#include "tests/support/run_invariants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/demo_install.h"
#include "tests/support/french_texts.h"
#include "uninstall/run.h"

namespace {


std::string LongLine() { return "C:\\Apps\\Demo\\" + std::string(300, 'x') + ".dat"; }

// Opens the log as stage 3 does and closes it.
void ReadFirstLine(const WindowsOps& os) {
  HANDLE log = os.CreateFileA(kLog, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  os.CloseHandle(log);
}

// Opens the uninstall entry as the probe does and closes it.
void Probe(const WindowsOps& os) {
  HKEY key;
  DWORD disposition;
  char keyClass[1] = {'\0'};
  if (os.RegCreateKeyExA(HKEY_LOCAL_MACHINE, kEntry, 0, keyClass, REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, &key, &disposition) == ERROR_SUCCESS) {
    os.RegCloseKey(key);
  }
}

struct BrokenRun {
  const char* what;
  int (*act)(const WindowsOps& os);  // returns the exit code
  const char* reported;              // part of the expected report
};

const BrokenRun kBrokenRuns[] = {
    {"exit code other than 0",
     [](const WindowsOps& os) {
       os.MessageBoxA(nullptr, french::kErrorText.c_str(), french::kErrorTitle.c_str(), MB_OK);
       return 1;
     },
     "exit code 1"},
    {"a deletion before the rights probe",
     [](const WindowsOps& os) {
       ReadFirstLine(os);
       os.DeleteFileA(kMain);
       Probe(os);
       return 0;
     },
     "changes the machine before the rights probe passed"},
    {"a cut line handed to DeleteFileA",
     [](const WindowsOps& os) {
       ReadFirstLine(os);
       Probe(os);
       os.DeleteFileA(LongLine().substr(0, 259).c_str());
       return 0;
     },
     "is not a whole full path of the log"},
    {"a relative line handed to DeleteFileA",
     [](const WindowsOps& os) {
       ReadFirstLine(os);
       Probe(os);
       os.DeleteFileA("readme.txt");
       return 0;
     },
     "\"readme.txt\" is not a whole full path of the log"},
    {"another run's script deleted",
     [](const WindowsOps& os) {
       ReadFirstLine(os);
       Probe(os);
       os.DeleteFileA("C:\\DelUS.bat");
       return 0;
     },
     "(a script this run did not make)"},
    {"a script emptied rather than made new",
     [](const WindowsOps& os) {
       ReadFirstLine(os);
       Probe(os);
       os.CloseHandle(os.CreateFileA("C:\\DelUS.bat", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
       return 0;
     },
     "opens \"C:\\\\DelUS.bat\""},
    {"a script that removes a bare drive",
     [](const WindowsOps& os) {
       ReadFirstLine(os);
       Probe(os);
       HANDLE script = os.CreateFileA("C:\\DelUS.bat", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
       const char text[] = ":Repeat\r\nrmdir \"C:\"\r\ndel \"C:\\DelUS.bat\"\r\n";
       DWORD written;
       os.WriteFile(script, text, sizeof text - 1, &written, nullptr);
       os.CloseHandle(script);
       char commandLine[] = "\"C:\\Windows\\System32\\cmd.exe\" /D /E:ON /V:OFF /C C:\\DelUS.bat";
       STARTUPINFOA startup = {};
       startup.cb = sizeof startup;
       PROCESS_INFORMATION process;
       if (os.CreateProcessA("C:\\Windows\\System32\\cmd.exe", commandLine, nullptr, nullptr,
                             FALSE, CREATE_SUSPENDED, nullptr, "C:\\", &startup, &process)) {
         os.CloseHandle(process.hProcess);
         os.CloseHandle(process.hThread);
       }
       return 0;
     },
     "a bare drive"},
    {"a box with other bytes",
     [](const WindowsOps& os) {
       os.MessageBoxA(nullptr, "Programme non supprime", french::kErrorTitle.c_str(), MB_OK);
       return 0;
     },
     "not one of the exe's boxes (or wrong bytes)"},
    {"a closing message in Silent mode",
     [](const WindowsOps& os) {
       ReadFirstLine(os);
       os.MessageBoxA(nullptr, french::kClosingText.c_str(), french::kClosingTitle.c_str(), MB_OK);
       return 0;
     },
     "boxes out of their order"},
    {"a parent key deleted",
     [](const WindowsOps& os) {
       ReadFirstLine(os);
       Probe(os);
       os.RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallParent);
       return 0;
     },
     "is not one of the program's keys"},
    {"the log left open",
     [](const WindowsOps& os) {
       os.CreateFileA(kLog, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
       os.MessageBoxA(nullptr, french::kErrorText.c_str(), french::kErrorTitle.c_str(), MB_OK);
       return 0;
     },
     "handle(s) still open from an earlier step"},
};

TEST(RunInvariants, EachBrokenInvariantIsReported) {
  for (const BrokenRun& broken : kBrokenRuns) {
    SCOPED_TRACE(broken.what);
    sim::Machine machine;
    machine.SetOwnPath(kExe);
    machine.AddRunningImage(kExe);
    std::string log = std::string(kMain) + "\r\n" + LongLine() + "\r\n";
    machine.AddFile(kLog, log);
    machine.AddFile(kMain, "MZ");
    machine.AddFile(LongLine().substr(0, 259), "prefix");
    machine.SetValue(HKEY_LOCAL_MACHINE, std::string(kUninstallParent) + "\\Other", "DisplayName",
                     "Other");

    invariants::RunWatch watch(machine);
    int exitCode = broken.act(sim::Machine::Ops());
    invariants::RunInput input;
    input.ownPath = kExe;
    input.logContent = log;
    input.argumentText = "/S";
    std::string report = invariants::Describe(watch.Check(input, exitCode));
    EXPECT_NE(report.find(broken.reported), std::string::npos) << report;
  }
}

// A run that finds every numbered script name taken keeps the rules with a
// name past the hundred; a script made under such a name while a numbered
// one is free is out of order.
TEST(RunInvariants, ScriptNamesPastTheHundredComeOnlyAfterIt) {
  for (int taken : {100, 0}) {
    SCOPED_TRACE(taken);
    sim::Machine machine;
    machine.SetOwnPath(kExe);
    machine.AddRunningImage(kExe);
    std::string log = std::string(kMain) + "\r\n";
    machine.AddFile(kLog, log);
    machine.AddFile(kMain, "MZ");
    machine.AddFolder("C:\\DelUS.bat");
    for (int n = 1; n < taken; ++n) machine.AddFolder("C:\\DelUS" + std::to_string(n) + ".bat");

    invariants::RunWatch watch(machine);
    int exitCode = RunUninstall(sim::Machine::Ops(), "/S");
    if (taken == 0) {
      // Out of order: another run's name, where C:\DelUS1.bat is free.
      machine.Activate();
      HANDLE script = sim::Machine::Ops().CreateFileA(
          "C:\\DelUS-0123ABCD.bat", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
      sim::Machine::Ops().CloseHandle(script);
    }
    invariants::RunInput input;
    input.ownPath = kExe;
    input.logContent = log;
    input.argumentText = "/S";
    std::string report = invariants::Describe(watch.Check(input, exitCode));
    if (taken == 100) {
      EXPECT_EQ(report, "");
    } else {
      EXPECT_NE(report.find("script name out of order: C:\\DelUS-0123ABCD.bat"), std::string::npos)
          << report;
    }
  }
}

}  // namespace
