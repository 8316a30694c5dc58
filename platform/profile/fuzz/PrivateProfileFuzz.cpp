// Settings files of any content: reading lists and values never goes outside
// a buffer, and a written key reads back as written while every other key of
// the file keeps its value.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/profile/PrivateProfile.h"

namespace {

// Longer lists and values are cut to this size, the same way before and after the write, so the
// comparisons still hold.
constexpr DWORD BufferSize = 4096;

// The folder is made on the first call and kept for the process; each input then overwrites the
// same file.
const std::string& ScratchFile() {
    static const std::string file = [] {
        char folder[] = "/tmp/vemra-profile-fuzz-XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        return std::string(folder) + "/fuzz.ini";
    }();
    return file;
}

// The null-separated names GetPrivateProfileStringA lists.
std::vector<std::string> Names(const char* section) {
    std::vector<char> buffer(BufferSize);
    const DWORD n = GetPrivateProfileStringA(section, nullptr, "", buffer.data(), BufferSize, ScratchFile().c_str());
    std::vector<std::string> names;
    // The count leaves out the final extra null, so the loop ends after the last name: "A\0B\0"
    // gives n = 4 and steps from 0 to 2 to 4. A list that was cut still ends in nulls, so its last
    // name ends inside the buffer.
    for (DWORD at = 0; at < n;) {
        names.emplace_back(buffer.data() + at);
        at += static_cast<DWORD>(names.back().size()) + 1;
    }
    return names;
}

std::string Value(const std::string& section, const std::string& key) {
    std::vector<char> buffer(BufferSize);
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "(absent)", buffer.data(), BufferSize,
                                             ScratchFile().c_str());
    // Built from the count, so a null inside a value is kept and compared as well.
    return std::string(buffer.data(), n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(ScratchFile().c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    struct Entry {
        std::string section, key, value;
    };
    // Taken before the write, as copies, because the write replaces the file these values came
    // from.
    std::vector<Entry> before;
    for (const std::string& section : Names(nullptr))
        for (const std::string& key : Names(section.c_str())) before.push_back({section, key, Value(section, key)});

    // Input the writer refuses, such as a file above its size limit, leaves nothing to compare.
    if (!WritePrivateProfileStringA("Settings", "Hormone", "2", ScratchFile().c_str())) return 0;
    if (Value("Settings", "Hormone") != "2") std::abort();
    for (const Entry& entry : before) {
        // The written key is recognised without regard to letter case, as the writer finds it;
        // otherwise an input holding "HORMONE" would be reported as a changed value.
        const bool written =
            strcasecmp(entry.section.c_str(), "Settings") == 0 && strcasecmp(entry.key.c_str(), "Hormone") == 0;
        if (!written && Value(entry.section, entry.key) != entry.value) std::abort();
    }
    return 0;
}
