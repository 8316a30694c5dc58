// automate: a late-bound Automation client, as a script is one. It creates
// an object by ProgID or CLSID and puts or gets its properties by name
// through IDispatch.
//
//   automate PROGID-or-CLSID [Name=value | Name]...
//
// Each get prints "Name=value"; each failure prints
// "error NUMBER (SOURCE): DESCRIPTION" and the next argument follows.
#include <charconv>
#include <cstdio>
#include <string>

#include <windows.h>

#include "platform/text/WinText.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
constexpr const char* ToolName = "automate";

using vemra::text::OleString;

OleString Widen(const std::string& text) {
    return vemra::text::Widen(text.c_str(), CP_UTF8);
}

// Converts in two passes, the first of which only measures. The length -1 makes both count the
// terminator, so "abc" measures 4 and the last resize cuts it to 3. If measuring fails, the
// one-byte buffer shrinks to an empty string.
std::string Narrow(BSTR text) {
    // By convention a null BSTR means the empty string.
    if (!text) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(narrow.size() - 1);
    return narrow;
}

std::string ResultText(HRESULT hr) {
    return vemra::text::SystemMessage(static_cast<DWORD>(hr));
}

// The shortest text that reads back as the same double.
std::string ShortestText(double value) {
    char buffer[64];
    // Without a format or precision, to_chars gives the shortest form that reads back exactly,
    // such as 102.8. It writes no terminator, so the string is built from the range.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Automation clients show the low 16 bits of the code as the error number.
void PrintError(HRESULT code, const std::string& source, const std::string& description) {
    // For example, 0x80020006 for an unknown name prints as 6.
    std::printf("error %u (%s): %s\n", unsigned(code) & 0xFFFFu, source.c_str(), description.c_str());
}

// The exception record counts only when Invoke returned DISP_E_EXCEPTION; any other failure is
// described by its own code under the tool's name.
void PrintFailure(HRESULT hr, const EXCEPINFO& exception) {
    if (hr == DISP_E_EXCEPTION) {
        // A server fills in either scode or wCode and leaves the other zero.
        const HRESULT code = exception.scode ? exception.scode : HRESULT(exception.wCode);
        PrintError(code, exception.bstrSource ? Narrow(exception.bstrSource) : ToolName,
                   exception.bstrDescription ? Narrow(exception.bstrDescription) : ResultText(code));
    } else {
        PrintError(hr, ToolName, ResultText(hr));
    }
}

// The caller of Invoke owns these three strings. SysFreeString accepts null, so an unused record
// can be cleared too, and the reset keeps a second call from freeing them twice.
void ClearException(EXCEPINFO& exception) {
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    exception = EXCEPINFO{};
}

// One "Name=value" (put) or "Name" (get). The value goes over as text, as a
// script passes it; the object's type information converts it.
bool RunArgument(IDispatch* object, const std::string& argument) {
    // The first '=' separates, so the value itself may contain more of them. Without one, substr
    // up to npos takes the whole argument as the name.
    const auto equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    OleString wideName = Widen(name);
    LPOLESTR names[] = {wideName.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    EXCEPINFO exception{};
    if (FAILED(hr)) {
        PrintFailure(hr, exception);
        return false;
    }
    UINT argumentError = 0;
    if (equals != std::string::npos) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        // The VARIANT owns this string, and VariantClear frees it after the call.
        value.bstrVal = SysAllocString(Widen(argument.substr(equals + 1)).c_str());
        // Automation expects a put's new value as a named argument with this special DISPID, which
        // is why both counts below are 1.
        DISPID putId = DISPID_PROPERTYPUT;
        DISPPARAMS params{&value, &putId, 1, 1};
        hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, &exception,
                            &argumentError);
        VariantClear(&value);
    } else {
        VARIANT result;
        VariantInit(&result);
        DISPPARAMS params{nullptr, nullptr, 0, 0};
        hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params, &result, &exception,
                            &argumentError);
        if (SUCCEEDED(hr)) {
            // Converting into a second VARIANT leaves the result as the server returned it; each
            // is then cleared on its own. A value that is not a number is printed as such and
            // still counts as a successful get.
            VARIANT asDouble;
            VariantInit(&asDouble);
            if (SUCCEEDED(VariantChangeType(&asDouble, &result, 0, VT_R8)))
                std::printf("%s=%s\n", name.c_str(), ShortestText(asDouble.dblVal).c_str());
            else
                std::printf("%s=(not a number)\n", name.c_str());
            VariantClear(&asDouble);
        }
        VariantClear(&result);
    }
    const bool succeeded = SUCCEEDED(hr);
    if (!succeeded) PrintFailure(hr, exception);
    // Only after PrintFailure has read the strings may they be freed.
    ClearException(exception);
    return succeeded;
}

int Run(int argc, char** argv) {
    CLSID clsid{};
    // CLSIDFromString takes a ProgID as well as the form in braces, so both kinds of argument need
    // just this call.
    HRESULT hr = CLSIDFromString(Widen(argv[1]).c_str(), &clsid);
    if (FAILED(hr)) {
        std::fprintf(stderr, "%s: cannot find the class %s: %s\n", ToolName, argv[1], ResultText(hr).c_str());
        return ExitFailure;
    }
    IDispatch* object = nullptr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object));
    if (FAILED(hr)) {
        std::fprintf(stderr, "%s: cannot create %s: 0x%08X: %s\n", ToolName, argv[1], unsigned(hr),
                     ResultText(hr).c_str());
        return ExitFailure;
    }
    bool allSucceeded = true;
    // RunArgument stands on the left of && so that it runs even after an earlier failure; the
    // other way round, the first error would skip the remaining arguments.
    for (int i = 2; i < argc; ++i) allSucceeded = RunArgument(object, argv[i]) && allSucceeded;
    object->Release();
    std::fflush(stdout);
    return allSucceeded ? ExitOk : ExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: automate PROGID-or-CLSID [Name=value | Name]...\n");
        return ExitUsage;
    }
    CoInitialize(nullptr);
    // Run has released its object when it returns, as it must be before CoUninitialize.
    const int status = Run(argc, argv);
    CoUninitialize();
    return status;
}
