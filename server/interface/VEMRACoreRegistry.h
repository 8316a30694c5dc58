// The registry entries of VEMRACore, below HKEY_CLASSES_ROOT: the class entries
// that the library's DllRegisterServer writes, and the entries that registering
// its type library adds. Registration reads the class table; the Windows setup
// program's include file is generated from both tables, so that it writes for
// 32-bit clients exactly what the library writes for itself.
#pragma once

#include "VEMRACoreDescription.h"

namespace vemra::server {

#define VEMRA_PROGID "VEMRACore.VEMRA.2"
#define VEMRA_VERSION_INDEPENDENT_PROGID "VEMRACore.VEMRA"
#define VEMRA_CLSID_KEY "CLSID\\" VEMRA_CLASS_CLSID

#define VEMRA_STRINGIZE_(x) #x
#define VEMRA_STRINGIZE(x) VEMRA_STRINGIZE_(x)
#define VEMRACORELIB_VERSION_TEXT VEMRA_STRINGIZE(VEMRACORELIB_VERSION_MAJOR.VEMRACORELIB_VERSION_MINOR)
#define VEMRACORELIB_KEY "TypeLib\\" VEMRACORELIB_LIBID
#define VEMRACORELIB_VERSION_KEY VEMRACORELIB_KEY "\\" VEMRACORELIB_VERSION_TEXT
#define IVEMRA_KEY "Interface\\" IVEMRA_IID

// Stand for the full path of the library file and for the folder that holds it.
inline constexpr const char* ModulePathMarker = "%MODULE%";
inline constexpr const char* ModuleFolderMarker = "%FOLDER%";

struct RegistryEntry {
    const char* key;        // below HKEY_CLASSES_ROOT
    const char* valueName;  // nullptr: the default value
    const char* data;       // nullptr: the key has no value
};

// Everything class registration writes; all values are strings.
inline constexpr RegistryEntry ClassEntries[] = {
    {VEMRA_PROGID, nullptr, VEMRA_CLASS_HELPSTRING},
    {VEMRA_PROGID "\\CLSID", nullptr, VEMRA_CLASS_CLSID},
    {VEMRA_VERSION_INDEPENDENT_PROGID, nullptr, VEMRA_CLASS_HELPSTRING},
    {VEMRA_VERSION_INDEPENDENT_PROGID "\\CLSID", nullptr, VEMRA_CLASS_CLSID},
    {VEMRA_VERSION_INDEPENDENT_PROGID "\\CurVer", nullptr, VEMRA_PROGID},
    {VEMRA_CLSID_KEY, nullptr, VEMRA_CLASS_HELPSTRING},
    {VEMRA_CLSID_KEY "\\ProgID", nullptr, VEMRA_PROGID},
    {VEMRA_CLSID_KEY "\\VersionIndependentProgID", nullptr, VEMRA_VERSION_INDEPENDENT_PROGID},
    {VEMRA_CLSID_KEY "\\Programmable", nullptr, nullptr},
    {VEMRA_CLSID_KEY "\\InprocServer32", nullptr, ModulePathMarker},
    {VEMRA_CLSID_KEY "\\InprocServer32", "ThreadingModel", "Apartment"},
    {VEMRA_CLSID_KEY "\\TypeLib", nullptr, VEMRACORELIB_LIBID},
};

// The trees unregistration removes; the CLSID key itself stays.
inline constexpr const char* ClassTrees[] = {VEMRA_PROGID, VEMRA_VERSION_INDEPENDENT_PROGID, VEMRA_CLSID_KEY};

// The OLE Automation proxy that marshals every dual interface.
#define VEMRA_AUTOMATION_PROXY_STUB "{00020424-0000-0000-C000-000000000046}"

// What registering the type library of a 32-bit library file adds: the
// library's version key with its win32 file, and the dual interface.
inline constexpr RegistryEntry TypeLibEntries32[] = {
    {VEMRACORELIB_VERSION_KEY, nullptr, VEMRACORELIB_HELPSTRING},
    {VEMRACORELIB_VERSION_KEY "\\FLAGS", nullptr, "0"},
    {VEMRACORELIB_VERSION_KEY "\\" VEMRA_STRINGIZE(VEMRACORELIB_LCID) "\\win32", nullptr, ModulePathMarker},
    {VEMRACORELIB_VERSION_KEY "\\HELPDIR", nullptr, ModuleFolderMarker},
    {IVEMRA_KEY, nullptr, IVEMRA_NAME},
    {IVEMRA_KEY "\\ProxyStubClsid", nullptr, VEMRA_AUTOMATION_PROXY_STUB},
    {IVEMRA_KEY "\\ProxyStubClsid32", nullptr, VEMRA_AUTOMATION_PROXY_STUB},
    {IVEMRA_KEY "\\TypeLib", nullptr, VEMRACORELIB_LIBID},
    {IVEMRA_KEY "\\TypeLib", "Version", VEMRACORELIB_VERSION_TEXT},
};

// The trees that removing the type library's registration takes away, and
// the library's key, which goes too once no other version is left under it.
inline constexpr const char* TypeLibTrees[] = {VEMRACORELIB_VERSION_KEY, IVEMRA_KEY};
inline constexpr const char* TypeLibKey = VEMRACORELIB_KEY;

}  // namespace vemra::server
