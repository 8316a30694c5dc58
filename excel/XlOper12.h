// The few parts of the spreadsheet host's C interface that the VEMRA add-in
// uses, declared here as the interface documents them: the XLOPER12 value,
// its type bits and error numbers, the function numbers called back, and the
// host's callback entry point.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace vemra::xll {

// Host strings are UTF-16 with their length in the first unit, no NUL.
using XChar = wchar_t;
using Row = std::int32_t;
using Column = std::int32_t;

struct XlRef12 {
    Row rwFirst;
    Row rwLast;
    Column colFirst;
    Column colLast;
};

struct XlMRef12 {
    WORD count;
    XlRef12 reftbl[1];
};

struct XlOper12 {
    union {
        double num;
        XChar* str;
        BOOL xbool;
        int err;
        int w;
        struct {
            WORD count;
            XlRef12 ref;
        } sref;
        struct {
            XlMRef12* lpmref;
            DWORD_PTR idSheet;
        } mref;
        struct {
            XlOper12* lparray;
            Row rows;
            Column columns;
        } array;
        struct {
            union {
                int level;
                int tbctrl;
                DWORD_PTR idSheet;
            } valflow;
            Row rw;
            Column col;
            BYTE xlflow;
        } flow;
        struct {
            union {
                BYTE* lpbData;
                HANDLE hdata;
            } h;
            long cbData;
        } bigdata;
    } val;
    DWORD xltype;
};

// The value is 32 bytes on both machines: the union takes 20 (a count and a
// reference) rounded up to the double's 8, the type and its padding the rest.
static_assert(sizeof(XlOper12) == 32 && offsetof(XlOper12, xltype) == 24);
static_assert(offsetof(XlOper12, val.sref.ref) == 4);
#if defined(_WIN64)
static_assert(offsetof(XlOper12, val.array.rows) == 8 && offsetof(XlOper12, val.array.columns) == 12);
#else
static_assert(offsetof(XlOper12, val.array.rows) == 4 && offsetof(XlOper12, val.array.columns) == 8);
#endif

// Value types, and the bits that say who frees a value's memory.
inline constexpr DWORD TypeNum = 0x0001;
inline constexpr DWORD TypeStr = 0x0002;
inline constexpr DWORD TypeBool = 0x0004;
inline constexpr DWORD TypeRef = 0x0008;
inline constexpr DWORD TypeErr = 0x0010;
inline constexpr DWORD TypeMulti = 0x0040;
inline constexpr DWORD TypeMissing = 0x0080;
inline constexpr DWORD TypeNil = 0x0100;
inline constexpr DWORD TypeSRef = 0x0400;
inline constexpr DWORD TypeInt = 0x0800;
inline constexpr DWORD BitXlFree = 0x1000;
inline constexpr DWORD BitDllFree = 0x4000;
inline constexpr DWORD TypeMask = 0x0FFF;

// Error values.
inline constexpr int ErrValue = 15;
inline constexpr int ErrNum = 36;

// Functions called back into the host.
inline constexpr int FunctionRegister = 149;
inline constexpr int FunctionFree = 0x4000;
inline constexpr int FunctionCoerce = 0x4002;
inline constexpr int FunctionGetName = 0x4009;

inline constexpr int ReturnSuccess = 0;

// The host's callback, which the host process exports.
using CallBack12 = int(__stdcall*)(int function, int count, XlOper12** arguments, XlOper12* result);
inline constexpr const char* CallBackName = "MdCallBack12";

}  // namespace vemra::xll
