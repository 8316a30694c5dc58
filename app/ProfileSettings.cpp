#include "app/ProfileSettings.h"

#include "platform/profile/PrivateProfile.h"

namespace vemra::app {

namespace {

// Values are read into a buffer of this size, so at most 99 characters of a
// longer entry are taken.
constexpr DWORD ReadBufferSize = 100;

}  // namespace

std::string ProfileSettings::Problem() const {
    if (!problem_) problem_ = PrivateProfileProblem(SettingsFileName);
    return *problem_;
}

std::string ProfileSettings::Read(const char* key) {
    if (!Problem().empty()) return {};
    char buffer[ReadBufferSize] = {};
    const DWORD copied = GetPrivateProfileStringA(SettingsSection, key, "", buffer, ReadBufferSize, SettingsFileName);
    return std::string(buffer, copied);
}

bool ProfileSettings::Write(const std::vector<std::pair<const char*, std::string>>& entries) {
    if (!Problem().empty()) return true;
    std::vector<ProfileEntry> profileEntries;
    for (const auto& [key, value] : entries) profileEntries.push_back({key, value});
    // One write for all keys, none when the file already says this.
    return WritePrivateProfileEntries(SettingsSection, profileEntries, SettingsFileName) != FALSE;
}

}  // namespace vemra::app
