/*
 * Builds a COM error record from a narrow message and attaches it to the calling thread. The same
 * failure code is returned even when a COM step fails and no record is set.
 */
#include "ReportError.h"

#include <string>

#include <olectl.h>

#include "VEMRACore_i.h"
#include "platform/text/WinText.h"

namespace vemra::server {
HRESULT ReportError(const char* message) {
    text::OleString description = text::Widen(message);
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
            // The thread keeps its own reference to the record, so the local one is released right
            // after.
            SetErrorInfo(0, record);
            record->Release();
        }
        creator->Release();
    }
    return CTL_E_INVALIDPROPERTYVALUE;
}

}  // namespace vemra::server
