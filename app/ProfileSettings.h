// The settings file "VEMRACalculator.ini" through the private-profile
// routines of the platform layer, which keep it in the per-user
// configuration folder.
#pragma once

#include "app/core/Settings.h"

#include <optional>
#include <string>

namespace vemra::app {

// The file is looked at once, at the first use: one that cannot be read
// then (anything but a regular file of at most 1 MiB) is neither read nor
// written for the rest of the run.
class ProfileSettings final : public SettingsProfile {
public:
    std::string Read(const char* key) override;
    bool Write(const std::vector<std::pair<const char*, std::string>>& entries) override;
    std::string Problem() const override;

private:
    mutable std::optional<std::string> problem_;
};

}  // namespace vemra::app
