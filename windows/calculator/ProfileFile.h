// The calculator's settings file on Windows: "VEMRACalculator.ini" in the
// user's application-data folder, read and written with the system's
// private-profile routines. Those read a file that another program holds
// locked as an empty one, and a file of any size whole; so the file is
// looked at first: a file held locked beyond a short wait, or larger than
// the settings file can be, is neither read nor written in this run.
#pragma once

#include "app/core/Settings.h"
#include "engine/rules/Language.h"

#include <string>
#include <utility>

namespace vemra::windows {

class ProfileFile final : public app::SettingsProfile {
public:
    // The file at this full path, in the ANSI code page that the profile
    // routines take; looked at once, now. What is wrong with it is said in
    // the language.
    ProfileFile(std::string path, rules::Language language = rules::Language::English);

    std::string Read(const char* key) override;
    bool Write(const std::vector<std::pair<const char*, std::string>>& entries) override;
    std::string Problem() const override { return problem_; }

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string problem_;
};

// The most a settings file holds; a larger one is not the calculator's.
inline constexpr unsigned long long MaxSettingsFileBytes = 1 << 20;

// The per-user file, %APPDATA%\VEMRA\VEMRACalculator.ini. Its folder is made
// when missing; when the user has no file yet and the Windows folder holds
// one, the user's starts as a copy of it. Empty when there is no
// application-data folder.
std::string UserSettingsPath();

}  // namespace vemra::windows
