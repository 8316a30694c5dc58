// Text through the Windows interfaces, on this platform's implementation of them.
#include "platform/text/WinText.h"

#include <string>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace vemra::text {
namespace {

// Checks Widen and SystemMessage against tables of inputs with their exact results. Widening rows
// name their code page, and the ones with bytes beyond ASCII use CP_UTF8. Message rows cover a
// result code, a Win32 error and a code that must end in the fallback text.
struct WidenCase {
    const char* name;
    const char* text;
    UINT codePage;
    std::u16string wide;
};

class Widening : public testing::TestWithParam<WidenCase> {};

TEST_P(Widening, GivesTheTextInUtf16WithoutItsTerminator) {
    const OleString wide = Widen(GetParam().text, GetParam().codePage);
    // The units are copied into a u16string because OLECHAR need not be char16_t. The comparison
    // covers the length too, so a terminator left in place would fail even the Empty row.
    EXPECT_EQ(std::u16string(wide.begin(), wide.end()), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(
    WinText, Widening,
    testing::Values(WidenCase{"Empty", "", CP_ACP, u""}, WidenCase{"Ascii", "VEMRA.VEMRA", CP_ACP, u"VEMRA.VEMRA"},
                    WidenCase{"TwoByteSequence", "\xC2\xB5U/ml", CP_UTF8, u"\u00B5U/ml"},
                    WidenCase{"Surrogates", "\xF0\x9F\x98\x80!", CP_UTF8, u"\U0001F600!"},
                    WidenCase{"OverlongZeroByByte", "\xF0\x80\x80\x80!", CP_UTF8, u"\uFFFD\uFFFD\uFFFD\uFFFD!"}),
    vemra::test::CaseName());

struct MessageCase {
    const char* name;
    DWORD code;
    std::string text;
};

class Messages : public testing::TestWithParam<MessageCase> {};

TEST_P(Messages, GivesTheSystemTextOfTheCode) {
    EXPECT_EQ(SystemMessage(GetParam().code), GetParam().text);
}

// The expected texts are whole, without a line break at the end. E_INVALIDARG is a negative
// HRESULT, which braces would refuse to narrow to a DWORD without the cast.
INSTANTIATE_TEST_SUITE_P(
    WinText, Messages,
    testing::Values(MessageCase{"Result", static_cast<DWORD>(E_INVALIDARG), "The parameter is incorrect."},
                    MessageCase{"Win32Error", ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
                    MessageCase{"UnknownCode", 0x8004ABCDu, "Unknown error."}),
    vemra::test::CaseName());

}  // namespace
}  // namespace vemra::text
