// The type-library format of this platform: a small line-oriented text.
//
//   VEMRA-TYPELIB 1
//   library VEMRACORELib {LIBID} 2.1 0 win32 "help string"
//   importlib stdole2.tlb
//   coclass VEMRA {CLSID} "help string" IVEMRA
//   interface IVEMRA {IID} dual IDispatch "help string"
//   propget Glucose 1 7 double pVal "property Glucose"
//   propput Glucose 1 8 double pVal ""
//
// A library line comes first; member lines (propget, propput) belong to the
// interface above them; their numbers are the DISPID and the vtable slot.
// The text stands alone in a .tlb file or sits in a library's "TYPELIB" resource.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <oaidl.h>

namespace vemra::platform {

struct TypeLibMember {
    std::u16string name;
    DISPID id = 0;
    INVOKEKIND kind = INVOKE_PROPERTYGET;
    int slot = 0;
    VARTYPE type = VT_R8;
    std::u16string parameterName;
    std::u16string helpString;
};

struct TypeLibType {
    TYPEKIND kind = TKIND_DISPATCH;
    std::u16string name;
    GUID guid{};
    std::u16string helpString;
    WORD flags = 0;
    std::u16string related;  // base interface, or a coclass's default interface
    std::vector<TypeLibMember> members;
};

struct TypeLibDescription {
    std::u16string name;
    GUID guid{};
    WORD majorVersion = 0;
    WORD minorVersion = 0;
    LCID lcid = 0;
    SYSKIND sysKind = SYS_WIN32;
    std::u16string helpString;
    std::vector<std::u16string> importLibraries;
    std::vector<TypeLibType> types;
};

inline constexpr std::string_view TypeLibMagic = "VEMRA-TYPELIB 1";

std::optional<TypeLibDescription> ParseTypeLib(std::string_view text, std::string& problem);

// Registry names of system kinds: "win16", "win32", "mac", "win64".
const char* SysKindName(SYSKIND kind);

}  // namespace vemra::platform
