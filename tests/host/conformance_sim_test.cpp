// The conformance suite against the simulated Windows, under each pair of
// code pages the simulation offers.
#include <gtest/gtest.h>

#include "platform/sim/sim_windows.h"
#include "tests/conformance/conformance_suite.h"

namespace {

class SimSetup : public conformance::Setup {
 public:
  SimSetup(sim::Machine& machine, UINT ansi, UINT oem) : machine_(machine), ansi_(ansi), oem_(oem) {
    machine_.SetCodePages(ansi, oem);
    machine_.AddFolder("C:\\Work\\Scratch");
    machine_.SetCurrentDirectory("C:\\Work");
    machine_.AddRunningImage(kOwnPath);
    machine_.SetOwnPath(kOwnPath);
  }
  std::string ScratchFolder() override { return "C:\\Work\\Scratch"; }
  std::string CurrentDirectory() override { return "C:\\Work"; }
  std::string ScratchKey() override { return "Software\\Conformance\\Run"; }
  void MakeFolder(const std::string& path) override { machine_.AddFolder(path); }
  void MakeFile(const std::string& path, const std::string& content) override {
    machine_.AddFile(path, content);
  }
  void SetAttributes(const std::string& path, DWORD attributes) override {
    machine_.SetAttributes(path, attributes);
  }
  bool Exists(const std::string& path) override { return machine_.Exists(path); }
  void HoldOpen(const std::string& path) override { machine_.HoldOpen(path, true); }
  void Release(const std::string& path) override { machine_.HoldOpen(path, false); }
  void SetValue(const std::string& path, const std::string& name, const std::string& data) override {
    // As RegSetValueExA writes a string: with its zero.
    machine_.SetValue(HKEY_CURRENT_USER, path, name, data + std::string(1, '\0'));
  }
  void DenyKey(const std::string& path) override {
    machine_.DenyKeyAccess(HKEY_CURRENT_USER, path);
  }
  void LoadModule(const std::string& path) override { machine_.MapImage(path); }
  void UnloadModule(const std::string& path) override { machine_.MapImage(path, false); }
  std::string OwnPath() override { return kOwnPath; }
  std::string ImageFile() override {
    const char* path = "C:\\Work\\image.exe";
    machine_.AddFile(path, sim::Machine::ImageFile({{24, 1, 0, "<assembly/>"}}));
    return path;
  }
  UINT AnsiCodePage() override { return ansi_; }
  UINT OemCodePage() override { return oem_; }
  bool RealSystem() override { return false; }
  bool HoldsNamesOutsideAscii() override { return true; }
  DWORD LastError() override { return machine_.LastError(); }
  void SetLastError(DWORD error) override { machine_.SetLastError(error); }

 private:
  static constexpr const char* kOwnPath = "C:\\Program Files\\Demo\\Uninstall.exe";
  sim::Machine& machine_;
  UINT ansi_;
  UINT oem_;
};

struct CodePages {
  UINT ansi;
  UINT oem;
};

class ConformanceOnSim : public ::testing::TestWithParam<CodePages> {};

TEST_P(ConformanceOnSim, AnswersAsWindowsDoes) {
  sim::Machine machine;
  SimSetup setup(machine, GetParam().ansi, GetParam().oem);
  conformance::Outcome outcome = conformance::RunConformanceSuite(sim::Machine::Ops(), setup);
  EXPECT_EQ(outcome.failed, 0);
  EXPECT_GT(outcome.passed, 0);
  EXPECT_EQ(machine.OpenHandleCount(), 0) << "the suite closes what it opens";
}

INSTANTIATE_TEST_SUITE_P(CodePages, ConformanceOnSim,
                         ::testing::Values(CodePages{1252, 850}, CodePages{1252, 437},
                                           CodePages{932, 932}, CodePages{936, 936}),
                         [](const ::testing::TestParamInfo<CodePages>& pages) {
                           return "Ansi" + std::to_string(pages.param.ansi) + "Oem" +
                                  std::to_string(pages.param.oem);
                         });

}  // namespace
