// The settings file "VEMRACalculator.ini" through the private-profile
// routines of the platform layer, which keep it in the per-user
// configuration folder.
#pragma once

#include "app/core/Settings.h"

namespace vemra::app {

class ProfileSettings final : public SettingsProfile {
public:
    std::string Read(const char* key) override;
    void Write(const std::vector<std::pair<const char*, std::string>>& entries) override;
};

}  // namespace vemra::app
