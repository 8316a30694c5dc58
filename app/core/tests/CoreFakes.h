// Stand-ins for what the calculator's core talks to: a window that records
// what it is told, a settings section in memory and a scripted calculation
// object. The core's tests run on them with no window at all.
#pragma once

#include "app/core/CalculationObject.h"
#include "app/core/Calculator.h"
#include "app/core/Settings.h"
#include "platform/text/Utf8Text.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vemra::app::testing {

class RecordingView final : public CalculatorView {
public:
    std::string Text(Box box) const override { return texts.at(box); }
    void SetText(Box box, const std::string& text) override { texts[box] = text; }
    void SelectUnit(UnitPair pair, rules::Unit unit) override { selected[pair] = unit; }
    void SetHormoneUnitCaptions(std::string_view first, std::string_view second) override {
        captions = {std::string(first), std::string(second)};
    }
    void SetHormoneNames(std::string_view valueName, std::string_view unitName) override {
        names = {std::string(valueName), std::string(unitName)};
    }
    void SetHormoneEntries(const std::string_view* list, int count) override { entries.assign(list, list + count); }
    void SelectHormone(int index) override { hormone = index; }
    void Enable(Command command, bool on) override { enabled[command] = on; }
    void MakeCalculateDefault() override { ++calculateMadeDefault; }
    void Focus(Box box) override { focus = box; }
    void Show(const Message& message) override { messages.push_back(message); }
    void ResultsShown(double percentB, double percentS) override { resultsShown = {percentB, percentS}; }

    std::map<Box, std::string> texts{
        {Box::Glucose, ""}, {Box::HormoneValue, ""}, {Box::PercentB, ""}, {Box::PercentS, ""}, {Box::VEMRAIR, ""}};
    std::map<UnitPair, rules::Unit> selected;
    std::pair<std::string, std::string> captions;
    std::pair<std::string, std::string> names;
    std::vector<std::string_view> entries;
    int hormone = -1;
    std::map<Command, bool> enabled{{Command::Calculate, true}, {Command::Copy, false}, {Command::Print, false}};
    int calculateMadeDefault = 0;
    std::optional<Box> focus;
    std::vector<Message> messages;
    std::optional<std::pair<double, double>> resultsShown;
};

class MemoryProfile final : public SettingsProfile {
public:
    // Keys compare without regard to letter case, as in the file.
    std::string Read(const char* key) override {
        if (!problem.empty()) return {};  // as a file that cannot be read
        const auto found = Find(key);
        return found == entries.end() ? std::string() : found->second.substr(0, 99);
    }
    bool Write(const std::vector<std::pair<const char*, std::string>>& written) override {
        if (refusesWrites) return false;
        for (const auto& [key, value] : written) {
            if (const auto found = Find(key); found != entries.end()) entries.erase(found);
            entries[key] = value;
            writtenKeys.emplace_back(key);
        }
        ++writes;
        return true;
    }
    std::string Problem() const override { return problem; }
    std::map<std::string, std::string> entries;
    int writes = 0;
    std::vector<std::string> writtenKeys;  // in the order written
    std::string problem;                   // why the file could not be read, when it could not
    bool refusesWrites = false;            // as a file that cannot be written

private:
    std::map<std::string, std::string>::iterator Find(std::string_view key) {
        const auto lower = [](std::string_view text) {
            std::string out(text);
            for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            return out;
        };
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (lower(it->first) == lower(key)) return it;
        return entries.end();
    }
};

// What the fake object saw, and what it answers.
struct CalculationScript {
    double percentB = 102.8;
    double percentS = 89.2;
    std::optional<RunError> failOnPercentB;
    std::optional<RunError> failOnCreate;
    std::vector<std::pair<std::string, double>> calls;  // ("Glucose", 5), ("PercentB", 0), ...
};

class ScriptedCalculation final : public CalculationObject {
public:
    explicit ScriptedCalculation(CalculationScript& script) : script_(script) {}
    void SetGlucose(double v) override { script_.calls.emplace_back("Glucose", v); }
    void SetInsulin(double v) override { script_.calls.emplace_back("Insulin", v); }
    void SetSpecificInsulin(double v) override { script_.calls.emplace_back("SpecificInsulin", v); }
    void SetCPeptide(double v) override { script_.calls.emplace_back("CPeptide", v); }
    double PercentB() override {
        script_.calls.emplace_back("PercentB", 0.0);
        // The call is logged before the throw, so a test can see that a failing calculation was
        // reached. The error stays set and is thrown again on the next call.
        if (script_.failOnPercentB) throw *script_.failOnPercentB;
        return script_.percentB;
    }
    double PercentS() override {
        script_.calls.emplace_back("PercentS", 0.0);
        return script_.percentS;
    }

private:
    CalculationScript& script_;
};

// A calculator over the stand-ins, started as the window starts it, with the
// user's separator and the settings file's entries given.
struct CoreFixture {
    explicit CoreFixture(char32_t separator = U'.', std::map<std::string, std::string> file = {},
                         rules::Language language = rules::Language::English)
        : calculator(settings, profile, view, Factory(), separator, "support@example.org", language) {
        profile.entries = std::move(file);
        calculator.Load();
        view.messages.clear();
        profile.writes = 0;
    }

    CalculationFactory Factory() {
        return [this]() -> std::unique_ptr<CalculationObject> {
            // Counts attempts: a creation that fails through failOnCreate is included.
            ++created;
            if (script.failOnCreate) throw *script.failOnCreate;
            return std::make_unique<ScriptedCalculation>(script);
        };
    }

    // Types each character of `text` into an empty box, as the user would.
    void Type(Box box, std::string_view text) {
        view.texts[box].clear();
        for (const char c : text) {
            const auto admitted = calculator.TypedCharacter(box, static_cast<unsigned char>(c), 0);
            if (admitted) view.texts[box] += text::Utf8(*admitted);
        }
    }

    Settings settings;
    MemoryProfile profile;
    RecordingView view;
    CalculationScript script;
    int created = 0;
    // Declared last because members are built in declaration order and this one is given the
    // settings, profile and view above; it is also destroyed before them.
    Calculator calculator;
};

}  // namespace vemra::app::testing
