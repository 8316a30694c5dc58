// Type-library texts of any content: the loader never reads outside the text,
// and every member it accepts sits inside its interface's own function table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TypeLibFormat.h"

using namespace vemra::platform;

namespace {

// IUnknown's three and IDispatch's four slots come first.
constexpr int FirstMemberSlot = 7;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const auto library = ParseTypeLib(text, problem);
    if (!library) return 0;
    for (const auto& type : library->types) {
        const int end = FirstMemberSlot + static_cast<int>(type.members.size());
        for (const auto& member : type.members)
            if (member.slot < FirstMemberSlot || member.slot >= end) std::abort();
    }
    return 0;
}
