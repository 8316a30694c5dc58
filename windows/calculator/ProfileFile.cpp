/*
 * Turns the per-user settings location into an ANSI path and reads and writes single values
 * through it with the system's private-profile calls. UserSettingsPath prepares the folder, seeds
 * a missing file from the Windows folder and returns the path that a ProfileFile is then built on.
 * Paths stay UTF-16 until that last step, so only the folder's name has to survive the conversion
 * to ANSI.
 */
#include "windows/calculator/ProfileFile.h"

#include <windows.h>
#include <shlobj.h>

namespace vemra::windows {

namespace {

constexpr DWORD ValueCapacity = 100;  // a value's characters and its terminator
constexpr wchar_t SettingsFolderName[] = L"VEMRA";

std::wstring Wide(const char* text) {
    std::wstring result;
    // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9 instead of sign-extending it
    // to 0xFFE9.
    for (; *text; ++text) result.push_back(static_cast<unsigned char>(*text));
    return result;
}

std::string Ansi(const std::wstring& text, BOOL* lossy) {
    // Without this flag Windows may substitute a look-alike letter and not report the loss, and
    // AnsiPath would then miss its cue to use the short path.
    const DWORD flags = lossy ? WC_NO_BEST_FIT_CHARS : 0;
    const int size = WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, nullptr, 0, nullptr, lossy);
    if (size <= 1) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, result.data(), size, nullptr, nullptr);
    result.pop_back();  // the terminator
    return result;
}

// The path in the ANSI code page, which the profile routines take; its short
// form when a character of it has no ANSI equivalent.
std::string AnsiPath(const std::wstring& path) {
    BOOL lossy = FALSE;
    std::string result = Ansi(path, &lossy);
    if (!lossy) return result;
    wchar_t shortPath[MAX_PATH];
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    // A result of MAX_PATH or more is the size needed, not a length, so the buffer is used only
    // below that.
    return length > 0 && length < MAX_PATH ? Ansi(std::wstring(shortPath, length), nullptr) : result;
}

std::wstring WindowsFolderFile(const std::wstring& name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(folder, length) + L'\\' + name;
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string ProfileFile::Read(const char* key) {
    char value[ValueCapacity];
    // A missing key reads as an empty string, and a longer value is cut to 99 characters.
    const DWORD copied = GetPrivateProfileStringA(app::SettingsSection, key, "", value, ValueCapacity, path_.c_str());
    return std::string(value, copied);
}

void ProfileFile::Write(const std::vector<std::pair<const char*, std::string>>& entries) {
    for (const auto& [key, value] : entries)
        WritePrivateProfileStringA(app::SettingsSection, key, value.c_str(), path_.c_str());
}

std::string UserSettingsPath() {
    wchar_t appData[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData)))
        return {};
    const std::wstring folder = std::wstring(appData) + L'\\' + SettingsFolderName;
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring name = Wide(app::SettingsFileName);
    const std::wstring file = folder + L'\\' + name;
    if (!FileExists(file)) {
        const std::wstring shared = WindowsFolderFile(name);
        // TRUE makes the copy fail if the target exists, so a user's file that appears after the
        // check is not overwritten.
        if (!shared.empty() && FileExists(shared)) CopyFileW(shared.c_str(), file.c_str(), TRUE);
    }
    // The short form of a path needs the folder to exist, which it now does.
    return AnsiPath(folder) + '\\' + app::SettingsFileName;
}

}  // namespace vemra::windows
