// IUnknown written once for the objects of the runtime and of the servers:
// reference counting and the look-up of the interfaces an object implements.
// Headers only, and with the Windows names alone, so that the MinGW-w64 build
// of a server uses it against the system's own headers.
#pragma once

#include <atomic>
#include <tuple>

#include <windows.h>

#include <unknwn.h>

namespace vemra::com {

// An interface an object implements and the IIDs it is handed out for.
template <class Interface, const IID&... Iids>
struct Implements {
    using Type = Interface;
    static bool Answers(REFIID riid) { return ((riid == Iids) || ...); }
};

// A thread-safe count that starts with the creator's reference.
class AtomicCount {
public:
    ULONG Up() { return ++count_; }
    ULONG Down() { return --count_; }

private:
    std::atomic<ULONG> count_{1};
};

// IUnknown of `Object`, which derives from this and implements the
// interfaces of `Entries` (Implements<...>). QueryInterface hands out the first
// interface for IID_IUnknown and each entry's interface for its IIDs; the
// object deletes itself when its count (`Count`: Up and Down give the new
// value) drops to zero.
template <class Object, class Count, class... Entries>
class ComObject : public Entries::Type... {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = Find(riid);
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return count_.Up(); }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = count_.Down();
        if (left == 0) delete static_cast<Object*>(this);
        return left;
    }

private:
    using FirstInterface = typename std::tuple_element_t<0, std::tuple<Entries...>>::Type;

    void* Find(REFIID riid) {
        if (riid == IID_IUnknown) return static_cast<FirstInterface*>(this);
        void* found = nullptr;
        ((found = found ? found : Entries::Answers(riid) ? static_cast<typename Entries::Type*>(this) : nullptr), ...);
        return found;
    }

    Count count_;
};

}  // namespace vemra::com
