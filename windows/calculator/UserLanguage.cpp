/*
 * Picks the language of the program's windows and lays them out to suit it. A --lang argument
 * replaces the system's list of preferred languages; either way rules::ChooseLanguage makes the
 * choice. The dialog and message box functions take the chosen language and add right-to-left
 * flags when rules::IsRightToLeft says so. Dialog controls inherit the mirroring, so a number box
 * has its flags taken off separately. No state is kept between calls.
 */
#include "windows/calculator/UserLanguage.h"

#include "windows/calculator/WideText.h"

#include <shellapi.h>

#include <cwchar>
#include <string_view>
#include <vector>

namespace vemra::windows {

namespace {

// The fields of an extended dialog template up to its style, as the
// resource compiler writes them.
#pragma pack(push, 1)
struct ExtendedTemplateHead {
    WORD version;
    WORD signature;  // 0xFFFF marks the extended form
    DWORD helpId;
    DWORD exStyle;
    DWORD style;
};
#pragma pack(pop)

constexpr WORD ExtendedSignature = 0xFFFF;

}  // namespace

std::vector<std::string> PreferredUiLanguages() {
    ULONG count = 0, size = 0;
    // The first call has no buffer and just reports the length needed, in characters with the
    // closing nulls; the second fills a buffer of that length.
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return {};
    std::vector<wchar_t> names(size);
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) return {};
    // A list of names, each ended by a null, the list by another.
    std::vector<std::string> tags;
    // For "es-ES\0en-US\0\0" each step moves 6 characters, past the name and its null, until it
    // meets the empty name.
    for (const wchar_t* name = names.data(); *name != L'\0'; name += std::wcslen(name) + 1)
        tags.push_back(Narrow(name));
    return tags;
}

rules::Language UserLanguage() {
    return rules::ChooseLanguage(PreferredUiLanguages());
}

rules::Language ProgramLanguage(LPCWSTR commandLine) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    std::vector<std::string> chosen;
    // A later --lang replaces an earlier one. The bound i + 1 < count ignores a trailing --lang
    // without a value, and a failed parse skips the loop.
    for (int i = 0; arguments && i + 1 < count; ++i)
        if (std::wstring_view(arguments[i]) == L"--lang") chosen = {Narrow(arguments[i + 1])};
    if (arguments) LocalFree(arguments);
    return chosen.empty() ? UserLanguage() : rules::ChooseLanguage(chosen);
}

HWND CreateDialogIn(rules::Language language, HINSTANCE instance, int templateId, HWND owner, DLGPROC procedure,
                    LPARAM parameter) {
    if (!rules::IsRightToLeft(language))
        return CreateDialogParamW(instance, MAKEINTRESOURCEW(templateId), owner, procedure, parameter);
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(templateId), RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    const void* designed = loaded ? LockResource(loaded) : nullptr;
    const DWORD bytes = found ? SizeofResource(instance, found) : 0;
    if (!designed || bytes < sizeof(ExtendedTemplateHead)) return nullptr;
    // The template is read-only: a copy with the mirrored layout (the heap
    // aligns it as a template must be).
    const auto* first = static_cast<const BYTE*>(designed);
    std::vector<BYTE> copy(first, first + bytes);
    auto* head = reinterpret_cast<ExtendedTemplateHead*>(copy.data());
    // The older template form has other fields at these offsets, so setting the exStyle bit there
    // would corrupt its control count or position.
    if (head->signature != ExtendedSignature) return nullptr;
    head->exStyle |= WS_EX_LAYOUTRTL;
    return CreateDialogIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()), owner, procedure,
                                      parameter);
}

void KeepNumbersLeftToRight(HWND box) {
    constexpr LONG_PTR RightToLeft = WS_EX_LAYOUTRTL | WS_EX_RTLREADING | WS_EX_RIGHT | WS_EX_LEFTSCROLLBAR;
    const LONG_PTR style = GetWindowLongPtrW(box, GWL_EXSTYLE);
    if (style & RightToLeft) SetWindowLongPtrW(box, GWL_EXSTYLE, style & ~RightToLeft);
}

int MessageBoxIn(rules::Language language, HWND owner, std::string_view text, std::string_view title, UINT style) {
    if (rules::IsRightToLeft(language)) style |= MB_RTLREADING | MB_RIGHT;
    return MessageBoxW(owner, Widen(text).c_str(), Widen(title).c_str(), style);
}

}  // namespace vemra::windows
