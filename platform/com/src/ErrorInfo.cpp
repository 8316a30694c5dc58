// Automation error records: one per thread, created with CreateErrorInfo,
// handed over with SetErrorInfo and taken back with GetErrorInfo.
#include <new>
#include <optional>
#include <string>

#include <oleauto.h>

#include "Text.h"
#include "platform/comobject/ComObject.h"

namespace {

// Keeps one error record per thread and moves it from the code that fails to the code that asks
// why. An ErrorRecord is filled through ICreateErrorInfo and read through IErrorInfo, both working
// on the same fields. SetErrorInfo puts a record into the thread's slot, which holds one reference
// to it, and GetErrorInfo empties the slot into the caller's hands, so a record is fetched once
// and on the thread that set it.
class ErrorRecord final : public vemra::com::ComObject<ErrorRecord, vemra::com::AtomicCount,
                                                       vemra::com::Implements<IErrorInfo, IID_IErrorInfo>,
                                                       vemra::com::Implements<ICreateErrorInfo, IID_ICreateErrorInfo>> {
public:
    // IErrorInfo
    STDMETHODIMP GetGUID(GUID* guid) override {
        if (!guid) return E_INVALIDARG;
        *guid = guid_;
        return S_OK;
    }
    STDMETHODIMP GetSource(BSTR* source) override { return Copy(source_, source); }
    STDMETHODIMP GetDescription(BSTR* description) override { return Copy(description_, description); }
    STDMETHODIMP GetHelpFile(BSTR* helpFile) override { return Copy(helpFile_, helpFile); }
    STDMETHODIMP GetHelpContext(DWORD* context) override {
        if (!context) return E_INVALIDARG;
        *context = helpContext_;
        return S_OK;
    }

    // ICreateErrorInfo
    STDMETHODIMP SetGUID(REFGUID guid) override {
        guid_ = guid;
        return S_OK;
    }
    STDMETHODIMP SetSource(LPOLESTR source) override { return Store(source, source_); }
    STDMETHODIMP SetDescription(LPOLESTR description) override { return Store(description, description_); }
    STDMETHODIMP SetHelpFile(LPOLESTR helpFile) override { return Store(helpFile, helpFile_); }
    STDMETHODIMP SetHelpContext(DWORD context) override {
        helpContext_ = context;
        return S_OK;
    }

private:
    // A text that was never set reads as a null BSTR.
    static HRESULT Copy(const std::u16string* text, BSTR* out) {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        // Differs from a text set to "", which goes on to allocate a BSTR of length 0.
        if (!text) return S_OK;
        *out = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    // Turns an unset field into a null pointer for the overload above.
    static HRESULT Copy(const std::optional<std::u16string>& text, BSTR* out) {
        return Copy(text ? &*text : nullptr, out);
    }
    // Copies up to the first zero character, so the caller keeps its buffer; null returns the
    // field to unset.
    static HRESULT Store(LPOLESTR text, std::optional<std::u16string>& field) {
        if (text)
            field = std::u16string(text);
        else
            field.reset();
        return S_OK;
    }

    GUID guid_ = GUID_NULL;
    std::optional<std::u16string> source_;
    std::optional<std::u16string> description_;
    std::optional<std::u16string> helpFile_;
    DWORD helpContext_ = 0;
};

// The thread's record; released when the thread ends.
struct ThreadErrorSlot {
    IErrorInfo* record = nullptr;
    ~ThreadErrorSlot() {
        if (record) record->Release();
    }
};
// Each thread has its own slot, so access to it needs no lock.
thread_local ThreadErrorSlot threadError;

}  // namespace

HRESULT STDAPICALLTYPE CreateErrorInfo(ICreateErrorInfo** ppCreateErrorInfo) {
    if (!ppCreateErrorInfo) return E_INVALIDARG;
    // Without nothrow, a failed allocation would throw through a C interface. Here it yields null,
    // which stays null in the conversion to the interface pointer.
    auto* record = new (std::nothrow) ErrorRecord;
    *ppCreateErrorInfo = record;
    return record ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDAPICALLTYPE SetErrorInfo(ULONG, IErrorInfo* errorInfo) {
    // Taken before the old reference is dropped: if the same record is set again and the slot
    // holds its last reference, the count goes 1, 2, 1 and never reaches 0. Null just clears the
    // slot.
    if (errorInfo) errorInfo->AddRef();
    IErrorInfo* previous = threadError.record;
    threadError.record = errorInfo;
    // Comes after the slot is updated, because Release may run the record's own code, and that
    // could call back into these functions.
    if (previous) previous->Release();
    return S_OK;
}

HRESULT STDAPICALLTYPE GetErrorInfo(ULONG, IErrorInfo** ppErrorInfo) {
    if (!ppErrorInfo) return E_INVALIDARG;
    *ppErrorInfo = threadError.record;
    // The slot's reference passes to the caller, so there is no AddRef and the caller must release
    // it. A second call in a row gives null and S_FALSE.
    threadError.record = nullptr;
    return *ppErrorInfo ? S_OK : S_FALSE;
}
