// Task memory, BSTR and VARIANT.
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include <oleauto.h>

#include "Text.h"
#include "platform/text/AsciiText.h"

LPVOID STDAPICALLTYPE CoTaskMemAlloc(SIZE_T size) {
    return std::malloc(size ? size : 1);
}

void STDAPICALLTYPE CoTaskMemFree(LPVOID block) {
    std::free(block);
}

// ---- BSTR: [byte length, 32 bits][characters][zero character] ----------------

namespace {

constexpr std::size_t BstrPrefixBytes = sizeof(std::uint32_t);

std::uint32_t* BstrPrefix(BSTR text) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - BstrPrefixBytes);
}

}  // namespace

// Three characters give a prefix of 6 and a block of 4 + 6 + 2 = 12 bytes. The length is stored,
// not searched for, so zero characters inside the text survive. Null text gives a zero-filled
// string of that length.
BSTR STDAPICALLTYPE SysAllocStringLen(const OLECHAR* text, UINT length) {
    const std::size_t bytes = std::size_t(length) * sizeof(OLECHAR);
    // The byte count must fit the 32-bit prefix.
    if (bytes > 0xFFFFFFF0u) return nullptr;
    auto* block = static_cast<char*>(std::malloc(BstrPrefixBytes + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    const auto byteLength = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &byteLength, BstrPrefixBytes);
    auto* chars = reinterpret_cast<BSTR>(block + BstrPrefixBytes);
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = 0;
    return chars;
}

// Stops at the first zero character; text with embedded zeros needs SysAllocStringLen.
BSTR STDAPICALLTYPE SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::u16string_view(text).size()));
}

// The block starts at the prefix, so passing the character pointer itself to free would corrupt
// the heap.
void STDAPICALLTYPE SysFreeString(BSTR text) {
    if (text) std::free(BstrPrefix(text));
}

UINT STDAPICALLTYPE SysStringByteLen(BSTR text) {
    return text ? *BstrPrefix(text) : 0;
}

UINT STDAPICALLTYPE SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

// ---- VARIANT --------------------------------------------------------------------

void STDAPICALLTYPE VariantInit(VARIANTARG* v) {
    if (!v) return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

// Reads vt to decide what to release, so the variant must have been initialised before.
HRESULT STDAPICALLTYPE VariantClear(VARIANTARG* v) {
    if (!v) return E_INVALIDARG;
    // A by-reference variant only points at someone else's data, so nothing is released for it.
    if (!(v->vt & VT_BYREF)) {
        switch (v->vt) {
            case VT_BSTR:
                SysFreeString(v->bstrVal);
                break;
            case VT_UNKNOWN:
                if (v->punkVal) v->punkVal->Release();
                break;
            case VT_DISPATCH:
                if (v->pdispVal) v->pdispVal->Release();
                break;
            default:
                break;
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT STDAPICALLTYPE VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (dest == src) return S_OK;
    // Works on a local copy so that dest stays untouched if the string allocation fails.
    VARIANT copy = *src;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt == VT_BSTR && src->bstrVal) {
            copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
            if (!copy.bstrVal) return E_OUTOFMEMORY;
        } else if (src->vt == VT_UNKNOWN && src->punkVal) {
            src->punkVal->AddRef();
        } else if (src->vt == VT_DISPATCH && src->pdispVal) {
            src->pdispVal->AddRef();
        }
    }
    // Comes after the AddRef: if dest held the last reference to the same object, clearing it
    // first would destroy the object being copied.
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

namespace {

// Text -> double, independent of the locale; surrounding blanks and a leading
// '+' are allowed, nothing else may follow the number.
HRESULT ParseDouble(BSTR text, double& value) {
    const std::string utf8 = vemra::platform::ToUtf8(vemra::platform::View(text));
    std::string_view s = vemra::text::Trim(utf8);
    if (s.empty()) return DISP_E_TYPEMISMATCH;
    // std::from_chars does not accept a leading '+', so it is dropped here.
    if (s[0] == '+') s.remove_prefix(1);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
    // Checking the end pointer rejects trailing text: "1.5x" stops at the x and is a mismatch,
    // while "1e999" has already left as an overflow.
    if (error != std::errc() || end != s.data() + s.size()) return DISP_E_TYPEMISMATCH;
    return S_OK;
}

HRESULT ToDouble(const VARIANTARG& v, double& value) {
    const VARIANTARG* src = &v;
    // Follows one level of indirection only; a reference to another such reference falls through
    // to the mismatch.
    if (src->vt == (VT_BYREF | VT_VARIANT)) src = src->pvarVal;
    if (!src) return DISP_E_TYPEMISMATCH;
    switch (src->vt) {
        case VT_EMPTY:
            value = 0.0;
            return S_OK;
        case VT_I2:
            value = src->iVal;
            return S_OK;
        case VT_I4:
            value = src->lVal;
            return S_OK;
        case VT_INT:
            value = src->intVal;
            return S_OK;
        case VT_UI1:
            value = src->bVal;
            return S_OK;
        case VT_UI2:
            value = src->uiVal;
            return S_OK;
        case VT_UI4:
            value = src->ulVal;
            return S_OK;
        case VT_UINT:
            value = src->uintVal;
            return S_OK;
        case VT_I1:
            value = src->cVal;
            return S_OK;
        case VT_R4:
            value = src->fltVal;
            return S_OK;
        case VT_R8:
            value = src->dblVal;
            return S_OK;
        case VT_R8 | VT_BYREF:
            if (!src->pdblVal) return DISP_E_TYPEMISMATCH;
            value = *src->pdblVal;
            return S_OK;
        case VT_BOOL:
            // Automation's true is -1, so any nonzero boolVal becomes -1.0, not 1.0.
            value = src->boolVal ? -1.0 : 0.0;
            return S_OK;
        case VT_BSTR:
            return ParseDouble(src->bstrVal, value);
        case VT_BSTR | VT_BYREF:
            return src->pbstrVal ? ParseDouble(*src->pbstrVal, value) : DISP_E_TYPEMISMATCH;
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

}  // namespace

// Conversions to VT_R8 and identity conversions; every other target is a type mismatch.
HRESULT STDAPICALLTYPE VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT, VARTYPE vt) {
    if (!dest || !src) return E_INVALIDARG;
    if (src->vt == vt) return VariantCopy(dest, src);
    if (vt != VT_R8) return DISP_E_TYPEMISMATCH;
    double value = 0.0;
    // The value is taken out before dest is cleared, so dest and src may be the same variant, and
    // a failed conversion leaves dest as it was.
    const HRESULT hr = ToDouble(*src, value);
    if (FAILED(hr)) return hr;
    VariantClear(dest);
    dest->vt = VT_R8;
    dest->dblVal = value;
    return S_OK;
}
