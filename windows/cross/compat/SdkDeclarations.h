// Declarations in the form the current Windows SDK gives them, where the
// MinGW-w64 headers still carry an older form. Force-included into the server
// sources of the cross build, so that code written against the SDK compiles
// unchanged.
#pragma once

#include <windows.h>
#include <oleauto.h>

#if defined(__MINGW32__)
// The SDK takes the path and the help folder as const strings; MinGW-w64
// declares them writable. RegisterTypeLib only reads them.
inline HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR fullPath, LPCOLESTR helpFolder) {
    return ::RegisterTypeLib(library, const_cast<LPOLESTR>(fullPath), const_cast<LPOLESTR>(helpFolder));
}
#endif
