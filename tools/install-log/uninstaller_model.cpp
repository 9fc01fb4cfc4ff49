// The uninstaller's model from its configuration, by the exe's own keys.
#include "tools/install-log/uninstaller_model.h"

#include "uninstall/registry_keys.h"

UninstallerModel UninstallerModel::Of(const Configuration& config) {
  UninstallerModel model;
  model.keys.push_back({"HKEY_LOCAL_MACHINE", kUninstallParent,
                        std::vector<std::string>(kUninstallValues, kUninstallValues + kUninstallValueCount),
                        true, true});
  if (!(config.flags & kConfigNoSettingsKey)) {
    model.keys.push_back({"HKEY_CURRENT_USER", config.settingsParent,
                          std::vector<std::string>(config.settingsValues,
                                                   config.settingsValues + config.settingsValueCount),
                          false});
  }
  if (config.keyName != nullptr) model.keyName = config.keyName;
  model.configured = config.present;
  model.removesEmptiedFolders = (config.flags & kConfigRemoveEmptyFolders) != 0;
  model.exitCodes = (config.flags & kConfigExitCodes) != 0;
  model.quietSilent = (config.flags & kConfigQuietSilent) != 0;
  model.perUser = (config.flags & kConfigPerUser) != 0;
  return model;
}

UninstallerModel UninstallerModel::Unconfigured() {
  Configuration config;
  UseDefaultConfiguration(&config);
  return Of(config);
}
