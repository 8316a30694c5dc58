// The COM runtime: per-thread initialisation, in-process servers found by
// CLSID through HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 and loaded with
// the dynamic loader, ProgID look-ups (a CLSID's text may be one) and
// unloading of unused servers.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <objbase.h>

#include "Guid.h"
#include "Registry.h"
#include "Text.h"

namespace vemra::platform {
namespace {

// Calls of CoInitialize on this thread not yet balanced by CoUninitialize. CoGetClassObject
// refuses to work while it is zero, whatever other threads have done.
thread_local int threadInitCount = 0;
// The same count summed over all threads; its return to zero starts the unloading of servers.
std::atomic<int> processInitCount{0};

// A loaded module with its entry points. A stored entry has a getClassObject, while canUnloadNow
// may be null.
struct ServerLibrary {
    HMODULE module = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
};

// Guards ServerLibraries(). As function-local statics, both are constructed at first use, whatever
// the order of static initialisation elsewhere.
std::mutex& LibraryMutex() {
    static std::mutex mutex;
    return mutex;
}
// Loaded servers by the path the registry gave.
std::map<std::string, ServerLibrary>& ServerLibraries() {
    static std::map<std::string, ServerLibrary> libraries;
    return libraries;
}

// A registry problem other than a missing entry keeps its own code, so a
// damaged registry file is not reported as an unregistered class.
HRESULT RegistryFailure(LONG error, HRESULT whenMissing) {
    // ERROR_FILE_NOT_FOUND (2) gives whenMissing, while ERROR_ACCESS_DENIED (5) gives 0x80070005.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? whenMissing : HRESULT_FROM_WIN32(error);
}

HRESULT FindServerLibrary(REFCLSID clsid, ServerLibrary& server) {
    LONG error = ERROR_SUCCESS;
    const auto path = ReadRegistryValue(JoinKeyPath("CLSID\\" + FormatBraceGuid(clsid), "InprocServer32"), "", &error);
    if (!path || path->empty()) return RegistryFailure(error, REGDB_E_CLASSNOTREG);
    // Held from the look-up to the insertion, so that two threads asking for the same path load it
    // once and share one entry.
    std::lock_guard<std::mutex> lock(LibraryMutex());
    if (auto it = ServerLibraries().find(*path); it != ServerLibraries().end()) {
        server = it->second;
        return S_OK;
    }
    ServerLibrary loaded;
    loaded.module = LoadLibraryA(path->c_str());
    if (!loaded.module) return GetLastError() == ERROR_MOD_NOT_FOUND ? CO_E_DLLNOTFOUND : CO_E_ERRORINDLL;
    // The step through void (*)() is the neutral function type that compilers accept without a
    // warning about mismatched function casts.
    loaded.getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(
        reinterpret_cast<void (*)()>(GetProcAddress(loaded.module, "DllGetClassObject")));
    loaded.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(
        reinterpret_cast<void (*)()>(GetProcAddress(loaded.module, "DllCanUnloadNow")));
    // Only DllGetClassObject is required. A library without it is released here, before it is
    // stored, which balances the LoadLibraryA above.
    if (!loaded.getClassObject) {
        FreeLibrary(loaded.module);
        return CO_E_ERRORINDLL;
    }
    ServerLibraries().emplace(*path, loaded);
    server = loaded;
    return S_OK;
}

// Entries leave the map under the lock, but the modules are freed after it is released: unloading
// runs a library's destructors, and one that came back into this runtime would block on the mutex,
// which is not recursive.
void FreeLibrariesThatCanUnload() {
    std::vector<HMODULE> unload;
    {
        std::lock_guard<std::mutex> lock(LibraryMutex());
        for (auto it = ServerLibraries().begin(); it != ServerLibraries().end();) {
            // A server without DllCanUnloadNow, or one that answers S_FALSE, stays loaded.
            if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
                unload.push_back(it->second.module);
                it = ServerLibraries().erase(it);
            } else {
                ++it;
            }
        }
    }
    for (HMODULE module : unload) FreeLibrary(module);
}

}  // namespace
}  // namespace vemra::platform

using namespace vemra::platform;

// The thread's first call gives S_OK and nested ones S_FALSE. Both raise the counts, so each needs
// its own CoUninitialize.
HRESULT STDAPICALLTYPE CoInitialize(LPVOID) {
    ++processInitCount;
    return threadInitCount++ == 0 ? S_OK : S_FALSE;
}

// The last CoUninitialize of the process unloads the servers that allow it.
void STDAPICALLTYPE CoUninitialize(void) {
    // A surplus call is ignored, so one thread cannot use up another's count: with two calls on
    // thread A and one on B, the total of 3 reaches zero only after both have balanced theirs.
    if (threadInitCount == 0) return;
    --threadInitCount;
    if (--processInitCount == 0) FreeLibrariesThatCanUnload();
}

void STDAPICALLTYPE CoFreeUnusedLibraries(void) {
    FreeLibrariesThatCanUnload();
}

// The in-process bit must be set, and other bits beside it are ignored: CLSCTX_ALL passes,
// CLSCTX_LOCAL_SERVER alone does not.
HRESULT STDAPICALLTYPE CoGetClassObject(REFCLSID rclsid, DWORD clsContext, COSERVERINFO*, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    if (threadInitCount == 0) return CO_E_NOTINITIALIZED;
    if (!(clsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    ServerLibrary server;
    if (const HRESULT hr = FindServerLibrary(rclsid, server); FAILED(hr)) return hr;
    return server.getClassObject(rclsid, riid, ppv);
}

HRESULT STDAPICALLTYPE CoCreateInstance(REFCLSID rclsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, clsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    // The factory is needed only for this one call and is released whether or not CreateInstance
    // succeeded.
    factory->Release();
    return hr;
}

HRESULT STDAPICALLTYPE CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
    if (!progId || !clsid) return E_INVALIDARG;
    *clsid = CLSID_NULL;
    const std::string name = ToUtf8(progId);
    // A backslash would turn the name into a path: "A\B" would read the key A\B\CLSID, which is no
    // ProgID's.
    if (name.empty() || name.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
    LONG error = ERROR_SUCCESS;
    const auto text = ReadRegistryValue(name + "\\CLSID", "", &error);
    if (!text) return RegistryFailure(error, CO_E_CLASSSTRING);
    const auto parsed = ParseBraceGuid(*text);
    if (!parsed) return CO_E_CLASSSTRING;
    *clsid = *parsed;
    return S_OK;
}

// On success the caller owns the string and frees it with CoTaskMemFree; on failure *progId is
// null.
HRESULT STDAPICALLTYPE ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
    if (!progId) return E_INVALIDARG;
    *progId = nullptr;
    LONG error = ERROR_SUCCESS;
    const auto text = ReadRegistryValue("CLSID\\" + FormatBraceGuid(clsid) + "\\ProgID", "", &error);
    if (!text) return RegistryFailure(error, REGDB_E_CLASSNOTREG);
    const std::u16string wide = ToUtf16(*text);
    *progId = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!*progId) return E_OUTOFMEMORY;
    // Copies the terminator too: "VEMRACore.VEMRA" has 15 characters, so 16 units or 32 bytes are
    // allocated and filled.
    std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, *progId);
    return S_OK;
}

// The brace form, or else a ProgID looked up in the registry. A registry that
// cannot be read is reported as such, not as a bad string.
HRESULT STDAPICALLTYPE CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (!clsid) return E_INVALIDARG;
    if (!text) return CO_E_CLASSSTRING;
    if (const auto parsed = ParseBraceGuid(View(text))) {
        *clsid = *parsed;
        return S_OK;
    }
    HRESULT hr = CO_E_CLASSSTRING;
    // Text that opens with a brace but did not parse is a malformed CLSID, so it fails without a
    // registry read.
    if (text[0] != u'{') {
        hr = CLSIDFromProgID(text, clsid);
        if (SUCCEEDED(hr)) return S_OK;
    }
    *clsid = CLSID_NULL;
    return hr;
}
