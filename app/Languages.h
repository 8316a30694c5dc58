// The language of the Qt window: chosen from the user's preferences, and
// set up for Qt's own texts (standard buttons, context menus) and for the
// direction of writing.
#pragma once

#include "app/core/WindowLanguage.h"

#include <QStringList>
#include <QTranslator>
#include <memory>

class QCoreApplication;

namespace vemra::app {

// The tags the user prefers, most preferred first, as the system's locale
// gives them (QLocale::system().uiLanguages()).
QStringList PreferredLanguageTags();

// The first preferred language that has a catalogue; English when none has.
rules::Language UserLanguage();
rules::Language LanguageOf(const QStringList& preferred);

// How the window writes and reads numbers in the language: the language's
// mark and digits; in English the decimal separator of the user's regional
// format (QLocale), as the window has always taken it, with ASCII digits.
rules::LocaleNumbers WindowNumbers(rules::Language language);

// Qt's own texts in the language, from its qtbase catalogue where the
// system has one (none for English); kept installed while it lives.
std::unique_ptr<QTranslator> InstallQtTranslator(QCoreApplication& application, rules::Language language);

// Sets the application's layout direction for the language: right to left
// for Arabic.
void UseLayoutDirection(rules::Language language);

}  // namespace vemra::app
