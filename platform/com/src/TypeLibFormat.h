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
    std::u16string Name;
    DISPID Id = 0;
    INVOKEKIND Kind = INVOKE_PROPERTYGET;
    int Slot = 0;
    VARTYPE Type = VT_R8;
    std::u16string ParameterName;
    std::u16string HelpString;
};

struct TypeLibType {
    TYPEKIND Kind = TKIND_DISPATCH;
    std::u16string Name;
    GUID Guid{};
    std::u16string HelpString;
    WORD Flags = 0;
    std::u16string Related;  // base interface, or a coclass's default interface
    std::vector<TypeLibMember> Members;
};

struct TypeLibDescription {
    std::u16string Name;
    GUID Guid{};
    WORD MajorVersion = 0;
    WORD MinorVersion = 0;
    LCID Lcid = 0;
    SYSKIND SysKind = SYS_WIN32;
    std::u16string HelpString;
    std::vector<std::u16string> ImportLibraries;
    std::vector<TypeLibType> Types;
};

inline constexpr std::string_view TypeLibMagic = "VEMRA-TYPELIB 1";

std::optional<TypeLibDescription> ParseTypeLib(std::string_view text, std::string& problem);

// Registry names of system kinds: "win16", "win32", "mac", "win64".
const char* SysKindName(SYSKIND kind);

}  // namespace vemra::platform
