// The uninstaller's model from its configuration, by the exe's own keys.
#include "tools/install-log/uninstaller_model.h"

#include "uninstall/registry_keys.h"

// Translates a parsed configuration into the model of which registry keys the uninstaller removes
// and how it behaves. Unconfigured fills in the defaults and goes through Of as well, so both
// cases share one mapping.
std::string EntryText(const KeyRule& rule, const std::string& name) {
  return rule.rootName + "\\" + rule.parent + "\\" + name + (rule.view32 ? " (32-bit view)" : "");
}

UninstallerModel UninstallerModel::Of(const Configuration& config) {
  UninstallerModel model;
  model.perUser = (config.flags & kConfigPerUser) != 0;
  // The uninstall entry has to be pushed first, since readers of keys rely on that place. The last
  // two values are view32, set only for the machine-wide entry, and onlyWhenOurs.
  model.keys.push_back({model.perUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE", kUninstallParent,
                        std::vector<std::string>(kUninstallValues, kUninstallValues + kUninstallValueCount),
                        !model.perUser, true});
  if (!(config.flags & kConfigNoSettingsKey)) {
    KeyRule settings = {"HKEY_CURRENT_USER", config.settingsParent,
                        std::vector<std::string>(config.settingsValues,
                                                 config.settingsValues + config.settingsValueCount)};
    // A configured path replaces the parent, and wholePath stops PathFor from appending a name to
    // it.
    if (config.settingsPath != nullptr) {
      settings.parent = config.settingsPath;
      settings.wholePath = true;
    }
    settings.tree = (config.flags & kConfigSettingsTree) != 0;
    model.keys.push_back(settings);
  }
  // Without a configured name keyName stays empty, which means the program name is used.
  if (config.keyName != nullptr) model.keyName = config.keyName;
  model.configured = config.present;
  model.removesEmptiedFolders = (config.flags & kConfigRemoveEmptyFolders) != 0;
  model.exitCodes = (config.flags & kConfigExitCodes) != 0;
  model.quietSilent = (config.flags & kConfigQuietSilent) != 0;
  model.perUser = (config.flags & kConfigPerUser) != 0;
  model.leftoversExitCode = (config.flags & kConfigLeftoversExitCode) != 0;
  return model;
}

UninstallerModel UninstallerModel::Unconfigured() {
  Configuration config;
  UseDefaultConfiguration(&config);
  return Of(config);
}
