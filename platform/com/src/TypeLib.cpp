// Type libraries: loading (from a .tlb file or a library file's "TYPELIB"
// resource), registration under HKEY_CLASSES_ROOT\TypeLib, and ITypeLib /
// ITypeInfo objects that serve GetIDsOfNames and Invoke of dual interfaces
// from their description.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <elf.h>

#include <oleauto.h>

#include "platform/comobject/ComObject.h"
#include "platform/files/WholeFile.h"
#include "platform/text/AsciiText.h"
#include "Guid.h"
#include "Registry.h"
#include "Text.h"
#include "TypeLibFormat.h"

namespace vemra::platform {
namespace {

constexpr const char* TypeLibResourceSection = ".rsrc.TYPELIB.1";
// The standard marshaller of Automation-compatible interfaces.
constexpr const char* AutomationProxyStub = "{00020424-0000-0000-C000-000000000046}";

// The contents of a named section of a 64-bit ELF file, or nothing.
std::optional<std::string_view> ElfSection(std::string_view file, std::string_view wanted) {
    // The headers are copied out with memcpy because nothing promises that the view's bytes are
    // aligned for them. LoadTypeLib matches the ELF magic before it calls this. The returned view
    // points into file, so that buffer must outlive it.
    Elf64_Ehdr header;
    if (file.size() < sizeof header) return std::nullopt;
    std::memcpy(&header, file.data(), sizeof header);
    // sectionAt steps by sizeof(Elf64_Shdr), so a table with another entry size is refused, as is
    // a 32-bit file.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)) return std::nullopt;
    // Copies one section header after checking that the header and the section's contents lie
    // inside the file. With e_shoff 4096 and 64-byte headers, index 3 is read at 4096 + 3 * 64 =
    // 4288. The test against e_shoff catches a sum that wrapped round.
    const auto sectionAt = [&](std::size_t index, Elf64_Shdr& section) {
        const std::size_t offset = header.e_shoff + index * sizeof(Elf64_Shdr);
        if (offset + sizeof section > file.size() || offset < header.e_shoff) return false;
        std::memcpy(&section, file.data() + offset, sizeof section);
        // The size is compared with the room left after sh_offset, because adding the two could
        // overflow.
        return section.sh_offset <= file.size() && section.sh_size <= file.size() - section.sh_offset;
    };
    Elf64_Shdr names;
    if (header.e_shstrndx >= header.e_shnum || !sectionAt(header.e_shstrndx, names)) return std::nullopt;
    const std::string_view nameTable = file.substr(names.sh_offset, names.sh_size);
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        // A header that fails these checks is passed over and the search goes on.
        if (!sectionAt(i, section) || section.sh_name >= nameTable.size()) continue;
        const std::string_view rest = nameTable.substr(section.sh_name);
        // Names are zero-terminated inside the table; if the last one has no terminator, find
        // gives npos and the rest of the table is taken as the name. An SHT_NOBITS section takes
        // up no bytes in the file, so it has no contents to return.
        if (rest.substr(0, rest.find('\0')) == wanted && section.sh_type != SHT_NOBITS)
            return file.substr(section.sh_offset, section.sh_size);
    }
    return std::nullopt;
}

// The comparison helper works on narrow text, so both names are converted first. IsName and
// GetIDsOfNames use this to accept names that differ in case.
bool SameName(std::u16string_view a, std::u16string_view b) {
    return vemra::text::EqualsIgnoreCase(ToUtf8(a), ToUtf8(b));
}

// The length is passed on, so text need not be zero-terminated. Empty text gives an allocated BSTR
// of length 0; a null result means that memory ran out.
BSTR NewBstr(std::u16string_view text) {
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// A null out means the caller does not want this string, which counts as success. Otherwise the
// caller owns the BSTR and must free it.
HRESULT OptionalBstr(BSTR* out, std::u16string_view text) {
    if (!out) return S_OK;
    *out = NewBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// TypeInfo holds a TypeLib pointer and TypeLib creates TypeInfo objects, so one of them has to be
// declared ahead. TypeInfo's bodies that use the library stand after TypeLib's definition for the
// same reason.
class TypeLib;

// A view of one type in a library: it stores the library and an index and reads the rest from the
// library's description. Coclasses and dispatch interfaces share this class, so methods that suit
// one of them check Type().kind first.
class TypeInfo final : public com::ComObject<TypeInfo, com::AtomicCount, com::Implements<ITypeInfo, IID_ITypeInfo>> {
public:
    // index must be below the library's type count; TypeLib::GetTypeInfo checks this before it
    // constructs the object.
    TypeInfo(TypeLib* library, UINT index);
    ~TypeInfo();

    STDMETHODIMP GetTypeAttr(TYPEATTR** ppTypeAttr) override;
    STDMETHODIMP GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
    STDMETHODIMP GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override;
    STDMETHODIMP GetVarDesc(UINT, VARDESC**) override { return E_NOTIMPL; }
    STDMETHODIMP GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) override;
    STDMETHODIMP GetRefTypeOfImplType(UINT index, HREFTYPE* refType) override;
    STDMETHODIMP GetImplTypeFlags(UINT, INT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* memIds) override;
    STDMETHODIMP Invoke(PVOID instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excepInfo, UINT* argErr) override;
    STDMETHODIMP GetDocumentation(MEMBERID memid, BSTR* name, BSTR* docString, DWORD* helpContext,
                                  BSTR* helpFile) override;
    STDMETHODIMP GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetRefTypeInfo(HREFTYPE refType, ITypeInfo** typeInfo) override;
    STDMETHODIMP AddressOfMember(MEMBERID, INVOKEKIND, PVOID*) override { return E_NOTIMPL; }
    STDMETHODIMP CreateInstance(IUnknown*, REFIID, PVOID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainingTypeLib(ITypeLib** library, UINT* index) override;
    // Frees what GetTypeAttr got from new, so the two must use matching allocation. The same holds
    // for ReleaseFuncDesc and GetFuncDesc.
    STDMETHODIMP_(void) ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
    STDMETHODIMP_(void) ReleaseFuncDesc(FUNCDESC* desc) override { delete desc; }
    STDMETHODIMP_(void) ReleaseVarDesc(VARDESC*) override {}

private:
    // The reference stays valid while this object lives, since the library is held and its
    // description does not change after construction.
    const TypeLibType& Type() const;
    const TypeLibMember* FindMember(MEMBERID memid, INVOKEKIND kind) const;
    HRESULT InvokeGet(void* instance, const TypeLibMember& member, DISPPARAMS* params, VARIANT* result);
    HRESULT InvokePut(void* instance, const TypeLibMember& member, DISPPARAMS* params, UINT* argErr);

    // A counted reference, taken in the constructor and given up in the destructor. A client may
    // therefore release the ITypeLib and go on using the ITypeInfo.
    TypeLib* library_;
    UINT index_;
};

// Owns the parsed description that its TypeInfo objects read. It keeps no list of them, so no
// reference cycle arises, and asking twice for the same index gives two separate objects.
class TypeLib final : public com::ComObject<TypeLib, com::AtomicCount, com::Implements<ITypeLib, IID_ITypeLib>> {
public:
    explicit TypeLib(TypeLibDescription description) : description_(std::move(description)) {}

    const TypeLibDescription& Description() const { return description_; }

    STDMETHODIMP_(UINT) GetTypeInfoCount() override { return static_cast<UINT>(description_.types.size()); }
    // The new object goes out without an AddRef: the reference it is created with passes to the
    // caller, who ends it with one Release, as RegisterTypeLib does.
    STDMETHODIMP GetTypeInfo(UINT index, ITypeInfo** typeInfo) override {
        if (!typeInfo) return E_INVALIDARG;
        *typeInfo = nullptr;
        if (index >= description_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        *typeInfo = new (std::nothrow) TypeInfo(this, index);
        return *typeInfo ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP GetTypeInfoType(UINT index, TYPEKIND* kind) override {
        if (!kind) return E_INVALIDARG;
        if (index >= description_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        *kind = description_.types[index].kind;
        return S_OK;
    }
    // A linear search in which the first type with the guid wins; GetTypeInfo then creates the
    // object.
    STDMETHODIMP GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** typeInfo) override {
        if (!typeInfo) return E_INVALIDARG;
        *typeInfo = nullptr;
        for (UINT i = 0; i < description_.types.size(); ++i)
            if (description_.types[i].guid == guid) return GetTypeInfo(i, typeInfo);
        return TYPE_E_ELEMENTNOTFOUND;
    }
    // The caller gets a separate copy and returns it through ReleaseTLibAttr, which deletes it.
    STDMETHODIMP GetLibAttr(TLIBATTR** attr) override {
        if (!attr) return E_INVALIDARG;
        *attr =
            new (std::nothrow) TLIBATTR{description_.guid,         description_.lcid,         description_.sysKind,
                                        description_.majorVersion, description_.minorVersion, LIBFLAG_FHASDISKIMAGE};
        return *attr ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
    STDMETHODIMP GetDocumentation(INT index, BSTR* name, BSTR* docString, DWORD* helpContext, BSTR* helpFile) override {
        // Index -1 stands for the library itself, 0 and up for its types. The count is cast to INT
        // because in an unsigned comparison -1 would become a huge number and be refused.
        if (index < -1 || index >= static_cast<INT>(description_.types.size())) return TYPE_E_ELEMENTNOTFOUND;
        const bool ofLibrary = index == -1;
        const auto& itemName = ofLibrary ? description_.name : description_.types[index].name;
        const auto& itemHelp = ofLibrary ? description_.helpString : description_.types[index].helpString;
        // The optional outputs are cleared before the first allocation, so docString is null if
        // allocating the name fails.
        if (helpContext) *helpContext = 0;
        if (helpFile) *helpFile = nullptr;
        if (docString) *docString = nullptr;
        HRESULT hr = OptionalBstr(name, itemName);
        if (SUCCEEDED(hr)) hr = OptionalBstr(docString, itemHelp);
        return hr;
    }
    // Looks at type names and member names, ignoring case; parameter names are not searched.
    STDMETHODIMP IsName(LPOLESTR name, ULONG, BOOL* found) override {
        if (!name || !found) return E_INVALIDARG;
        *found = FALSE;
        for (const auto& type : description_.types) {
            if (SameName(type.name, name)) *found = TRUE;
            for (const auto& member : type.members)
                if (SameName(member.name, name)) *found = TRUE;
        }
        return S_OK;
    }
    STDMETHODIMP FindName(LPOLESTR, ULONG, ITypeInfo**, MEMBERID*, USHORT*) override { return E_NOTIMPL; }
    STDMETHODIMP_(void) ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

private:
    TypeLibDescription description_;
};

TypeInfo::TypeInfo(TypeLib* library, UINT index) : library_(library), index_(index) {
    library_->AddRef();
}
TypeInfo::~TypeInfo() {
    library_->Release();
}

const TypeLibType& TypeInfo::Type() const {
    return library_->Description().types[index_];
}

// A getter and a setter may share one id, so the kind is needed to tell them apart. ParseTypeLib
// refuses a second member with the same id and kind, so at most one fits. The pointer leads into
// the library's description and is not owned by the caller.
const TypeLibMember* TypeInfo::FindMember(MEMBERID memid, INVOKEKIND kind) const {
    for (const auto& member : Type().members)
        if (member.id == memid && member.kind == kind) return &member;
    return nullptr;
}

HRESULT TypeInfo::GetTypeAttr(TYPEATTR** ppTypeAttr) {
    if (!ppTypeAttr) return E_INVALIDARG;
    const auto& type = Type();
    // The braces zero the structure, so fields not set below read as 0.
    auto* attr = new (std::nothrow) TYPEATTR{};
    if (!attr) return E_OUTOFMEMORY;
    attr->guid = type.guid;
    attr->lcid = library_->Description().lcid;
    attr->memidConstructor = DISPID_UNKNOWN;
    attr->memidDestructor = DISPID_UNKNOWN;
    attr->typekind = type.kind;
    // A property with a getter and a setter counts as two functions, which matches the indexes
    // GetFuncDesc accepts.
    attr->cFuncs = static_cast<WORD>(type.members.size());
    // GetRefTypeOfImplType keeps to this count: it accepts index 0 and refuses others.
    attr->cImplTypes = 1;
    // The size covers the three slots of IUnknown and the four of IDispatch: 7 * 8 = 56 bytes with
    // 64-bit pointers. The type's own members are not included.
    attr->cbSizeVft = static_cast<WORD>(7 * sizeof(void*));
    attr->cbAlignment = static_cast<WORD>(alignof(void*));
    attr->wTypeFlags = type.flags;
    attr->wMajorVerNum = library_->Description().majorVersion;
    attr->wMinorVerNum = library_->Description().minorVersion;
    *ppTypeAttr = attr;
    return S_OK;
}

HRESULT TypeInfo::GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) {
    if (!ppFuncDesc) return E_INVALIDARG;
    *ppFuncDesc = nullptr;
    const auto& members = Type().members;
    if (index >= members.size()) return TYPE_E_ELEMENTNOTFOUND;
    // The last field is the slot's byte offset in the vtable: with 8-byte pointers, slot 9 gives
    // 72. The parser's limit of 1024 members keeps the highest slot at 7 + 1023 = 1030, so the
    // largest offset, 8240, fits a SHORT.
    const TypeLibMember& member = members[index];
    *ppFuncDesc = new (std::nothrow) FUNCDESC{member.id, FUNC_PUREVIRTUAL, member.kind,
                                              static_cast<SHORT>(member.kind == INVOKE_PROPERTYPUT ? 1 : 0),
                                              static_cast<SHORT>(member.slot * static_cast<int>(sizeof(void*)))};
    return *ppFuncDesc ? S_OK : E_OUTOFMEMORY;
}

// Gives the member's name and, for a setter, its parameter's name as well. The getter is looked up
// first, so a property that has both yields one name, while one with just a setter yields two if
// maxNames allows. The caller frees the strings.
HRESULT TypeInfo::GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) {
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    const TypeLibMember* member = FindMember(memid, INVOKE_PROPERTYGET);
    if (!member) member = FindMember(memid, INVOKE_PROPERTYPUT);
    if (!member) return TYPE_E_ELEMENTNOTFOUND;
    if (maxNames > 0) names[(*count)++] = NewBstr(member->name);
    if (maxNames > 1 && member->kind == INVOKE_PROPERTYPUT) names[(*count)++] = NewBstr(member->parameterName);
    return S_OK;
}

// The value is a token that the caller hands to GetRefTypeInfo; the interface is not looked up
// until then.
HRESULT TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* refType) {
    if (!refType) return E_INVALIDARG;
    if (index != 0) return TYPE_E_ELEMENTNOTFOUND;
    *refType = 0;
    return S_OK;
}

// Reference 0 is a coclass's default interface.
HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE refType, ITypeInfo** typeInfo) {
    if (!typeInfo) return E_INVALIDARG;
    *typeInfo = nullptr;
    if (refType != 0 || Type().kind != TKIND_COCLASS) return TYPE_E_ELEMENTNOTFOUND;
    const auto& types = library_->Description().types;
    // related holds the default interface's name as text. It is resolved here and not while
    // parsing, so a coclass may be declared before its interface. The match is exact, unlike
    // SameName, and a name that fits no interface ends in TYPE_E_ELEMENTNOTFOUND.
    for (UINT i = 0; i < types.size(); ++i)
        if (types[i].kind == TKIND_DISPATCH && types[i].name == Type().related)
            return library_->GetTypeInfo(i, typeInfo);
    return TYPE_E_ELEMENTNOTFOUND;
}

// names[0] is the member and the rest are its parameters. For a setter Width with id 5 and
// parameter value, the names "width" and "value" give 5 and 0. An unknown parameter keeps
// DISPID_UNKNOWN and makes the call fail, but the other ids are still filled in.
HRESULT TypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* memIds) {
    if (!names || !memIds || count == 0) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) memIds[i] = DISPID_UNKNOWN;
    const TypeLibMember* found = nullptr;
    // The loop does not stop at a hit, so the last member with this name counts. When a getter and
    // a setter share name and id, the id is the same either way, but parameter names are checked
    // against the later one.
    for (const auto& member : Type().members)
        if (names[0] && SameName(member.name, names[0])) found = &member;
    if (!found) return DISP_E_UNKNOWNNAME;
    memIds[0] = found->id;
    bool allKnown = true;
    for (UINT i = 1; i < count; ++i) {
        // A member has one parameter name, so the id given is its position, 0.
        if (names[i] && SameName(found->parameterName, names[i]))
            memIds[i] = 0;
        else
            allKnown = false;
    }
    return allKnown ? S_OK : DISP_E_UNKNOWNNAME;
}

// Calls the getter directly through the vtable. instance must point to the very interface this
// type describes: the slot is an index into that interface's table, and the function there is
// called as HRESULT(double*).
HRESULT TypeInfo::InvokeGet(void* instance, const TypeLibMember& member, DISPPARAMS* params, VARIANT* result) {
    if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    using Getter = HRESULT(STDMETHODCALLTYPE*)(void*, double*);
    // A COM object begins with its vtable pointer, so instance is dereferenced once to reach the
    // table and the slot then picks the function. Slot 7 is the first after IDispatch's.
    const auto getter = reinterpret_cast<Getter>((*static_cast<void***>(instance))[member.slot]);
    double value = 0.0;
    const HRESULT hr = getter(instance, &value);
    // With a null result the getter has still run and its value is dropped. VariantClear frees
    // what the caller's variant held, so that variant must be initialised beforehand. After a
    // failure it is left untouched.
    if (SUCCEEDED(hr) && result) {
        VariantClear(result);
        result->vt = VT_R8;
        result->dblVal = value;
    }
    return hr;
}

// Expects exactly one argument, named DISPID_PROPERTYPUT, which is how Automation marks the new
// value of a property.
HRESULT TypeInfo::InvokePut(void* instance, const TypeLibMember& member, DISPPARAMS* params, UINT* argErr) {
    if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
        return DISP_E_PARAMNOTFOUND;
    // Converting into a local leaves the caller's argument as it was and lets a client pass an
    // integer 3, which arrives as 3.0. A VT_R8 variant owns no memory, so it needs no VariantClear
    // afterwards.
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT conversion = VariantChangeType(&converted, &params->rgvarg[0], 0, VT_R8);
    if (FAILED(conversion)) {
        // Index 0 in rgvarg is the one argument there is.
        if (argErr) *argErr = 0;
        return conversion;
    }
    using Setter = HRESULT(STDMETHODCALLTYPE*)(void*, double);
    const auto setter = reinterpret_cast<Setter>((*static_cast<void***>(instance))[member.slot]);
    return setter(instance, converted.dblVal);
}

// A failure of the member comes back as DISP_E_EXCEPTION with the thread's
// error record copied into EXCEPINFO, as Automation clients expect.
HRESULT TypeInfo::Invoke(PVOID instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excepInfo, UINT* argErr) {
    if (!instance || !params || (params->cArgs > 0 && !params->rgvarg)) return E_INVALIDARG;
    if (Type().kind != TKIND_DISPATCH) return TYPE_E_ELEMENTNOTFOUND;
    // A put flag wins when both kinds are set. PROPERTYPUTREF finds the same member as
    // PROPERTYPUT, and METHOD is served by the getter, so a client that sends METHOD and
    // PROPERTYGET together reads the property.
    const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    const bool get = flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD);
    const TypeLibMember* member = put   ? FindMember(memid, INVOKE_PROPERTYPUT)
                                  : get ? FindMember(memid, INVOKE_PROPERTYGET)
                                        : nullptr;
    if (!member) return DISP_E_MEMBERNOTFOUND;
    // Clears a record left on this thread by an earlier call. Without this, a member that fails
    // without setting a record could be reported with an old description.
    SetErrorInfo(0, nullptr);
    const HRESULT hr =
        put ? InvokePut(instance, *member, params, argErr) : InvokeGet(instance, *member, params, result);
    // Codes such as DISP_E_BADPARAMCOUNT (0x8002000E) have facility 2 and concern the call itself,
    // so they go back unchanged. E_FAIL (0x80004005) has facility 0 and takes the exception path
    // below. Without excepInfo there is nowhere to put details, so the member's own code is
    // returned.
    if (SUCCEEDED(hr) || !excepInfo || HRESULT_FACILITY(hr) == 2 /* FACILITY_DISPATCH */) return hr;
    // Zeroing first leaves the strings null when no record is found. scode keeps the member's
    // code, which the return value no longer shows.
    std::memset(excepInfo, 0, sizeof *excepInfo);
    excepInfo->scode = hr;
    IErrorInfo* record = nullptr;
    // GetErrorInfo takes the record off the thread and hands over its reference, hence the Release
    // below. The strings pass to the caller of Invoke, who frees them.
    if (GetErrorInfo(0, &record) == S_OK && record) {
        record->GetSource(&excepInfo->bstrSource);
        record->GetDescription(&excepInfo->bstrDescription);
        record->GetHelpFile(&excepInfo->bstrHelpFile);
        record->GetHelpContext(&excepInfo->dwHelpContext);
        record->Release();
    }
    return DISP_E_EXCEPTION;
}

HRESULT TypeInfo::GetDocumentation(MEMBERID memid, BSTR* name, BSTR* docString, DWORD* helpContext, BSTR* helpFile) {
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    if (name) *name = nullptr;
    if (docString) *docString = nullptr;
    // DISPID_UNKNOWN asks about the type itself; RegisterTypeLib reads interface names this way.
    if (memid == DISPID_UNKNOWN) {
        const HRESULT hr = OptionalBstr(name, Type().name);
        return SUCCEEDED(hr) ? OptionalBstr(docString, Type().helpString) : hr;
    }
    // The getter's texts are preferred; the setter's serve a property that has no getter.
    const TypeLibMember* member = FindMember(memid, INVOKE_PROPERTYGET);
    if (!member) member = FindMember(memid, INVOKE_PROPERTYPUT);
    if (!member) return TYPE_E_ELEMENTNOTFOUND;
    const HRESULT hr = OptionalBstr(name, member->name);
    return SUCCEEDED(hr) ? OptionalBstr(docString, member->helpString) : hr;
}

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** library, UINT* index) {
    if (!library) return E_INVALIDARG;
    // This reference belongs to the caller and is separate from the one this object holds.
    library_->AddRef();
    *library = library_;
    if (index) *index = index_;
    return S_OK;
}

// ---- Registry layout --------------------------------------------------------------

std::string VersionText(WORD major, WORD minor) {
    // Both parts are decimal, so 1 and 10 give "1.10". UnRegisterTypeLib compares this text with
    // the stored Version value, so both sides must use this function.
    return std::to_string(major) + "." + std::to_string(minor);
}

// Hexadecimal without prefix or padding: 1033 gives "409" and the neutral locale gives "0". At
// most eight digits and the terminator are needed, so the buffer suffices.
std::string LcidText(LCID lcid) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", unsigned(lcid));
    return buffer;
}

std::string VersionKey(const GUID& libId, WORD major, WORD minor) {
    return "TypeLib\\" + FormatBraceGuid(libId) + "\\" + VersionText(major, minor);
}

// "/opt/app/a.tlb" gives "/opt/app"; a path without a slash gives an empty string.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace
}  // namespace vemra::platform

using namespace vemra::platform;

// Reads the whole file, narrows text to the embedded resource if the file is an ELF library, and
// parses what is left. The caller owns the returned library.
HRESULT STDAPICALLTYPE LoadTypeLib(LPCOLESTR file, ITypeLib** ppTLib) {
    if (!file || !ppTLib) return E_INVALIDARG;
    *ppTLib = nullptr;
    std::string bytes;
    if (vemra::files::ReadWholeFile(ToUtf8(file), bytes) != 0) return TYPE_E_CANTLOADLIBRARY;
    std::string_view text = bytes;
    // The file's contents decide its kind, not its extension. substr shortens itself for a file
    // under four bytes, which then fails the comparison.
    if (text.substr(0, 4) == std::string_view(ELFMAG, SELFMAG)) {
        const auto resource = ElfSection(text, TypeLibResourceSection);
        if (!resource) return TYPE_E_CANTLOADLIBRARY;
        // This is a view into bytes, which must stay alive and unchanged until parsing is done.
        text = *resource;
    }
    std::string problem;
    auto description = ParseTypeLib(text, problem);
    // The parser's message is dropped and the start of the text picks the code: text that begins
    // with the magic is a damaged library, other text is not a library at all.
    if (!description)
        return text.substr(0, TypeLibMagic.size()) == TypeLibMagic ? TYPE_E_INVDATAREAD : TYPE_E_UNSUPFORMAT;
    *ppTLib = new (std::nothrow) TypeLib(std::move(*description));
    return *ppTLib ? S_OK : E_OUTOFMEMORY;
}

// The path registered for the library, for `lcid` or else for the neutral locale.
HRESULT STDAPICALLTYPE QueryPathOfRegTypeLib(REFGUID libId, USHORT major, USHORT minor, LCID lcid, BSTR* path) {
    if (!path) return E_INVALIDARG;
    *path = nullptr;
    std::shared_ptr<const RegistryStore> store;
    if (const LONG error = ReadRegistry(store); error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    const std::string versionKey = VersionKey(libId, major, minor);
    // A request for 1033 tries the subkeys "409\win32" and then "0\win32" of the version key. If
    // lcid is already 0, the same key is simply tried twice.
    for (const LCID candidate : {lcid, LCID(0)}) {
        const auto file =
            QueryValue(*store, versionKey + "\\" + LcidText(candidate) + "\\" + SysKindName(SYS_WIN32), "");
        if (file) {
            *path = NewBstr(ToUtf16(*file));
            return *path ? S_OK : E_OUTOFMEMORY;
        }
    }
    return TYPE_E_LIBNOTREGISTERED;
}

HRESULT STDAPICALLTYPE LoadRegTypeLib(REFGUID libId, WORD major, WORD minor, LCID lcid, ITypeLib** ppTLib) {
    if (!ppTLib) return E_INVALIDARG;
    *ppTLib = nullptr;
    BSTR path = nullptr;
    // The path string belongs to this function, so it is freed after loading whether or not that
    // succeeded.
    HRESULT hr = QueryPathOfRegTypeLib(libId, major, minor, lcid, &path);
    if (FAILED(hr)) return hr;
    hr = LoadTypeLib(path, ppTLib);
    SysFreeString(path);
    return hr;
}

HRESULT STDAPICALLTYPE RegisterTypeLib(ITypeLib* tlib, LPCOLESTR fullPath, LPCOLESTR helpDir) {
    if (!tlib || !fullPath) return E_INVALIDARG;
    TLIBATTR* attr = nullptr;
    HRESULT hr = tlib->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    // Copying the attributes lets the original go back at once, so later steps need no cleanup for
    // it.
    const TLIBATTR lib = *attr;
    tlib->ReleaseTLibAttr(attr);
    BSTR docString = nullptr;
    tlib->GetDocumentation(-1, nullptr, &docString, nullptr, nullptr);
    // If there is no help string, docString is still null; View turns that into empty text and
    // SysFreeString accepts it.
    const std::string description = ToUtf8(View(docString));
    SysFreeString(docString);

    struct InterfaceEntry {
        std::string iid, name;
    };
    // The interface data is gathered as plain strings before the update starts, so the callback
    // makes no calls on the type library and holds no COM references.
    std::vector<InterfaceEntry> interfaces;
    for (UINT i = 0; i < tlib->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        if (FAILED(tlib->GetTypeInfo(i, &info))) continue;
        TYPEATTR* typeAttr = nullptr;
        if (SUCCEEDED(info->GetTypeAttr(&typeAttr))) {
            // The parser gives coclasses flags of 0, so they are passed over here and just
            // interfaces get a key under Interface.
            if (typeAttr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)) {
                BSTR name = nullptr;
                info->GetDocumentation(DISPID_UNKNOWN, &name, nullptr, nullptr, nullptr);
                interfaces.push_back({FormatBraceGuid(typeAttr->guid), ToUtf8(View(name))});
                SysFreeString(name);
            }
            info->ReleaseTypeAttr(typeAttr);
        }
        info->Release();
    }

    const std::string libId = FormatBraceGuid(lib.guid);
    const std::string versionKey = VersionKey(lib.guid, lib.wMajorVerNum, lib.wMinorVerNum);
    const std::string path = ToUtf8(fullPath);
    // An absent helpDir falls back to the folder that holds the library.
    const std::string helpFolder = helpDir ? ToUtf8(helpDir) : FolderOf(path);
    const LONG error = UpdateRegistry([&](RegistryStore& store) -> LONG {
        // Writes one value, where an empty name means the key's default value. The key must be
        // created first, because the result of find is used without a check. Registering again
        // overwrites the same values.
        const auto set = [&](const std::string& key, const std::string& name, const std::string& value) {
            CreateKeyWithParents(store, key);
            store.find(key)->second.values[name] = value;
        };
        set(versionKey, "", description);
        set(versionKey + "\\FLAGS", "", "0");
        set(versionKey + "\\" + LcidText(lib.lcid) + "\\" + SysKindName(lib.syskind), "", path);
        set(versionKey + "\\HELPDIR", "", helpFolder);
        // The TypeLib subkey's default value and Version tie the interface to this library;
        // UnRegisterTypeLib searches for exactly these two.
        for (const auto& entry : interfaces) {
            const std::string key = "Interface\\" + entry.iid;
            set(key, "", entry.name);
            set(key + "\\ProxyStubClsid", "", AutomationProxyStub);
            set(key + "\\ProxyStubClsid32", "", AutomationProxyStub);
            set(key + "\\TypeLib", "", libId);
            set(key + "\\TypeLib", "Version", VersionText(lib.wMajorVerNum, lib.wMinorVerNum));
        }
        return ERROR_SUCCESS;
    });
    return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
}

// Removes the library's registration for one locale and system kind, the
// version key when no other registration is left under it, and the
// interfaces that name this library and version.
HRESULT STDAPICALLTYPE UnRegisterTypeLib(REFGUID libIdGuid, WORD major, WORD minor, LCID lcid, SYSKIND syskind) {
    const std::string libId = FormatBraceGuid(libIdGuid);
    const std::string libKey = "TypeLib\\" + libId;
    const std::string versionKey = VersionKey(libIdGuid, major, minor);
    const std::string lcidKey = versionKey + "\\" + LcidText(lcid);
    const std::string version = VersionText(major, minor);
    const LONG error = UpdateRegistry([&](RegistryStore& store) -> LONG {
        // Checked before anything is deleted, so an unknown registration leaves the store
        // unchanged. The code is turned into TYPE_E_REGISTRYACCESS at the end.
        if (!KeyExists(store, lcidKey + "\\" + SysKindName(syskind))) return ERROR_FILE_NOT_FOUND;
        // Keys are collected first and deleted after the loop, because erasing from the store
        // while walking it could invalidate the iteration.
        std::vector<std::string> interfaceKeys;
        for (const auto& [path, key] : store) {
            const std::string_view p = path;
            // "Interface\" has 10 characters and "\TypeLib" has 8. Of the keys under Interface,
            // these two tests keep those that end in the TypeLib subkey, where the owner is
            // recorded.
            if (p.size() <= 10 || !vemra::text::EqualsIgnoreCase(p.substr(0, 10), "Interface\\")) continue;
            if (p.size() < 9 || !vemra::text::EqualsIgnoreCase(p.substr(p.size() - 8), "\\TypeLib")) continue;
            const auto owner = key.values.find("");
            const auto ownerVersion = key.values.find("Version");
            // An interface that now names another version of the library is kept; one without a
            // Version value counts as a match. Cutting off the 8 characters of "\TypeLib" leaves
            // the interface's own key, so its proxy subkeys go too.
            if (owner != key.values.end() && vemra::text::EqualsIgnoreCase(owner->second, libId) &&
                (ownerVersion == key.values.end() || ownerVersion->second == version))
                interfaceKeys.push_back(path.substr(0, path.size() - 8));
        }
        for (const auto& key : interfaceKeys) DeleteKeyTree(store, key, false);
        DeleteKeyTree(store, lcidKey + "\\" + SysKindName(syskind), false);
        // The locale key stays while another system kind is registered under it.
        if (!HasSubkeys(store, lcidKey)) DeleteKeyTree(store, lcidKey, false);
        bool otherLocales = false;
        // The trailing backslash keeps version "1.1" from matching keys of "1.10".
        const std::string prefix = versionKey + "\\";
        for (const auto& [path, key] : store) {
            if (path.size() <= prefix.size() ||
                !vemra::text::EqualsIgnoreCase(std::string_view(path).substr(0, prefix.size()), prefix))
                continue;
            const std::string_view child = std::string_view(path).substr(prefix.size());
            // Direct children alone are considered, so "409" counts and "409\win32" does not.
            // FLAGS and HELPDIR belong to the version and not to a locale, so they must not keep
            // the version key alive.
            if (child.find('\\') == std::string_view::npos && !vemra::text::EqualsIgnoreCase(child, "FLAGS") &&
                !vemra::text::EqualsIgnoreCase(child, "HELPDIR"))
                otherLocales = true;
        }
        if (!otherLocales) DeleteKeyTree(store, versionKey, false);
        // Runs after the version key may have gone, so the library's key disappears along with its
        // last version.
        if (!HasSubkeys(store, libKey)) DeleteKeyTree(store, libKey, false);
        return ERROR_SUCCESS;
    });
    if (error == ERROR_FILE_NOT_FOUND) return TYPE_E_REGISTRYACCESS;
    return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
}
