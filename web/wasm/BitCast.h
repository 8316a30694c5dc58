// Included ahead of every C++ source of the WebAssembly module, beside
// FloatToChars.h: emscripten's C++ library has no std::bit_cast, which the
// calculator's core uses to compare the "no value" marker bit for bit. The
// compiler's own builtin supplies it.
#pragma once

#include <bit>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>);
    return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif
