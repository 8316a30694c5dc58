// VEMRA2 Calculator: the main window over the registered VEMRACore library.
#include "app/FrmVemra.h"
#include "app/PrintPicture.h"
#include "app/RuntimeSession.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(vemra::app::kWindowCaption));
    const vemra::app::RuntimeSession runtime;

    vemra::app::Settings settings;
    vemra::app::DesktopMessageBoxes messages;
    vemra::app::DesktopClipboard clipboard;
    vemra::app::DesktopPrinter printer(messages, vemra::app::DesktopPrinter::DocumentsFolder());
    vemra::app::FrmVemra window(settings, {messages, clipboard, printer, vemra::app::CreateRegisteredCalculation});
    window.show();
    return application.exec();
}
