// The calculator's settings file on Windows: "VEMRACalculator.ini" in the
// user's application-data folder, read and written with the system's
// private-profile routines.
#pragma once

#include "app/core/Settings.h"

#include <string>

namespace vemra::windows {

class ProfileFile final : public app::SettingsProfile {
public:
    // The file at this full path, in the ANSI code page that the profile
    // routines take.
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}

    std::string Read(const char* key) override;
    void Write(const std::vector<std::pair<const char*, std::string>>& entries) override;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The per-user file, %APPDATA%\VEMRA\VEMRACalculator.ini. Its folder is made
// when missing; when the user has no file yet and the Windows folder holds
// one, the user's starts as a copy of it. Empty when there is no
// application-data folder.
std::string UserSettingsPath();

}  // namespace vemra::windows
