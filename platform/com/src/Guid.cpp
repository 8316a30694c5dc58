// Well-known interface identifiers and the brace text form of GUIDs. Plain
// text work, beneath the runtime: the runtime reads GUIDs with it, never the
// other way round.
#include <cstdio>
#include <string>

#include <objbase.h>

#include "Guid.h"
#include "Text.h"

// {00000000-0000-0000-C000-000000000046} and relatives: the standard COM interfaces.
#define VEMRA_OLE_IID(name, data1) EXTERN_C const IID name = {data1, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}
// EXTERN_C gives these constants external linkage; a plain const at namespace scope would be local
// to this source file in C++.
VEMRA_OLE_IID(IID_IUnknown, 0x00000000);
VEMRA_OLE_IID(IID_IClassFactory, 0x00000001);
VEMRA_OLE_IID(IID_IDispatch, 0x00020400);
VEMRA_OLE_IID(IID_ITypeInfo, 0x00020401);
VEMRA_OLE_IID(IID_ITypeLib, 0x00020402);
#undef VEMRA_OLE_IID
EXTERN_C const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
EXTERN_C const IID IID_ICreateErrorInfo = {
    0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
EXTERN_C const IID IID_ISupportErrorInfo = {
    0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

namespace vemra::platform {
namespace {

// Gives -1 for anything but a hex digit, which is how ReadHex notices a bad character.
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads digits from the most significant down, so "01fE" gives 0x01FE. It checks no bounds: the
// caller must ensure that first + count stays within the text, and more than 8 digits would
// overflow the value. On failure the value holds only the digits read so far.
bool ReadHex(std::u16string_view text, std::size_t first, std::size_t count, std::uint32_t& value) {
    value = 0;
    for (std::size_t i = first; i < first + count; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0) return false;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
}

}  // namespace

// The length is tested first, so every fixed index used here and in the ReadHex calls below lies
// within the text.
std::optional<GUID> ParseBraceGuid(std::u16string_view text) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' || text[14] != u'-' ||
        text[19] != u'-' || text[24] != u'-')
        return std::nullopt;
    GUID guid{};
    std::uint32_t v = 0;
    if (!ReadHex(text, 1, 8, v)) return std::nullopt;
    guid.Data1 = v;
    if (!ReadHex(text, 10, 4, v)) return std::nullopt;
    // Four hex digits give at most 0xFFFF, so the narrowing loses nothing.
    guid.Data2 = static_cast<std::uint16_t>(v);
    if (!ReadHex(text, 15, 4, v)) return std::nullopt;
    guid.Data3 = static_cast<std::uint16_t>(v);
    // Offsets of the two-digit pairs; the step from 22 to 25 skips the dash at 24.
    static constexpr std::size_t byteStarts[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, byteStarts[i], 2, v)) return std::nullopt;
        guid.Data4[i] = static_cast<std::uint8_t>(v);
    }
    return guid;
}

std::optional<GUID> ParseBraceGuid(std::string_view text) {
    return ParseBraceGuid(ToUtf16(text));
}

std::string FormatBraceGuid(const GUID& g) {
    // The text takes 38 characters and a terminating zero, 39 bytes in all.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return buffer;
}

}  // namespace vemra::platform

using namespace vemra::platform;

// The count returned includes the terminating zero, so success gives 39. A null or too small
// buffer gives 0 and is left untouched.
int STDAPICALLTYPE StringFromGUID2(REFGUID guid, LPOLESTR text, int maxChars) {
    const std::u16string formatted = ToUtf16(FormatBraceGuid(guid));
    if (!text || maxChars < static_cast<int>(formatted.size()) + 1) return 0;
    std::copy(formatted.begin(), formatted.end(), text);
    text[formatted.size()] = 0;
    return static_cast<int>(formatted.size()) + 1;
}

// The caller owns the returned text and releases it with CoTaskMemFree.
HRESULT STDAPICALLTYPE StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
    if (!text) return E_INVALIDARG;
    *text = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (!*text) return E_OUTOFMEMORY;
    // The result needs no check, as the block holds exactly the 39 characters required.
    StringFromGUID2(clsid, *text, 39);
    return S_OK;
}
