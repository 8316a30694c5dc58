// The server module: the library's instance handle, its lock count, the
// cached class factory and the cached type information of IVEMRA.
#pragma once

#include <windows.h>

namespace vemra::server {

// Reasons not to unload: live objects, unmatched LockServer(TRUE), outside
// references to the class factory.
LONG ModuleLock();
LONG ModuleUnlock();
LONG ModuleLockCount();

HINSTANCE ModuleInstance();

// The type information of IVEMRA from the registered type library (LIBID,
// version 2.1, the caller's locale), loaded once and kept while the library
// is loaded. On success the caller holds one reference.
HRESULT GetIVEMRATypeInfo(LCID lcid, ITypeInfo** typeInfo);

// Process attach and detach, called from DllMain.
void AttachModule(HINSTANCE instance);
void DetachModule();

// The class request of DllGetClassObject.
HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);

// Registration of the class and the type library (DllRegisterServer and DllUnregisterServer).
HRESULT RegisterServer();
HRESULT UnregisterServer();

}  // namespace vemra::server
