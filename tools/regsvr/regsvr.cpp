// regsvr: registers or unregisters an in-process server library by calling
// its DllRegisterServer or DllUnregisterServer.
//
//   regsvr PATH              register for the user
//   regsvr -u PATH           unregister for the user
//   regsvr --machine [-u] PATH
//                            the same in the machine-wide registry file,
//                            which every user reads beneath their own
#include <cstdio>
#include <cstring>
#include <string>

#include <vemra_registry.h>
#include <windows.h>

#include "platform/text/WinText.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

using vemra::text::SystemMessage;

int Usage() {
    std::fprintf(stderr,
                 "usage: regsvr [-u] [--machine] PATH\n"
                 "  Registers the in-process server library PATH (with -u: unregisters it),\n"
                 "  for the user or, with --machine, for every user of the machine.\n");
    return ExitUsage;
}

int CallServerEntry(const char* path, const char* entryName) {
    HMODULE library = LoadLibraryA(path);
    if (!library) {
        const DWORD error = GetLastError();
        std::fprintf(stderr, "regsvr: cannot load %s: %s\n", path, SystemMessage(error).c_str());
        return ExitFailure;
    }
    using ServerEntry = HRESULT(STDAPICALLTYPE*)(void);
    const auto entry = reinterpret_cast<ServerEntry>(reinterpret_cast<void (*)()>(GetProcAddress(library, entryName)));
    if (!entry) {
        std::fprintf(stderr, "regsvr: %s was loaded, but its entry point %s was not found.\n", path, entryName);
        FreeLibrary(library);
        return ExitFailure;
    }
    // The entry's registry changes, key by key, become one change of the
    // file, written only when the entry succeeds: registrations running at
    // the same time in other processes never interleave with it.
    vemra::platform::RegistryTransaction transaction;
    HRESULT hr = entry();
    if (SUCCEEDED(hr)) {
        if (const LONG error = transaction.Commit(); error != ERROR_SUCCESS) hr = HRESULT_FROM_WIN32(error);
    }
    FreeLibrary(library);
    if (FAILED(hr)) {
        std::fprintf(stderr, "regsvr: %s in %s failed with 0x%08X: %s\n", entryName, path, unsigned(hr),
                     SystemMessage(static_cast<DWORD>(hr)).c_str());
        return ExitFailure;
    }
    std::printf("%s in %s succeeded.\n", entryName, path);
    return ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    bool machine = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0 || std::strcmp(argv[i], "/u") == 0)
            unregister = true;
        else if (std::strcmp(argv[i], "--machine") == 0)
            machine = true;
        else if (!path)
            path = argv[i];
        else
            return Usage();
    }
    if (!path) return Usage();
    // The server writes HKEY_CLASSES_ROOT; in machine mode that is the
    // machine-wide file alone.
    if (machine) setenv("VEMRA_REGISTRY", vemra::platform::MachineRegistryFilePath().c_str(), 1);
    CoInitialize(nullptr);
    const int status = CallServerEntry(path, unregister ? "DllUnregisterServer" : "DllRegisterServer");
    CoUninitialize();
    return status;
}
