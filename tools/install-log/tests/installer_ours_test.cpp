// Whether an Uninstall.exe is ours, as the NSIS include's plugin tells it
// (uninstall/installer_ours.h) from the exe's image mapped as data on the
// simulated Windows: the built exe as released and configured, and copies
// of it whose resources another vendor's Uninstall.exe could have.
#include "uninstall/installer_ours.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/sim/sim_windows.h"
#include "tools/install-log/configure.h"
#include "tools/install-log/tests/built_images.h"
#include "tools/install-log/version_resource.h"

namespace {

constexpr char kPath[] = "C:\\Apps\\Demo\\Uninstall.exe";

class OurUninstaller : public BuiltImage {
 protected:
  // What the plugin tells of an exe of these bytes; it leaves nothing mapped.
  int Flags(const std::string& bytes) {
    sim::Machine machine;
    machine.AddFile(kPath, bytes);
    int flags = OurUninstallerFlags(sim::Machine::Ops(), kPath);
    EXPECT_EQ(machine.OpenHandleCount(), 0);
    return flags;
  }

  // The exe with its resources changed by edit.
  std::string WithResources(const std::string& bytes, const std::function<void(ResourceTree*)>& edit) {
    PeImage image;
    std::string why;
    EXPECT_TRUE(ReadPeImage(bytes, &image, &why)) << why;
    ResourceTree tree = ResourcesOf(bytes);
    edit(&tree);
    SortResources(&tree);
    return ReplaceResourceSection(
        image, WriteResourceSection(tree, image.sections[image.resourceSection].virtualAddress));
  }

  // The exe with its version resource's table and strings edited.
  std::string WithVersion(const std::string& bytes, const VersionEdit& edit) {
    return WithResources(bytes, [&](ResourceTree* tree) {
      for (Resource& resource : tree->resources) {
        if (!(resource.type == ResourceKey::Number(16))) continue;
        std::string edited;
        std::string why;
        EXPECT_TRUE(EditVersionResource(resource.data, edit, &edited, &why)) << why;
        resource.data = edited;
      }
    });
  }

  ConfiguredImage Configured(const ConfigureOptions& options) {
    std::optional<CodePage> codePage = CodePage::Open(1252);
    ConfiguredImage configured = ConfigureUninstaller(*codePage, exe, options);
    EXPECT_TRUE(configured.refusals.empty());
    return configured;
  }

  static VersionEdit French() {
    VersionEdit edit;
    edit.language = 0x040C;
    edit.codePage = 1252;
    return edit;
  }
};

TEST_F(OurUninstaller, TheReleasedExeIsOursUnconfiguredAndAConfiguredOneGivesItsFlags) {
  // The configurable exe as released: its configuration sets nothing.
  EXPECT_EQ(Flags(exe), kOursUnconfigured);
  ConfigureOptions quiet;
  quiet.removeEmptyFolders = true;
  quiet.quietSilent = true;
  ConfiguredImage configured = Configured(quiet);
  int stored = static_cast<unsigned char>(configured.configuration[6]) |
               static_cast<unsigned char>(configured.configuration[7]) << 8;
  EXPECT_EQ(Flags(configured.image), stored);
  EXPECT_EQ(stored & 3, 3);
  // Another language makes another string table: the names still tell it.
  ConfigureOptions english;
  english.languages = {"en", "fr"};
  EXPECT_EQ(Flags(Configured(english).image), 0);
}

TEST_F(OurUninstaller, AnExeWhoseResourcesAnotherVendorsCouldHaveIsNotOurs) {
  VersionEdit otherTable;
  otherTable.language = 0x0409;
  otherTable.codePage = 1200;
  VersionEdit otherDescription = French();
  otherDescription.strings[u"FileDescription"] = u"OtherApp uninstaller";
  VersionEdit otherName = French();
  otherName.strings[u"InternalName"] = u"Setup";
  ConfigureOptions plain;
  plain.exitCodes = true;
  // The resources of the plain exe: the configurable one's without its
  // configuration, whose version resource must then be the released one whole.
  std::string unconfigured = WithResources(exe, [](ResourceTree* tree) {
    std::vector<Resource> kept;
    for (const Resource& r : tree->resources) {
      if (!(r.type == ResourceKey::Number(10))) kept.push_back(r);
    }
    tree->resources = kept;
  });
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"our names in another table", WithVersion(unconfigured, otherTable)},
      {"another description", WithVersion(unconfigured, otherDescription)},
      {"configured, another internal name", WithVersion(Configured(plain).image, otherName)},
      {"no version resource", WithResources(exe, [](ResourceTree* tree) {
         std::vector<Resource> kept;
         for (const Resource& r : tree->resources) {
           if (!(r.type == ResourceKey::Number(16))) kept.push_back(r);
         }
         tree->resources = kept;
       })},
      // A second copy of the configuration, which the exe would refuse.
      {"a damaged configuration", WithResources(Configured(plain).image, [](ResourceTree* tree) {
         for (const Resource& r : tree->resources) {
           if (r.type == ResourceKey::Number(10)) {
             Resource copy = r;
             copy.language = 0x0409;
             tree->resources.push_back(copy);
             return;
           }
         }
       })},
      {"no image at all", "MZ, but nothing of a program"},
  };
  for (const auto& c : cases) EXPECT_EQ(Flags(c.bytes), kNotOurs) << c.what;
  sim::Machine machine;
  EXPECT_EQ(OurUninstallerFlags(sim::Machine::Ops(), kPath), kNotOurs) << "a missing file";
}

}  // namespace
