// OLE Automation runtime: strings, variants, error records and type libraries.
#pragma once

#include "oaidl.h"
#include "objbase.h"

#define LOCALE_NEUTRAL 0x0000
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LANG_NEUTRAL 0x00
#define SUBLANG_NEUTRAL 0x00
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
#define SORT_DEFAULT 0x0

// ---- BSTR ----------------------------------------------------------------
WINOLEAUTAPI_(BSTR) SysAllocString(const OLECHAR* text);
WINOLEAUTAPI_(BSTR) SysAllocStringLen(const OLECHAR* text, UINT length);
WINOLEAUTAPI_(void) SysFreeString(BSTR text);
WINOLEAUTAPI_(UINT) SysStringLen(BSTR text);
WINOLEAUTAPI_(UINT) SysStringByteLen(BSTR text);

// ---- VARIANT -------------------------------------------------------------
WINOLEAUTAPI_(void) VariantInit(VARIANTARG* v);
WINOLEAUTAPI VariantClear(VARIANTARG* v);
WINOLEAUTAPI VariantCopy(VARIANTARG* dest, const VARIANTARG* src);
WINOLEAUTAPI VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt);

// ---- Error records (one per thread) -----------------------------------------
WINOLEAUTAPI CreateErrorInfo(ICreateErrorInfo** ppCreateErrorInfo);
WINOLEAUTAPI SetErrorInfo(ULONG reserved, IErrorInfo* errorInfo);
// Hands the thread's record to the caller and clears it; S_FALSE when there is none.
WINOLEAUTAPI GetErrorInfo(ULONG reserved, IErrorInfo** ppErrorInfo);

// ---- Type libraries -------------------------------------------------------
// A file of its own, or a library file whose "TYPELIB" resource 1 holds one.
WINOLEAUTAPI LoadTypeLib(LPCOLESTR file, ITypeLib** ppTLib);
WINOLEAUTAPI LoadRegTypeLib(REFGUID libId, WORD verMajor, WORD verMinor, LCID lcid, ITypeLib** ppTLib);
WINOLEAUTAPI QueryPathOfRegTypeLib(REFGUID libId, USHORT verMajor, USHORT verMinor, LCID lcid, BSTR* path);
WINOLEAUTAPI RegisterTypeLib(ITypeLib* tlib, LPCOLESTR fullPath, LPCOLESTR helpDir);
WINOLEAUTAPI UnRegisterTypeLib(REFGUID libId, WORD verMajor, WORD verMinor, LCID lcid, SYSKIND syskind);
