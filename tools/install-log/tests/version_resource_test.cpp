// The version resource of the built exe read and written back byte for
// byte, and configure's edits of it.
#include "tools/install-log/version_resource.h"

#include <gtest/gtest.h>

#include "tools/install-log/languages.h"
#include "tools/install-log/pe_image.h"
#include "tools/install-log/resource_section.h"
#include "tools/install-log/tests/built_images.h"

namespace {

class VersionResource : public BuiltImage {
 protected:
  void SetUp() override {
    BuiltImage::SetUp();
    if (IsSkipped()) return;
    ResourceTree tree = ResourcesOf(exe);
    for (const Resource& resource : tree.resources) {
      if (resource.type == ResourceKey::Number(16)) version = resource.data;
    }
    ASSERT_FALSE(version.empty());
  }

  VersionStrings Strings(const std::string& data) {
    VersionStrings strings;
    std::string why;
    EXPECT_TRUE(ReadVersionStrings(data, &strings, &why)) << why;
    return strings;
  }

  std::string version;
};

TEST_F(VersionResource, ReadsAndWritesBackByteForByte) {
  VersionBlock root;
  std::string why;
  ASSERT_TRUE(ReadVersionBlock(version, &root, &why)) << why;
  EXPECT_EQ(root.key, u"VS_VERSION_INFO");
  EXPECT_EQ(root.value.size(), 52u);  // VS_FIXEDFILEINFO
  EXPECT_EQ(WriteVersionBlock(root), version);
}

// The exe's French strings are the default language's, which configure
// restores when no language is given.
TEST_F(VersionResource, TheExesStringsAreTheDefaultLanguages) {
  VersionStrings strings = Strings(version);
  EXPECT_EQ(strings.tableKey, u"040C04E4");
  EXPECT_EQ(strings.language, DefaultLanguage().id);
  EXPECT_EQ(strings.codePage, 1252);
  EXPECT_EQ(strings.strings[u"FileDescription"], DefaultLanguage().description);
  EXPECT_EQ(strings.strings[u"ProductName"], DefaultLanguage().product);
  EXPECT_EQ(strings.strings.count(u"CompanyName"), 0u);
  EXPECT_EQ(strings.strings[u"OriginalFilename"], u"Uninstall.exe");
}

TEST_F(VersionResource, EditsSetTheLanguageAndStringsAndUndoExactly) {
  VersionEdit edit;
  edit.language = 0x0411;
  edit.codePage = 1200;
  edit.strings[u"CompanyName"] = u"株式会社 Demo";
  edit.strings[u"FileDescription"] = u"x";
  edit.strings[u"InternalName"] = std::nullopt;
  std::string edited;
  std::string why;
  ASSERT_TRUE(EditVersionResource(version, edit, &edited, &why)) << why;
  VersionStrings strings = Strings(edited);
  EXPECT_EQ(strings.tableKey, u"041104B0");
  EXPECT_EQ(strings.language, 0x0411);
  EXPECT_EQ(strings.codePage, 1200);
  EXPECT_EQ(strings.strings[u"CompanyName"], u"株式会社 Demo");
  EXPECT_EQ(strings.strings[u"FileDescription"], u"x");
  EXPECT_EQ(strings.strings.count(u"InternalName"), 0u);
  EXPECT_EQ(strings.strings[u"FileVersion"], u"1.0.0.0");
  VersionBlock root;
  ASSERT_TRUE(ReadVersionBlock(edited, &root, &why));
  const std::vector<VersionBlock>& table = root.children[0].children[0].children;
  EXPECT_EQ(table.front().key, u"CompanyName");  // in name order, as the compilers write it
  VersionBlock original;
  ASSERT_TRUE(ReadVersionBlock(version, &original, &why));
  EXPECT_EQ(root.value, original.value);  // the fixed file info with its version numbers

  VersionEdit undo;
  undo.language = 0x040C;
  undo.codePage = 1252;
  undo.strings[u"CompanyName"] = std::nullopt;
  undo.strings[u"FileDescription"] = std::u16string(DefaultLanguage().description);
  undo.strings[u"InternalName"] = u"Uninstall";
  std::string undone;
  ASSERT_TRUE(EditVersionResource(edited, undo, &undone, &why)) << why;
  EXPECT_EQ(undone, version);
}

// The product's version goes into the fixed part's product version (high
// and low DWORDs at 16 and 20); the file version at 8 and 12 is the
// uninstaller's own and stays.
TEST_F(VersionResource, TheProductVersionIsSetAndTheFileVersionStays) {
  VersionEdit edit;
  edit.language = 0x040C;
  edit.codePage = 1252;
  edit.productVersion = std::array<std::uint16_t, 4>{2, 10, 65535, 7};
  std::string edited;
  std::string why;
  ASSERT_TRUE(EditVersionResource(version, edit, &edited, &why)) << why;
  VersionBlock root;
  VersionBlock original;
  ASSERT_TRUE(ReadVersionBlock(edited, &root, &why));
  ASSERT_TRUE(ReadVersionBlock(version, &original, &why));
  EXPECT_EQ(ReadLe(root.value, 16, 4), 0x0002000Au);
  EXPECT_EQ(ReadLe(root.value, 20, 4), 0xFFFF0007u);
  EXPECT_EQ(root.value.substr(0, 16), original.value.substr(0, 16));
  EXPECT_EQ(root.value.substr(24), original.value.substr(24));

  // A resource without its fixed part has no number to set.
  VersionBlock bare = original;
  bare.value.clear();
  bare.valueLength = 0;
  EXPECT_FALSE(EditVersionResource(WriteVersionBlock(bare), edit, &edited, &why));
  EXPECT_NE(why.find("no fixed version part"), std::string::npos) << why;
}

TEST_F(VersionResource, DamagedResourcesAreRefused) {
  std::string longer = version;
  WriteLe(&longer, 0, 2, version.size() + 4);
  std::string noStrings = version;
  noStrings.replace(noStrings.find(std::string("S\0t\0r\0i\0n\0g\0F", 13)), 2, std::string("X\0", 2));
  for (const std::string& damaged : {version.substr(0, 40), longer, std::string(4, '\0'), noStrings}) {
    VersionStrings strings;
    std::string why;
    EXPECT_FALSE(ReadVersionStrings(damaged, &strings, &why));
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
