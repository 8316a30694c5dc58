// IUnknown and IClassFactory: the base of every COM interface and the
// interface through which an in-process server hands out its objects.
#pragma once

#include "guiddef.h"
#include "windef.h"
#include "winerror.h"

EXTERN_C const IID IID_IUnknown;
EXTERN_C const IID IID_IClassFactory;

struct DECLSPEC_NOVTABLE IUnknown {
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) PURE;
    STDMETHOD_(ULONG, AddRef)() PURE;
    STDMETHOD_(ULONG, Release)() PURE;
};
typedef IUnknown* LPUNKNOWN;

struct DECLSPEC_NOVTABLE IClassFactory : public IUnknown {
    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) PURE;
    STDMETHOD(LockServer)(BOOL fLock) PURE;
};
typedef IClassFactory* LPCLASSFACTORY;
