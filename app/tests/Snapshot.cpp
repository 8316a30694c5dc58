// Renders the calculator's windows to PNG files for a look at the layout:
// snapshot <folder> [language tag]. The main window shows a result;
// Preferences and About are drawn as they open, all in the language (English
// without one), as the program sets it up. Settings go to <folder>/config.
#include "AppTestSupport.h"
#include "app/FrmAbout.h"
#include "app/Languages.h"
#include "app/Prefs.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

using namespace vemra::app;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: snapshot <folder> [language tag]\n");
        return 2;
    }
    const auto language = argc == 3 ? vemra::rules::LanguageOfTag(argv[2]) : vemra::rules::Language::English;
    if (!language) {
        std::fprintf(stderr, "snapshot: no language has the tag %s\n", argv[2]);
        return 2;
    }
    const auto qtTexts = InstallQtTranslator(application, *language);
    UseLayoutDirection(*language);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    qputenv("XDG_CONFIG_HOME", QDir(folder).filePath(QStringLiteral("config")).toUtf8());

    Settings settings;
    ProfileSettings profile;
    fakes::RecordingMessages messages;
    fakes::RecordingClipboard clipboard;
    fakes::RecordingPrinter printer;
    fakes::CalculationScript script;
    FrmVemra window(
        settings, profile,
        {messages, clipboard, printer, [&] { return std::make_unique<fakes::FakeCalculation>(script); }, *language});
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("Glucose"))->setText(QStringLiteral("5.0"));
    window.findChild<QLineEdit*>(QStringLiteral("HormoneValue"))->setText(QStringLiteral("60"));
    window.CalculateCommand();
    window.grab().save(QDir(folder).filePath(QStringLiteral("main.png")));

    QTimer::singleShot(0, [&] {
        auto* prefs = window.PreferencesDialog();
        prefs->grab().save(QDir(folder).filePath(QStringLiteral("prefs.png")));
        prefs->reject();
    });
    window.PreferencesCommand();
    QTimer::singleShot(0, [&] {
        auto* about = window.AboutWindow();
        about->grab().save(QDir(folder).filePath(QStringLiteral("about.png")));
        about->reject();
    });
    window.AboutCommand();
    return 0;
}
