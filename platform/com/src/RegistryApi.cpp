// Reg* functions on the per-user HKEY_CLASSES_ROOT store. A key handle names
// a key by its path; every call reads or updates the file, so handles stay
// valid across processes and see each other's changes.
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include <winreg.h>

#include "Registry.h"
#include "Text.h"

namespace vemra::platform {
namespace {

// A handle stores only a path, no store contents. Deleting the key elsewhere therefore does not
// close the handle; later calls look the path up again and answer ERROR_KEY_DELETED.
struct KeyHandle {
    std::string path;
};

std::mutex& HandleMutex() {
    static std::mutex mutex;
    return mutex;
}
// Owns the list of live handles, guarded by HandleMutex(). An HKEY is looked up here by address
// before it is dereferenced, so a value that is not listed is never read through.
std::set<KeyHandle*>& OpenHandles() {
    static std::set<KeyHandle*> handles;
    return handles;
}

bool IsClassesRoot(HKEY key) {
    return key == HKEY_CLASSES_ROOT;
}

// The path of an open key, or nothing for an unknown handle.
std::optional<std::string> PathOf(HKEY key) {
    // The root is a fixed constant that is never in the set. Its path is the empty string, which
    // is why an unknown handle needs nullopt to be told apart from it.
    if (IsClassesRoot(key)) return std::string();
    std::lock_guard<std::mutex> lock(HandleMutex());
    auto* handle = reinterpret_cast<KeyHandle*>(key);
    // The membership test must come before the access to handle->path, and both stay under the
    // lock, so that a RegCloseKey on another thread cannot free the handle while its path is
    // copied.
    if (!OpenHandles().count(handle)) return std::nullopt;
    return handle->path;
}

// The handle belongs to the caller until RegCloseKey removes it from the set and deletes it.
HKEY NewHandle(std::string path) {
    auto* handle = new KeyHandle{std::move(path)};
    std::lock_guard<std::mutex> lock(HandleMutex());
    OpenHandles().insert(handle);
    return reinterpret_cast<HKEY>(handle);
}

// Subkey names may not start or end with '\' nor hold an empty component.
std::optional<std::string> SubPath(HKEY key, LPCWSTR subKey) {
    // nullopt stands for two cases, an unknown handle or a malformed name; callers ask PathOf
    // again to choose the error code.
    const auto base = PathOf(key);
    if (!base) return std::nullopt;
    // A null subKey reads as empty text, so null and "" are treated alike.
    const std::string sub = ToUtf8(View(subKey));
    if (!sub.empty() && (sub.front() == '\\' || sub.back() == '\\' || sub.find("\\\\") != std::string::npos))
        return std::nullopt;
    return JoinKeyPath(*base, sub);
}

std::string ValueName(LPCWSTR name) {
    return ToUtf8(View(name));
}

// Two paths are the same key when neither orders before the other, so this always agrees with the
// store's own lookup: "CLSID" and "clsid" are equal.
bool SameKey(std::string_view a, std::string_view b) {
    return !KeyPathLess{}(a, b) && !KeyPathLess{}(b, a);
}

// How many levels creating `path` would add below its deepest existing ancestor.
std::size_t NewLevels(const RegistryStore& store, std::string_view path) {
    // Strips one component at a time from the end until a key exists or nothing is left. With only
    // "A" stored, "A\B\C" counts C and B, stops at "A" and gives 2.
    std::size_t levels = 0;
    while (!path.empty() && !KeyExists(store, path)) {
        ++levels;
        const auto separator = path.rfind('\\');
        path = separator == std::string_view::npos ? std::string_view() : path.substr(0, separator);
    }
    return levels;
}

}  // namespace
}  // namespace vemra::platform

using namespace vemra::platform;

// Opens the key or creates it with its missing parents. The handle is made only after the update
// succeeded, so on failure *result stays null. The class, options, access and security arguments
// are ignored.
LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                               PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const auto path = SubPath(key, subKey);
    if (!path) return key && PathOf(key) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE;
    if (!KeyPathWithinBounds(*path)) return ERROR_INVALID_PARAMETER;
    bool existed = false;
    const LONG status = UpdateRegistry([&](RegistryStore& store) -> LONG {
        // Checked inside the update because another process may have deleted the parent since the
        // handle was opened; without this, creating the subkey would bring the deleted parent
        // back.
        if (!KeyExists(store, PathOf(key).value_or(""))) return ERROR_KEY_DELETED;
        existed = KeyExists(store, *path);
        // The limit counts only levels that are missing: 32 new ones pass, 33 fail. An error
        // returned from here keeps the store from being written.
        if (!existed && NewLevels(store, *path) > MaxLevelsPerCreate) return ERROR_INVALID_PARAMETER;
        CreateKeyWithParents(store, *path);
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
    // `existed` was set under the update's lock, so of two processes creating the same key only
    // one is told that it made it.
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewHandle(*path);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const auto path = SubPath(key, subKey);
    // A malformed name counts as a key that is not there, while RegCreateKeyExW reports it as an
    // invalid parameter.
    if (!path) return PathOf(key) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;
    std::shared_ptr<const RegistryStore> store;
    if (const LONG status = ReadRegistry(store); status != ERROR_SUCCESS) return status;
    if (!KeyExists(*store, *path)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(*path);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    // The root has no KeyHandle behind it, so closing it has nothing to free.
    if (IsClassesRoot(key)) return ERROR_SUCCESS;
    auto* handle = reinterpret_cast<KeyHandle*>(key);
    {
        std::lock_guard<std::mutex> lock(HandleMutex());
        // The erase decides who deletes: when two threads close the same handle, one succeeds and
        // the other gets ERROR_INVALID_HANDLE. Once it is out of the set, PathOf no longer reaches
        // it, so the delete can follow outside the lock.
        if (!OpenHandles().erase(handle)) return ERROR_INVALID_HANDLE;
    }
    delete handle;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
    const auto path = PathOf(key);
    if (!path) return ERROR_INVALID_HANDLE;
    // Only strings are stored. `size` is in bytes and must hold whole UTF-16 units, so 6 gives
    // three units and 5 is refused.
    if (type != REG_SZ || (size > 0 && !data) || size % sizeof(WCHAR) != 0) return ERROR_INVALID_PARAMETER;
    std::u16string text(size / sizeof(WCHAR), u'\0');
    if (size > 0) std::memcpy(text.data(), data, size);
    // Cuts at the first zero, so the terminator may be included or not: "ab" passed as 4 or as 6
    // bytes stores the same value. Text after an embedded zero is dropped.
    if (const auto zero = text.find(u'\0'); zero != std::u16string::npos) text.resize(zero);
    // The file holds one value per line; a line break inside a value cannot be stored.
    if (text.find_first_of(u"\r\n") != std::u16string::npos) return ERROR_INVALID_DATA;
    const std::string name = ValueName(valueName);
    const std::string value = ToUtf8(text);
    return UpdateRegistry([&](RegistryStore& store) -> LONG {
        if (path->empty()) return ERROR_ACCESS_DENIED;  // no values on the root itself
        // find() and not operator[], so that setting a value never recreates a deleted key.
        const auto it = store.find(*path);
        if (it == store.end()) return ERROR_KEY_DELETED;
        // A null or empty value name gives "", the key's default value. An existing value is
        // overwritten.
        it->second.values[name] = value;
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    const auto path = PathOf(key);
    if (!path) return ERROR_INVALID_HANDLE;
    // A buffer without a size cannot be bounded, whereas a size without a buffer is a valid
    // question for the length.
    if (data && !size) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<const RegistryStore> store;
    if (const LONG status = ReadRegistry(store); status != ERROR_SUCCESS) return status;
    if (!KeyExists(*store, *path)) return ERROR_KEY_DELETED;
    const auto value = QueryValue(*store, *path, ValueName(valueName));
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = REG_SZ;
    const std::u16string text = ToUtf16(*value);
    // In bytes, terminator included: "abc" needs (3 + 1) * 2 = 8.
    const DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
    if (!size) return ERROR_SUCCESS;
    if (!data) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    // With too small a buffer the caller gets the needed size and the type, and `data` is left
    // untouched.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, text.c_str(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    const auto path = SubPath(key, subKey);
    if (!path) return PathOf(key) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;
    // Only a key below the handle can be deleted here. An empty name leads back to the handle's
    // own key and is refused.
    if (path->empty() || SameKey(*path, PathOf(key).value_or(""))) return ERROR_ACCESS_DENIED;
    return UpdateRegistry([&](RegistryStore& store) -> LONG {
        if (!KeyExists(store, *path)) return ERROR_FILE_NOT_FOUND;
        // A key with subkeys must be emptied first or removed with RegDeleteTreeW.
        if (HasSubkeys(store, *path)) return ERROR_ACCESS_DENIED;
        DeleteKeyTree(store, *path, false);
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    const auto path = SubPath(key, subKey);
    if (!path) return PathOf(key) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;
    // Without a name the handle's own key is cleared but kept; with a name that subkey goes too.
    const bool contentsOnly = !subKey || !*subKey;
    return UpdateRegistry([&](RegistryStore& store) -> LONG {
        if (!KeyExists(store, *path)) return ERROR_FILE_NOT_FOUND;
        DeleteKeyTree(store, *path, contentsOnly);
        return ERROR_SUCCESS;
    });
}

// Every call rereads the store and counts from the first subkey. Indexes therefore shift when keys
// change between calls: after subkey 0 is deleted, the former subkey 1 answers to index 0.
LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPWSTR, LPDWORD, void*) {
    const auto path = PathOf(key);
    if (!path) return ERROR_INVALID_HANDLE;
    if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<const RegistryStore> store;
    if (const LONG status = ReadRegistry(store); status != ERROR_SUCCESS) return status;
    if (!KeyExists(*store, *path)) return ERROR_KEY_DELETED;
    // Length of the path and its separator, cut from each key to leave the name: 6 for "CLSID", 0
    // for the root.
    const std::size_t prefixLength = path->empty() ? 0 : path->size() + 1;
    DWORD found = 0;
    // The key's subkeys follow it directly in the store's order.
    for (auto it = path->empty() ? store->begin() : store->upper_bound(*path); it != store->end(); ++it) {
        const std::string& keyPath = it->first;
        // Ends the scan at the first key outside this subtree. The length test comes first because
        // it keeps the index and substr after it in range; the separator test stops "CLSIDX" from
        // passing as a subkey of "CLSID".
        if (prefixLength && (keyPath.size() <= prefixLength || keyPath[path->size()] != '\\' ||
                             !SameKey(std::string_view(keyPath).substr(0, path->size()), *path)))
            break;
        const std::string_view rest = std::string_view(it->second.path).substr(prefixLength);
        // A separator in the rest means a deeper level: under "CLSID", "{x}\ProgID" is skipped and
        // only "{x}" counts.
        if (rest.find('\\') != std::string_view::npos) continue;
        if (found++ != index) continue;
        const std::u16string child = ToUtf16(rest);
        // *nameSize is in characters, with the terminator on input and without it on output:
        // "ProgID" needs room for 7 and reports 6.
        if (child.size() + 1 > *nameSize) return ERROR_MORE_DATA;
        std::memcpy(name, child.c_str(), (child.size() + 1) * sizeof(WCHAR));
        *nameSize = static_cast<DWORD>(child.size());
        return ERROR_SUCCESS;
    }
    return ERROR_NO_MORE_ITEMS;
}
