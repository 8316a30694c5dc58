#include "app/FrmVemra.h"

#include "app/AppConfig.h"
#include "app/FrmAbout.h"
#include "app/InputBox.h"
#include "app/NumberText.h"
#include "app/PrintPicture.h"
#include "app/Prefs.h"
#include "app/Quantities.h"
#include "app/RunError.h"
#include "app/TwipLayout.h"
#include "engine/rules/InputCheck.h"
#include "engine/rules/InsulinResistance.h"

#include <QComboBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>

namespace vemra::app {

namespace {

// Typed characters that the input boxes admit besides digits and the
// decimal separator.
constexpr char16_t kBackspace = 8;

const QSize kClientTwips(5025, 2565);

template <class W, class... Args>
W* Make(QWidget* parent, const char* name, Args&&... args) {
    auto* widget = new W(std::forward<Args>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit* MakeResultBox(QWidget* parent, const char* name) {
    auto* box = Make<QLineEdit>(parent, name);
    box->setReadOnly(true);
    return box;
}

QLabel* MakeRightLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = Make<QLabel>(parent, name, text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

bool IsNoValue(double x) {
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(kNoValue);
}

// Tab stops at the selected button of a unit pair, whichever it is; the
// arrow keys move within the pair.
void TabStopOnChecked(const std::array<QRadioButton*, 2>& pair) {
    for (QRadioButton* button : pair) button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

QString SupportEmail() {
    return QString::fromUtf8(kSupportEmail);
}

}  // namespace

FrmVemra::FrmVemra(Settings& settings, WindowServices services, QWidget* parent)
    : QDialog(parent), settings_(settings), services_(std::move(services)) {
    setObjectName(QStringLiteral("FrmVemra"));
    setWindowTitle(QString::fromLatin1(kWindowCaption));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    CreateControls();
    Load();
}

FrmVemra::~FrmVemra() = default;

void FrmVemra::CreateControls() {
    TwipLayout twips(this);
    FastingValuesFrame = Make<QGroupBox>(this, "Frame1", QStringLiteral("Fasting Values"));
    twips.Place(FastingValuesFrame, {30, 0, 4950, 1125});
    GlucoseLabel = Make<QLabel>(FastingValuesFrame, "Label1", QStringLiteral("Plasma glucose :"));
    twips.Place(GlucoseLabel, {210, 315, 1305, 225});
    Glucose = Make<QLineEdit>(FastingValuesFrame, "Glucose");
    twips.Place(Glucose, {2070, 270, 675, 315});
    GlucoseUnitsPanel = Make<QWidget>(FastingValuesFrame, "Picture1");
    twips.Place(GlucoseUnitsPanel, {2940, 270, 1605, 315});
    GlucoseUnits[0] = Make<QRadioButton>(GlucoseUnitsPanel, "GlucoseUnits0", RuleText(kGlucose.Rule().firstUnit));
    twips.Place(GlucoseUnits[0], {0, 30, 825, 255});
    GlucoseUnits[1] = Make<QRadioButton>(GlucoseUnitsPanel, "GlucoseUnits1", RuleText(kGlucose.Rule().secondUnit));
    twips.Place(GlucoseUnits[1], {840, 30, 795, 255});
    GlucoseUnits[0]->setChecked(true);

    Hormone = Make<QComboBox>(FastingValuesFrame, "Hormone");
    twips.Place(Hormone, {210, 660, 1785, 315});
    for (const auto& hormone : kHormones) Hormone->addItem(RuleText(hormone.Rule().listEntry));  // to size the list
    HormoneValue = Make<QLineEdit>(FastingValuesFrame, "HormoneValue");
    twips.Place(HormoneValue, {2070, 660, 675, 315});
    HormoneUnitsPanel = Make<QWidget>(FastingValuesFrame, "InsulinUnitsG");
    twips.Place(HormoneUnitsPanel, {2940, 660, 1665, 315});
    HormoneUnits[0] =
        Make<QRadioButton>(HormoneUnitsPanel, "HormoneUnits0", RuleText(kHormones[HormoneInsulin].Rule().firstUnit));
    twips.Place(HormoneUnits[0], {0, 30, 795, 255});
    HormoneUnits[1] =
        Make<QRadioButton>(HormoneUnitsPanel, "HormoneUnits1", RuleText(kHormones[HormoneInsulin].Rule().secondUnit));
    twips.Place(HormoneUnits[1], {840, 30, 795, 255});
    HormoneUnits[0]->setChecked(true);

    PercentBFrame = Make<QGroupBox>(this, "Frame2");
    twips.Place(PercentBFrame, {30, 1140, 2010, 675});
    PercentBLabel = MakeRightLabel(PercentBFrame, "Label16", QStringLiteral("%B :"));
    twips.Place(PercentBLabel, {405, 285, 405, 225});
    PercentB = MakeResultBox(PercentBFrame, "PercentB");
    twips.Place(PercentB, {855, 240, 675, 315});

    PercentSAndIrFrame = Make<QGroupBox>(this, "Frame3");
    twips.Place(PercentSAndIrFrame, {2070, 1140, 2895, 675});
    PercentSLabel = MakeRightLabel(PercentSAndIrFrame, "Label14", QStringLiteral("%S :"));
    twips.Place(PercentSLabel, {240, 285, 405, 225});
    PercentS = MakeResultBox(PercentSAndIrFrame, "PercentS");
    twips.Place(PercentS, {690, 240, 675, 315});
    IrLabel = MakeRightLabel(PercentSAndIrFrame, "Label2", QStringLiteral("= IR :"));
    twips.Place(IrLabel, {1425, 285, 405, 225});
    VEMRAIR = MakeResultBox(PercentSAndIrFrame, "VEMRAIR");
    twips.Place(VEMRAIR, {1875, 240, 675, 315});

    BtnCalcFwd = Make<QPushButton>(this, "BtnCalcFwd", QStringLiteral("Calculate"));
    twips.Place(BtnCalcFwd, {30, 1860, 1640, 315});
    BtnCopy = Make<QPushButton>(this, "BtnCopy", QStringLiteral("Copy"));
    twips.Place(BtnCopy, {1710, 1860, 1640, 315});
    BtnPrint = Make<QPushButton>(this, "BtnPrint", QStringLiteral("Print"));
    twips.Place(BtnPrint, {3390, 1860, 1605, 315});
    BtnAbout = Make<QPushButton>(this, "BtnAbout", QStringLiteral("About"));
    twips.Place(BtnAbout, {30, 2220, 1640, 315});
    BtnOptions = Make<QPushButton>(this, "BtnOptions", QStringLiteral("Preferences"));
    twips.Place(BtnOptions, {1710, 2220, 1640, 315});
    BtnExit = Make<QPushButton>(this, "BtnExit", QStringLiteral("Exit"));
    twips.Place(BtnExit, {3390, 2220, 1605, 315});
    twips.Apply(this, kClientTwips);

    BtnCalcFwd->setDefault(true);
    BtnCopy->setEnabled(false);
    BtnPrint->setEnabled(false);
    SetTabChain({Glucose, GlucoseUnits[0], GlucoseUnits[1], Hormone, HormoneValue, HormoneUnits[0], HormoneUnits[1],
                 BtnCalcFwd, BtnCopy, BtnPrint, BtnAbout, BtnOptions, BtnExit});

    for (QLineEdit* box : {Glucose, HormoneValue, PercentB, PercentS, VEMRAIR}) box->installEventFilter(this);
    // Edits that arrive without a typed character (paste, delete) clear the
    // results as well: results never stand beside changed inputs.
    for (QLineEdit* box : {Glucose, HormoneValue})
        connect(box, &QLineEdit::textEdited, this, [this] { ClearOutputs(); });
    for (int i = 0; i < 2; ++i) {
        connect(GlucoseUnits[i], &QRadioButton::clicked, this, [this, i] { GlucoseUnitsClick(i); });
        connect(HormoneUnits[i], &QRadioButton::clicked, this, [this, i] { HormoneUnitsClick(i); });
    }
    for (const auto& pair : {GlucoseUnits, HormoneUnits}) {
        for (QRadioButton* button : pair)
            connect(button, &QRadioButton::toggled, this, [pair] { TabStopOnChecked(pair); });
        TabStopOnChecked(pair);
    }
    connect(Hormone, &QComboBox::activated, this, &FrmVemra::HormoneClick);
    connect(BtnCalcFwd, &QPushButton::clicked, this, &FrmVemra::CalculateCommand);
    connect(BtnCopy, &QPushButton::clicked, this, &FrmVemra::CopyCommand);
    connect(BtnPrint, &QPushButton::clicked, this, &FrmVemra::PrintCommand);
    connect(BtnAbout, &QPushButton::clicked, this, &FrmVemra::AboutCommand);
    connect(BtnOptions, &QPushButton::clicked, this, &FrmVemra::PreferencesCommand);
    connect(BtnExit, &QPushButton::clicked, this, &FrmVemra::close);
}

void FrmVemra::Load() {
    LoadSettings(settings_);
    decimalSeparator_ = LocaleDecimalSeparator();
    for (QLineEdit* box : {Glucose, HormoneValue}) box->setValidator(new InputValidator(decimalSeparator_, box));

    Hormone->clear();
    for (const auto& hormone : kHormones) Hormone->addItem(RuleText(hormone.Rule().listEntry));
    // A stored index the list cannot show falls back to insulin, so the
    // window always starts with a hormone selected and a consistent file.
    const int stored = IsHormoneIndex(settings_.Hormone) ? int{settings_.Hormone} : int{HormoneInsulin};
    Hormone->setCurrentIndex(stored);
    HormoneClick(stored);

    const int glucoseUnit = settings_.SIGlucose ? 0 : 1;
    GlucoseUnits[glucoseUnit]->setChecked(true);
    GlucoseUnitsClick(glucoseUnit);
    SelectHormoneUnits(Hormone->currentIndex());
}

void FrmVemra::Save() {
    SaveSettings(settings_);
}

void FrmVemra::ClearOutputs() {
    PercentB->clear();
    PercentS->clear();
    VEMRAIR->clear();
    BtnCalcFwd->setDefault(true);
    BtnCopy->setEnabled(false);
    BtnPrint->setEnabled(false);
}

void FrmVemra::SelectAllText(QLineEdit* box) {
    box->setSelection(0, static_cast<int>(box->text().size()));
}

void FrmVemra::GlucoseUnitsClick(int index) {
    ClearOutputs();
    const bool hasText = !Glucose->text().isEmpty();
    if (index == 1) {
        if (settings_.SIGlucose && hasText)
            ShowConverted(Glucose, ReadLeadingDecimal(Glucose->text(), decimalSeparator_) / settings_.GlucoseConv, 0);
        settings_.SIGlucose = false;
    } else {
        if (!settings_.SIGlucose && hasText)
            ShowConverted(Glucose, ReadLeadingDecimal(Glucose->text(), decimalSeparator_) * settings_.GlucoseConv, 1);
        settings_.SIGlucose = true;
    }
    Save();
}

void FrmVemra::HormoneUnitsClick(int index) {
    ClearOutputs();
    const int hormone = Hormone->currentIndex();
    if (IsHormoneIndex(hormone)) {
        const EnteredQuantity& quantity = kHormones[hormone];
        bool& firstUnit = settings_.*quantity.firstUnitFlag;
        const double factor = settings_.*quantity.factor;
        const bool hasText = !HormoneValue->text().isEmpty();
        const double value = ReadLeadingDecimal(HormoneValue->text(), decimalSeparator_);
        if (index == 1) {
            if (firstUnit && hasText) ShowConverted(HormoneValue, value / factor, 1);
            firstUnit = false;
        } else {
            if (!firstUnit && hasText) ShowConverted(HormoneValue, value * factor, 1);
            firstUnit = true;
        }
    }
    Save();
}

void FrmVemra::ShowConverted(QLineEdit* box, double value, int decimals) {
    // A value whose text does not fit the box is far outside every accepted
    // range; the box is emptied rather than left holding more than it takes,
    // or a number cut short, in the new unit.
    const QString text = FormatFixed(value, decimals, decimalSeparator_);
    box->setText(IsEnterableText(text, decimalSeparator_) ? text : QString());
}

void FrmVemra::HormoneClick(int index) {
    ClearOutputs();
    settings_.Hormone = static_cast<std::int16_t>(index);
    HormoneValue->clear();
    if (IsHormoneIndex(index)) {
        const EnteredQuantity& quantity = kHormones[index];
        HormoneUnits[0]->setText(RuleText(quantity.Rule().firstUnit));
        HormoneUnits[1]->setText(RuleText(quantity.Rule().secondUnit));
        SelectHormoneUnits(index);
        HormoneUnitsClick(settings_.*quantity.firstUnitFlag ? 0 : 1);
    }
    Save();
}

void FrmVemra::SelectHormoneUnits(int hormone) {
    if (!IsHormoneIndex(hormone)) return;
    HormoneUnits[settings_.*kHormones[hormone].firstUnitFlag ? 0 : 1]->setChecked(true);
}

bool FrmVemra::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return QDialog::eventFilter(watched, event);
    const bool isInput = box == Glucose || box == HormoneValue;
    if (isInput && event->type() == QEvent::FocusIn) {
        SelectAllText(box);
        // Again once the click that gave the focus has placed the cursor.
        QMetaObject::invokeMethod(
            box, [box] { SelectAllText(box); }, Qt::QueuedConnection);
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (isInput) return FilterTypedCharacter(box, key);
    // Result boxes: only the program writes them.
    const QString text = key->text();
    return text.size() == 1 && (text.at(0).unicode() >= 32 || text.at(0).unicode() == kBackspace);
}

// True when the typed character is discarded.
bool FrmVemra::FilterTypedCharacter(QLineEdit* box, QKeyEvent* event) {
    const QString text = event->text();
    if (text.size() != 1) return false;  // not a typed character: navigation, function keys
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QChar c = text.at(0);
    if (c.unicode() < 32 && c.unicode() != kBackspace) return false;  // Enter, Tab, Esc reach the window
    if (c.unicode() == 127) return false;                             // forward delete
    const bool admitted = IsAdmittedCharacter(c, decimalSeparator_) || c.unicode() == kBackspace;
    if (!admitted) return true;
    if (c == decimalSeparator_ && box->text().contains(decimalSeparator_)) return true;
    ClearOutputs();
    const bool full = box->text().size() - box->selectedText().size() >= kInputMaxLength;
    return c.unicode() != kBackspace && full;
}

void FrmVemra::keyPressEvent(QKeyEvent* event) {
    // The main window has no cancel button: Esc does not close it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmVemra::closeEvent(QCloseEvent* event) {
    calculation_.reset();
    event->accept();
    QDialog::done(QDialog::Accepted);
}

void FrmVemra::Say(const QString& text, MessageButtons buttons, MessageIcon icon, const QString& title) {
    services_.messages.Show(this, Message{text, buttons, icon, title});
}

void FrmVemra::ShowCheckMessage(const QString& text, MessageButtons buttons, const QString& title, QLineEdit* focus) {
    Say(text, buttons, MessageIcon::None, title);
    focus->setFocus(Qt::OtherFocusReason);
}

double FrmVemra::ReadNumber(const QLineEdit* box) const {
    const auto number = ParseDecimal(box->text(), decimalSeparator_);
    if (!number) throw TypeMismatch();
    return *number;
}

void FrmVemra::CalculateCommand() {
    try {
        RunCalculate();
    } catch (const RunError& error) {
        Say(ErrorReport(QStringLiteral("An error has occured while attempting to calculate the results"), error),
            MessageButtons::Ok, MessageIcon::Exclamation, QString::fromLatin1(kWindowCaption));
        BtnCalcFwd->setEnabled(true);
        EndBusy();
    }
}

void FrmVemra::BeginBusy() {
    focusBeforeBusy_ = focusWidget();
    BtnCalcFwd->setEnabled(false);
    BtnCopy->setEnabled(false);
    BtnPrint->setEnabled(false);
}

// Disabling Calculate, Copy and Print while the command works passes the
// focus, and with it the default button, on to About. Both come back, so
// that the next Enter calculates again.
void FrmVemra::EndBusy() {
    if (focusBeforeBusy_) focusBeforeBusy_->setFocus(Qt::OtherFocusReason);
    focusBeforeBusy_.clear();
    BtnCalcFwd->setDefault(true);
}

std::optional<double> FrmVemra::UsableValue(QLineEdit* box, const EnteredQuantity& entered, bool firstUnit) {
    const rules::Quantity quantity = entered.quantity;
    const int unit = firstUnit ? rules::kFirstUnit : rules::kSecondUnit;
    const double factor = settings_.*entered.factor;
    const double value = box->text().isEmpty() ? std::numeric_limits<double>::quiet_NaN() : ReadNumber(box);
    const rules::CheckedInput checked = rules::CheckInput(quantity, unit, value, factor);
    switch (checked.status) {
        case rules::InputStatus::Usable:
            return checked.firstUnitValue;
        case rules::InputStatus::Missing:
            ShowCheckMessage(RuleText(rules::MissingMessage(quantity)), MessageButtons::Ok,
                             QString::fromLatin1(kAppTitle), box);
            return std::nullopt;
        case rules::InputStatus::OutOfRange:
            break;
    }
    const QByteArray separator = QString(decimalSeparator_).toUtf8();
    const auto message =
        rules::RangeMessage(quantity, unit, factor, std::string_view(separator.constData(), separator.size()));
    // The bounds in the second unit are the first unit's divided by the
    // factor: with a zero factor they do not exist, and the command fails as
    // a division by zero does.
    if (!message) throw DivisionByZero();
    ShowCheckMessage(QString::fromStdString(*message), MessageButtons::OkCancel, QString::fromLatin1(kWindowCaption),
                     box);
    return std::nullopt;
}

void FrmVemra::RunCalculate() {
    // One box at a time, glucose first: the first box with no usable value
    // gets the message and the focus, and the command ends there.
    const auto glucose = UsableValue(Glucose, kGlucose, GlucoseUnits[0]->isChecked());
    if (!glucose) return;
    const int hormone = Hormone->currentIndex();
    // A list without a selection calculates with glucose alone.
    std::optional<double> hormoneValue;
    if (IsHormoneIndex(hormone)) {
        hormoneValue = UsableValue(HormoneValue, kHormones[hormone], HormoneUnits[0]->isChecked());
        if (!hormoneValue) return;
    }

    BeginBusy();
    PercentB->clear();
    PercentS->clear();
    VEMRAIR->clear();

    if (!calculation_) calculation_ = services_.createCalculation();
    std::invoke(kGlucose.set, *calculation_, *glucose);
    if (hormoneValue) std::invoke(kHormones[hormone].set, *calculation_, *hormoneValue);
    const double percentB = calculation_->PercentB();
    const double percentS = calculation_->PercentS();

    // A result that is not a finite number is no result either.
    const auto format = [this](double x) { return FormatFixed(x, 1, decimalSeparator_); };
    if (!IsNoValue(percentB) && !IsNoValue(percentS) && std::isfinite(percentB) && std::isfinite(percentS)) {
        PercentB->setText(format(percentB));
        PercentS->setText(format(percentS));
        VEMRAIR->setText(format(Divide(rules::kInsulinResistanceScale, percentS)));
    } else {
        Say(QStringLiteral("Unable to calculate using these input parameters\r\nPlease report the values to ") +
                SupportEmail(),
            MessageButtons::Ok, MessageIcon::None, QString::fromLatin1(kWindowCaption));
    }
    BtnCopy->setEnabled(true);
    BtnPrint->setEnabled(true);
    BtnCalcFwd->setEnabled(true);
    EndBusy();
}

QString FrmVemra::ResultsText() const {
    const QString tab = QStringLiteral("\t");
    const QString eol = QStringLiteral("\r\n");
    const int index = Hormone->currentIndex();
    // Any index the list cannot hold is copied as C-peptide.
    const rules::QuantityRule& glucose = kGlucose.Rule();
    const rules::QuantityRule& hormone = kHormones[IsHormoneIndex(index) ? index : HormoneCPeptide].Rule();
    const int glucoseUnit = GlucoseUnits[0]->isChecked() ? rules::kFirstUnit : rules::kSecondUnit;
    const int hormoneUnit = HormoneUnits[0]->isChecked() ? rules::kFirstUnit : rules::kSecondUnit;
    return RuleText(glucose.copyLabel) + tab + Glucose->text() + tab + RuleText(rules::UnitText(glucose, glucoseUnit)) +
           eol + RuleText(hormone.copyLabel) + tab + HormoneValue->text() + tab +
           RuleText(rules::UnitText(hormone, hormoneUnit)) + eol + QStringLiteral("VEMRA %B") + tab + PercentB->text() +
           eol + QStringLiteral("VEMRA %S") + tab + PercentS->text() + eol + QStringLiteral("VEMRA IR") + tab +
           VEMRAIR->text() + eol;
}

void FrmVemra::CopyCommand() {
    if (!services_.clipboard.SetPlainText(ResultsText()))
        Say(QStringLiteral("The results could not be copied to the clipboard. Please try again."), MessageButtons::Ok,
            MessageIcon::Exclamation, QString::fromLatin1(kAppTitle));
}

void FrmVemra::PrintCommand() {
    services_.printer.PrintPage(this, GrabClientArea(this));
}

void FrmVemra::AboutCommand() {
    if (!about_) about_ = new FrmAbout(this);
    about_->ShowOver(this);
}

void FrmVemra::PreferencesCommand() {
    if (!prefs_) prefs_ = new Prefs(settings_, services_.messages, this);
    prefs_->ShowModal();
}

}  // namespace vemra::app
