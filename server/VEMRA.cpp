/*
 * Keeps six doubles and two flags, and turns property calls into engine runs. Puts go through
 * PutProperty, which sets Forward and drops ResultsValid; gets go through GetConcentration or
 * GetPercent, which return a stored input or, when ResultsValid is false, first run
 * CalculateReverse or CalculateForward. Late-bound calls reach the same getters and putters
 * through the type information. Missing inputs are reported through ReportError, and reference
 * counting runs through inner_ or, in an aggregate, through the outer object.
 */
#include "VEMRA.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <new>

#include "Module.h"
#include "ReportError.h"
#include "engine/Engine.h"

namespace vemra::server {
namespace {

// The messages exactly as clients receive them.
constexpr const char* NoHormoneMessage = "A value must be speficied for either Insulin, Specific Insulin or C-Peptide";
constexpr const char* NoGlucoseMessage = "A value must be speficied for Glucose";
constexpr const char* NoPercentBMessage = "A value must be specified for PercentB";
constexpr const char* NoPercentSMessage = "A value must be specified for PercentS";
constexpr const char* EngineFailureMessage = "Error";
constexpr const char* GlucoseNoValue = "Glucose has no value";
constexpr const char* InsulinNoValue = "Insulin has no value";
constexpr const char* SpecificInsulinNoValue = "SpecificInsulin has no value";
constexpr const char* CPeptideNoValue = "CPeptide has no value";
constexpr const char* PercentBNoValue = "PercentB has no value";
constexpr const char* PercentSNoValue = "PercentS has no value";

// Exact test: the 64-bit pattern of -1.0; a not-a-number value counts as present.
bool AbsentExact(double value) {
    return std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(NoValue);
}

// Numeric test: equal to -1.0 or unordered with it.
bool AbsentNumeric(double value) {
    // Both comparisons are false for a not-a-number value, so it counts as absent here, while
    // AbsentExact lets it through as present.
    return !(value < NoValue || value > NoValue);
}

}  // namespace

// ---- Life --------------------------------------------------------------------

CVEMRA::CVEMRA(IUnknown* outer) : outer_(outer ? outer : &inner_) {
    ModuleLock();
}

// Gives back the lock taken in the constructor, so each living object holds exactly one lock on
// the module.
CVEMRA::~CVEMRA() {
    ModuleUnlock();
}

HRESULT CVEMRA::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An outer object must receive the inner IUnknown, the one interface that does not delegate
    // back to it; with any other interface it could not control this object's lifetime.
    if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    auto* object = new (std::nothrow) CVEMRA(outer);
    if (!object) return E_OUTOFMEMORY;
    // The count starts at 0 and a successful query raises it to 1, which belongs to the caller. A
    // failed query leaves it at 0, so no Release would ever come and the object is deleted
    // directly.
    const HRESULT hr = object->inner_.QueryInterface(riid, ppv);
    if (FAILED(hr)) delete object;
    return hr;
}

HRESULT CVEMRA::InnerUnknown::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown) {
        *ppv = static_cast<IUnknown*>(this);
    } else if (riid == IID_IVEMRA || riid == IID_IDispatch) {
        *ppv = static_cast<IVEMRA*>(object_);
    } else if (riid == IID_ISupportErrorInfo) {
        *ppv = static_cast<ISupportErrorInfo*>(object_);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The reference is counted through the pointer handed out: the inner IUnknown raises
    // references_, while the other interfaces go through outer_ and so count on the outer object
    // of an aggregate.
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
}

// Objects are apartment-threaded: a plain counter.
ULONG CVEMRA::InnerUnknown::AddRef() {
    return ++object_->references_;
}

ULONG CVEMRA::InnerUnknown::Release() {
    const ULONG left = --object_->references_;
    if (left == 0) delete object_;
    return left;
}

// ---- IDispatch -----------------------------------------------------------------

HRESULT CVEMRA::GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 1;
    return S_OK;
}

HRESULT CVEMRA::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) {
    if (!ppTInfo) return E_POINTER;
    *ppTInfo = nullptr;
    if (iTInfo != 0) return DISP_E_BADINDEX;
    return GetIVEMRATypeInfo(lcid, ppTInfo);
}

HRESULT CVEMRA::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* typeInfo = nullptr;
    HRESULT hr = GetIVEMRATypeInfo(lcid, &typeInfo);
    if (FAILED(hr)) return hr;
    hr = typeInfo->GetIDsOfNames(rgszNames, cNames, rgDispId);
    typeInfo->Release();
    return hr;
}

HRESULT CVEMRA::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                       VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* typeInfo = nullptr;
    HRESULT hr = GetIVEMRATypeInfo(lcid, &typeInfo);
    if (FAILED(hr)) return hr;
    // The type information calls the matching get or put on the IVEMRA pointer, so late-bound
    // clients get the same checks and calculations as early-bound ones.
    hr = typeInfo->Invoke(static_cast<IVEMRA*>(this), dispIdMember, wFlags, pDispParams, pVarResult, pExcepInfo,
                          puArgErr);
    typeInfo->Release();
    return hr;
}

// ---- ISupportErrorInfo -----------------------------------------------------------

HRESULT CVEMRA::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IVEMRA ? S_OK : S_FALSE;
}

// ---- Calculations ------------------------------------------------------------------

HRESULT CVEMRA::CalculateForward() {
    double hormone = NoValue;
    HormoneKind kind = HormoneKind::Insulin;
    // The order matters when several hormones are set. A reverse calculation fills all three, and
    // a put of Glucose after it switches to forward without clearing them, so Insulin is then the
    // one used.
    if (!AbsentExact(Insulin)) {
        hormone = Insulin;
        kind = HormoneKind::Insulin;
    } else if (!AbsentExact(SpecificInsulin)) {
        hormone = SpecificInsulin;
        kind = HormoneKind::SpecificInsulin;
    } else if (!AbsentExact(CPeptide)) {
        hormone = CPeptide;
        kind = HormoneKind::CPeptide;
    } else {
        return ReportError(NoHormoneMessage);
    }
    // ResultsValid needs no reset on these early returns, because GetPercent calls this method
    // only while it is already false.
    if (AbsentNumeric(Glucose)) return ReportError(NoGlucoseMessage);

    double percentB = NoValue;
    double percentS = NoValue;
    if (vemra::CalcForward(Glucose, hormone, kind, percentB, percentS) == ResultOk) {
        PercentB = percentB;
        PercentS = percentS;
        ResultsValid = true;
        return S_OK;
    }
    // The failure shows only as NoValue in a successful result; the record is
    // there for clients that look.
    ReportError(EngineFailureMessage);
    PercentB = NoValue;
    PercentS = NoValue;
    // With the flag left false, the next get of %B or %S runs the engine again and sets the error
    // record anew, instead of returning the stored -1.0 straight away.
    ResultsValid = false;
    return S_OK;
}

HRESULT CVEMRA::CalculateReverse() {
    if (AbsentNumeric(PercentB)) {
        ResultsValid = false;
        return ReportError(NoPercentBMessage);
    }
    if (AbsentNumeric(PercentS)) {
        ResultsValid = false;
        return ReportError(NoPercentSMessage);
    }
    // The engine writes to locals, so the properties change only once its result code is known.
    double glucose = NoValue, insulin = NoValue, specificInsulin = NoValue, cPeptide = NoValue;
    if (vemra::CalcReverse(PercentB, PercentS, glucose, insulin, specificInsulin, cPeptide) == ResultOk) {
        Glucose = glucose;
        Insulin = insulin;
        SpecificInsulin = specificInsulin;
        CPeptide = cPeptide;
        ResultsValid = true;
        return S_OK;
    }
    ResultsValid = false;
    // All four outputs are cleared together. A Glucose put after this failure therefore finds no
    // hormone left, and the forward calculation asks for one.
    Glucose = Insulin = SpecificInsulin = CPeptide = NoValue;
    return ReportError(EngineFailureMessage);
}

// ---- Properties ----------------------------------------------------------------------

// Concentrations are inputs in the forward direction and outputs in reverse.
HRESULT CVEMRA::GetConcentration(double CVEMRA::*field, const char* noValueMessage, double* pVal) {
    if (!pVal) return E_POINTER;
    if (Forward) {
        if (AbsentExact(this->*field)) {
            // Reading an unset concentration also discards finished results: after a forward run
            // with Insulin, a get of CPeptide fails and the next get of %B calculates again.
            ResultsValid = false;
            return ReportError(noValueMessage);
        }
    } else if (!ResultsValid) {
        // On failure the method returns before the assignment below, so the caller's variable
        // keeps its old value.
        if (const HRESULT hr = CalculateReverse(); FAILED(hr)) return hr;
    }
    *pVal = this->*field;
    return S_OK;
}

// %B and %S are outputs in the forward direction and inputs in reverse.
HRESULT CVEMRA::GetPercent(double CVEMRA::*field, double* pVal, bool clearBothWhenAbsent, const char* noValueMessage) {
    if (!pVal) return E_POINTER;
    if (Forward) {
        if (!ResultsValid) {
            // An engine failure comes back as S_OK here, so the caller then receives the -1.0
            // stored by CalculateForward; a missing input is returned as an error.
            if (const HRESULT hr = CalculateForward(); FAILED(hr)) return hr;
        }
    } else if (AbsentExact(this->*field)) {
        ResultsValid = false;
        // Only the get of PercentB asks for this. With PercentS put to 100 and PercentB unset,
        // reading PercentB fails and also resets PercentS to -1.0, whereas reading an unset
        // PercentS leaves PercentB alone.
        if (clearBothWhenAbsent) PercentB = PercentS = NoValue;
        return ReportError(noValueMessage);
    }
    *pVal = this->*field;
    return S_OK;
}

// Puts store the value unchanged and never fail. A put of a concentration
// chooses the forward direction, of %B or %S the reverse. A hormone put
// clears the other two hormones, so the forward calculation uses the one put
// last.
HRESULT CVEMRA::PutProperty(double CVEMRA::*field, double value) {
    constexpr double CVEMRA::*Hormones[] = {&CVEMRA::Insulin, &CVEMRA::SpecificInsulin, &CVEMRA::CPeptide};
    const bool isHormone = std::find(std::begin(Hormones), std::end(Hormones), field) != std::end(Hormones);
    // The clearing must come before the store below, since the field being put is itself in the
    // list. A hormone put of -1.0 thus leaves all three absent.
    if (isHormone)
        for (double CVEMRA::*hormone : Hormones) this->*hormone = NoValue;
    this->*field = value;
    ResultsValid = false;
    Forward = field != &CVEMRA::PercentB && field != &CVEMRA::PercentS;
    return S_OK;
}

HRESULT CVEMRA::get_Glucose(double* pVal) {
    return GetConcentration(&CVEMRA::Glucose, GlucoseNoValue, pVal);
}
HRESULT CVEMRA::get_Insulin(double* pVal) {
    return GetConcentration(&CVEMRA::Insulin, InsulinNoValue, pVal);
}
HRESULT CVEMRA::get_SpecificInsulin(double* pVal) {
    return GetConcentration(&CVEMRA::SpecificInsulin, SpecificInsulinNoValue, pVal);
}
HRESULT CVEMRA::get_CPeptide(double* pVal) {
    return GetConcentration(&CVEMRA::CPeptide, CPeptideNoValue, pVal);
}
HRESULT CVEMRA::get_PercentB(double* pVal) {
    return GetPercent(&CVEMRA::PercentB, pVal, true, PercentBNoValue);
}
HRESULT CVEMRA::get_PercentS(double* pVal) {
    return GetPercent(&CVEMRA::PercentS, pVal, false, PercentSNoValue);
}

#define VEMRA_DEFINE_PUT(Name, DispId, HelpString) \
    HRESULT CVEMRA::put_##Name(double pVal) {      \
        return PutProperty(&CVEMRA::Name, pVal);   \
    }
// Expands to one put per property in the interface description. Each property name must also be
// the name of a field of the class, because the macro forms the member pointer from it.
IVEMRA_PROPERTIES(VEMRA_DEFINE_PUT)
#undef VEMRA_DEFINE_PUT

}  // namespace vemra::server
