// The dynamic loader behind LoadLibrary/GetProcAddress/FreeLibrary. A module
// handle is the library's base address, as on Windows; the dlopen handle that
// belongs to it is kept in a table.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <winbase.h>

#include "Text.h"

#ifndef ERROR_BAD_EXE_FORMAT
// Maps the Windows module, last-error and critical-section calls onto dlopen and pthreads.
// LoadLibraryA opens a library, finds its base address and counts the load in a table under that
// address; FreeLibrary and GetProcAddress go back through the table to the dlopen handle. One
// mutex guards the table but is not held across dlopen or dlclose. Failures leave their code in a
// per-thread variable read by GetLastError. Critical sections keep a pthread mutex inside the
// caller's own structure and must be initialised before use.
#define ERROR_BAD_EXE_FORMAT 193L
#endif

namespace {

// Most successful calls do not reset it, so it means something only after a call has reported
// failure.
thread_local DWORD lastError = ERROR_SUCCESS;

// One entry per base address. The count follows the loads made through LoadLibraryA, each of which
// also holds one dlopen reference.
struct LoadedLibrary {
    void* handle;
    int count;
};

std::mutex& LoaderMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<void*, LoadedLibrary>& LoadedLibraries() {
    static std::map<void*, LoadedLibrary> libraries;
    return libraries;
}

void* BaseOf(void* dlHandle) {
    link_map* map = nullptr;
    // The link map's l_ld points at the dynamic section, which lies inside the loaded image, so
    // dladdr on it yields the image's base.
    if (dlinfo(dlHandle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
    Dl_info info{};
    if (!dladdr(map->l_ld, &info)) return nullptr;
    return info.dli_fbase;
}

// A name with a '/' is a path; a relative one is made absolute now, so that the
// module's file name stays full whatever the working folder becomes.
std::string AbsoluteLibraryPath(const std::string& name) {
    // A bare name stays as it is so that dlopen applies its library search path.
    if (name.empty() || name.front() == '/' || name.find('/') == std::string::npos) return name;
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) return name;
    return (std::filesystem::path(folder) / name).lexically_normal().string();
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

pthread_mutex_t* MutexOf(LPCRITICAL_SECTION cs) {
    return reinterpret_cast<pthread_mutex_t*>(cs->Opaque);
}
// The mutex lives in the caller's opaque bytes, so a platform where it does not fit must fail to
// compile.
static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::Opaque));

}  // namespace

DWORD WINAPI GetLastError(void) {
    return lastError;
}
void WINAPI SetLastError(DWORD error) {
    lastError = error;
}

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string path = AbsoluteLibraryPath(fileName);
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // library's symbols out of the global scope.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Only a name with a '/' can be checked on disk; a failed bare name gives
        // ERROR_BAD_EXE_FORMAT.
        SetLastError(path.find('/') != std::string::npos && !FileExists(path) ? ERROR_MOD_NOT_FOUND
                                                                              : ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    void* base = BaseOf(handle);
    if (!base) {
        dlclose(handle);
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    // Locked only after dlopen, because a library's initialisers may call back into these
    // functions and the mutex is not recursive.
    std::lock_guard<std::mutex> lock(LoaderMutex());
    // A second load finds the existing entry and keeps its handle: the count goes 0 to 1 on the
    // first load, then to 2.
    auto [it, inserted] = LoadedLibraries().emplace(base, LoadedLibrary{handle, 0});
    ++it->second.count;
    return static_cast<HMODULE>(base);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    void* handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(LoaderMutex());
        auto it = LoadedLibraries().find(module);
        if (it == LoadedLibraries().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        handle = it->second.handle;
        if (--it->second.count == 0) LoadedLibraries().erase(it);
    }
    // Runs for every successful call, not just the last, to balance that load's dlopen. The lock
    // is already released, since finalisers may run here.
    dlclose(handle);
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
    if (!procName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* symbol = nullptr;
    if (!module) {
        symbol = dlsym(RTLD_DEFAULT, procName);
    } else {
        void* handle = nullptr;
        {
            std::lock_guard<std::mutex> lock(LoaderMutex());
            if (auto it = LoadedLibraries().find(module); it != LoadedLibraries().end()) handle = it->second.handle;
        }
        if (handle) {
            symbol = dlsym(handle, procName);
        } else {
            // A module loaded by someone else: open it again by name, without loading anything.
            Dl_info info{};
            void* again = dladdr(module, &info) ? dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD) : nullptr;
            if (!again) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            symbol = dlsym(again, procName);
            // Gives back only the reference RTLD_NOLOAD added; whoever loaded the module still
            // keeps it resident.
            dlclose(again);
        }
    }
    if (!symbol) SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(symbol);
}

namespace {

std::string ModuleFileName(HMODULE module) {
    if (!module) {
        char buffer[PATH_MAX];
        // readlink writes no terminator, so the string is built from the returned length.
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }
    Dl_info info{};
    // Only the exact base address counts as a module handle, not just any address inside a
    // library.
    if (!dladdr(module, &info) || !info.dli_fname || info.dli_fbase != static_cast<void*>(module)) return {};
    std::string name = info.dli_fname;
    if (!name.empty() && name.front() != '/') {
        if (char* resolved = realpath(name.c_str(), nullptr)) {
            name = resolved;
            std::free(resolved);
        }
    }
    return name;
}

// Copies as much as fits, always zero-terminated; a short buffer gives its size
// and ERROR_INSUFFICIENT_BUFFER, as on Windows.
template <typename Char>
DWORD CopyName(const std::basic_string<Char>& name, Char* out, DWORD size) {
    if (!out || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (name.size() + 1 > size) {
        std::memcpy(out, name.data(), (size - 1) * sizeof(Char));
        out[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(Char));
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
}

}  // namespace

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    const std::string name = ModuleFileName(module);
    if (name.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return CopyName(vemra::platform::ToUtf16(name), fileName, size);
}

// The loader sends no per-thread notifications anyway.
BOOL WINAPI DisableThreadLibraryCalls(HMODULE) {
    return TRUE;
}

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // A thread may enter a Windows critical section it already holds, which a default pthread
    // mutex does not allow.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (cs->Opaque) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    pthread_mutex_destroy(MutexOf(cs));
}
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
    pthread_mutex_lock(MutexOf(cs));
}
// Must be called by the thread that entered, once for each entry, before others can get in.
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    pthread_mutex_unlock(MutexOf(cs));
}
