// The window in each language: the language chosen from the user's
// preferences, captions, messages and numbers in it, Qt's own texts, Arabic
// right to left, and every text of every window fitting its control.
#include "AppTestSupport.h"
#include "CaseName.h"
#include "app/FrmAbout.h"
#include "app/Languages.h"
#include "app/Prefs.h"
#include "app/core/Calculator.h"
#include "app/core/Preferences.h"
#include "app/core/ProgramInfo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <algorithm>

namespace vemra::app::fakes {
namespace {

using rules::Language;

// One row of the choice table: the preference list, most wanted first, and the language
// LanguageOf() must pick from it. GoogleTest demands unique names, so two rows must not share one.
struct ChoiceCase {
    const char* name;
    QStringList preferred;  // as QLocale::system().uiLanguages() gives them
    Language language;
};

class LanguageChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

// LanguageOf() takes the list as an argument and does not ask the system here, so the rows give
// the same result whatever the machine's own language is.
TEST_P(LanguageChoiceTest, IsTheFirstPreferredLanguageWithACatalogue) {
    EXPECT_EQ(LanguageOf(GetParam().preferred), GetParam().language);
}

// An entry without a catalogue is passed over, not an end to the search: for ja-JP, es-ES, de-DE
// the first gives nothing and Spanish wins before German is looked at. For Chinese the script
// decides: zh-Hans gives the simplified catalogue, while zh-Hant must not fall into it and ends at
// English, as the empty list does.
const ChoiceCase ChoiceCases[] = {
    {"FrenchFromLanguageVariable", {"fr", "fr-Latn-FR", "fr-FR"}, Language::French},
    {"AustrianGerman", {"de-AT", "de-Latn-AT", "de"}, Language::German},
    {"FirstWithACatalogue", {"ja-JP", "es-ES", "de-DE"}, Language::Spanish},
    {"SimplifiedChineseByScript", {"zh-Hans-CN", "zh-CN"}, Language::ChineseSimplified},
    {"TraditionalChineseHasNone", {"zh-Hant-TW", "zh-TW"}, Language::English},
    {"EgyptianArabic", {"ar-EG", "ar-Arab-EG"}, Language::Arabic},
    {"NothingPreferred", {}, Language::English},
};

INSTANTIATE_TEST_SUITE_P(Languages, LanguageChoiceTest, ::testing::ValuesIn(ChoiceCases), vemra::test::CaseName());

// The language's direction and Qt's own texts are the application's: each
// test sets them as the program does and puts them back.
class LanguageTest : public AppTest {
protected:
    // Has to come before OpenWindow(), which takes no language argument, and before any Prefs,
    // FrmAbout or message box is built. The direction is set on the application, so windows opened
    // afterwards take it without being told.
    void UseLanguage(Language language) {
        language_ = language;
        qtTexts_ = InstallQtTranslator(*qApp, language);
        UseLayoutDirection(language);
    }
    // The application object outlives a single test, so a translator or a right-to-left direction
    // left in place would show up in whichever test runs next. English stands for left to right
    // here. The base class tears down last, after the application is back in its usual state.
    void TearDown() override {
        qtTexts_.reset();  // uninstalls itself
        UseLayoutDirection(Language::English);
        AppTest::TearDown();
    }

    // The fixture owns the translator, since the application holds a plain pointer to it and it
    // must live as long as its texts are wanted. It is null when Qt's catalogue for the language
    // was not found.
    std::unique_ptr<QTranslator> qtTexts_;
};

// One language with the texts its window must show. The strings are UTF-16 literals and go through
// QString::fromUtf16, so a row can hold any script.
struct WindowCase {
    const char* name;
    Language language;
    const char16_t* calculateCaption;
    const char16_t* glucoseShown;  // after typing "5.5" on the keyboard
    // The three result boxes as shown, joined with bars so that one comparison covers them all.
    const char16_t* results;       // %B|%S|IR
    const char16_t* missingGlucose;
};

class TranslatedWindowTest : public LanguageTest, public ::testing::WithParamInterface<WindowCase> {};

// Walks one window through three stages whose order matters: captions, then the message for empty
// boxes, then a calculation. The message stage works only while nothing has been typed.
TEST_P(TranslatedWindowTest, ShowsCaptionsMessagesAndNumbersInTheLanguage) {
    const WindowCase& c = GetParam();
    UseLanguage(c.language);
    const auto window = OpenWindow();
    const MainControls ui(*window);
    EXPECT_EQ(ui.BtnCalcFwd->text(), QString::fromUtf16(c.calculateCaption));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("VEMRA2 Calculator"));

    // Both boxes are empty at this point, yet one message is expected: glucose is checked first
    // and the check stops there.
    QTest::mouseClick(ui.BtnCalcFwd, Qt::LeftButton);
    EXPECT_EQ(MessageTexts(), QString::fromUtf16(c.missingGlucose));

    ui.Glucose->setFocus();
    // The keys are the same in each language, digits and a point. The box turns them into the
    // language's own form, so German shows 5,5 and Arabic shows Arabic-Indic digits around U+066B.
    QTest::keyClicks(ui.Glucose, QStringLiteral("5.5"));
    EXPECT_EQ(ui.Glucose->text(), QString::fromUtf16(c.glucoseShown));
    ui.HormoneValue->setFocus();
    QTest::keyClicks(ui.HormoneValue, QStringLiteral("60"));
    QTest::mouseClick(ui.BtnCalcFwd, Qt::LeftButton);
    ASSERT_FALSE(script_.calls.empty());
    // The calculating object gets the value with a point even where the window shows a comma or
    // Arabic digits. The first recorded call is the glucose value.
    EXPECT_EQ(script_.calls.at(0), QStringLiteral("Glucose=5.5"));
    EXPECT_EQ(ui.PercentB->text() + u'|' + ui.PercentS->text() + u'|' + ui.VEMRAIR->text(),
              QString::fromUtf16(c.results));
}

// Characters outside ASCII are written as escapes, so the rows do not depend on the encoding the
// source is read in. English and Chinese keep the decimal point, German, French and Spanish take
// the comma, and Arabic has digits and a separator of its own.
const WindowCase WindowCases[] = {
    {"English", Language::English, u"&Calculate", u"5.5", u"102.8|89.2|1.1", u"A value for glucose must be specified"},
    {"German", Language::German, u"Be&rechnen", u"5,5", u"102,8|89,2|1,1",
     u"Ein Wert f\u00fcr Glukose muss angegeben werden"},
    {"French", Language::French, u"&Calculer", u"5,5", u"102,8|89,2|1,1",
     u"Une valeur de glucose doit \u00eatre saisie"},
    {"Spanish", Language::Spanish, u"&Calcular", u"5,5", u"102,8|89,2|1,1", u"Debe indicarse un valor de glucosa"},
    {"Chinese", Language::ChineseSimplified, u"\u8ba1\u7b97(&C)", u"5.5", u"102.8|89.2|1.1",
     u"\u5fc5\u987b\u8f93\u5165\u8461\u8404\u7cd6\u503c"},
    {"Arabic", Language::Arabic, u"&\u062d\u0633\u0627\u0628", u"\u0665\u066b\u0665",
     u"\u0661\u0660\u0662\u066b\u0668|\u0668\u0669\u066b\u0662|\u0661\u066b\u0661",
     u"\u064a\u062c\u0628 \u0625\u062f\u062e\u0627\u0644 \u0642\u064a\u0645\u0629 "
     u"\u0644\u0644\u062c\u0644\u0648\u0643\u0648\u0632"},
};

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedWindowTest, ::testing::ValuesIn(WindowCases), vemra::test::CaseName());

// Types characters that no key of a Latin keyboard has, as an Arabic
// keyboard sends them.
void TypeCharacters(QWidget* box, const QString& text) {
    // With an unknown key code, the text carried by the event is all the box can judge the
    // character by. sendEvent() delivers before it returns, so the events can live on the stack.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

TEST_F(LanguageTest, ArabicInputTakesArabicIndicDigitsAndRefusesGroupedNumbers) {
    UseLanguage(Language::Arabic);
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.Glucose->setFocus();
    // Three kinds of character go in and one kind comes out: the extended digit U+06F5 is shown as
    // U+0665 and the point as U+066B, so the box holds one set of digits whatever the keyboard
    // sends.
    TypeCharacters(ui.Glucose, QString::fromUtf16(u"\u0664.\u06f5"));  // Arabic-Indic, the point, Extended
    EXPECT_EQ(ui.Glucose->text(), QString::fromUtf16(u"\u0664\u066b\u0665"));
    // A pasted text with a thousands separator never reaches the box.
    ui.HormoneValue->insert(QString::fromUtf16(u"\u0661\u066c\u0662\u0663"));
    // insert() sends no key events, so the refusal comes from the box's check of the text itself.
    // The whole text is refused: dropping the separator U+066C would have turned it into a number
    // the user may not have meant.
    EXPECT_EQ(ui.HormoneValue->text(), QString());
}

// German shows both halves of the rule at once: the labels are translated and the numbers keep the
// comma of the boxes, while the units and the VEMRA names stay as they are.
TEST_F(LanguageTest, CopyWritesTheLabelsInTheLanguageAndTheNumbersAsShown) {
    UseLanguage(Language::German);
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.Calculate(QStringLiteral("5,5"), QStringLiteral("60"));
    QTest::mouseClick(ui.BtnCopy, Qt::LeftButton);
    // A tab separates the cells and a carriage return with line feed ends each row, the last
    // included. The input rows have a unit as third cell, the result rows have two cells.
    EXPECT_EQ(clipboard_.text.toStdString(),
              "Plasmaglukose\t5,5\tmmol/l\r\nInsulin\t60\tpmol/l\r\n"
              "VEMRA %B\t102,8\r\nVEMRA %S\t89,2\r\nVEMRA IR\t1,1\r\n");
}

TEST_F(LanguageTest, GermanPreferencesReadTheCommaAndRefuseAGroupedFactor) {
    UseLanguage(Language::German);
    const auto window = OpenWindow();
    Prefs prefs(settings_, profile_, messages_, Language::German, window.get());
    // The default factors are formatted with the same number rules that will read them back, so a
    // default shown in the box is a text the box accepts.
    const FactorTexts defaults = DefaultFactorTexts(WindowNumbers(Language::German));
    EXPECT_EQ(defaults[0], "6,945");
    // "6.945" is how a German writes six thousand nine hundred and forty-five.
    const auto refusal = AcceptFactors(Language::German, {"6.945", "6,85", "0,333"}, WindowNumbers(Language::German),
                                       settings_, profile_);
    // Stops the test when nothing was refused, since the lines below look into the refusal.
    // Reading 6.945 as a decimal would be accepted silently here, and reading it as grouped would
    // give a factor a thousand times too large.
    ASSERT_TRUE(refusal.has_value());
    // The other two factors are written with the comma, so insulin, the first, is the one the
    // refusal has to name.
    EXPECT_EQ(refusal->hormone, HormoneInsulin);
    // A part of the sentence is enough to show that the message is German; the full text is
    // streamed if the word is not found.
    EXPECT_NE(refusal->message.text.find("Umrechnungsfaktor"), std::string::npos) << refusal->message.text;
}

TEST_F(LanguageTest, QtsOwnButtonsComeFromItsCatalogue) {
    UseLanguage(Language::German);
    // Without Qt's catalogue the button below would read in English and the failure would look
    // like a fault of the program, so the test stops here with the package to install.
    ASSERT_NE(qtTexts_, nullptr) << "qtbase_de.qm is missing: Debian's qt6-translations-l10n (make deps)";
    const auto box = DesktopMessageBox(nullptr, Message{"x", MessageButtons::OkCancel, MessageIcon::None, AppTitle});
    // The access key mark is removed first, so that the comparison rests on the word and not on
    // where a mark was put.
    EXPECT_EQ(box->button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("Abbrechen"));
}

// The direction is set once for the application, then checked on the main window, on the About
// window and on a message box, since each of them is built by different code.
TEST_F(LanguageTest, ArabicMirrorsTheWindowsAndTheirMessages) {
    UseLanguage(Language::Arabic);
    const auto window = OpenWindow();
    const MainControls ui(*window);
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
    // Calculate, first in reading order, is at the right; Exit at the left.
    EXPECT_GT(ui.BtnCalcFwd->x(), ui.BtnExit->x());
    // The value box stands to the right of the frame that holds its unit buttons, the reverse of
    // the left-to-right order.
    EXPECT_GT(ui.Glucose->x(), ui.GlucoseUnits[0]->parentWidget()->x());
    // Measures the gap to the right of Calculate. In a window 400 wide with Calculate at 290 and
    // 100 wide it is 10, and Exit must then begin at 10: the layout is reflected with equal
    // margins, not just reordered.
    const int rightMargin = window->width() - (ui.BtnCalcFwd->x() + ui.BtnCalcFwd->width());
    EXPECT_EQ(rightMargin, ui.BtnExit->x());
    FrmAbout about(window.get(), Language::Arabic);
    EXPECT_EQ(about.layoutDirection(), Qt::RightToLeft);
    const auto box = DesktopMessageBox(window.get(), Message{"x", MessageButtons::Ok, MessageIcon::None, AppTitle});
    EXPECT_EQ(box->layoutDirection(), Qt::RightToLeft);
}

// ---- Every text fits its control ----------------------------------------

// Why a control does not show its whole text; empty when it does.
QString Clipping(QWidget* widget) {
    // The measurements use the widget's own font and style, because a control may have a font that
    // differs from the window's.
    const QFontMetrics fm = widget->fontMetrics();
    const QStyle* style = widget->style();
    // The text's lines as drawn, "&" marking the access key, against the room.
    const auto tooNarrow = [&](const QString& text, int room) {
        // TextShowMnemonic leaves the "&" out of the width, so "&Calculate" is measured as
        // "Calculate". A text with line breaks gives the width of its widest line.
        const int needed = fm.size(Qt::TextShowMnemonic, text).width();
        return needed > room ? QStringLiteral("\"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(room) : QString();
    };
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty()) return {};
        const QRect room = label->contentsRect().adjusted(label->margin(), 0, -label->margin(), 0);
        // A wrapping label breaks its text to fit the width, so what can run out is the height:
        // the text is laid out at the real width and the height it then needs is compared.
        if (label->wordWrap())
            return label->heightForWidth(room.width()) > room.height()
                       ? QStringLiteral("\"%1\" wraps to %2 px in a label of %3 x %4")
                             .arg(label->text())
                             .arg(label->heightForWidth(room.width()))
                             .arg(room.width())
                             .arg(room.height())
                       : QString();
        // Without wrapping both directions count. The height is tested first, so a text with line
        // breaks of its own is reported for its lines before its width is looked at.
        if (fm.size(Qt::TextShowMnemonic, label->text()).height() > room.height())
            return QStringLiteral("\"%1\" is taller than its label").arg(label->text());
        return tooNarrow(label->text(), room.width());
    }
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        // initFrom() copies the state, rectangle and font of the widget but not its text, so the
        // text is filled in by hand before the style is asked for a rectangle.
        option.text = radio->text();
        // The contents rectangle leaves out the round indicator, which takes part of the button's
        // width; measuring against the full width would miss a text that runs out beside it.
        return tooNarrow(radio->text(), style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width());
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return tooNarrow(button->text(), style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width());
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (group->title().isEmpty()) return {};
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        // The style places the title by the frame and the label together, so both are named
        // although the label's rectangle alone is used.
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.textAlignment = group->alignment();
        const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        // A label rectangle that reaches outside the box would be cut off by the box's edge.
        // Passing a room of 0 then makes any title with a width count as clipped.
        return group->rect().contains(label) ? tooNarrow(group->title(), label.width()) : tooNarrow(group->title(), 0);
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // The edit field is the combo box without its arrow. All items are measured against it,
        // since any of them may be chosen, and the first one too wide is reported.
        const int room =
            style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
        for (int i = 0; i < combo->count(); ++i)
            if (QString why = tooNarrow(combo->itemText(i), room); !why.isEmpty()) return why;
    }
    // Other kinds of widget, line edits among them, have no caption to measure and count as
    // fitting.
    return {};
}

// Each clipped text of the window's own controls, with the control's name.
QStringList ClippedTexts(QWidget& window) {
    QStringList clipped;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // findChildren() also goes into windows that have this one as parent, such as Prefs and
        // FrmAbout in the tests below; they are left out here and checked by calls of their own.
        // isVisibleTo() skips controls hidden on purpose, yet does not need the window itself to
        // be on the screen.
        if (widget->window() != &window || !widget->isVisibleTo(&window)) continue;
        if (const QString why = Clipping(widget); !why.isEmpty())
            clipped << widget->objectName() + QStringLiteral(": ") + why;
    }
    return clipped;
}

// Tests the check itself. If Clipping() returned nothing for whatever it was given, FitTest would
// pass without measuring a thing; here one caption is made too long and must be reported under its
// control's name.
TEST_F(LanguageTest, FitCheckSeesACaptionCutShort) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.BtnCalcFwd->setText(QStringLiteral("&Calculate the beta-cell function and the insulin sensitivity"));
    EXPECT_TRUE(ClippedTexts(*window).join(u'\n').startsWith(QStringLiteral("BtnCalcFwd: ")));
}

// What the calculator says at its longest in the language, besides what the
// window says when asked to calculate out of range.
std::vector<Message> LongestMessages(Language language, Settings& settings, SettingsProfile& profile) {
    const rules::LocaleNumbers numbers = WindowNumbers(language);
    std::vector<Message> said;
    // With all three factors in one notice the text is as long as that notice gets, and the values
    // bring in many digits before and after the separator.
    const std::vector<ResetFactor> everyFactor = {{"InsConv", rules::Quantity::Insulin, 1000.0},
                                                  {"SpecInsConv", rules::Quantity::SpecificInsulin, 0.001},
                                                  {"CPepConv", rules::Quantity::CPeptide, 12345.678}};
    said.push_back(*ResetFactorsNotice(language, everyFactor, numbers));
    // Both sets must be refused in every language, because the result is dereferenced. In the
    // first the zero does it. In the second 6.945 is refused as a grouped number where the comma
    // is the decimal mark; where the point is, the first two are ordinary factors and 99 is the
    // one out of place.
    for (const FactorTexts& refused : {FactorTexts{"0", "1", "1"}, FactorTexts{"6.945", "6.85", "99"}})
        said.push_back(AcceptFactors(language, refused, numbers, settings, profile)->message);
    // N_ marks the sentence for the catalogue and passes it on unchanged; the language handed to
    // ErrorReport() is what picks the translation.
    said.push_back({ErrorReport(language, N_("An error has occured while attempting to calculate the results"),
                                DivisionByZero(), SupportEmail),
                    MessageButtons::Ok, MessageIcon::Exclamation, WindowCaption});
    // The long path stands in for a user's folder: its length is not under the control of the
    // translators, so the message has to cope with it.
    said.push_back({NotSavedAsPdfText(language, false, "/home/someone/Documents/a folder that is far from short"),
                    MessageButtons::Ok, MessageIcon::Exclamation, AppTitle});
    return said;
}

class FitTest : public LanguageTest, public ::testing::WithParamInterface<Language> {};

// Checks the three windows first, then all the messages. The windows are shown before measuring,
// because Qt settles sizes and layouts when a widget is shown.
TEST_P(FitTest, EveryTextFitsItsControlAndNoMessageIsWiderThanTheScreen) {
    const Language language = GetParam();
    UseLanguage(language);
    const auto window = OpenWindow();
    Prefs prefs(settings_, profile_, messages_, language, window.get());
    prefs.show();
    FrmAbout about(window.get(), language);
    about.show();
    // The casts give the braces one element type; three different pointer types would not form a
    // list to loop over.
    for (QWidget* shown :
         {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(&prefs), static_cast<QWidget*>(&about)})
        EXPECT_EQ(ClippedTexts(*shown).join(u'\n').toStdString(), "") << shown->objectName().toStdString();

    const MainControls ui(*window);
    // 99999 is far above any accepted hormone value, so Calculate answers with the range message,
    // which comes from the window and not from LongestMessages().
    ui.Enter(HormoneSpecificInsulin, 0, QStringLiteral("5"), 1, QStringLiteral("99999"));
    QTest::mouseClick(ui.BtnCalcFwd, Qt::LeftButton);
    // Exactly one message is required, so the index below is valid and the text added is the range
    // message and not one left by an earlier step.
    ASSERT_EQ(messages_.shown.size(), 1U);
    std::vector<Message> said = LongestMessages(language, settings_, profile_);
    // The recorded message holds QString texts while Message holds UTF-8, so text and title are
    // converted back before it joins the others.
    said.push_back({ToUtf8(messages_.shown[0].text), messages_.shown[0].buttons, messages_.shown[0].icon,
                    ToUtf8(messages_.shown[0].title)});

    const QRect screen = window->screen()->availableGeometry();
    for (const Message& message : said) {
        const auto box = DesktopMessageBox(window.get(), message);
        box->show();
        // The frame is included in the width, as it takes room on the screen too. Its size is
        // known once the box is shown.
        EXPECT_LE(box->frameGeometry().width(), screen.width()) << message.text;
        EXPECT_EQ(ClippedTexts(*box).join(u'\n').toStdString(), "") << message.text;
    }
}

// Every language users read, and the pseudo-language, whose texts are the
// longest.
std::vector<Language> DrawnLanguages() {
    // Pseudo is added by hand and must not be in rules::Languages() as well: a second entry would
    // give two tests the same name, which GoogleTest refuses.
    std::vector<Language> drawn(rules::Languages().begin(), rules::Languages().end());
    drawn.push_back(Language::Pseudo);
    return drawn;
}

// The parameter is a bare Language with no name field, so the tag serves as the test's name.
// GoogleTest takes letters, digits and underscores there, so a tag with a hyphen would not do.
INSTANTIATE_TEST_SUITE_P(Languages, FitTest, ::testing::ValuesIn(DrawnLanguages()),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(rules::LanguageTag(info.param));
                         });

// The pseudo-language writes every catalogue text in accented letters: a text
// still in plain ASCII was written by the window itself.
TEST_F(LanguageTest, EveryTextOfThePseudoWindowsComesFromTheCatalogue) {
    UseLanguage(Language::Pseudo);
    const auto window = OpenWindow();
    Prefs prefs(settings_, profile_, messages_, Language::Pseudo, window.get());
    FrmAbout about(window.get(), Language::Pseudo);
    // One character outside ASCII is enough to count as a catalogue text. An empty text would pass
    // as ASCII, hence the isEmpty() tests where this is used.
    const auto isAscii = [](const QString& text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    };
    QStringList plain;
    for (QWidget* shown :
         {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(&prefs), static_cast<QWidget*>(&about)}) {
        const QString title = shown->windowTitle();
        if (!title.isEmpty() && isAscii(title) && title != QStringLiteral("VEMRA2 Calculator"))
            plain << shown->objectName() + QStringLiteral(" title: ") + title;
        for (QWidget* widget : shown->findChildren<QWidget*>()) {
            // The Prefs and About windows have the main window as parent, so their controls turn
            // up in its search too; without this line they would be listed twice.
            if (widget->window() != shown) continue;
            // The accessible name is collected for every widget, as a screen reader speaks it.
            // That is how line edits get into the list: "PercentB: %B" is the name of the box, not
            // its contents.
            QStringList texts{widget->accessibleName()};
            if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
            // QAbstractButton covers push buttons and radio buttons alike.
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
            if (auto* group = qobject_cast<QGroupBox*>(widget)) texts << group->title();
            if (auto* combo = qobject_cast<QComboBox*>(widget))
                for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
            for (const QString& text : texts)
                if (!text.isEmpty() && isAscii(text)) plain << widget->objectName() + QStringLiteral(": ") + text;
        }
    }
    // Units, the model's names and what the build says of the program.
    const QStringList expected = {
        QStringLiteral("GlucoseUnits0: mmol/l"),
        QStringLiteral("GlucoseUnits1: mg/dl"),
        QStringLiteral("HormoneUnits0: pmol/l"),
        QStringLiteral("PercentB: %B"),
        QStringLiteral("PercentS: %S"),
        QStringLiteral("VEMRAIR: IR"),
        QStringLiteral("Label6: nmol/l = 1 ng/ml"),
        QStringLiteral("lblTitle: VEMRA Calculator"),
        QStringLiteral("lblDescription: ") + QString::fromUtf8(LegalNotice),
        QStringLiteral("Label1: ") + QString::fromUtf8(MakerName),
    };
    // The comparison is exact and in order: main window, Prefs, About, and the widgets of each as
    // findChildren() gives them. A new untranslated text fails it, and so does an expected one
    // that disappears, so a control added or moved may need a change in the list.
    EXPECT_EQ(plain.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

}  // namespace
}  // namespace vemra::app::fakes
