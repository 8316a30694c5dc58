// The calculation object VEMRA: six double properties through the dual
// interface IVEMRA. Puts store inputs; the first get of an output runs the
// engine in the direction the last puts chose, and the results are kept
// until an input changes.
#pragma once

#include <windows.h>

#include "VEMRACore_i.h"

namespace vemra::server {

// The "no value" marker of every property (bit pattern 0xBFF0000000000000).
inline constexpr double NoValue = -1.0;

class CVEMRA final : public IVEMRA, public ISupportErrorInfo {
public:
    // Makes an object (inside the aggregate when `outer` is given; then riid
    // must be IID_IUnknown) and asks it for riid.
    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

    // IUnknown: delegates to the controlling unknown.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return outer_->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }

    // IDispatch, served from the registered type library.
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
    STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                        VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

    // IVEMRA: a get and a put of each property of the interface description.
#define VEMRA_DECLARE_PROPERTY(Name, DispId, HelpString) \
    STDMETHODIMP get_##Name(double* pVal) override;      \
    STDMETHODIMP put_##Name(double pVal) override;
    IVEMRA_PROPERTIES(VEMRA_DECLARE_PROPERTY)
#undef VEMRA_DECLARE_PROPERTY

    // ISupportErrorInfo
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override;

private:
    // The object's own IUnknown, which never delegates: the outer object of
    // an aggregate holds this one.
    struct InnerUnknown final : public IUnknown {
        CVEMRA* object_;
        explicit InnerUnknown(CVEMRA* object) : object_(object) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;
    };

    explicit CVEMRA(IUnknown* outer);
    ~CVEMRA();

    HRESULT GetConcentration(double CVEMRA::*field, const char* noValueMessage, double* pVal);
    HRESULT GetPercent(double CVEMRA::*field, double* pVal, bool clearBothWhenAbsent, const char* noValueMessage);
    HRESULT PutProperty(double CVEMRA::*field, double value);
    HRESULT CalculateForward();
    HRESULT CalculateReverse();

    InnerUnknown inner_{this};
    IUnknown* outer_;
    ULONG references_ = 0;

    // Object state, under the names of the properties and flags the object
    // documents (hence no trailing underscore).
    bool Forward = true;
    bool ResultsValid = false;
    double PercentB = NoValue;
    double PercentS = NoValue;
    double Insulin = NoValue;
    double CPeptide = NoValue;
    double SpecificInsulin = NoValue;
    double Glucose = NoValue;
};

}  // namespace vemra::server
