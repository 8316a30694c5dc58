#include "windows/calculator/ProfileFile.h"

#include "app/core/Messages.h"
#include "engine/rules/FormatText.h"
#include "windows/calculator/WideText.h"

#include <windows.h>
#include <shlobj.h>

namespace vemra::windows {

namespace {

using rules::N_;

constexpr DWORD ValueCapacity = 100;  // a value's characters and its terminator
constexpr wchar_t SettingsFolderName[] = L"VEMRA";
// How long a file that another program holds locked is waited for, and how
// often it is tried again meanwhile.
constexpr DWORD LockWaitMs = 1000;
constexpr DWORD LockRetryMs = 50;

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

std::wstring WideFromAnsi(const std::string& text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 1) return {};
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, result.data(), size);
    result.pop_back();  // the terminator
    return result;
}

enum class Look { Readable, Missing, Locked, TooLarge, Unreadable };

// Opens the file and reads it through once, as the profile routines will.
Look LookAtFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Look::Missing;
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? Look::Locked : Look::Unreadable;
    }
    Look look = Look::Readable;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        look = Look::Unreadable;
    } else if (static_cast<unsigned long long>(size.QuadPart) > MaxSettingsFileBytes) {
        look = Look::TooLarge;
    } else {
        // A part of the file that another program has locked fails to read.
        char block[4096];
        DWORD got = 0;
        do {
            if (!ReadFile(file, block, sizeof block, &got, nullptr)) {
                look = GetLastError() == ERROR_LOCK_VIOLATION ? Look::Locked : Look::Unreadable;
                break;
            }
        } while (got > 0);
    }
    CloseHandle(file);
    return look;
}

// Why the file cannot be used, after waiting out a short lock; empty when
// it can be read or is missing.
std::string FileProblem(const std::string& path, rules::Language language) {
    const std::wstring wide = WideFromAnsi(path);
    const std::string shown = Narrow(wide);  // the core's texts are UTF-8
    Look look = LookAtFile(wide);
    for (DWORD waited = 0; look == Look::Locked && waited < LockWaitMs; waited += LockRetryMs) {
        Sleep(LockRetryMs);
        look = LookAtFile(wide);
    }
    const char* pattern = nullptr;
    switch (look) {
        case Look::Readable:
        case Look::Missing:
            return {};
        case Look::Locked:
            // xgettext:python-brace-format
            pattern = N_("{file} is in use by another program");
            break;
        case Look::TooLarge:
            // xgettext:python-brace-format
            pattern = N_("{file} is larger than a settings file can be (1 MiB)");
            break;
        case Look::Unreadable:
            // xgettext:python-brace-format
            pattern = N_("{file} cannot be read");
            break;
    }
    return rules::FormatText(app::Translated(language, pattern), {{"file", rules::IsolatedFor(language, shown)}});
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

ProfileFile::ProfileFile(std::string path, rules::Language language)
    : path_(std::move(path)), problem_(FileProblem(path_, language)) {}

std::string ProfileFile::Read(const char* key) {
    if (!problem_.empty()) return {};
    char value[ValueCapacity];
    const DWORD copied = GetPrivateProfileStringA(app::SettingsSection, key, "", value, ValueCapacity, path_.c_str());
    return std::string(value, copied);
}

bool ProfileFile::Write(const std::vector<std::pair<const char*, std::string>>& entries) {
    if (!problem_.empty()) return true;
    bool written = true;
    for (const auto& [key, value] : entries)
        written = WritePrivateProfileStringA(app::SettingsSection, key, value.c_str(), path_.c_str()) && written;
    return written;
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
