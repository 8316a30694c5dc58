// The calculator's core as the page runs it: the windows' Calculator and
// Preferences, and the page's own Reverse tab, over a view, a settings
// section and a calculation object that the page provides. The view and the
// settings section are the page's script (Module.pageView and
// Module.pageProfile), which draws and keeps what it is told; the
// calculation object calls the engine directly. The script turns the user's
// events into the calls below.
#include "app/core/Calculator.h"
#include "app/core/Captions.h"
#include "app/core/EnteredQuantities.h"
#include "app/core/PageFace.h"
#include "app/core/Preferences.h"
#include "engine/Engine.h"
#include "engine/rules/Language.h"
#include "engine/rules/LocaleNumbers.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// ---- The page's script, as the core calls it ----------------------------------------
// Texts are UTF-8 both ways; a text coming back is the script's copy in the
// module's memory, which the caller frees.

// clang-format off
EM_JS(char*, PageViewText, (int box), {
    const text = Module.pageView.text(box);
    const size = lengthBytesUTF8(text) + 1;
    const copy = _malloc(size);
    stringToUTF8(text, copy, size);
    return copy;
});
EM_JS(void, PageViewSetText, (int box, const char* text), { Module.pageView.setText(box, UTF8ToString(text)); });
EM_JS(void, PageViewSelectUnit, (int pair, int unit), { Module.pageView.selectUnit(pair, unit); });
EM_JS(void, PageViewSetHormoneUnitCaptions, (const char* first, const char* second), {
    Module.pageView.setHormoneUnitCaptions(UTF8ToString(first), UTF8ToString(second));
});
EM_JS(void, PageViewSetHormoneEntry, (int index, const char* entry), {
    Module.pageView.setHormoneEntry(index, UTF8ToString(entry));
});
EM_JS(void, PageViewSelectHormone, (int index), { Module.pageView.selectHormone(index); });
EM_JS(void, PageViewEnable, (int command, int enabled), { Module.pageView.enable(command, enabled !== 0); });
EM_JS(void, PageViewFocus, (int box), { Module.pageView.focus(box); });
EM_JS(void, PageViewShow, (const char* text), { Module.pageView.show(UTF8ToString(text)); });
EM_JS(void, PageViewResultsShown, (double percentB, double percentS), {
    Module.pageView.resultsShown(percentB, percentS);
});
EM_JS(char*, PageProfileRead, (const char* key), {
    const text = Module.pageProfile.read(UTF8ToString(key));
    const size = lengthBytesUTF8(text) + 1;
    const copy = _malloc(size);
    stringToUTF8(text, copy, size);
    return copy;
});
EM_JS(void, PageProfileWrite, (const char* key, const char* value), {
    Module.pageProfile.write(UTF8ToString(key), UTF8ToString(value));
});
// clang-format on

namespace {

using namespace vemra;

// A text the script handed over, taken into a string and freed.
std::string Taken(char* copy) {
    std::string text(copy ? copy : "");
    std::free(copy);
    return text;
}

class PageView final : public app::CalculatorView {
public:
    std::string Text(app::Box box) const override { return Taken(PageViewText(static_cast<int>(box))); }
    void SetText(app::Box box, const std::string& text) override {
        PageViewSetText(static_cast<int>(box), text.c_str());
    }
    void SelectUnit(app::UnitPair pair, rules::Unit unit) override {
        PageViewSelectUnit(static_cast<int>(pair), rules::UnitNumber(unit));
    }
    void SetHormoneUnitCaptions(std::string_view first, std::string_view second) override {
        PageViewSetHormoneUnitCaptions(std::string(first).c_str(), std::string(second).c_str());
    }
    void SetHormoneEntries(const std::string_view* entries, int count) override {
        for (int i = 0; i < count; ++i) PageViewSetHormoneEntry(i, std::string(entries[i]).c_str());
    }
    void SelectHormone(int index) override { PageViewSelectHormone(index); }
    void Enable(app::Command command, bool enabled) override {
        PageViewEnable(static_cast<int>(command), enabled ? 1 : 0);
    }
    // The page's form has one default: Enter calculates.
    void MakeCalculateDefault() override {}
    void Focus(app::Box box) override { PageViewFocus(static_cast<int>(box)); }
    // The page shows a message in the tab, beside the form, until the results change.
    void Show(const app::Message& message) override { PageViewShow(message.text.c_str()); }
    void ResultsShown(double percentB, double percentS) override { PageViewResultsShown(percentB, percentS); }
};

// The settings section, which the page keeps in the browser's storage.
class PageProfile final : public app::SettingsProfile {
public:
    std::string Read(const char* key) override { return Taken(PageProfileRead(key)); }
    bool Write(const std::vector<std::pair<const char*, std::string>>& entries) override {
        for (const auto& [key, value] : entries) PageProfileWrite(key, value.c_str());
        return true;
    }
};

// The calculation object of the page: the engine itself, on a work area of
// its own for every calculation, as the C library calls it. As the
// component does, a hormone set clears the other two, and %B and %S are
// calculated when first read after a change; a failure reads as NoValue.
class PageCalculation final : public app::CalculationObject {
public:
    void SetGlucose(double mmolPerL) override { Change(glucose_, mmolPerL); }
    void SetInsulin(double pmolPerL) override { SetHormone(HormoneKind::Insulin, pmolPerL); }
    void SetSpecificInsulin(double pmolPerL) override { SetHormone(HormoneKind::SpecificInsulin, pmolPerL); }
    void SetCPeptide(double nmolPerL) override { SetHormone(HormoneKind::CPeptide, nmolPerL); }
    double PercentB() override { return Results().percentB; }
    double PercentS() override { return Results().percentS; }

private:
    struct Calculated {
        double percentB;
        double percentS;
    };

    void Change(double& field, double value) {
        field = value;
        results_.reset();
    }
    void SetHormone(HormoneKind kind, double value) {
        kind_ = kind;
        Change(hormone_, value);
    }
    const Calculated& Results() {
        if (!results_) {
            EngineState state{};
            Calculated calculated{app::NoValue, app::NoValue};
            if (CalcForward(state, glucose_, hormone_, kind_, calculated.percentB, calculated.percentS) != ResultOk)
                calculated = {app::NoValue, app::NoValue};
            results_ = calculated;
        }
        return *results_;
    }

    double glucose_ = app::NoValue;
    double hormone_ = app::NoValue;
    HormoneKind kind_ = HormoneKind::Insulin;
    std::optional<Calculated> results_;
};

int ReverseOnTheEngine(double percentB, double percentS, app::SteadyState& out) {
    EngineState state{};
    return CalcReverse(state, percentB, percentS, out[0], out[1], out[2], out[3]);
}

std::unique_ptr<app::CalculationObject> CreateCalculation() {
    return std::make_unique<PageCalculation>();
}

// The page's one calculator and what it keeps, in the language it speaks:
// its texts and its numbers.
struct Page {
    Page(rules::Language language, std::string supportEmail)
        : language(language),
          numbers(rules::NumbersOf(language)),
          calculator(settings, profile, view, CreateCalculation, language, numbers, std::move(supportEmail)) {}
    rules::Language language;
    const rules::LocaleNumbers& numbers;
    app::Settings settings;
    PageProfile profile;
    PageView view;
    app::Calculator calculator;
    app::ReverseShown reverse;
    std::optional<app::FactorRefusal> refusal;
};

std::unique_ptr<Page> page;

// The text as the module's static answer, valid until the next call that answers with text.
const char* Answer(std::string text) {
    static std::string answer;
    answer = std::move(text);
    return answer.c_str();
}

bool IsHormone(int index) {
    return app::IsHormoneIndex(index);
}

// The language of a number the page holds (a Language's number), the
// pseudo-language among them; nothing for another number.
std::optional<rules::Language> LanguageNumbered(int number) {
    if (number == static_cast<int>(rules::Language::Pseudo)) return rules::Language::Pseudo;
    for (const rules::Language language : rules::Languages())
        if (static_cast<int>(language) == number) return language;
    return std::nullopt;
}

// {"language": its number, "tag": BCP 47, "name": its own name, "dir": "ltr" or "rtl"}.
std::string LanguageJson(rules::Language language) {
    return "{\"language\":" + std::to_string(static_cast<int>(language)) + ",\"tag\":\"" +
           std::string(rules::LanguageBcp47(language)) + "\",\"name\":\"" + std::string(rules::LanguageName(language)) +
           "\",\"dir\":\"" + (rules::IsRightToLeft(language) ? "rtl" : "ltr") + "\"}";
}

// The preferred tags, one a line, most preferred first.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (end > 0) lines.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

}  // namespace

extern "C" {

// The languages of the page's menu, as a JSON array of LanguageJson's
// objects, English first; the pseudo-language is none of them.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_languages() {
    std::string json = "[";
    for (const rules::Language language : rules::Languages())
        json += (json.size() > 1 ? "," : "") + LanguageJson(language);
    return Answer(json + "]");
}

// One language's LanguageJson; "" for a number that is none.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_language(int language) {
    const auto named = LanguageNumbered(language);
    return named ? Answer(LanguageJson(*named)) : "";
}

// The language the browser's preferred tags (navigator.languages, one a
// line) choose; English when none fits.
EMSCRIPTEN_KEEPALIVE int vemra_page_choose_language(const char* tags) {
    const std::vector<std::string> preferred = Lines(tags ? tags : "");
    return static_cast<int>(rules::ChooseLanguage(preferred));
}

// The language one tag names (as the menu's choice is kept), or -1.
EMSCRIPTEN_KEEPALIVE int vemra_page_language_of_tag(const char* tag) {
    const auto language = rules::LanguageOfTag(tag ? tag : "");
    return language ? static_cast<int>(*language) : -1;
}

// Starts the calculator in a language (a Language's number; English for
// another number): `supportEmail` ends the messages that ask for a report.
// Loads the settings, fills the hormone list and restores the previous
// choices. Started again, it speaks the new language, with the boxes the
// script empties.
EMSCRIPTEN_KEEPALIVE void vemra_page_start(int language, const char* supportEmail) {
    page.reset();
    page = std::make_unique<Page>(LanguageNumbered(language).value_or(rules::Language::English),
                                  supportEmail ? supportEmail : "");
    page->calculator.Load();
}

// The caption of a control of the calculator's windows (`window` "main" or
// "preferences", `control` its designed name) in the page's language,
// without access keys; "" for a control the window does not have.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_caption(const char* window, const char* control) {
    const std::string_view which = window ? window : "";
    const std::string_view name = control ? control : "";
    if (which == "main")
        return Answer(app::PlainCaption(app::CaptionOf(page->language, app::MainWindowCaptions, name)));
    if (which == "preferences")
        return Answer(app::PlainCaption(app::CaptionOf(page->language, app::PreferencesCaptions, name)));
    return "";
}

// The page is shown: says once that stored factors were reset.
EMSCRIPTEN_KEEPALIVE void vemra_page_opened() {
    page->calculator.Opened();
}

// A character typed into a box (a Box's number) over a selection of
// `selectedLength` characters: the code point the box takes, or -1.
EMSCRIPTEN_KEEPALIVE int vemra_page_typed_character(int box, int typed, int selectedLength) {
    if (box < 0 || typed < 0 || selectedLength < 0) return -1;
    const auto taken = page->calculator.TypedCharacter(static_cast<app::Box>(box), static_cast<char32_t>(typed),
                                                       static_cast<std::size_t>(selectedLength));
    return taken ? static_cast<int>(*taken) : -1;
}

// The text a box holds when `text` arrives in it other than by a typed
// character; null when the box may not hold it.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_enterable_text(const char* text) {
    const auto enterable = app::EnterableText(text ? text : "", page->numbers);
    return enterable ? Answer(*enterable) : nullptr;
}

EMSCRIPTEN_KEEPALIVE void vemra_page_input_edited() {
    page->calculator.InputEdited();
}

EMSCRIPTEN_KEEPALIVE void vemra_page_glucose_units_click(int unit) {
    if (const auto named = rules::UnitNumbered(unit)) page->calculator.GlucoseUnitsClick(*named);
}

EMSCRIPTEN_KEEPALIVE void vemra_page_hormone_units_click(int unit) {
    if (const auto named = rules::UnitNumbered(unit)) page->calculator.HormoneUnitsClick(*named);
}

EMSCRIPTEN_KEEPALIVE void vemra_page_hormone_click(int index) {
    page->calculator.HormoneClick(index);
}

EMSCRIPTEN_KEEPALIVE void vemra_page_calculate() {
    page->calculator.Calculate();
}

// The quantity of the hormone list's selection, as the C library numbers it.
EMSCRIPTEN_KEEPALIVE int vemra_page_hormone_quantity() {
    const int index = page->calculator.HormoneSelected();
    return IsHormone(index) ? static_cast<int>(app::EnteredHormones[index].quantity) : -1;
}

// The hormone list's index of a hormone (a quantity's number), or -1.
EMSCRIPTEN_KEEPALIVE int vemra_page_hormone_index_of(int quantity) {
    for (int i = 0; i < app::HormoneCount; ++i)
        if (static_cast<int>(app::EnteredHormones[i].quantity) == quantity) return i;
    return -1;
}

// A number text written with the point and ASCII digits ("0.2"), as the
// page's language writes it ("٠٫٢"), for the plot's scales.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_numerals(const char* pointText) {
    return Answer(rules::InLocaleNumerals(pointText ? pointText : "", page->numbers));
}

// The lines that Copy puts on the clipboard.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_results_text() {
    return Answer(page->calculator.ResultsText());
}

EMSCRIPTEN_KEEPALIVE const char* vemra_page_copy_failed_text() {
    return Answer(std::string(app::Translated(page->language, app::CopyFailedText)));
}

// The `index`th control that Tab visits (a Control's number), or -1 past the last.
EMSCRIPTEN_KEEPALIVE int vemra_page_tab_stop(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(app::TabOrder))) return -1;
    return static_cast<int>(app::TabOrder[index]);
}

// The Preferences dialog: a hormone's factor in the settings, its default,
// and the caption after its box.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_factor_text(int hormone) {
    if (!IsHormone(hormone)) return "";
    return Answer(app::FactorTextsOf(page->settings, page->numbers)[hormone]);
}

EMSCRIPTEN_KEEPALIVE const char* vemra_page_default_factor_text(int hormone) {
    if (!IsHormone(hormone)) return "";
    return Answer(app::DefaultFactorTexts(page->numbers)[hormone]);
}

EMSCRIPTEN_KEEPALIVE const char* vemra_page_factor_caption(int hormone) {
    return IsHormone(hormone) ? Answer(app::FactorCaption(hormone)) : "";
}

// OK with the three boxes' texts: -1 when the settings took them, else the
// hormone whose box is refused (vemra_page_factor_refusal says why).
EMSCRIPTEN_KEEPALIVE int vemra_page_accept_factors(const char* insulin, const char* specificInsulin,
                                                   const char* cPeptide) {
    const app::FactorTexts texts{insulin ? insulin : "", specificInsulin ? specificInsulin : "",
                                 cPeptide ? cPeptide : ""};
    page->refusal = app::AcceptFactors(page->language, texts, page->numbers, page->settings, page->profile);
    return page->refusal ? page->refusal->hormone : -1;
}

EMSCRIPTEN_KEEPALIVE const char* vemra_page_factor_refusal() {
    return page->refusal ? page->refusal->message.text.c_str() : "";
}

// Calculate on the Reverse tab with the boxes' texts: 1 with the four
// outputs (vemra_page_reverse_output), 0 with the message
// (vemra_page_reverse_message).
EMSCRIPTEN_KEEPALIVE int vemra_page_reverse(const char* percentB, const char* percentS) {
    page->reverse =
        app::CalculateReverse(percentB ? percentB : "", percentS ? percentS : "", page->language, ReverseOnTheEngine);
    return page->reverse.message.empty() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* vemra_page_reverse_output(int index) {
    if (index < 0 || index >= app::SteadyStateCount) return "";
    return page->reverse.outputs[index].c_str();
}

EMSCRIPTEN_KEEPALIVE const char* vemra_page_reverse_message() {
    return page->reverse.message.c_str();
}

// A link's value as its box holds it, and a box's text as the link writes it.
EMSCRIPTEN_KEEPALIVE const char* vemra_page_box_text_from_link(const char* value) {
    return Answer(app::BoxTextFromLink(value ? value : "", page->numbers));
}

EMSCRIPTEN_KEEPALIVE const char* vemra_page_link_text_from_box(const char* text) {
    return Answer(app::LinkTextFromBox(text ? text : "", page->numbers));
}

}  // extern "C"
