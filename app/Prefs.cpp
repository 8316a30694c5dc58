#include "app/Prefs.h"

#include "app/NumberText.h"
#include "app/Quantities.h"
#include "app/TwipLayout.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <cmath>

namespace vemra::app {

namespace {

const QSize kClientTwips(4155, 1845);
constexpr int kFactorDecimals = 3;

template <class W, class... Args>
W* Make(QWidget* parent, const char* name, Args&&... args) {
    auto* widget = new W(std::forward<Args>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* MakeRightLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = Make<QLabel>(parent, name, text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// "* pmol/l = µU/ml": the factor times the second unit gives the first.
QString FactorCaption(HormoneIndex hormone) {
    const rules::QuantityRule& rule = kHormones[hormone].Rule();
    return QStringLiteral("* ") + RuleText(rule.firstUnit) + QStringLiteral(" = ") + RuleText(rule.secondUnit);
}

// A factor box, the hormone whose factor it holds and the hormone's name in
// the message that refuses the box's text.
struct FactorBox {
    QLineEdit* box;
    const EnteredQuantity& hormone;
    const char* name;
};

std::array<FactorBox, kHormoneCount> FactorBoxes(QLineEdit* insulin, QLineEdit* specificInsulin, QLineEdit* cPeptide) {
    return {{{insulin, kHormones[HormoneInsulin], "insulin"},
             {specificInsulin, kHormones[HormoneSpecificInsulin], "specific insulin"},
             {cPeptide, kHormones[HormoneCPeptide], "C-Peptide"}}};
}

}  // namespace

Prefs::Prefs(Settings& settings, MessageBoxes& messages, QWidget* owner)
    : QDialog(owner), settings_(settings), messages_(messages) {
    setObjectName(QStringLiteral("Prefs"));
    setWindowTitle(QStringLiteral("Preferences"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    CreateControls();
}

void Prefs::CreateControls() {
    TwipLayout twips(this);
    FactorsFrame = Make<QGroupBox>(this, "Frame1", QStringLiteral("Conversion factors"));
    twips.Place(FactorsFrame, {30, 0, 4095, 1395});
    InsulinLabel = MakeRightLabel(FactorsFrame, "Label1", QStringLiteral("Insulin :"));
    twips.Place(InsulinLabel, {210, 285, 1395, 315});
    Insulin = Make<QLineEdit>(FactorsFrame, "Insulin");
    twips.Place(Insulin, {1680, 240, 900, 315});
    InsulinUnitsLabel = Make<QLabel>(FactorsFrame, "Label4", FactorCaption(HormoneInsulin));
    twips.Place(InsulinUnitsLabel, {2700, 300, 1290, 285});
    SpecificInsulinLabel = MakeRightLabel(FactorsFrame, "Label2", QStringLiteral("Specific insulin :"));
    twips.Place(SpecificInsulinLabel, {210, 645, 1395, 315});
    SpecificInsulin = Make<QLineEdit>(FactorsFrame, "SpecificInsulin");
    twips.Place(SpecificInsulin, {1680, 600, 900, 315});
    SpecificInsulinUnitsLabel = Make<QLabel>(FactorsFrame, "Label5", FactorCaption(HormoneSpecificInsulin));
    twips.Place(SpecificInsulinUnitsLabel, {2700, 660, 1290, 315});
    CPeptideLabel = MakeRightLabel(FactorsFrame, "Label3", QStringLiteral("C-Peptide :"));
    twips.Place(CPeptideLabel, {210, 1005, 1395, 315});
    CPeptide = Make<QLineEdit>(FactorsFrame, "CPeptide");
    twips.Place(CPeptide, {1680, 960, 900, 315});
    CPeptideUnitsLabel = Make<QLabel>(FactorsFrame, "Label6", FactorCaption(HormoneCPeptide));
    twips.Place(CPeptideUnitsLabel, {2700, 1020, 1290, 315});
    OKButton = Make<QPushButton>(this, "OKButton", QStringLiteral("OK"));
    twips.Place(OKButton, {30, 1440, 1335, 375});
    BtnDefaults = Make<QPushButton>(this, "BtnDefaults", QStringLiteral("Defaults"));
    twips.Place(BtnDefaults, {1410, 1440, 1185, 375});
    CancelButton = Make<QPushButton>(this, "CancelButton", QStringLiteral("Cancel"));
    twips.Place(CancelButton, {2640, 1440, 1515, 375});
    twips.Apply(this, kClientTwips);

    OKButton->setDefault(true);
    SetTabChain({Insulin, SpecificInsulin, CPeptide, OKButton, BtnDefaults, CancelButton});
    connect(OKButton, &QPushButton::clicked, this, &Prefs::OkClick);
    connect(BtnDefaults, &QPushButton::clicked, this, &Prefs::DefaultsClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects too
}

void Prefs::ShowModal() {
    if (!loaded_) {
        LoadTexts();
        loaded_ = true;
    }
    exec();
}

void Prefs::LoadTexts() {
    const QChar separator = LocaleDecimalSeparator();
    for (const FactorBox& factor : FactorBoxes(Insulin, SpecificInsulin, CPeptide))
        factor.box->setText(FormatFixed(settings_.*factor.hormone.factor, kFactorDecimals, separator));
}

void Prefs::DefaultsClick() {
    // Written with the user's decimal separator, so that OK reads them back
    // as the same numbers whatever the regional settings.
    const QChar separator = LocaleDecimalSeparator();
    for (const FactorBox& factor : FactorBoxes(Insulin, SpecificInsulin, CPeptide))
        factor.box->setText(FormatFixed(factor.hormone.Rule().defaultFactor, kFactorDecimals, separator));
}

void Prefs::OkClick() {
    const auto boxes = FactorBoxes(Insulin, SpecificInsulin, CPeptide);
    // Every factor divides in the unit conversions: only numbers above zero
    // are taken, and nothing changes until all three are good.
    const QChar separator = LocaleDecimalSeparator();
    std::array<double, kHormoneCount> values{};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto value = ParseDecimal(boxes[i].box->text(), separator);
        if (!value || !(*value > 0.0) || !std::isfinite(*value)) {
            messages_.Show(this, Message{QStringLiteral("The conversion factor for %1 must be a number greater than 0")
                                             .arg(QString::fromLatin1(boxes[i].name)),
                                         MessageButtons::Ok, MessageIcon::None, QString::fromLatin1(kAppTitle)});
            boxes[i].box->setFocus(Qt::OtherFocusReason);
            boxes[i].box->selectAll();
            return;
        }
        values[i] = *value;
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) settings_.*boxes[i].hormone.factor = values[i];
    SaveSettings(settings_);
    accept();
}

}  // namespace vemra::app
