/*
 * Builds a fixed-size modal dialog with three number boxes and carries their contents between the
 * screen and the settings. The constructor creates and captions the controls but leaves the boxes
 * empty; ShowModal fills them before it runs the dialog. OK hands all three texts to AcceptFactors
 * together and closes the dialog only when there is no refusal. Texts, accessible names and
 * refusals are matched to the boxes by index, so the order given by FactorBoxes ties these steps
 * together.
 */
#include "app/Prefs.h"

#include "app/QtText.h"
#include "app/core/Captions.h"
#include "app/Languages.h"
#include "app/TwipLayout.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace vemra::app {

namespace {

// A twip is 1/1440 inch, so at 96 dots per inch 15 of them make a pixel and this is 277 by 123
// pixels. The Cancel button ends exactly at the right edge: 2640 + 1515 = 4155.
const QSize ClientTwips(4155, 1845);

}  // namespace

// Settings, profile and messages are held by reference, so they must outlive the dialog.
Prefs::Prefs(Settings& settings, SettingsProfile& profile, MessageBoxes& messages, rules::Language language,
             QWidget* owner)
    : QDialog(owner),
      settings_(settings),
      profile_(profile),
      messages_(messages),
      language_(language),
      numbers_(WindowNumbers(language)) {
    setObjectName(QStringLiteral("Prefs"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    CreateControls();
}

void Prefs::CreateControls() {
    TwipLayout twips(this);
    FactorsFrame = Make<QGroupBox>(this, "Frame1");
    twips.Place(FactorsFrame, {30, 0, 4095, 1395});
    InsulinLabel = MakeRightLabel(FactorsFrame, "Label1", QString());
    twips.Place(InsulinLabel, {210, 285, 1395, 315});
    Insulin = Make<QLineEdit>(FactorsFrame, "Insulin");
    // The rows are 360 twips apart, with boxes at 240, 600 and 960. In each row the name label
    // sits 45 lower than its box and the units label 60 lower.
    twips.Place(Insulin, {1680, 240, 900, 315});
    // The units captions take no language and are set only during creation; Retranslate leaves
    // them alone.
    InsulinUnitsLabel = Make<QLabel>(FactorsFrame, "Label4", FromUtf8(FactorCaption(HormoneInsulin)));
    twips.Place(InsulinUnitsLabel, {2700, 300, 1290, 285});
    SpecificInsulinLabel = MakeRightLabel(FactorsFrame, "Label2", QString());
    twips.Place(SpecificInsulinLabel, {210, 645, 1395, 315});
    SpecificInsulin = Make<QLineEdit>(FactorsFrame, "SpecificInsulin");
    twips.Place(SpecificInsulin, {1680, 600, 900, 315});
    SpecificInsulinUnitsLabel = Make<QLabel>(FactorsFrame, "Label5", FromUtf8(FactorCaption(HormoneSpecificInsulin)));
    twips.Place(SpecificInsulinUnitsLabel, {2700, 660, 1290, 315});
    CPeptideLabel = MakeRightLabel(FactorsFrame, "Label3", QString());
    twips.Place(CPeptideLabel, {210, 1005, 1395, 315});
    CPeptide = Make<QLineEdit>(FactorsFrame, "CPeptide");
    twips.Place(CPeptide, {1680, 960, 900, 315});
    CPeptideUnitsLabel = Make<QLabel>(FactorsFrame, "Label6", FromUtf8(FactorCaption(HormoneCPeptide)));
    twips.Place(CPeptideUnitsLabel, {2700, 1020, 1290, 315});
    OKButton = Make<QPushButton>(this, "OKButton");
    twips.Place(OKButton, {30, 1440, 1335, 375});
    BtnDefaults = Make<QPushButton>(this, "BtnDefaults");
    twips.Place(BtnDefaults, {1410, 1440, 1185, 375});
    CancelButton = Make<QPushButton>(this, "CancelButton");
    twips.Place(CancelButton, {2640, 1440, 1515, 375});
    Retranslate();  // before the layout, which measures the texts
    twips.Apply(this, ClientTwips);

    // Each factor box is named by its label for screen readers.
    InsulinLabel->setBuddy(Insulin);
    SpecificInsulinLabel->setBuddy(SpecificInsulin);
    CPeptideLabel->setBuddy(CPeptide);
    OKButton->setDefault(true);
    SetTabChain({Insulin, SpecificInsulin, CPeptide, OKButton, BtnDefaults, CancelButton});
    connect(OKButton, &QPushButton::clicked, this, &Prefs::OkClick);
    connect(BtnDefaults, &QPushButton::clicked, this, &Prefs::DefaultsClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects too
}

void Prefs::Retranslate() {
    setWindowTitle(FromUtf8(Translated(language_, PreferencesTitle)));
    // Captions are looked up by the designed object name, not the member name: InsulinLabel, for
    // example, asks for "Label1".
    const auto caption = [this](const char* control) {
        return FromUtf8(CaptionOf(language_, PreferencesCaptions, control));
    };
    FactorsFrame->setTitle(caption("Frame1"));
    InsulinLabel->setText(caption("Label1"));
    SpecificInsulinLabel->setText(caption("Label2"));
    CPeptideLabel->setText(caption("Label3"));
    OKButton->setText(caption("OKButton"));
    BtnDefaults->setText(caption("BtnDefaults"));
    CancelButton->setText(caption("CancelButton"));
    const auto boxes = FactorBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setAccessibleName(FromUtf8(Translated(language_, FactorBoxNames[i])));
}

void Prefs::ShowModal() {
    if (!loaded_) {
        ShowTexts(FactorTextsOf(settings_, numbers_));
        loaded_ = true;
    }
    if (!noticeShown_) {
        // The flag is set only when there is a notice, so without one the question is asked again
        // at the next showing.
        if (auto notice = SettingsFileNotice(language_, profile_)) {
            noticeShown_ = true;
            // Said over the dialog once it shows.
            QTimer::singleShot(0, this, [this, notice = std::move(*notice)] { messages_.Show(this, notice); });
        }
    }
    exec();
}

// This order must agree with FactorTexts, FactorBoxNames and the hormone number in a refusal;
// changing it alone would put values in the wrong boxes.
std::array<QLineEdit*, 3> Prefs::FactorBoxes() const {
    return {Insulin, SpecificInsulin, CPeptide};
}

void Prefs::ShowTexts(const FactorTexts& texts) {
    const auto boxes = FactorBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i]->setText(FromUtf8(texts[i]));
}

// Only the boxes change here; the settings are not touched until OK.
void Prefs::DefaultsClick() {
    ShowTexts(DefaultFactorTexts(numbers_));
}

void Prefs::OkClick() {
    const auto boxes = FactorBoxes();
    FactorTexts texts;
    for (std::size_t i = 0; i < boxes.size(); ++i) texts[i] = ToUtf8(boxes[i]->text());
    if (const auto refusal = AcceptFactors(language_, texts, numbers_, settings_, profile_)) {
        messages_.Show(this, refusal->message);
        QLineEdit* box = boxes[static_cast<std::size_t>(refusal->hormone)];
        // Focus moves after the message has been closed, and the whole text is selected so that
        // typing replaces it. The dialog stays open with the other boxes as typed.
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        return;
    }
    accept();
}

}  // namespace vemra::app
