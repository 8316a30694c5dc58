// A key monkey on the main window: thousands of random keys, pastes, drops,
// clicks, unit toggles and hormone choices, with the window's rules checked
// after every step. The seed is printed; VEMRA_MONKEY_SEED replays a run and
// VEMRA_MONKEY_STEPS makes it longer.
#include "AppTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>
#include <deque>
#include <iostream>
#include <random>
#include <string>

namespace vemra::app::fakes {
namespace {

// A fixed default gives plain runs the same random choices each time. The standard leaves the
// algorithm of uniform_int_distribution open, so a seed is sure to replay a run only with the same
// standard library.
constexpr unsigned DefaultSeed = 20261216;
constexpr int DefaultSteps = 4000;

// An unset or empty variable gives the fallback. strtoul reads leading digits and stops at the
// first other character, so "12x" gives 12 and "x" gives 0. With 0 steps the loop never runs and
// the two expectations at the end of the test fail.
unsigned EnvironmentNumber(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

// Everything the user enters or chooses; the results must be cleared
// whenever any of it changes.
struct Inputs {
    QString glucose;
    QString hormoneValue;
    int hormone;
    // Only the first button of each unit pair is recorded; a switch to the other unit shows as
    // this flag turning false.
    bool glucoseFirstUnit;
    bool hormoneFirstUnit;
    // The defaulted comparison takes in each field, and the test's != is derived from it, so a new
    // input only has to be added here and in ReadInputs.
    bool operator==(const Inputs&) const = default;
};

// The values fill Inputs by position, so their order must follow the order of its fields.
Inputs ReadInputs(const MainControls& ui) {
    return {ui.Glucose->text(), ui.HormoneValue->text(), ui.Hormone->currentIndex(), ui.GlucoseUnits[0]->isChecked(),
            ui.HormoneUnits[0]->isChecked()};
}

// One leftover sign is enough: a result text that is still filled, or a Copy or Print button still
// enabled, counts as results even if the rest has been cleared.
bool HasResults(const MainControls& ui) {
    return !ui.PercentB->text().isEmpty() || !ui.PercentS->text().isEmpty() || !ui.VEMRAIR->text().isEmpty() ||
           ui.BtnCopy->isEnabled() || ui.BtnPrint->isEnabled();
}

// Digits with at most one point, five characters at most: what the key
// filter lets a user type in the English locale the tests run in.
bool IsTypable(const QString& text) {
    // The pattern also accepts unfinished entries that occur while typing: an empty box, "."
    // alone, "5." and ".5". It refuses "1.2.3" for its second point.
    static const QRegularExpression typable(QStringLiteral(R"(^\d*\.?\d*$)"));
    // The limit counts the point too: "12.34" has five characters and passes, "123.45" has six and
    // fails.
    return text.size() <= 5 && typable.match(text).hasMatch() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
}

// All choices come from one generator, so the order and number of draws decide the whole run.
// Adding, removing or reordering a Pick changes what an old seed does from that point on.
class Monkey {
public:
    Monkey(FrmVemra& window, unsigned seed) : window_(window), ui_(window), random_(seed) {}

    // Does one random thing and says what it was.
    std::string Step() {
        // A calculation prepared by CalculateLikelyValues goes before any random action and draws
        // no number. The flag is cleared first, so that the click happens once.
        if (calculateNext_) {
            calculateNext_ = false;
            QTest::mouseClick(ui_.BtnCalcFwd, Qt::LeftButton);
            return "click BtnCalcFwd";
        }
        // Pick(13) gives 0 to 12: four of the thirteen outcomes press a key, and 12 falls to the
        // default, ToggleUnit. A new action needs its own case and a larger bound, or it is never
        // chosen.
        switch (Pick(13)) {
            case 0:
            case 1:
            case 2:
            case 3:
                return PressKey();
            case 4:
                return PasteByKeys();
            case 5:
                return PasteFromContextMenu();
            case 6:
                return DropText();
            case 7:
                return CommitFromInputMethod();
            case 8:
                return ClickSomething();
            case 9:
                return ChooseHormone();
            case 10:
                return FocusInputBox();
            case 11:
                return CalculateLikelyValues();
            default:
                return ToggleUnit();
        }
    }

private:
    // One of 0 .. choices - 1.
    int Pick(int choices) { return std::uniform_int_distribution<int>(0, choices - 1)(random_); }

    QString RandomText() {
        // Four runs of the ten digits outweigh the thirteen other characters, 40 to 13, so many
        // texts are close to a number. The last character is a full-width digit one: a digit to
        // Unicode, but not one that IsTypable accepts.
        static const QString alphabet =
            QStringLiteral("0123456789012345678901234567890123456789..,-+eEa \t\n\u00b5\uff11");
        QString text;
        // The length is drawn once, from 0 to 12, so both empty texts and texts beyond the
        // five-character limit turn up.
        for (int length = Pick(13); length > 0; --length) text += alphabet.at(Pick(static_cast<int>(alphabet.size())));
        return text;
    }

    QLineEdit* RandomInputBox() { return Pick(2) ? ui_.Glucose : ui_.HormoneValue; }

    // Line breaks and tabs are written as escapes, so that each action keeps to one line of the
    // failure trail. The replacement works on a copy because replace changes the string in place.
    static std::string Quoted(const QString& text) {
        QString shown = text;
        shown.replace(u'\n', QStringLiteral("\\n")).replace(u'\t', QStringLiteral("\\t"));
        return '"' + shown.toStdString() + '"';
    }

    // About, Preferences and Exit open modal windows or end the program:
    // the monkey never presses them.
    bool WouldLeaveTheWindow(const QKeyCombination& keys) const {
        // Modifiers are ignored here, so a Return or Space held with any of them is treated as a
        // press too.
        const bool presses = keys.key() == Qt::Key_Return || keys.key() == Qt::Key_Enter || keys.key() == Qt::Key_Space;
        if (!presses) return false;
        // Focus alone is not enough to check: in a dialog, Return also presses the default button
        // while the focus is elsewhere.
        for (QPushButton* button : {ui_.BtnAbout, ui_.BtnOptions, ui_.BtnExit})
            if (button->hasFocus() || button->isDefault()) return true;
        return false;
    }

    std::string PressKey() {
        // Period and Backspace stand twice to come up more often. Comma, Minus, Plus, E and A are
        // there to be refused, since none of them may appear in an input box; undo, redo, cut and
        // selection keys change the text in other ways than typing.
        static const QKeyCombination keys[] = {Qt::Key_0,
                                               Qt::Key_1,
                                               Qt::Key_2,
                                               Qt::Key_3,
                                               Qt::Key_4,
                                               Qt::Key_5,
                                               Qt::Key_6,
                                               Qt::Key_7,
                                               Qt::Key_8,
                                               Qt::Key_9,
                                               Qt::Key_Period,
                                               Qt::Key_Period,
                                               Qt::Key_Comma,
                                               Qt::Key_Minus,
                                               Qt::Key_Plus,
                                               Qt::Key_E,
                                               Qt::Key_A,
                                               Qt::Key_Space,
                                               Qt::Key_Backspace,
                                               Qt::Key_Backspace,
                                               Qt::Key_Delete,
                                               Qt::Key_Left,
                                               Qt::Key_Right,
                                               Qt::Key_Home,
                                               Qt::Key_End,
                                               Qt::Key_Up,
                                               Qt::Key_Down,
                                               Qt::Key_Tab,
                                               Qt::Key_Backtab,
                                               Qt::Key_Return,
                                               Qt::Key_Escape,
                                               Qt::CTRL | Qt::Key_A,
                                               Qt::CTRL | Qt::Key_Z,
                                               Qt::CTRL | Qt::Key_Y,
                                               Qt::CTRL | Qt::SHIFT | Qt::Key_Z,
                                               Qt::CTRL | Qt::Key_X,
                                               Qt::CTRL | Qt::Key_C,
                                               Qt::SHIFT | Qt::Key_Left,
                                               Qt::SHIFT | Qt::Key_Home,
                                               Qt::SHIFT | Qt::Key_Delete};
        QKeyCombination key = keys[Pick(std::size(keys))];
        // Tab takes the place of the refused key and moves the focus on, so the monkey doesn't
        // stay stuck on that button. No second number is drawn.
        if (WouldLeaveTheWindow(key)) key = Qt::Key_Tab;
        // With no focus widget the key goes to the window itself, as keyClick needs a target.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window_;
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
        return "key " + QKeySequence(key).toString().toStdString() + " on " + target->objectName().toStdString();
    }

    std::string PasteByKeys() {
        const QString text = RandomText();
        QApplication::clipboard()->setText(text);
        QLineEdit* box = RandomInputBox();
        box->setFocus();
        const bool ctrlV = Pick(2);
        // Both shortcuts arrive as key events, so this paste passes through the key handling,
        // unlike the one in PasteFromContextMenu.
        QTest::keyClick(box, ctrlV ? Qt::Key_V : Qt::Key_Insert, ctrlV ? Qt::ControlModifier : Qt::ShiftModifier);
        return std::string(ctrlV ? "Ctrl+V " : "Shift+Insert ") + Quoted(text) + " into " +
               box->objectName().toStdString();
    }

    std::string PasteFromContextMenu() {
        const QString text = RandomText();
        QApplication::clipboard()->setText(text);
        QLineEdit* box = RandomInputBox();
        // Calling paste() directly sends no key event, so a check that lives only in the key
        // handling would not see this text.
        box->paste();
        return "menu paste " + Quoted(text) + " into " + box->objectName().toStdString();
    }

    std::string DropText() {
        const QString text = RandomText();
        QLineEdit* box = RandomInputBox();
        QMimeData data;
        data.setText(text);
        // The drop point lies at half height and anywhere from 0 to width - 1, so the text can
        // land before, inside or after what the box holds.
        const QPoint at(Pick(box->width()), box->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The enter event comes before the drop, as in a real drag. sendEvent returns only after
        // the event is handled, so the mime data on the stack outlives its use.
        QApplication::sendEvent(box, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        return "drop " + Quoted(text) + " on " + box->objectName().toStdString();
    }

    std::string CommitFromInputMethod() {
        const QString text = RandomText();
        QLineEdit* box = RandomInputBox();
        box->setFocus();
        QInputMethodEvent event;
        // A commit string puts finished text into the box without key presses, several characters
        // at once.
        event.setCommitString(text);
        QApplication::sendEvent(box, &event);
        return "input method " + Quoted(text) + " into " + box->objectName().toStdString();
    }

    std::string ClickSomething() {
        // BtnCalcFwd is listed twice to make calculations more frequent. The result boxes are
        // included because a click there must not disturb the inputs or results either.
        QWidget* const targets[] = {ui_.Glucose,         ui_.HormoneValue,    ui_.GlucoseUnits[0], ui_.GlucoseUnits[1],
                                    ui_.HormoneUnits[0], ui_.HormoneUnits[1], ui_.BtnCalcFwd,      ui_.BtnCalcFwd,
                                    ui_.BtnCopy,         ui_.BtnPrint,        ui_.PercentB,        ui_.VEMRAIR};
        QWidget* target = targets[Pick(std::size(targets))];
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(Pick(target->width()), target->height() / 2));
        return "click " + target->objectName().toStdString();
    }

    std::string ChooseHormone() {
        // The bound is the number of hormones to choose from. The draw may hit the current one,
        // and then the inputs stay equal and results may remain.
        const int index = Pick(3);
        ui_.ChooseHormone(index);
        return "hormone " + std::to_string(index);
    }

    std::string FocusInputBox() {
        QLineEdit* box = RandomInputBox();
        // With the Tab reason a QLineEdit selects its whole text, so the next key typed replaces
        // it instead of adding to it.
        box->setFocus(Qt::TabFocusReason);
        return "focus " + box->objectName().toStdString();
    }

    // Values that are in range for some hormone and unit, calculated in the
    // next step, so that results stand often enough for the next change to
    // have to clear them.
    std::string CalculateLikelyValues() {
        static const char* const glucose[] = {"5", "5.5", "12.3", "90", "180"};
        static const char* const hormone[] = {"60", "8.6", "0.5", "1.2", "150"};
        const QString glucoseText = QString::fromLatin1(glucose[Pick(std::size(glucose))]);
        const QString hormoneText = QString::fromLatin1(hormone[Pick(std::size(hormone))]);
        MainControls::Retype(ui_.Glucose, glucoseText);
        MainControls::Retype(ui_.HormoneValue, hormoneText);
        // The click is left to the next step so that the test looks at the window in between.
        // Clicking here would change inputs and bring results within one step, which the test
        // reports as results beside changed inputs.
        calculateNext_ = true;
        return "retype " + glucoseText.toStdString() + " and " + hormoneText.toStdString();
    }

    std::string ToggleUnit() {
        QRadioButton* button = (Pick(2) ? ui_.GlucoseUnits : ui_.HormoneUnits)[Pick(2)];
        // Clicking the button that is already checked leaves it checked, so some toggles change
        // nothing.
        button->click();
        return "toggle " + button->objectName().toStdString();
    }

    // Held by reference: the window must outlive the monkey.
    FrmVemra& window_;
    MainControls ui_;
    std::mt19937 random_;
    bool calculateNext_ = false;
};

// Every unit toggle and hormone choice saves the settings, and each save
// is flushed to disk; the monkey keeps its settings in memory-backed storage
// where the machine has it, so that thousands of steps take seconds.
class MonkeyTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // This runs after the base SetUp, so its value is the one that stands, and before the test
        // opens the window. Without /dev/shm the folder is invalid and the environment stays as
        // the base left it.
        if (memoryFolder_.isValid()) qputenv("XDG_CONFIG_HOME", memoryFolder_.path().toUtf8());
    }
    // The folder is made when the fixture is constructed and removed with it, so each run starts
    // with an empty one.
    QTemporaryDir memoryFolder_{QStringLiteral("/dev/shm/vemra-monkey-XXXXXX")};
};

TEST_F(MonkeyTest, RandomKeysPastesClicksAndTogglesKeepTheWindowsRules) {
    const unsigned seed = EnvironmentNumber("VEMRA_MONKEY_SEED", DefaultSeed);
    const unsigned steps = EnvironmentNumber("VEMRA_MONKEY_STEPS", DefaultSteps);
    std::cout << "Monkey seed " << seed << ", " << steps << " steps (VEMRA_MONKEY_SEED=" << seed << " replays it)\n";
    RecordProperty("seed", static_cast<int>(seed));

    const auto window = OpenWindow();
    const MainControls ui(*window);
    Monkey monkey(*window, seed);
    std::deque<std::string> recent;
    unsigned changedInputs = 0;
    unsigned withResults = 0;
    for (unsigned step = 1; step <= steps; ++step) {
        const Inputs before = ReadInputs(ui);
        // Remembering the count lets the check below look only at messages this step has caused.
        const size_t messagesBefore = messages_.shown.size();
        recent.push_back(monkey.Step());
        if (recent.size() > 8) recent.pop_front();
        // An open popup would catch the input of the following steps, so it is closed before the
        // next one.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        // Printed pages are not checked here; dropping them keeps them from piling up over
        // thousands of steps.
        printer_.pages.clear();

        const Inputs after = ReadInputs(ui);
        changedInputs += after != before;
        withResults += !ui.PercentB->text().isEmpty();
        std::string broken;
        // Results beside unchanged inputs are fine, so the second rule applies only to a step that
        // changed something. It compares the states before and after, not the action's name.
        if (!IsTypable(after.glucose) || !IsTypable(after.hormoneValue))
            broken = "an input box holds a text the user could not type";
        else if (after != before && HasResults(ui))
            broken = "results stand beside changed inputs";
        // The loop ends at the first broken rule, so an earlier finding is not overwritten. A type
        // mismatch is allowed while a box holds no digit, as with "" or ".", and counts as broken
        // only when both hold one.
        for (size_t i = messagesBefore; i < messages_.shown.size() && broken.empty(); ++i) {
            const QString& text = messages_.shown[i].text;
            if (text.contains(QStringLiteral("Division by zero")))
                broken = "division by zero";
            else if (text.contains(QStringLiteral("Type mismatch")) &&
                     after.glucose.contains(QRegularExpression(QStringLiteral(R"(\d)"))) &&
                     after.hormoneValue.contains(QRegularExpression(QStringLiteral(R"(\d)"))))
                broken = "type mismatch with numbers in both boxes";
        }
        // FAIL leaves the test at once, so the last line of the trail is the action that broke the
        // rule.
        if (!broken.empty()) {
            std::string trail;
            for (const auto& action : recent) trail += "\n  " + action;
            FAIL() << broken << " after step " << step << " of seed " << seed << "; glucose "
                   << after.glucose.toStdString() << ", hormone value " << after.hormoneValue.toStdString()
                   << "; the last steps:" << trail;
        }
    }
    // With the default 4000 steps, more than 400 must have changed an input.
    std::cout << "Inputs changed in " << changedInputs << " steps; results stood after " << withResults << "\n";
    // A monkey that never changes an input or never gets a result checks
    // nothing.
    EXPECT_GT(changedInputs, steps / 10);
    EXPECT_GT(withResults, 0u);
}

}  // namespace
}  // namespace vemra::app::fakes
