// Catalogues of any bytes: reading and looking up never go outside them,
// and a catalogue that reads has no more entries than its bytes allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/rules/MoCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto catalogue = vemra::rules::MoCatalogue::Read(std::span<const std::uint8_t>(data, size));
    if (!catalogue) return 0;
    (void)catalogue->Header();
    for (const char* probe : {"", "a", "Insulin", "ctx\x04text", "\xff\xff"}) {
        (void)catalogue->Find(probe);
        (void)catalogue->FindForm(probe, 5);
    }
    if (catalogue->Size() > size) std::abort();
    return 0;
}
