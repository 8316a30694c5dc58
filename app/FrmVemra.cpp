/*
 * Joins the Qt controls of the main window to Calculator, which makes the decisions. User actions
 * go from signals and the event filter to calculator_; it answers through the CalculatorView
 * overrides, which write texts, units, names and enabled states back into the controls.
 * Construction has a fixed order: controls, calculator, validators, loading, then connections.
 * Typed characters are judged in the event filter, while the validators also cover text that
 * arrives in other ways. The About and Preferences dialogs are created on first use and then kept.
 */
#include "app/FrmVemra.h"

#include "app/core/Captions.h"
#include "app/core/ProgramInfo.h"
#include "app/FrmAbout.h"
#include "app/InputBox.h"
#include "app/Languages.h"
#include "app/PrintPicture.h"
#include "app/Prefs.h"
#include "app/QtText.h"
#include "app/TwipLayout.h"
#include "app/core/EnteredQuantities.h"

#include <QComboBox>
#include <QAbstractButton>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <utility>

namespace vemra::app {

namespace {

// At 15 twips to the pixel this is 335 x 171 pixels.
const QSize ClientTwips(5025, 2565);

QLineEdit* MakeResultBox(QWidget* parent, const char* name) {
    auto* box = Make<QLineEdit>(parent, name);
    // Read-only stops the user's edits but not setText, and the box can still take the focus and
    // have its text selected.
    box->setReadOnly(true);
    return box;
}

// Tab stops at the selected button of a unit pair, whichever it is; the
// arrow keys move within the pair.
void TabStopOnChecked(const std::array<QRadioButton*, 2>& pair) {
    // ClickFocus takes the unselected button out of the Tab chain but leaves it to the mouse. The
    // policy is not updated by itself, so this has to run again after each toggle.
    for (QRadioButton* button : pair) button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

// A caption on the label, button or frame that shows it.
void SetCaption(QWidget* widget, const QString& caption) {
    // A widget of another kind matches none of the casts and is left as it is.
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(caption);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(caption);
}

// Matches by the platform's own key bindings rather than fixed letters. FilterTypedCharacter
// negates the answer: a command found here goes on to the box, other keys with Ctrl, Alt or Meta
// are dropped.
bool IsEditingCommand(const QKeyEvent* event) {
    for (const auto command : {QKeySequence::Paste, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Undo,
                               QKeySequence::Redo, QKeySequence::SelectAll})
        if (event->matches(command)) return true;
    return false;
}

}  // namespace

// The settings and the profile are kept by reference, so both must outlive the window. services
// has been moved from once the body starts; the body therefore reads services_.
FrmVemra::FrmVemra(Settings& settings, SettingsProfile& profile, WindowServices services, QWidget* parent)
    : QDialog(parent), settings_(settings), profile_(profile), services_(std::move(services)) {
    setObjectName(QStringLiteral("FrmVemra"));
    setWindowTitle(FromUtf8(Translated(services_.language, WindowCaption)));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    CreateControls();
    // The controls must exist first, since the calculator works on them through the view. The cast
    // is needed because CalculatorView is a private base: the conversion is allowed here, but not
    // inside make_unique.
    calculator_ = std::make_unique<Calculator>(settings_, profile_, static_cast<CalculatorView&>(*this),
                                               services_.createCalculation, services_.language,
                                               WindowNumbers(services_.language), SupportEmail);
    // The validators take their digits and decimal mark from the calculator, so they come after
    // it. Each box owns its validator as a parent.
    for (QLineEdit* box : {Glucose, HormoneValue}) box->setValidator(new InputValidator(*calculator_->Numbers(), box));
    calculator_->Load();
    // Connected after loading, so that the first tab stops are worked out from the unit buttons as
    // loading left them.
    ConnectControls();
}

// The calculator goes with the members, before the QDialog base deletes the child controls.
FrmVemra::~FrmVemra() = default;

QString FrmVemra::Caption(const char* control) const {
    return FromUtf8(CaptionOf(services_.language, MainWindowCaptions, control));
}

void FrmVemra::Retranslate() {
    const rules::Language language = services_.language;
    setWindowTitle(FromUtf8(Translated(language, WindowCaption)));
    // The table is keyed by object name. findChildren searches the whole tree below the window,
    // including dialogs created as its children, and the About window has a Label1 and a Label2 as
    // well.
    for (const ControlCaption& entry : MainWindowCaptions)
        for (QWidget* widget : findChildren<QWidget*>(QString::fromLatin1(entry.control)))
            if (widget->window() == this) SetCaption(widget, Caption(entry.control));  // not a dialog's namesake
    // Refilling the list loses the selection, so the index is carried over. On the first call the
    // list is empty and the index is -1, which leaves no entry selected until SelectHormone sets
    // one.
    const int selected = Hormone->currentIndex();
    Hormone->clear();
    for (const auto& hormone : EnteredHormones)
        Hormone->addItem(FromUtf8(Translated(language, hormone.Rule().listEntry)));
    Hormone->setCurrentIndex(selected);
    Glucose->setAccessibleName(FromUtf8(Translated(language, GlucoseValueName)));
    GlucoseUnitsPanel->setAccessibleName(FromUtf8(Translated(language, GlucoseUnitName)));
    for (QRadioButton* button : GlucoseUnits)
        button->setAccessibleDescription(FromUtf8(Translated(language, GlucoseUnitName)));
    // The hormone value box and its unit pair are not named here; their names arrive through
    // SetHormoneNames.
    Hormone->setAccessibleName(FromUtf8(Translated(language, HormoneListName)));
}

// Creates the controls and sets their starting state. Each rectangle is left, top, width and
// height in twips, counted from the parent's corner: the first button of a unit pair starts at 0
// within its panel. Place comes before the single Apply at the end.
void FrmVemra::CreateControls() {
    TwipLayout twips(this);
    FastingValuesFrame = Make<QGroupBox>(this, "Frame1");
    twips.Place(FastingValuesFrame, {30, 0, 4950, 1125});
    GlucoseLabel = Make<QLabel>(FastingValuesFrame, "Label1");
    twips.Place(GlucoseLabel, {210, 315, 1305, 225});
    Glucose = Make<QLineEdit>(FastingValuesFrame, "Glucose");
    twips.Place(Glucose, {2070, 270, 675, 315});
    // Radio buttons exclude each other among those with the same parent. Each unit pair has its
    // own panel, because with both pairs directly in the frame, choosing a hormone unit would
    // clear the glucose unit.
    GlucoseUnitsPanel = Make<QWidget>(FastingValuesFrame, "Picture1");
    twips.Place(GlucoseUnitsPanel, {2940, 270, 1605, 315});
    GlucoseUnits[0] = Make<QRadioButton>(GlucoseUnitsPanel, "GlucoseUnits0", FromUtf8(EnteredGlucose.Rule().firstUnit));
    twips.Place(GlucoseUnits[0], {0, 30, 825, 255});
    GlucoseUnits[1] =
        Make<QRadioButton>(GlucoseUnitsPanel, "GlucoseUnits1", FromUtf8(EnteredGlucose.Rule().secondUnit));
    twips.Place(GlucoseUnits[1], {840, 30, 795, 255});
    GlucoseUnits[0]->setChecked(true);

    Hormone = Make<QComboBox>(FastingValuesFrame, "Hormone");
    twips.Place(Hormone, {210, 660, 1785, 315});
    HormoneValue = Make<QLineEdit>(FastingValuesFrame, "HormoneValue");
    twips.Place(HormoneValue, {2070, 660, 675, 315});
    HormoneUnitsPanel = Make<QWidget>(FastingValuesFrame, "InsulinUnitsG");
    twips.Place(HormoneUnitsPanel, {2940, 660, 1665, 315});
    // Insulin's units are only the starting texts; SetHormoneUnitCaptions replaces them.
    HormoneUnits[0] = Make<QRadioButton>(HormoneUnitsPanel, "HormoneUnits0",
                                         FromUtf8(EnteredHormones[HormoneInsulin].Rule().firstUnit));
    twips.Place(HormoneUnits[0], {0, 30, 795, 255});
    HormoneUnits[1] = Make<QRadioButton>(HormoneUnitsPanel, "HormoneUnits1",
                                         FromUtf8(EnteredHormones[HormoneInsulin].Rule().secondUnit));
    twips.Place(HormoneUnits[1], {840, 30, 795, 255});
    HormoneUnits[0]->setChecked(true);

    PercentBFrame = Make<QGroupBox>(this, "Frame2");
    twips.Place(PercentBFrame, {30, 1140, 2010, 675});
    PercentBLabel = MakeRightLabel(PercentBFrame, "Label16", QString());
    twips.Place(PercentBLabel, {405, 285, 405, 225});
    PercentB = MakeResultBox(PercentBFrame, "PercentB");
    twips.Place(PercentB, {855, 240, 675, 315});

    PercentSAndIrFrame = Make<QGroupBox>(this, "Frame3");
    twips.Place(PercentSAndIrFrame, {2070, 1140, 2895, 675});
    PercentSLabel = MakeRightLabel(PercentSAndIrFrame, "Label14", QString());
    twips.Place(PercentSLabel, {240, 285, 405, 225});
    PercentS = MakeResultBox(PercentSAndIrFrame, "PercentS");
    twips.Place(PercentS, {690, 240, 675, 315});
    IrLabel = MakeRightLabel(PercentSAndIrFrame, "Label2", QString());
    twips.Place(IrLabel, {1425, 285, 405, 225});
    VEMRAIR = MakeResultBox(PercentSAndIrFrame, "VEMRAIR");
    twips.Place(VEMRAIR, {1875, 240, 675, 315});

    BtnCalcFwd = Make<QPushButton>(this, "BtnCalcFwd");
    twips.Place(BtnCalcFwd, {30, 1860, 1640, 315});
    BtnCopy = Make<QPushButton>(this, "BtnCopy");
    twips.Place(BtnCopy, {1710, 1860, 1640, 315});
    BtnPrint = Make<QPushButton>(this, "BtnPrint");
    twips.Place(BtnPrint, {3390, 1860, 1605, 315});
    BtnAbout = Make<QPushButton>(this, "BtnAbout");
    twips.Place(BtnAbout, {30, 2220, 1640, 315});
    BtnOptions = Make<QPushButton>(this, "BtnOptions");
    twips.Place(BtnOptions, {1710, 2220, 1640, 315});
    BtnExit = Make<QPushButton>(this, "BtnExit");
    twips.Place(BtnExit, {3390, 2220, 1605, 315});
    NameForScreenReaders();
    Retranslate();  // before the layout, which measures the texts
    twips.Apply(this, ClientTwips);

    BtnCalcFwd->setDefault(true);
    BtnCopy->setEnabled(false);
    BtnPrint->setEnabled(false);
    // The controls in the tab order must exist by now, as each is linked to the one before it.
    FollowTabOrder();
}

void FrmVemra::ConnectControls() {
    // The result boxes are filtered too, so keys typed there also go to the calculator, which is
    // told the box.
    for (QLineEdit* box : {Glucose, HormoneValue, PercentB, PercentS, VEMRAIR}) box->installEventFilter(this);
    // Edits that arrive without a typed character (paste, delete) clear the
    // results as well: results never stand beside changed inputs.
    for (QLineEdit* box : {Glucose, HormoneValue})
        connect(box, &QLineEdit::textEdited, this, [this] { calculator_->InputEdited(); });
    // The signal is clicked, which setChecked does not emit, so a unit the calculator selects
    // itself does not come back to it as a user's choice. The unit is captured by value because
    // the loop variable is gone when the click arrives.
    for (const rules::Unit unit : {rules::Unit::First, rules::Unit::Second}) {
        const int i = rules::UnitNumber(unit);
        connect(GlucoseUnits[i], &QRadioButton::clicked, this, [this, unit] { calculator_->GlucoseUnitsClick(unit); });
        connect(HormoneUnits[i], &QRadioButton::clicked, this, [this, unit] { calculator_->HormoneUnitsClick(unit); });
    }
    for (const auto& pair : {GlucoseUnits, HormoneUnits}) {
        for (QRadioButton* button : pair) {
            button->installEventFilter(this);
            // Unlike clicked, toggled also fires on setChecked, so the tab stop follows a unit set
            // by the calculator. Both buttons of a pair report a change, and the later report sees
            // the final state.
            connect(button, &QRadioButton::toggled, this, [pair] { TabStopOnChecked(pair); });
        }
        TabStopOnChecked(pair);
    }
    // The signal activated comes from the user's choice and not from SelectHormone or a refill of
    // the list. It is also sent when the same entry is chosen again.
    connect(Hormone, &QComboBox::activated, this, [this](int index) { calculator_->HormoneClick(index); });
    connect(BtnCalcFwd, &QPushButton::clicked, this, &FrmVemra::CalculateCommand);
    connect(BtnCopy, &QPushButton::clicked, this, &FrmVemra::CopyCommand);
    connect(BtnPrint, &QPushButton::clicked, this, &FrmVemra::PrintCommand);
    connect(BtnAbout, &QPushButton::clicked, this, &FrmVemra::AboutCommand);
    connect(BtnOptions, &QPushButton::clicked, this, &FrmVemra::PreferencesCommand);
    // Exit takes the same way as the title bar's close button, through closeEvent.
    connect(BtnExit, &QPushButton::clicked, this, &FrmVemra::close);
}

// Each box is linked to the label that names it, so that a screen reader
// says which value it holds; the hormone value box and the unit pairs, which
// have no label of their own, are named after their quantity.
void FrmVemra::NameForScreenReaders() {
    GlucoseLabel->setBuddy(Glucose);
    PercentBLabel->setBuddy(PercentB);
    PercentSLabel->setBuddy(PercentS);
    IrLabel->setBuddy(VEMRAIR);
    // The model's names, the same in every language.
    PercentB->setAccessibleName(QStringLiteral("%B"));
    PercentS->setAccessibleName(QStringLiteral("%S"));
    VEMRAIR->setAccessibleName(QStringLiteral("IR"));
}

// Gives the widget that stands for a control. For a unit pair this is its first button;
// FollowTabOrder handles the pairs itself, as it needs both buttons. Hormone is returned after the
// switch, so a new control without a case would end up there.
QWidget* FrmVemra::ControlWidget(Control control) const {
    switch (control) {
        case Control::Glucose:
            return Glucose;
        case Control::HormoneValue:
            return HormoneValue;
        case Control::BtnCalcFwd:
            return BtnCalcFwd;
        case Control::PercentB:
            return PercentB;
        case Control::PercentS:
            return PercentS;
        case Control::VEMRAIR:
            return VEMRAIR;
        case Control::BtnCopy:
            return BtnCopy;
        case Control::BtnPrint:
            return BtnPrint;
        case Control::BtnAbout:
            return BtnAbout;
        case Control::BtnOptions:
            return BtnOptions;
        case Control::BtnExit:
            return BtnExit;
        case Control::GlucoseUnits:
            return GlucoseUnits[0];
        case Control::HormoneUnits:
            return HormoneUnits[0];
        case Control::Hormone:
            break;
    }
    return Hormone;
}

// Tab follows the core's order. Within a unit pair only the selected button
// is a tab stop; both follow the pair's place in the order, and the arrow
// keys move between them.
void FrmVemra::FollowTabOrder() {
    QWidget* previous = nullptr;
    // The first call only remembers its widget, since an order needs two. For A, B, C the links
    // are A to B, then B to C; they must be made in this sequence.
    const auto link = [&previous](QWidget* next) {
        if (previous) QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (const Control control : TabOrder) {
        if (control == Control::GlucoseUnits || control == Control::HormoneUnits) {
            const auto& pair = control == Control::GlucoseUnits ? GlucoseUnits : HormoneUnits;
            link(pair[0]);
            link(pair[1]);
        } else {
            link(ControlWidget(control));
        }
    }
}

QLineEdit* FrmVemra::BoxWidget(Box box) const {
    switch (box) {
        case Box::Glucose:
            return Glucose;
        case Box::HormoneValue:
            return HormoneValue;
        case Box::PercentB:
            return PercentB;
        case Box::PercentS:
            return PercentS;
        case Box::VEMRAIR:
            break;
    }
    return VEMRAIR;
}

void FrmVemra::ClearOutputs() {
    calculator_->ClearOutputs();
}

void FrmVemra::SelectAllText(QLineEdit* box) {
    // The length is that of the whole text; for an empty box it is 0 and nothing is selected.
    box->setSelection(0, static_cast<int>(box->text().size()));
}

bool FrmVemra::eventFilter(QObject* watched, QEvent* event) {
    // The unit buttons come first: returning true keeps an arrow key from the button's own
    // handling, and other events take the normal path.
    if (auto* button = qobject_cast<QRadioButton*>(watched)) {
        if (event->type() == QEvent::KeyPress && MoveWithinUnitPair(button, static_cast<QKeyEvent*>(event)->key()))
            return true;
        return QDialog::eventFilter(watched, event);
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return QDialog::eventFilter(watched, event);
    const bool isInput = box == Glucose || box == HormoneValue;
    if (isInput && event->type() == QEvent::FocusIn) {
        // With the old value selected, the first typed character replaces it.
        SelectAllText(box);
        // Again once the click that gave the focus has placed the cursor.
        QMetaObject::invokeMethod(
            box, [box] { SelectAllText(box); }, Qt::QueuedConnection);
        // False lets the box handle the focus event itself.
        return false;
    }
    // The cast below is valid only for key events, so other types leave here.
    if (event->type() != QEvent::KeyPress) return false;
    return FilterTypedCharacter(box, static_cast<QKeyEvent*>(event));
}

// The arrow keys move to the other button of a unit pair and select it, as a
// click does. True when the key was one of them.
bool FrmVemra::MoveWithinUnitPair(QRadioButton* button, int key) {
    // With two buttons in a pair, each of the four arrows has the same effect: it goes to the
    // other button, and from the second back to the first.
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right) return false;
    for (const auto& pair : {GlucoseUnits, HormoneUnits}) {
        if (button != pair[0] && button != pair[1]) continue;
        QRadioButton* other = button == pair[0] ? pair[1] : pair[0];
        // click and not setChecked, because the calculator hears of the new unit through clicked.
        // The toggle it causes has made this button the tab stop before it gets the focus.
        other->click();
        other->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

// True when the typed character is discarded; a character the core changes
// (the other decimal mark) is inserted here in its place.
bool FrmVemra::FilterTypedCharacter(QLineEdit* box, QKeyEvent* event) {
    const QString text = event->text();
    // Cursor keys carry no text and pass on to the box. Backspace and Enter carry one control
    // character, so they do reach TypedCharacter.
    if (text.size() != 1 || text.at(0).isSurrogate()) return false;  // not a typed character
    const char32_t typed = text.at(0).unicode();
    // A key pressed with Ctrl or Alt is an editing command (copy, paste,
    // undo) or nothing at all (an access key that matched no control), never
    // a typed character.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return !IsEditingCommand(event);
    // The filter is installed on five line edits, so after four comparisons the box can only be
    // the IR result.
    const Box which = box == Glucose        ? Box::Glucose
                      : box == HormoneValue ? Box::HormoneValue
                      : box == PercentB     ? Box::PercentB
                      : box == PercentS     ? Box::PercentS
                                            : Box::VEMRAIR;
    // The selection's length is handed over because the new character will replace the selected
    // text.
    const auto admitted =
        calculator_->TypedCharacter(which, typed, static_cast<std::size_t>(box->selectedText().size()));
    if (!admitted) return true;
    // Three outcomes: no character drops the key, the same character is left for the box to
    // insert, and a different one is inserted here while the key is swallowed. If a point is typed
    // and a comma comes back, the comma goes in.
    if (*admitted == typed) return false;
    // The cast keeps 16 bits, so the replacement must be a character that fits in one UTF-16 unit.
    // insert also replaces the selection.
    box->insert(QString(QChar(static_cast<char16_t>(*admitted))));
    return true;
}

std::string FrmVemra::Text(Box box) const {
    return ToUtf8(BoxWidget(box)->text());
}

// setText does not emit textEdited, so what the calculator writes does not return to it through
// InputEdited.
void FrmVemra::SetText(Box box, const std::string& text) {
    BoxWidget(box)->setText(FromUtf8(text));
}

// Checking one button unchecks its neighbour in the panel.
void FrmVemra::SelectUnit(UnitPair pair, rules::Unit unit) {
    (pair == UnitPair::Glucose ? GlucoseUnits : HormoneUnits)[rules::UnitNumber(unit)]->setChecked(true);
}

void FrmVemra::SetHormoneUnitCaptions(std::string_view first, std::string_view second) {
    HormoneUnits[0]->setText(FromUtf8(first));
    HormoneUnits[1]->setText(FromUtf8(second));
}

void FrmVemra::SetHormoneNames(std::string_view valueName, std::string_view unitName) {
    HormoneValue->setAccessibleName(FromUtf8(valueName));
    HormoneUnitsPanel->setAccessibleName(FromUtf8(unitName));
    for (QRadioButton* button : HormoneUnits) button->setAccessibleDescription(FromUtf8(unitName));
}

// Reads count entries and keeps none of the views. Adding to the emptied list selects entry 0, so
// a different selection has to be set afterwards with SelectHormone.
void FrmVemra::SetHormoneEntries(const std::string_view* entries, int count) {
    Hormone->clear();
    for (int i = 0; i < count; ++i) Hormone->addItem(FromUtf8(entries[i]));
}

void FrmVemra::SelectHormone(int index) {
    Hormone->setCurrentIndex(index);
}

void FrmVemra::Enable(Command command, bool enabled) {
    switch (command) {
        case Command::Calculate:
            BtnCalcFwd->setEnabled(enabled);
            break;
        case Command::Copy:
            BtnCopy->setEnabled(enabled);
            break;
        case Command::Print:
            BtnPrint->setEnabled(enabled);
            break;
    }
}

void FrmVemra::MakeCalculateDefault() {
    BtnCalcFwd->setDefault(true);
}

void FrmVemra::Focus(Box box) {
    BoxWidget(box)->setFocus(Qt::OtherFocusReason);
}

void FrmVemra::Show(const Message& message) {
    services_.messages.Show(this, message);
}

void FrmVemra::CalculationStarted() {
    // To be called before the commands are disabled, as that moves the focus. The result may be
    // null, and the QPointer also becomes null if the widget is destroyed in the meantime.
    focusBeforeBusy_ = focusWidget();
}

// Disabling Calculate, Copy and Print while the command works passes the
// focus, and with it the default button, on to About. Both come back, so
// that the next Enter calculates again.
void FrmVemra::CalculationEnded() {
    // The widget must be enabled again by now, since Qt gives no focus to a disabled one.
    if (focusBeforeBusy_) focusBeforeBusy_->setFocus(Qt::OtherFocusReason);
    focusBeforeBusy_.clear();
    // Set after the focus, because a push button in a dialog can become the default when it is
    // focused.
    BtnCalcFwd->setDefault(true);
}

void FrmVemra::CalculateCommand() {
    calculator_->Calculate();
}

void FrmVemra::keyPressEvent(QKeyEvent* event) {
    // The main window has no cancel button: Esc does not close it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepted here, the key does not reach QDialog, which would reject the dialog on Esc.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Releases the calculation before the window goes. done then hides the window, sets the result to
// Accepted and ends an exec loop if one is running.
void FrmVemra::closeEvent(QCloseEvent* event) {
    calculator_->ReleaseCalculation();
    event->accept();
    QDialog::done(QDialog::Accepted);
}

void FrmVemra::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // exchange returns the old value: false on the first showing, which goes on, and true on later
    // ones, which stop here. Opened is thus scheduled once per window.
    if (std::exchange(opened_, true)) return;
    // Once the window is on the screen, so that what start-up says has the
    // window behind it.
    QTimer::singleShot(0, this, [this] { calculator_->Opened(); });
}

QString FrmVemra::ResultsText() const {
    return FromUtf8(calculator_->ResultsText());
}

void FrmVemra::CopyCommand() {
    // A successful copy is silent; only a false result brings up a message.
    if (!services_.clipboard.SetPlainText(ResultsText()))
        Show(Message{std::string(Translated(services_.language, CopyFailedText)), MessageButtons::Ok,
                     MessageIcon::Exclamation, AppTitle});
}

void FrmVemra::PrintCommand() {
    services_.printer.PrintPage(this, GrabClientArea(this));
}

void FrmVemra::AboutCommand() {
    // Created on first use as a child of the window, which deletes it. Later calls show the same
    // dialog in the language it was created with.
    if (!about_) about_ = new FrmAbout(this, services_.language);
    about_->ShowOver(this);
}

void FrmVemra::PreferencesCommand() {
    if (!prefs_) prefs_ = new Prefs(settings_, profile_, services_.messages, services_.language, this);
    // A copy and not a reference: Prefs was given settings_ itself, and the calculator needs the
    // values from before the dialog opened.
    const Settings before = settings_;
    prefs_->ShowModal();
    calculator_->PreferencesClosed(before);
}

}  // namespace vemra::app
