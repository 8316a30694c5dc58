#include "Module.h"

#include <iterator>
#include <new>

#include "VEMRA.h"
#include "VEMRACore_i.h"
#include "platform/comobject/ComObject.h"

namespace vemra::server {
namespace {

// Module state, one per loaded library; constant-initialised, so it is
// ready before any constructor of the library runs.
HINSTANCE moduleInstance = nullptr;
LONG volatile lockCount = 0;
CRITICAL_SECTION objectMapSection;  // guards creation of the cached class factory
CRITICAL_SECTION typeInfoSection;   // guards loading of the type information
IClassFactory* cachedFactory = nullptr;
ITypeInfo* cachedTypeInfo = nullptr;

// The class factory's references. The module keeps one; the first outside
// reference locks the library and dropping back to the module's own
// reference unlocks it.
class FactoryCount {
public:
    FactoryCount() { InitializeCriticalSection(&section_); }
    ~FactoryCount() { DeleteCriticalSection(&section_); }
    FactoryCount(const FactoryCount&) = delete;
    FactoryCount& operator=(const FactoryCount&) = delete;

    ULONG Up() {
        EnterCriticalSection(&section_);
        const ULONG count = ++references_;
        if (count == 2) ModuleLock();
        LeaveCriticalSection(&section_);
        return count;
    }
    ULONG Down() {
        EnterCriticalSection(&section_);
        const ULONG count = --references_;
        if (count == 1) ModuleUnlock();
        LeaveCriticalSection(&section_);
        return count;
    }

private:
    CRITICAL_SECTION section_;
    ULONG references_ = 0;
};

// The class factory of VEMRA.
class CVEMRAFactory final
    : public com::ComObject<CVEMRAFactory, FactoryCount, com::Implements<IClassFactory, IID_IClassFactory>> {
public:
    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
        return CVEMRA::CreateInstance(pUnkOuter, riid, ppvObject);
    }

    STDMETHODIMP LockServer(BOOL fLock) override {
        if (fLock)
            ModuleLock();
        else
            ModuleUnlock();
        return S_OK;
    }
};

// The interface's own functions in slot order, as this library implements
// them: each property's get, then its put.
struct InterfaceFunction {
    MEMBERID id;
    INVOKEKIND kind;
};

constexpr InterfaceFunction IVEMRAFunctions[] = {
#define IVEMRA_FUNCTIONS(Name, DispId, HelpString) {DispId, INVOKE_PROPERTYGET}, {DispId, INVOKE_PROPERTYPUT},
    IVEMRA_PROPERTIES(IVEMRA_FUNCTIONS)
#undef IVEMRA_FUNCTIONS
};

// Whether a function description names one of IVEMRA's functions in its own slot.
bool IsIVEMRAFunction(const FUNCDESC& desc) {
    for (std::size_t i = 0; i < std::size(IVEMRAFunctions); ++i) {
        const int offset = (IVEMRA_FIRST_SLOT + static_cast<int>(i)) * static_cast<int>(sizeof(void*));
        if (IVEMRAFunctions[i].id == desc.memid && IVEMRAFunctions[i].kind == desc.invkind && desc.oVft == offset)
            return true;
    }
    return false;
}

// Late-bound calls go through the slots the type information names, so it
// must describe exactly the interface this library implements: the same
// DISPIDs, kinds and slots. Otherwise it is refused as an invalid type library.
HRESULT CheckIVEMRALayout(ITypeInfo* dispatchInfo) {
    // A dual interface's dispatch description may refer to its function-table half.
    ITypeInfo* info = dispatchInfo;
    HREFTYPE tableHalf = 0;
    ITypeInfo* table = nullptr;
    if (SUCCEEDED(dispatchInfo->GetRefTypeOfImplType(static_cast<UINT>(-1), &tableHalf)) &&
        SUCCEEDED(dispatchInfo->GetRefTypeInfo(tableHalf, &table)))
        info = table;
    TYPEATTR* attributes = nullptr;
    HRESULT hr = info->GetTypeAttr(&attributes);
    if (SUCCEEDED(hr)) {
        const UINT count = attributes->cFuncs;
        info->ReleaseTypeAttr(attributes);
        constexpr int inheritedBytes = IVEMRA_FIRST_SLOT * static_cast<int>(sizeof(void*));
        std::size_t matched = 0;
        for (UINT i = 0; i < count && SUCCEEDED(hr); ++i) {
            FUNCDESC* desc = nullptr;
            hr = info->GetFuncDesc(i, &desc);
            if (FAILED(hr)) break;
            if (desc->oVft >= inheritedBytes) {
                if (IsIVEMRAFunction(*desc))
                    ++matched;
                else
                    hr = TYPE_E_INVDATAREAD;
            }
            info->ReleaseFuncDesc(desc);
        }
        if (SUCCEEDED(hr) && matched != std::size(IVEMRAFunctions)) hr = TYPE_E_INVDATAREAD;
    }
    if (table) table->Release();
    return hr;
}

}  // namespace

LONG ModuleLock() {
    return InterlockedIncrement(&lockCount);
}
LONG ModuleUnlock() {
    return InterlockedDecrement(&lockCount);
}
LONG ModuleLockCount() {
    return lockCount;
}
HINSTANCE ModuleInstance() {
    return moduleInstance;
}

void AttachModule(HINSTANCE instance) {
    moduleInstance = instance;
    InitializeCriticalSection(&objectMapSection);
    InitializeCriticalSection(&typeInfoSection);
    DisableThreadLibraryCalls(instance);
}

void DetachModule() {
    if (cachedFactory) {
        cachedFactory->Release();
        cachedFactory = nullptr;
    }
    if (cachedTypeInfo) {
        cachedTypeInfo->Release();
        cachedTypeInfo = nullptr;
    }
    DeleteCriticalSection(&typeInfoSection);
    DeleteCriticalSection(&objectMapSection);
}

HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_VEMRA) return CLASS_E_CLASSNOTAVAILABLE;
    HRESULT created = S_OK;
    if (!cachedFactory) {
        EnterCriticalSection(&objectMapSection);
        if (!cachedFactory) {
            auto* factory = new (std::nothrow) CVEMRAFactory;
            if (factory)
                created = factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&cachedFactory));
            else
                created = E_OUTOFMEMORY;
        }
        LeaveCriticalSection(&objectMapSection);
    }
    if (!cachedFactory) return FAILED(created) ? created : CLASS_E_CLASSNOTAVAILABLE;
    return cachedFactory->QueryInterface(riid, ppv);
}

HRESULT GetIVEMRATypeInfo(LCID lcid, ITypeInfo** typeInfo) {
    *typeInfo = nullptr;
    HRESULT hr = S_OK;
    EnterCriticalSection(&typeInfoSection);
    if (!cachedTypeInfo) {
        ITypeLib* library = nullptr;
        hr = LoadRegTypeLib(LIBID_VEMRACORELib, VEMRACORELIB_VERSION_MAJOR, VEMRACORELIB_VERSION_MINOR, lcid, &library);
        if (SUCCEEDED(hr)) {
            hr = library->GetTypeInfoOfGuid(IID_IVEMRA, &cachedTypeInfo);
            library->Release();
        }
        if (SUCCEEDED(hr) && (hr = CheckIVEMRALayout(cachedTypeInfo), FAILED(hr))) {
            cachedTypeInfo->Release();
            cachedTypeInfo = nullptr;
        }
    }
    if (cachedTypeInfo) {
        cachedTypeInfo->AddRef();
        *typeInfo = cachedTypeInfo;
    }
    LeaveCriticalSection(&typeInfoSection);
    return hr;
}

}  // namespace vemra::server
