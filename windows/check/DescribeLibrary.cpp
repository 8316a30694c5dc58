// Describes what a Windows client sees of VEMRACore.dll without loading it as
// code: `vemra_describe resources FILE` prints the version information, the
// string table entry and the languages of the resources; `vemra_describe
// typelib FILE` prints the type library in the component server's own text
// form of it, so that the two can be compared line by line.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

namespace {

// A length of -1 means the text is null-terminated: the converted size then counts the terminator,
// which is cut off at the end, so "abc" gives size 4 and returns 3 characters. An explicit length
// has no terminator to cut. Null text, and a length of 0, for which the conversion fails, both
// give an empty string.
std::string Narrow(const wchar_t* text, int length = -1) {
    if (!text) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    if (length < 0) out.resize(out.size() - 1);
    return out;
}

std::string Braced(REFGUID guid) {
    // A GUID in braces takes 38 characters and a terminator, so 64 is ample.
    wchar_t text[64] = {};
    StringFromGUID2(guid, text, 64);
    return Narrow(text);
}

// ---- Resources ---------------------------------------------------------------------

constexpr WORD UkEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK);

// The order here is the order of the printed lines.
const wchar_t* const VersionStrings[] = {L"FileDescription",  L"FileVersion", L"InternalName",  L"OLESelfRegister",
                                         L"OriginalFilename", L"ProductName", L"ProductVersion"};

// Returns 1 when the version block is absent or unreadable, which ends DescribeResources before it
// opens the module. A missing string inside the block is only reported as missing and does not
// change the result.
int DescribeVersion(const wchar_t* file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0) {
        std::printf("no version information\n");
        return 1;
    }
    // VerQueryValueW returns pointers into this block, so it must outlive every use of value
    // below.
    std::string block(size, '\0');
    if (!GetFileVersionInfoW(file, 0, size, block.data())) return 1;
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        // Each DWORD packs two parts of the version, high word first: 0x00020001 prints as 2,1.
        std::printf("FILEVERSION %u,%u,%u,%u\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                    HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
        std::printf("PRODUCTVERSION %u,%u,%u,%u\n", HIWORD(fixed->dwProductVersionMS),
                    LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                    LOWORD(fixed->dwProductVersionLS));
    }
    // The value is an array of language and code page pairs, four bytes each; the first pair is
    // printed, the language in hexadecimal and the code page in decimal.
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
        const auto* pair = static_cast<const WORD*>(value);
        std::printf("Translation 0x%04x %u\n", pair[0], pair[1]);
    }
    for (const wchar_t* name : VersionStrings) {
        // The key is the language and code page in hexadecimal, 0809 for UK English and 04b0 for
        // 1200, Unicode. It is fixed, so strings stored under another pair print as missing
        // whatever Translation said.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\080904b0\\") + name;
        if (VerQueryValueW(block.data(), path.c_str(), &value, &length))
            std::printf("%s \"%s\"\n", Narrow(name).c_str(),
                        Narrow(static_cast<const wchar_t*>(value), length > 0 ? int(length) - 1 : 0).c_str());
        else
            std::printf("%s missing\n", Narrow(name).c_str());
    }
    return 0;
}

// Resource types by number: 16 version information, 6 string table.
void DescribeResource(HMODULE module, const wchar_t* type, const wchar_t* name, const char* label) {
    // 2057 is UkEnglish in decimal: sublanguage 2 shifted left by 10 bits, plus language 9. The
    // label and the constant must change together.
    std::printf("%s in language 2057: %s\n", label, FindResourceExW(module, type, name, UkEnglish) ? "yes" : "no");
}

int DescribeResources(const wchar_t* file) {
    if (DescribeVersion(file) != 0) return 1;
    // Mapped as data, the library runs no entry point and loads no dependencies, yet its resources
    // can still be found.
    HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        std::printf("cannot open the file's resources\n");
        return 1;
    }
    wchar_t text[256] = {};
    // The return value is the number of characters without the terminator. It is 0 when the string
    // is absent, which prints as an empty pair of quotes.
    const int length = LoadStringW(module, 100, text, 256);
    std::printf("String 100 \"%s\"\n", Narrow(text, length).c_str());
    DescribeResource(module, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(VS_VERSION_INFO), "Version information");
    // String tables are stored in blocks of 16, numbered from 1. String 100 lies in block 100 / 16
    // + 1 = 7, which holds 96 to 111.
    DescribeResource(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(100 / 16 + 1), "String table");
    DescribeResource(module, L"TYPELIB", MAKEINTRESOURCEW(1), "TYPELIB 1");
    FreeLibrary(module);
    return 0;
}

// ---- Type library ------------------------------------------------------------------

// stdole, the OLE automation library that declares IDispatch.
constexpr GUID StdOleLibid = {0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// With MEMBERID_NIL the name is the type's own, otherwise that of the member. The caller of
// GetDocumentation owns the returned string, so it is freed once copied. A failure gives "?",
// which keeps the printed line's fields in place.
std::string Name(ITypeInfo* info, MEMBERID member = MEMBERID_NIL) {
    BSTR name = nullptr;
    if (FAILED(info->GetDocumentation(member, &name, nullptr, nullptr, nullptr))) return "?";
    std::string out = Narrow(name);
    SysFreeString(name);
    return out;
}

std::string HelpString(ITypeInfo* info, MEMBERID member) {
    BSTR help = nullptr;
    if (FAILED(info->GetDocumentation(member, nullptr, &help, nullptr, nullptr))) return "?";
    std::string out = Narrow(help);
    SysFreeString(help);
    return out;
}

std::string HelpString(ITypeLib* library) {
    BSTR help = nullptr;
    // Index -1 asks for the library's own documentation instead of that of one of its types.
    if (FAILED(library->GetDocumentation(-1, nullptr, &help, nullptr, nullptr))) return "?";
    std::string out = Narrow(help);
    SysFreeString(help);
    return out;
}

const char* SystemName(SYSKIND kind) {
    switch (kind) {
        case SYS_WIN16:
            return "win16";
        case SYS_WIN32:
            return "win32";
        case SYS_WIN64:
            return "win64";
        default:
            return "?";
    }
}

// One pointer level is looked through, so the double* that a get returns its value through and the
// double that a put takes both print as "double". Other types print as "?".
const char* TypeName(const TYPEDESC& type) {
    const TYPEDESC& base = type.vt == VT_PTR ? *type.lptdesc : type;
    return base.vt == VT_R8 ? "double" : "?";
}

// The type info that `info` refers to at implemented-type index `index`.
ITypeInfo* Referenced(ITypeInfo* info, UINT index) {
    // An implemented type is reached in two steps, from index to reference handle and from handle
    // to type info. The caller must release the result, which is null if either step fails. Index
    // 0 is an interface's base or a coclass's first interface; -1 leads from one half of a dual
    // interface to the other.
    HREFTYPE reference = 0;
    ITypeInfo* referenced = nullptr;
    if (FAILED(info->GetRefTypeOfImplType(index, &reference))) return nullptr;
    if (FAILED(info->GetRefTypeInfo(reference, &referenced))) return nullptr;
    return referenced;
}

bool DeclaredInStdOle(ITypeInfo* info) {
    ITypeLib* library = nullptr;
    UINT index = 0;
    if (FAILED(info->GetContainingTypeLib(&library, &index))) return false;
    TLIBATTR* attributes = nullptr;
    bool stdole = false;
    if (SUCCEEDED(library->GetLibAttr(&attributes))) {
        // The library is recognised by its GUID, so neither its file name nor its version matters.
        stdole = IsEqualGUID(attributes->guid, StdOleLibid);
        library->ReleaseTLibAttr(attributes);
    }
    library->Release();
    return stdole;
}

// Prints one line per function: kind, name, DISPID, vtable slot, type, parameter and help string.
// The slot is the byte offset divided by the pointer size, so offset 56 with 8-byte pointers is
// slot 7, the first after IDispatch's seven methods. A function whose description cannot be read
// is left out.
void DescribeFunctions(ITypeInfo* vtableInfo) {
    TYPEATTR* attributes = nullptr;
    if (FAILED(vtableInfo->GetTypeAttr(&attributes))) return;
    for (UINT i = 0; i < attributes->cFuncs; ++i) {
        FUNCDESC* function = nullptr;
        if (FAILED(vtableInfo->GetFuncDesc(i, &function))) continue;
        const bool get = function->invkind == INVOKE_PROPERTYGET;
        const bool put = function->invkind == INVOKE_PROPERTYPUT;
        BSTR names[2] = {};
        UINT count = 0;
        // The first name is the function's own and the second its first parameter's. count says
        // how many were filled in, and so how many must be freed below.
        vtableInfo->GetNames(function->memid, names, 2, &count);
        const std::string parameter = count > 1 ? Narrow(names[1]) : "?";
        // The parameter array is read only when there is exactly one parameter; any other count
        // prints "?".
        const char* type = function->cParams == 1 ? TypeName(function->lprgelemdescParam[0].tdesc) : "?";
        // A get and its put share the DISPID; the help string is the property's, given on the get.
        std::printf("%s %s %ld %d %s %s \"%s\"\n",
                    get   ? "propget"
                    : put ? "propput"
                          : "method",
                    Narrow(names[0]).c_str(), long(function->memid), int(function->oVft / short(sizeof(void*))), type,
                    parameter.c_str(), get ? HelpString(vtableInfo, function->memid).c_str() : "");
        for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
        vtableInfo->ReleaseFuncDesc(function);
    }
    vtableInfo->ReleaseTypeAttr(attributes);
}

void DescribeCoclass(ITypeInfo* info, const TYPEATTR& attributes) {
    // The interface at index 0 is printed as the coclass's default.
    ITypeInfo* defaultInterface = Referenced(info, 0);
    std::printf("coclass %s %s \"%s\" %s\n", Name(info).c_str(), Braced(attributes.guid).c_str(),
                HelpString(info, MEMBERID_NIL).c_str(), defaultInterface ? Name(defaultInterface).c_str() : "?");
    if (defaultInterface) defaultInterface->Release();
}

// A dual interface appears as its dispatch half; its vtable half (index -1)
// holds the slots.
void DescribeInterface(ITypeInfo* info, const TYPEATTR& attributes) {
    // If the interface is not dual, or its vtable half cannot be reached, info itself is
    // described. Name, GUID and help string come from info in either case, while the base and the
    // functions come from the half chosen here.
    ITypeInfo* vtableInfo = (attributes.wTypeFlags & TYPEFLAG_FDUAL) ? Referenced(info, UINT(-1)) : nullptr;
    ITypeInfo* described = vtableInfo ? vtableInfo : info;
    ITypeInfo* base = Referenced(described, 0);
    std::printf("interface %s %s %s%s \"%s\"\n", Name(info).c_str(), Braced(attributes.guid).c_str(),
                (attributes.wTypeFlags & TYPEFLAG_FDUAL) ? "dual " : "", base ? Name(base).c_str() : "?",
                HelpString(info, MEMBERID_NIL).c_str());
    if (base) base->Release();
    DescribeFunctions(described);
    // described may point to the same object as vtableInfo, so this release has to follow
    // DescribeFunctions. info belongs to the caller and is not released here.
    if (vtableInfo) vtableInfo->Release();
}

// The library that declares `info`'s base interface, in the platform's form.
void DescribeImport(ITypeLib* library) {
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        if (FAILED(library->GetTypeInfo(i, &info))) continue;
        // Types without a second half, such as coclasses, give null here and are passed over.
        ITypeInfo* vtableInfo = Referenced(info, UINT(-1));
        ITypeInfo* base = vtableInfo ? Referenced(vtableInfo, 0) : nullptr;
        if (base) {
            std::printf("importlib %s\n", DeclaredInStdOle(base) ? "stdole2.tlb" : "?");
            base->Release();
        }
        if (vtableInfo) vtableInfo->Release();
        info->Release();
        // The first base found settles the import, so at most one importlib line is printed. The
        // pointer has already been released and serves only as a flag here.
        if (base) return;
    }
}

int DescribeTypeLib(const wchar_t* file) {
    ITypeLib* library = nullptr;
    // REGKIND_NONE loads the library without registering it, so describing a file leaves the
    // registry as it was.
    const HRESULT hr = LoadTypeLibEx(file, REGKIND_NONE, &library);
    if (FAILED(hr)) {
        std::printf("LoadTypeLibEx failed: 0x%08lx\n", static_cast<unsigned long>(hr));
        return 1;
    }
    TLIBATTR* attributes = nullptr;
    if (FAILED(library->GetLibAttr(&attributes))) return 1;
    BSTR name = nullptr;
    library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
    std::printf("VEMRA-TYPELIB 1\n");
    std::printf("library %s %s %u.%u %lu %s \"%s\"\n", Narrow(name).c_str(), Braced(attributes->guid).c_str(),
                attributes->wMajorVerNum, attributes->wMinorVerNum, static_cast<unsigned long>(attributes->lcid),
                SystemName(attributes->syskind), HelpString(library).c_str());
    // If the name could not be read this is still null, which Narrow turns into empty text and
    // SysFreeString accepts.
    SysFreeString(name);
    library->ReleaseTLibAttr(attributes);
    // The import line comes between the library line and the types, and line-by-line comparison
    // depends on that order.
    DescribeImport(library);
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        if (FAILED(library->GetTypeInfo(i, &info))) continue;
        TYPEATTR* typeAttributes = nullptr;
        // The attributes are lent to the describing functions by reference and must stay
        // unreleased until those return. Kinds other than coclasses and interfaces, such as
        // enumerations, print nothing.
        if (SUCCEEDED(info->GetTypeAttr(&typeAttributes))) {
            if (typeAttributes->typekind == TKIND_COCLASS)
                DescribeCoclass(info, *typeAttributes);
            else if (typeAttributes->typekind == TKIND_DISPATCH || typeAttributes->typekind == TKIND_INTERFACE)
                DescribeInterface(info, *typeAttributes);
            info->ReleaseTypeAttr(typeAttributes);
        }
        info->Release();
    }
    library->Release();
    return 0;
}

}  // namespace

int main() {
    int argc = 0;
    // The arguments are taken as UTF-16 from the command line itself, so a file name outside the
    // ANSI code page arrives intact. The count of 3 includes the program's name.
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3) {
        std::printf("usage: vemra_describe resources|typelib FILE\n");
        return 2;
    }
    const std::wstring what = argv[1];
    // An unknown first word leaves the exit status at 2, as for wrong usage; a failed description
    // gives 1 and a completed one 0.
    int result = 2;
    if (what == L"resources")
        result = DescribeResources(argv[2]);
    else if (what == L"typelib")
        result = DescribeTypeLib(argv[2]);
    // The array and its strings are one allocation, so a single call frees them, after the last
    // use of argv[2].
    LocalFree(argv);
    return result;
}
