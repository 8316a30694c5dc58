// The store behind HKEY_CLASSES_ROOT: the user's file over the machine's.
//
// The store is a text file in the registry editor's export format:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CLASSES_ROOT\VEMRACore.VEMRA]
//   @="VEMRA Class"
//   "Name"="value"
//
// Every change reads the current file under an exclusive lock on a lock file
// beside it, applies itself, writes a temporary file and renames it over the
// old one; so a crash leaves the old or the new file, and two processes that
// change the store at once lose nothing. Reads need no lock. A file is parsed
// once: while it stays the same file, every read shares the parsed store.
//
// A key without values that has subkeys is implied by them and not written,
// so the file grows only by what was written.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <vemra_registry.h>
#include <windef.h>

namespace vemra::platform {

// Orders key paths component by component, ignoring ASCII case, so that a key
// comes right before its subkeys.
struct KeyPathLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

struct RegistryKey {
    std::string path;                                     // below HKEY_CLASSES_ROOT, '\' separated
    std::map<std::string, std::string, NameLess> values;  // "" is the default value
};

// All keys below HKEY_CLASSES_ROOT by path; parents are present for every key.
using RegistryStore = std::map<std::string, RegistryKey, KeyPathLess>;

// Windows' bounds on key names: 255 characters a component, 512 levels below
// the root, and at most 32 new levels made by one create call.
inline constexpr std::size_t MaxKeyNameLength = 255;
inline constexpr std::size_t MaxKeyDepth = 512;
inline constexpr std::size_t MaxLevelsPerCreate = 32;

// Whether every component of a path is within MaxKeyNameLength characters and
// the path within MaxKeyDepth levels.
bool KeyPathWithinBounds(std::string_view path);
// The number of components of a path ("" has none).
std::size_t KeyDepth(std::string_view path);

// RegistryFilePath() and MachineRegistryFilePath() are in vemra_registry.h.

// Parses the export format; on failure gives nothing and describes the fault.
std::optional<RegistryStore> ParseRegistryText(std::string_view text, std::string& problem);
std::string FormatRegistryText(const RegistryStore& store);

// Reads the store: the user's file over the machine-wide one (an absent or
// zero-byte file is an empty store); in a RegistryTransaction, the
// transaction's store over the machine-wide one. A file that others than its owner could have written,
// directly or through a folder on the way to it, is refused with a message on
// stderr that names it; so is one that cannot be read, is no regular file or
// is damaged. A user's file refused gives ERROR_ACCESS_DENIED (or the error of
// the read); a machine-wide one is skipped, so that the user's own
// registrations still work. Result: a Win32 error code.
LONG ReadRegistry(std::shared_ptr<const RegistryStore>& store);
// Runs `change` on the user's current store under the lock and writes the result
// back when `change` returns ERROR_SUCCESS; in a RegistryTransaction, on the
// transaction's store, which its Commit writes.
LONG UpdateRegistry(const std::function<LONG(RegistryStore&)>& change);

// Helpers on a store.
std::string JoinKeyPath(std::string_view parent, std::string_view child);
bool KeyExists(const RegistryStore& store, std::string_view path);
void CreateKeyWithParents(RegistryStore& store, std::string_view path);
void DeleteKeyTree(RegistryStore& store, std::string_view path, bool keepKeyItself);
bool HasSubkeys(const RegistryStore& store, std::string_view path);
std::optional<std::string> QueryValue(const RegistryStore& store, std::string_view path, std::string_view name);

// Convenience for the runtime: one value read straight from the file.
std::optional<std::string> ReadRegistryValue(std::string_view path, std::string_view name, LONG* error = nullptr);

}  // namespace vemra::platform
