// The library's entry point and its four exports.
#include "Module.h"

// Connects the library's exports to the module functions; DllMain passes on process attach and
// detach and ignores thread notifications.
EXTERN_C BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        vemra::server::AttachModule(instance);
    else if (reason == DLL_PROCESS_DETACH)
        vemra::server::DetachModule();
    return TRUE;
}

STDAPI DllCanUnloadNow(void) {
    // S_OK permits COM to unload the library, so a living object, which holds a lock, prevents it.
    return vemra::server::ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return vemra::server::GetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer(void) {
    return vemra::server::RegisterServer();
}

STDAPI DllUnregisterServer(void) {
    return vemra::server::UnregisterServer();
}
