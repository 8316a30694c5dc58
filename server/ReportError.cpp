#include "ReportError.h"

#include <string>

#include <olectl.h>

#include "VEMRACore_i.h"

namespace vemra::server {
namespace {

std::basic_string<OLECHAR> FromSystemCodePage(const char* text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0) return {};
    std::basic_string<OLECHAR> wide(static_cast<std::size_t>(length), OLECHAR(0));
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

}  // namespace

HRESULT ReportError(const char* message) {
    std::basic_string<OLECHAR> description = FromSystemCodePage(message);
    ICreateErrorInfo* creator = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&creator))) {
        creator->SetGUID(GUID_NULL);
        LPOLESTR progId = nullptr;
        if (SUCCEEDED(ProgIDFromCLSID(CLSID_VEMRA, &progId)) && progId) {
            creator->SetSource(progId);
            CoTaskMemFree(progId);
        }
        creator->SetDescription(description.data());
        IErrorInfo* record = nullptr;
        if (SUCCEEDED(creator->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&record)))) {
            SetErrorInfo(0, record);
            record->Release();
        }
        creator->Release();
    }
    return CTL_E_INVALIDPROPERTYVALUE;
}

}  // namespace vemra::server
