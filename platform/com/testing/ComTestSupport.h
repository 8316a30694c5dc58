// Test helpers for COM clients and servers: a temporary registry,
// COM initialisation, calling a library's exports and reading error records.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <olectl.h>
#include <windows.h>

namespace vemra::test {

using OleString = std::basic_string<OLECHAR>;

// A whole file's bytes.
inline std::string ReadText(const std::filesystem::path& file) {
    // Binary mode hands back the bytes as stored, so tests can compare line ends exactly. A file
    // that cannot be opened gives an empty string, not an error.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Widens byte by byte without decoding, so "\xE9" becomes U+00E9. The step through unsigned char
// stops a negative char from being sign-extended to 0xFFE9.
inline OleString Wide(const std::string& text) {
    OleString wide;
    for (const char c : text) wide += static_cast<OLECHAR>(static_cast<unsigned char>(c));
    return wide;
}

// Keeps the low byte of each unit, so it undoes Wide for values up to 0xFF and garbles anything
// above. A null pointer gives an empty string.
inline std::string Narrow(const OLECHAR* text) {
    std::string narrow;
    for (; text && *text; ++text) narrow += static_cast<char>(*text);
    return narrow;
}

// Fresh, empty user and machine-wide registry files in a temporary folder
// for the test's lifetime, so no test reads or writes the machine's own.
class TemporaryRegistry {
public:
    // Creates the folder but neither file. The old variables are saved before setenv replaces
    // them, because the destructor has to put them back.
    TemporaryRegistry() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vemra-test-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        if (const char* old = std::getenv("VEMRA_REGISTRY")) previous_ = old;
        if (const char* old = std::getenv("VEMRA_MACHINE_REGISTRY")) previousMachine_ = old;
        setenv("VEMRA_REGISTRY", File().c_str(), 1);
        setenv("VEMRA_MACHINE_REGISTRY", MachineFile().c_str(), 1);
    }
    ~TemporaryRegistry() {
        Restore("VEMRA_REGISTRY", previous_);
        Restore("VEMRA_MACHINE_REGISTRY", previousMachine_);
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& Folder() const { return folder_; }
    std::string File() const { return (folder_ / "registry.reg").string(); }
    std::string MachineFile() const { return (folder_ / "machine.reg").string(); }

private:
    // A variable that was not set before is removed again, since getenv tells an unset variable
    // from an empty one.
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    std::filesystem::path folder_;
    std::optional<std::string> previous_;
    std::optional<std::string> previousMachine_;
};

class ScopedCom {
public:
    ScopedCom() { CoInitialize(nullptr); }
    ~ScopedCom() { CoUninitialize(); }
};

// Calls one of a server library's parameterless exports (registration).
inline HRESULT CallServerExport(const std::string& library, const char* name) {
    HMODULE module = LoadLibraryA(library.c_str());
    // The error is read at once, before another call can replace it.
    if (!module) return HRESULT_FROM_WIN32(GetLastError());
    using Entry = HRESULT(STDAPICALLTYPE*)();
    // Going through void (*)() avoids the compiler's warning about casting between unlike function
    // types.
    const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    // The export has to return before FreeLibrary, which may unmap its code.
    const HRESULT hr = entry ? entry() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    FreeLibrary(module);
    return hr;
}

struct ErrorRecord {
    bool present = false;
    GUID guid{};
    // Empty when the record gave a null source, which differs from a source of no characters.
    std::optional<std::string> source;
    std::string description;
};

// Takes the thread's error record.
inline ErrorRecord TakeErrorRecord() {
    ErrorRecord result;
    IErrorInfo* record = nullptr;
    // GetErrorInfo also clears the thread's record, so a second call in a row finds none and
    // returns present as false.
    if (GetErrorInfo(0, &record) != S_OK || !record) return result;
    result.present = true;
    record->GetGUID(&result.guid);
    BSTR text = nullptr;
    record->GetSource(&text);
    if (text) result.source = Narrow(text);
    SysFreeString(text);
    text = nullptr;
    record->GetDescription(&text);
    result.description = Narrow(text);
    SysFreeString(text);
    record->Release();
    return result;
}

}  // namespace vemra::test
