/*
 * Checks that text entered as a whole, by paste, drop or input method, is held to the same limits
 * as typed keys. Each test runs once for every entry in Ways and calls its function on a real
 * input box. One test compares the box's text before and after for a table of entries; the other
 * follows the effect on results already shown. The paste functions use the application's
 * clipboard, not the fixture's recording one, which stands only for the window's own Copy.
 */
#include "CaseName.h"
#include "AppTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>

#include <functional>

namespace vemra::app::fakes {
namespace {

// One way text reaches an input box without being typed key by key.
struct EntryWay {
    const char* name;
    std::function<void(QLineEdit*, const QString&)> enter;
    bool replacesSelection;  // a drop inserts where it lands instead
};

void PasteWith(QLineEdit* box, const QString& text, const QKeyCombination& keys) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(box, keys.key(), keys.keyboardModifiers());
}

// Sends the enter event and then the drop, as a real drag does. The local data may go out of scope
// afterwards because sendEvent delivers each event before it returns.
void Drop(QLineEdit* box, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPointF at(box->width() - 2, box->height() / 2);  // past the text: it lands at the end
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &drop);
}

// The text arrives as one commit string without any key press, so a filter on key events alone
// would not see it.
void CommitFromInputMethod(QLineEdit* box, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(box, &event);
}

const EntryWay Ways[] = {
    {"CtrlV", [](QLineEdit* box, const QString& text) { PasteWith(box, text, Qt::CTRL | Qt::Key_V); }, true},
    {"ShiftInsert", [](QLineEdit* box, const QString& text) { PasteWith(box, text, Qt::SHIFT | Qt::Key_Insert); },
     true},
    {"ContextMenuPaste",
     [](QLineEdit* box, const QString& text) {
         QApplication::clipboard()->setText(text);
         box->paste();  // what the context menu's Paste runs
     },
     true},
    {"DragAndDrop", &Drop, false},
    {"InputMethod", &CommitFromInputMethod, true},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of EntryWay.
void PrintTo(const EntryWay& way, std::ostream* out) {
    *out << way.name;
}

// With selectAll false the cursor stands at the end, so entered is appended to before. For
// example, "45" and "123" give five characters and fit, "1234" would make six and leaves "45", and
// "2." with "1.5" would hold two separators and leaves "2.".
struct EntryCase {
    const char* name;
    const char* before;
    bool selectAll;
    const char* entered;
    const char* after;
};

// The box is left as it was unless the whole result is a text the key
// filter could have typed: nothing is cut to fit or picked out of it.
const EntryCase EntryCases[] = {
    {"FitsAnEmptyBox", "", false, "5.5", "5.5"},
    {"LongerThanTheBox", "", false, "123456789.5", ""},
    {"LettersAndSigns", "", false, "abc,-1e5", ""},
    {"Exponent", "", false, "1e3", ""},
    {"OtherDecimalMarkAsTheSeparator", "", false, "5,5", "5.5"},
    {"SpreadsheetCellWithLineEnd", "", false, " 6.2\r\n", "6.2"},
    {"BlankInside", "", false, "6 2", ""},
    {"UpToTheLimit", "45", false, "123", "45123"},
    {"PastTheLimit", "45", false, "1234", "45"},
    {"SecondSeparator", "2.", false, "1.5", "2."},
    {"ReplacesTheSelection", "6.5", true, "7.5", "7.5"},
};

class InputEntryTest : public AppTest, public ::testing::WithParamInterface<EntryWay> {};

TEST_P(InputEntryTest, HoldsTheBoxToFiveAdmittedCharacters) {
    const EntryWay& way = GetParam();
    const auto window = OpenWindow();
    const MainControls ui(*window);
    for (const auto& c : EntryCases) {
        // A drop would land beside the selected text and not replace it, so the expected text does
        // not apply.
        if (c.selectAll && !way.replacesSelection) continue;
        SCOPED_TRACE(c.name);
        for (QLineEdit* box : {ui.Glucose, ui.HormoneValue}) {
            box->setFocus();
            box->setText(QString::fromLatin1(c.before));
            if (c.selectAll)
                box->selectAll();
            else
                box->end(false);
            way.enter(box, QString::fromLatin1(c.entered));
            EXPECT_EQ(box->text(), QString::fromLatin1(c.after)) << box->objectName().toStdString();
        }
    }
}

TEST_P(InputEntryTest, AnEnteredValueClearsTheResultsAndARefusedOneLeavesThem) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.Calculate(QStringLiteral("5"), QStringLiteral("60"));
    ASSERT_FALSE(ui.PercentB->text().isEmpty());
    ui.Glucose->setFocus();
    // Puts the cursor after the 5, so that the later ".5" makes "5.5" for the ways that insert at
    // the cursor.
    ui.Glucose->end(false);
    // Refused as a whole: the box still holds the 5 the results were calculated from, so they
    // remain valid.
    GetParam().enter(ui.Glucose, QStringLiteral("abc"));
    EXPECT_FALSE(ui.PercentB->text().isEmpty());
    EXPECT_TRUE(ui.BtnCopy->isEnabled());
    GetParam().enter(ui.Glucose, QStringLiteral(".5"));
    EXPECT_EQ(ui.Glucose->text(), QStringLiteral("5.5"));
    EXPECT_TRUE(ui.PercentB->text().isEmpty());
    EXPECT_FALSE(ui.BtnCopy->isEnabled());
    // 5.5 lies within 3 to 25 mmol/l, so a further calculation must accept the entered text
    // without a message.
    QTest::mouseClick(ui.BtnCalcFwd, Qt::LeftButton);
    EXPECT_TRUE(messages_.shown.empty()) << MessageTexts().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWay, InputEntryTest, ::testing::ValuesIn(Ways), vemra::test::CaseName());

}  // namespace
}  // namespace vemra::app::fakes
