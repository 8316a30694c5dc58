// The compiled catalogues the build embeds, one per translated language, by
// the language's tag ("de", "zh_CN"). The build writes their definitions from
// the PO files beside this header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vemra::catalogues {

struct EmbeddedCatalogue {
    const char* tag;
    const std::uint8_t* bytes;
    std::size_t size;
};

extern const EmbeddedCatalogue Embedded[];
extern const std::size_t EmbeddedCount;

}  // namespace vemra::catalogues
