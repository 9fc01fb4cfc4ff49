// The exes of the Windows build trees, which configure's tests edit: the
// shipped 32-bit configurable Uninstall.exe and the 64-bit one of the compile
// check; and the plain 32-bit one, which configure refuses. A test of a tree
// that has not been built is skipped, saying so.
#ifndef TOOLS_INSTALL_LOG_TESTS_BUILT_IMAGES_H
#define TOOLS_INSTALL_LOG_TESTS_BUILT_IMAGES_H

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tools/install-log/pe_image.h"
#include "tools/install-log/resource_section.h"

class BuiltImage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream file(Path(), std::ios::binary);
    if (!file) GTEST_SKIP() << "not built: " << Path();
    exe = std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  virtual const char* Path() const { return INSTALL_LOG_TEST_EXE; }

  std::string exe;
};

class BuiltImage64 : public BuiltImage {
 protected:
  const char* Path() const override { return INSTALL_LOG_TEST_EXE64; }
};

class BuiltPlainImage : public BuiltImage {
 protected:
  const char* Path() const override { return INSTALL_LOG_TEST_PLAIN_EXE; }
};

// The resources of an image, which must read.
inline ResourceTree ResourcesOf(const std::string& bytes) {
  PeImage image;
  ResourceTree tree;
  std::string why;
  EXPECT_TRUE(ReadPeImage(bytes, &image, &why)) << why;
  EXPECT_TRUE(ReadResourceTree(ResourceSectionBytes(image),
                               image.sections[image.resourceSection].virtualAddress, &tree, &why))
      << why;
  return tree;
}

#endif  // TOOLS_INSTALL_LOG_TESTS_BUILT_IMAGES_H
