// Where this platform keeps HKEY_CLASSES_ROOT: the user's own registry file,
// read over a machine-wide one that serves every user of the machine, as
// Windows serves a class from the machine's classes unless the user's own
// registration overrides it. Changes go to the user's file.
#pragma once

#include <string>

namespace vemra::platform {

// $VEMRA_REGISTRY, else $XDG_DATA_HOME/vemra/registry.reg, else
// ~/.local/share/vemra/registry.reg.
std::string RegistryFilePath();

// $VEMRA_MACHINE_REGISTRY, else the file named when the platform was built
// (/var/lib/vemra/registry.reg).
std::string MachineRegistryFilePath();

}  // namespace vemra::platform
