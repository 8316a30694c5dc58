// VEMRA2 Calculator: the main window over the registered VEMRACore library.
#include "app/FrmAbout.h"
#include "app/FrmVemra.h"
#include "app/Languages.h"
#include "app/PrintPicture.h"
#include "app/com/ComCalculation.h"
#include "app/com/RuntimeSession.h"
#include "app/ProfileSettings.h"
#include "app/QtText.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

// Message boxes that write their text to standard output instead of
// waiting for a person.
class PrintedMessageBoxes final : public vemra::app::MessageBoxes {
public:
    void Show(QWidget*, const vemra::app::Message& message) override {
        std::printf("message: %s\n", message.text.c_str());
        shown = true;
    }
    bool shown = false;
};

QString BoxText(const QWidget& window, const char* name) {
    const auto* box = window.findChild<QLineEdit*>(QString::fromLatin1(name));
    return box ? box->text() : QString();
}

// With VEMRA_CALCULATOR_CHECK set the program enters the reference case
// (glucose 5.0 mmol/l, insulin 60 pmol/l), presses Calculate, prints the
// three results and exits: 0 when they were shown without a message. This
// lets an installation be checked on a machine without a person at it. What
// the window said on opening (reset factors) is printed but does not count.
void ScheduleCheck(vemra::app::FrmVemra& window, PrintedMessageBoxes& messages) {
    QTimer::singleShot(0, &window, [&window, &messages] {
        messages.shown = false;
        window.findChild<QLineEdit*>(QStringLiteral("Glucose"))->setText(QStringLiteral("5.0"));
        window.findChild<QLineEdit*>(QStringLiteral("HormoneValue"))->setText(QStringLiteral("60"));
        window.findChild<QPushButton*>(QStringLiteral("BtnCalcFwd"))->click();
        std::printf("%s %s %s\n", qUtf8Printable(BoxText(window, "PercentB")),
                    qUtf8Printable(BoxText(window, "PercentS")), qUtf8Printable(BoxText(window, "VEMRAIR")));
        std::fflush(stdout);
        QApplication::exit(messages.shown || BoxText(window, "PercentB").isEmpty() ? 1 : 0);
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The user's language, for the window and for Qt's own texts.
    const vemra::rules::Language language = vemra::app::UserLanguage();
    const auto qtTexts = vemra::app::InstallQtTranslator(application, language);
    vemra::app::UseLayoutDirection(language);
    QApplication::setApplicationName(QString::fromLatin1(vemra::app::WindowCaption));
    QApplication::setDesktopFileName(QStringLiteral("org.example.vemra.calculator"));
    QApplication::setWindowIcon(vemra::app::ProgramIcon());
    const vemra::app::RuntimeSession runtime;
    const bool check = std::getenv("VEMRA_CALCULATOR_CHECK") != nullptr;

    vemra::app::Settings settings;
    vemra::app::ProfileSettings profile;
    vemra::app::DesktopMessageBoxes desktopMessages;
    PrintedMessageBoxes printedMessages;
    vemra::app::MessageBoxes& messages = check ? static_cast<vemra::app::MessageBoxes&>(printedMessages)
                                               : static_cast<vemra::app::MessageBoxes&>(desktopMessages);
    vemra::app::DesktopClipboard clipboard;
    vemra::app::DesktopPrinter printer(messages, vemra::app::DesktopPrinter::DocumentsFolder(),
                                       &QPrinterInfo::defaultPrinter, language);
    vemra::app::FrmVemra window(settings, profile,
                                {messages, clipboard, printer, vemra::app::CreateRegisteredCalculation, language});
    window.show();
    if (check) ScheduleCheck(window, printedMessages);
    return application.exec();
}
