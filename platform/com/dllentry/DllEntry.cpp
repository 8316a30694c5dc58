// The library start-up code of an in-process server: calls the library's
// DllMain when the loader maps it and again when it unmaps it, with the
// library's module handle (its base address).
#include <dlfcn.h>

#include <windows.h>

EXTERN_C BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {

HINSTANCE ThisLibrary() {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&ThisLibrary), &info);
    return static_cast<HINSTANCE>(info.dli_fbase);
}

__attribute__((constructor)) void AttachLibrary() {
    DllMain(ThisLibrary(), DLL_PROCESS_ATTACH, nullptr);
}
__attribute__((destructor)) void DetachLibrary() {
    DllMain(ThisLibrary(), DLL_PROCESS_DETACH, nullptr);
}

}  // namespace
