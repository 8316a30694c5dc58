// Texts of result codes, for FormatMessage.
#include <cstring>

#include <olectl.h>
#include <windows.h>

namespace {

// Looks up a fixed English text for a result code and copies it into the caller's buffer.
// FormatMessageA walks the constant table from the top and stops at the first entry that matches,
// accepting either an HRESULT or a plain Win32 error number. Failures return 0 and leave the
// reason in the thread's last error. The table is read-only, so calls need no lock.
struct MessageText {
    HRESULT code;
    const char* text;
};

// Stores Win32 errors in HRESULT form, so the table has one kind of key: error 2 becomes
// 0x80070002.
#define VEMRA_WIN32(code) HRESULT_FROM_WIN32(code)

// Order matters where codes coincide: E_INVALIDARG and the wrapped ERROR_INVALID_PARAMETER are
// both 0x80070057, so the earlier entry is the one found. Keep their texts the same.
constexpr MessageText Messages[] = {
    {S_OK, "The operation completed successfully."},
    {S_FALSE, "The operation completed with a false result."},
    {E_UNEXPECTED, "Unexpected failure."},
    {E_NOTIMPL, "Not implemented."},
    {E_NOINTERFACE, "No such interface supported."},
    {E_POINTER, "Invalid pointer."},
    {E_FAIL, "Unspecified error."},
    {E_OUTOFMEMORY, "Not enough memory."},
    {E_INVALIDARG, "The parameter is incorrect."},
    {CLASS_E_NOAGGREGATION, "The class does not support aggregation."},
    {CLASS_E_CLASSNOTAVAILABLE, "The class factory cannot supply the requested class."},
    {REGDB_E_CLASSNOTREG, "Class not registered."},
    {REGDB_E_READREGDB, "Could not read the registry."},
    {REGDB_E_WRITEREGDB, "Could not write the registry."},
    {CO_E_DLLNOTFOUND, "The server library registered for the class could not be found."},
    {CO_E_ERRORINDLL, "The server library registered for the class could not be loaded or has no DllGetClassObject."},
    {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
    {CO_E_CLASSSTRING, "Invalid class string."},
    {DISP_E_UNKNOWNINTERFACE, "Unknown interface."},
    {DISP_E_MEMBERNOTFOUND, "Member not found."},
    {DISP_E_PARAMNOTFOUND, "Parameter not found."},
    {DISP_E_TYPEMISMATCH, "Type mismatch."},
    {DISP_E_UNKNOWNNAME, "Unknown name."},
    {DISP_E_NONAMEDARGS, "No named arguments."},
    {DISP_E_BADVARTYPE, "Bad variable type."},
    {DISP_E_EXCEPTION, "Exception occurred."},
    {DISP_E_OVERFLOW, "Out of present range."},
    {DISP_E_BADINDEX, "Invalid index."},
    {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
    {DISP_E_PARAMNOTOPTIONAL, "Parameter not optional."},
    {TYPE_E_REGISTRYACCESS, "Error accessing the registry for the type library."},
    {TYPE_E_LIBNOTREGISTERED, "Library not registered."},
    {TYPE_E_ELEMENTNOTFOUND, "Element not found."},
    {TYPE_E_INVDATAREAD, "The type library is damaged."},
    {TYPE_E_UNSUPFORMAT, "The file is not a type library."},
    {TYPE_E_CANTLOADLIBRARY, "Error loading the type library."},
    {CTL_E_INVALIDPROPERTYVALUE, "Invalid property value."},
    {VEMRA_WIN32(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified."},
    {VEMRA_WIN32(ERROR_PATH_NOT_FOUND), "The system cannot find the path specified."},
    {VEMRA_WIN32(ERROR_ACCESS_DENIED), "Access is denied."},
    {VEMRA_WIN32(ERROR_INVALID_HANDLE), "The handle is invalid."},
    {VEMRA_WIN32(ERROR_NOT_ENOUGH_MEMORY), "Not enough memory."},
    {VEMRA_WIN32(ERROR_INVALID_DATA), "The data is invalid."},
    {VEMRA_WIN32(ERROR_INVALID_PARAMETER), "The parameter is incorrect."},
    {VEMRA_WIN32(ERROR_INSUFFICIENT_BUFFER), "The data area passed is too small."},
    {VEMRA_WIN32(ERROR_MOD_NOT_FOUND), "The specified module could not be found."},
    {VEMRA_WIN32(ERROR_PROC_NOT_FOUND), "The specified procedure could not be found."},
    {VEMRA_WIN32(193L), "The file is not a loadable library."},
    {VEMRA_WIN32(ERROR_CANTREAD), "The registry file could not be read."},
    {VEMRA_WIN32(ERROR_CANTWRITE), "The registry file could not be written."},
    {VEMRA_WIN32(ERROR_REGISTRY_CORRUPT), "The registry file is damaged."},
    {VEMRA_WIN32(ERROR_KEY_DELETED), "The registry key has been deleted."},
};

}  // namespace

// Returns the length without the terminator. The source, language and argument parameters are
// ignored, and the texts hold no inserts.
DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void*) {
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto code = static_cast<HRESULT>(messageId);
    for (const auto& message : Messages) {
        // The second comparison lets a caller pass a raw error: 5 is wrapped to 0x80070005 and
        // finds "Access is denied." A code that is already a failure HRESULT passes through the
        // macro unchanged. A raw 1 matches S_FALSE first.
        if (message.code != code && message.code != HRESULT_FROM_WIN32(code)) continue;
        const std::size_t length = std::strlen(message.text);
        // A text is never cut short: the 37 characters for S_OK need a size of at least 38, and a
        // smaller buffer is left unwritten.
        if (length + 1 > size) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(buffer, message.text, length + 1);
        return static_cast<DWORD>(length);
    }
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
}
