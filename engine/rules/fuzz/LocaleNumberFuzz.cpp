// Texts of any bytes read as a number in each language, as a box's text is:
// a text is read or refused with a reason, never both; a number read is never
// negative or NaN; written back in the language it reads as the same number;
// the number a box starts with is the whole text's where that reads, and
// never negative either.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "engine/rules/FormatNumber.h"
#include "engine/rules/LocaleNumbers.h"

using namespace vemra;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckLanguage(std::string_view text, const rules::LocaleNumbers& locale) {
    const rules::LocaleNumberReading read = rules::ReadLocaleNumber(text, locale);
    Require(read.value.has_value() == (read.refusal == rules::NumberRefusal::None));
    if (read.value) {
        Require(!std::isnan(*read.value) && !std::signbit(*read.value));
        if (std::isfinite(*read.value)) {
            const std::string written = rules::InLocaleNumerals(format::FormatShortest(*read.value), locale);
            Require(rules::ReadLocaleNumber(written, locale).value == read.value);
        }
    }
    const std::optional<double> leading = rules::ReadLeadingLocaleNumber(text, locale);
    if (read.value) Require(leading == read.value);
    if (leading) Require(!std::isnan(*leading) && !std::signbit(*leading));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const rules::LocaleNumbers& locale : rules::LocaleNumbersTable) CheckLanguage(text, locale);
    return 0;
}
