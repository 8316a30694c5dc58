// The calculation object of the registered VEMRACore library, reached through
// the COM runtime by CLSID and used through IVEMRA's slots.
#include "app/com/ComCalculation.h"

#include "app/com/RuntimeSession.h"
#include "platform/text/Utf8Text.h"

#include <objbase.h>
#include <oleauto.h>

#include "server/interface/VEMRACore_i.h"

namespace vemra::app {

namespace {

// The number under which a failed call's HRESULT is shown: errors of the
// control facility (such as CTL_E_INVALIDPROPERTYVALUE) by their low 16
// bits, any other result as the signed 32-bit value.
std::int32_t ErrorNumber(HRESULT hr) {
    if (HRESULT_FACILITY(hr) == FACILITY_CONTROL) return static_cast<std::int32_t>(hr & 0xFFFF);
    return static_cast<std::int32_t>(hr);
}

struct KnownResult {
    HRESULT hr;
    const char* text;
};

constexpr KnownResult KnownResults[] = {
    {REGDB_E_CLASSNOTREG, "Class not registered"},
    {CO_E_DLLNOTFOUND, "DLL for the class was not found"},
    {CO_E_ERRORINDLL, "Error in the DLL"},
    {CO_E_NOTINITIALIZED, "CoInitialize has not been called"},
    {CLASS_E_CLASSNOTAVAILABLE, "Class not available"},
    {E_NOINTERFACE, "No such interface supported"},
    {E_OUTOFMEMORY, "Out of memory"},
    {E_INVALIDARG, "Invalid argument"},
    {E_POINTER, "Invalid pointer"},
};

std::string TakeBstr(BSTR text) {
    if (!text) return {};
    const std::u16string_view wide(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
    std::string result = text::Utf8FromUtf16(wide);
    SysFreeString(text);
    return result;
}

// The failure as the user sees it: the error record's description when the
// call left one, else the result's usual text.
RunError FailureOf(HRESULT hr) {
    RunError error{ErrorNumber(hr), {}};
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description))) error.description = TakeBstr(description);
        info->Release();
    }
    if (error.description.empty()) {
        error.description = "Automation error";
        for (const auto& known : KnownResults)
            if (known.hr == hr) error.description = known.text;
    }
    return error;
}

// Runs one call of the object and turns a failure into a RunError. Any
// error record left from an earlier call is dropped first, so a failure
// never shows another call's description.
template <class Call>
void Check(Call call) {
    SetErrorInfo(0, nullptr);
    const HRESULT hr = call();
    if (FAILED(hr)) throw FailureOf(hr);
}

class ComCalculation final : public CalculationObject {
public:
    explicit ComCalculation(IVEMRA* object) : object_(object) {}
    ~ComCalculation() override { object_->Release(); }
    ComCalculation(const ComCalculation&) = delete;
    ComCalculation& operator=(const ComCalculation&) = delete;

    void SetGlucose(double value) override {
        Check([&] { return object_->put_Glucose(value); });
    }
    void SetInsulin(double value) override {
        Check([&] { return object_->put_Insulin(value); });
    }
    void SetSpecificInsulin(double value) override {
        Check([&] { return object_->put_SpecificInsulin(value); });
    }
    void SetCPeptide(double value) override {
        Check([&] { return object_->put_CPeptide(value); });
    }
    double PercentB() override {
        double value = 0.0;
        Check([&] { return object_->get_PercentB(&value); });
        return value;
    }
    double PercentS() override {
        double value = 0.0;
        Check([&] { return object_->get_PercentS(&value); });
        return value;
    }

private:
    IVEMRA* object_;
};

}  // namespace

std::unique_ptr<CalculationObject> CreateRegisteredCalculation() {
    IVEMRA* object = nullptr;
    Check([&] {
        return CoCreateInstance(CLSID_VEMRA, nullptr, CLSCTX_INPROC_SERVER, IID_IVEMRA,
                                reinterpret_cast<void**>(&object));
    });
    if (!object) throw FailureOf(E_POINTER);
    return std::make_unique<ComCalculation>(object);
}

}  // namespace vemra::app

namespace vemra::app {

RuntimeSession::RuntimeSession() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}

RuntimeSession::~RuntimeSession() {
    if (initialised_) CoUninitialize();
}

}  // namespace vemra::app
