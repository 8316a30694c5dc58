// Client header of the VEMRACore component library: the interface IVEMRA, the
// class VEMRA and the type library VEMRACORELib, in the form an interface
// compiler emits for C++ clients. Clients create the object through the COM
// runtime (CoCreateInstance with CLSID_VEMRA) and never link the library.
#pragma once

#include <objbase.h>
#include <oleauto.h>

#include "VEMRACoreDescription.h"

namespace vemra_interface_detail {

constexpr unsigned HexDigit(char c) {
    return c >= '0' && c <= '9'   ? unsigned(c - '0')
           : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                                  : unsigned(c - 'A' + 10);
}

constexpr unsigned long long HexField(const char* text, int first, int count) {
    unsigned long long value = 0;
    for (int i = 0; i < count; ++i) value = value * 16 + HexDigit(text[first + i]);
    return value;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" -> GUID, at compile time.
constexpr GUID GuidFromBraceText(const char* t) {
    return GUID{static_cast<decltype(GUID::Data1)>(HexField(t, 1, 8)),
                static_cast<decltype(GUID::Data2)>(HexField(t, 10, 4)),
                static_cast<decltype(GUID::Data3)>(HexField(t, 15, 4)),
                {static_cast<unsigned char>(HexField(t, 20, 2)), static_cast<unsigned char>(HexField(t, 22, 2)),
                 static_cast<unsigned char>(HexField(t, 25, 2)), static_cast<unsigned char>(HexField(t, 27, 2)),
                 static_cast<unsigned char>(HexField(t, 29, 2)), static_cast<unsigned char>(HexField(t, 31, 2)),
                 static_cast<unsigned char>(HexField(t, 33, 2)), static_cast<unsigned char>(HexField(t, 35, 2))}};
}

}  // namespace vemra_interface_detail

inline constexpr IID IID_IVEMRA = vemra_interface_detail::GuidFromBraceText(IVEMRA_IID);
inline constexpr CLSID CLSID_VEMRA = vemra_interface_detail::GuidFromBraceText(VEMRA_CLASS_CLSID);
inline constexpr GUID LIBID_VEMRACORELib = vemra_interface_detail::GuidFromBraceText(VEMRACORELIB_LIBID);

// IVEMRA: six double properties; slots 7 to 18 in the order get, put per property.
struct DECLSPEC_NOVTABLE IVEMRA : public IDispatch {
#define IVEMRA_DECLARE_PROPERTY_SLOTS(Name, DispId, HelpString) \
    STDMETHOD(get_##Name)(double* pVal) PURE;                   \
    STDMETHOD(put_##Name)(double pVal) PURE;
    IVEMRA_PROPERTIES(IVEMRA_DECLARE_PROPERTY_SLOTS)
#undef IVEMRA_DECLARE_PROPERTY_SLOTS
};
