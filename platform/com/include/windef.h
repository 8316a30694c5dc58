// Scalar types, handles and calling-convention names of the Windows API, as
// this platform layer defines them for Linux (LP64). Widths match Win32:
// DWORD, LONG and ULONG are 32 bits, WCHAR and OLECHAR are UTF-16 code units.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
// Lets declarations in the Windows style compile as ordinary C++ here: the calling-convention
// words vanish, the API macros reduce to C linkage plus a return type, and the scalar names map to
// types of fixed width.
#define EXTERN_C extern "C"
#define STDAPI EXTERN_C HRESULT STDAPICALLTYPE
#define STDAPI_(type) EXTERN_C type STDAPICALLTYPE
#define WINOLEAPI EXTERN_C HRESULT STDAPICALLTYPE
#define WINOLEAPI_(type) EXTERN_C type STDAPICALLTYPE
#define WINOLEAUTAPI EXTERN_C HRESULT STDAPICALLTYPE
#define WINOLEAUTAPI_(type) EXTERN_C type STDAPICALLTYPE
#define WINBASEAPI EXTERN_C
#define WINADVAPI EXTERN_C
// STDMETHOD(LockServer)(BOOL fLock) PURE becomes virtual HRESULT LockServer(BOOL fLock) = 0.
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0
#define DECLSPEC_NOVTABLE

typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
// Not long, which has 64 bits under LP64 and would change the layout of structures.
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef std::int64_t LONGLONG;
typedef std::uint64_t ULONGLONG;
typedef std::int16_t SHORT;
typedef std::uint16_t USHORT;
typedef int INT;
typedef unsigned int UINT;
typedef int BOOL;
typedef BYTE BOOLEAN;
typedef char CHAR;
// Not wchar_t, which has 32 bits on Linux.
typedef char16_t WCHAR;
typedef float FLOAT;
typedef double DOUBLE;
typedef std::uintptr_t ULONG_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t INT_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef std::size_t SIZE_T;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef DWORD* LPDWORD;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
// Signed, so a code with its top bit set is negative: 0x80004005 fails a test for >= 0.
typedef LONG HRESULT;
typedef LONG SCODE;
typedef LONG LSTATUS;
typedef DWORD LCID;
typedef WORD LANGID;
typedef void* HANDLE;
// A placeholder signature; cast it to the function's real type before calling.
typedef INT_PTR (*FARPROC)();

// Never defined here: it only gives module handles a pointer type of their own, which the compiler
// keeps apart from other pointers.
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

#define TEXT(quote) u##quote
