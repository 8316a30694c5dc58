// The COM runtime: initialisation, object creation by CLSID through the
// registry, ProgID look-ups, GUID text and task memory.
#pragma once

#include "guiddef.h"
#include "oaidl.h"
#include "unknwn.h"
#include "winbase.h"
#include "winerror.h"
#include "winreg.h"

typedef enum tagCLSCTX {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
} CLSCTX;
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

typedef struct _COSERVERINFO COSERVERINFO;

// The exports every in-process server provides.
typedef HRESULT(STDAPICALLTYPE* LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDAPICALLTYPE* LPFNCANUNLOADNOW)(void);

WINOLEAPI CoInitialize(LPVOID reserved);
WINOLEAPI_(void) CoUninitialize(void);
WINOLEAPI CoGetClassObject(REFCLSID rclsid, DWORD clsContext, COSERVERINFO* serverInfo, REFIID riid, LPVOID* ppv);
WINOLEAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid, LPVOID* ppv);
// Asks each library the runtime loaded whether it can unload now, and unloads those that can.
WINOLEAPI_(void) CoFreeUnusedLibraries(void);

WINOLEAPI CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);
WINOLEAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
// Brace form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; a ProgID is accepted too.
WINOLEAPI CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
WINOLEAPI StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
WINOLEAPI_(int) StringFromGUID2(REFGUID guid, LPOLESTR text, int maxChars);

WINOLEAPI_(LPVOID) CoTaskMemAlloc(SIZE_T size);
WINOLEAPI_(void) CoTaskMemFree(LPVOID block);
