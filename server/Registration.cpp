// Registration of the class VEMRA under HKEY_CLASSES_ROOT and of the type
// library VEMRACORELib.
#include <algorithm>
#include <string>
#include <vector>

#include "Module.h"
#include "platform/text/AsciiText.h"
#include "platform/text/WinText.h"
#include "VEMRACoreRegistry.h"
#include "VEMRACore_i.h"

namespace vemra::server {
namespace {

using text::OleString;
using text::Widen;

// The full path of the library file as the system reports it.
HRESULT ModulePath(OleString& path) {
    std::vector<OLECHAR> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(ModuleInstance(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return HRESULT_FROM_WIN32(GetLastError());
        if (length < buffer.size()) {
            path.assign(buffer.data(), length);
            return S_OK;
        }
        buffer.resize(buffer.size() * 2);
    }
}

LONG WriteEntry(const RegistryEntry& entry, const OleString& modulePath) {
    HKEY key = nullptr;
    LONG error = RegCreateKeyExW(HKEY_CLASSES_ROOT, Widen(entry.key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_WRITE, nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS) return error;
    if (entry.data) {
        // Direct registry calls take the path as it is: no script quoting, so
        // an apostrophe in it needs no doubling.
        const bool isModulePath = std::string(entry.data) == ModulePathMarker;
        const OleString data = isModulePath ? modulePath : Widen(entry.data);
        const OleString name = entry.valueName ? Widen(entry.valueName) : OleString();
        error = RegSetValueExW(key, entry.valueName ? name.c_str() : nullptr, 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(data.c_str()),
                               static_cast<DWORD>((data.size() + 1) * sizeof(OLECHAR)));
    }
    RegCloseKey(key);
    return error;
}

// "path.ext" -> "path.tlb"; without an extension in the file name, ".tlb" is appended.
OleString TypeLibFilePath(const OleString& modulePath) {
    const auto separator = modulePath.find_last_of(OLESTR("/\\"));
    const auto dot = modulePath.rfind(OLECHAR('.'));
    const bool hasExtension = dot != OleString::npos && (separator == OleString::npos || dot > separator);
    return (hasExtension ? modulePath.substr(0, dot) : modulePath) + Widen(".tlb");
}

// The type library from the library's own "TYPELIB" resource, else from the
// .tlb file beside it.
HRESULT LoadOwnTypeLib(const OleString& modulePath, ITypeLib** library, OleString& loadedFrom) {
    HRESULT hr = LoadTypeLib(modulePath.c_str(), library);
    if (SUCCEEDED(hr)) {
        loadedFrom = modulePath;
        return hr;
    }
    loadedFrom = TypeLibFilePath(modulePath);
    return LoadTypeLib(loadedFrom.c_str(), library);
}

OleString FolderOf(const OleString& path) {
    const auto separator = path.find_last_of(OLESTR("/\\"));
    return separator == OleString::npos ? OleString() : path.substr(0, separator);
}

HRESULT RegisterOwnTypeLib(const OleString& modulePath) {
    ITypeLib* library = nullptr;
    OleString loadedFrom;
    HRESULT hr = LoadOwnTypeLib(modulePath, &library, loadedFrom);
    if (FAILED(hr)) return hr;
    OleString helpFolder = FolderOf(loadedFrom);
    // Some platform headers declare these parameters without const.
    hr = RegisterTypeLib(library, loadedFrom.data(), helpFolder.data());
    library->Release();
    return hr;
}

// Windows' bound on the length of a key name.
constexpr DWORD MaxKeyNameLength = 255;

bool SameText(const OleString& a, const OleString& b) {
    return text::EqualsIgnoreCase<OLECHAR>(a, b);
}

// Whether `name` is one of the class key's subkeys in the table.
bool IsClassSubkey(const OleString& name) {
    const std::string prefix = VEMRA_CLSID_KEY "\\";
    for (const RegistryEntry& entry : ClassEntries) {
        const std::string key = entry.key;
        if (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0 &&
            SameText(Widen(key.substr(prefix.size()).c_str()), name))
            return true;
    }
    return false;
}

void UnregisterOwnTypeLib(const OleString& modulePath) {
    ITypeLib* library = nullptr;
    OleString loadedFrom;
    if (FAILED(LoadOwnTypeLib(modulePath, &library, loadedFrom))) return;
    TLIBATTR* attributes = nullptr;
    if (SUCCEEDED(library->GetLibAttr(&attributes))) {
        UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                          attributes->syskind);
        library->ReleaseTLibAttr(attributes);
    }
    library->Release();
}

// Removes the subkeys of the class key that the table does not write (left by
// an older registration). The table is written first and nothing of it is
// ever deleted, so a registration running at the same time in another process
// and a client reading the class never find it half gone.
LONG RemoveStaleClassSubkeys() {
    HKEY classKey = nullptr;
    LONG error = RegOpenKeyExW(HKEY_CLASSES_ROOT, Widen(VEMRA_CLSID_KEY).c_str(), 0, KEY_READ, &classKey);
    if (error != ERROR_SUCCESS) return error;
    std::vector<OleString> stale;
    for (DWORD index = 0;; ++index) {
        OLECHAR name[MaxKeyNameLength + 1];
        DWORD length = MaxKeyNameLength + 1;
        error = RegEnumKeyExW(classKey, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (error == ERROR_NO_MORE_ITEMS) break;
        if (error != ERROR_SUCCESS) {
            RegCloseKey(classKey);
            return error;
        }
        if (!IsClassSubkey(OleString(name, length))) stale.emplace_back(name, length);
    }
    error = ERROR_SUCCESS;
    for (const OleString& name : stale) {
        const LONG removed = RegDeleteTreeW(classKey, name.c_str());
        if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) error = removed;
    }
    RegCloseKey(classKey);
    return error;
}

}  // namespace

HRESULT RegisterServer() {
    OleString modulePath;
    HRESULT hr = ModulePath(modulePath);
    if (FAILED(hr)) return hr;
    for (const RegistryEntry& entry : ClassEntries) {
        if (const LONG error = WriteEntry(entry, modulePath); error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    }
    if (const LONG error = RemoveStaleClassSubkeys(); error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    return RegisterOwnTypeLib(modulePath);
}

// Entries that are already absent are no failure; a registry that cannot be
// read or written is, so that nobody is told the server is gone while it is not.
HRESULT UnregisterServer() {
    LONG failure = ERROR_SUCCESS;
    for (const char* tree : ClassTrees) {
        const LONG error = RegDeleteTreeW(HKEY_CLASSES_ROOT, Widen(tree).c_str());
        if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND && failure == ERROR_SUCCESS) failure = error;
    }
    if (failure != ERROR_SUCCESS) return HRESULT_FROM_WIN32(failure);
    OleString modulePath;
    if (SUCCEEDED(ModulePath(modulePath))) UnregisterOwnTypeLib(modulePath);
    return S_OK;
}

}  // namespace vemra::server
