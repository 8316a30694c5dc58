// Registry files of any content: parsing never reads outside the text, and a
// parsed store formats to a text that parses to the same store and formats
// to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Registry.h"

using namespace vemra::platform;

namespace {

bool SameStore(const RegistryStore& a, const RegistryStore& b) {
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
        if (x->second.path != y->second.path || x->second.values != y->second.values) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const auto store = ParseRegistryText(text, problem);
    if (!store) return 0;
    const std::string formatted = FormatRegistryText(*store);
    const auto again = ParseRegistryText(formatted, problem);
    if (!again || !SameStore(*store, *again)) std::abort();  // the written file must read as what was written
    if (FormatRegistryText(*again) != formatted) std::abort();
    return 0;
}
