#include "app/Languages.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <string>
#include <vector>

namespace vemra::app {

QStringList PreferredLanguageTags() {
    // On Linux this list starts with LANGUAGE's entries, then the messages
    // locale's language.
    return QLocale::system().uiLanguages();
}

rules::Language LanguageOf(const QStringList& preferred) {
    std::vector<std::string> tags;
    tags.reserve(static_cast<std::size_t>(preferred.size()));
    for (const QString& tag : preferred) tags.push_back(tag.toStdString());
    return rules::ChooseLanguage(tags);
}

rules::Language UserLanguage() {
    return LanguageOf(PreferredLanguageTags());
}

namespace {

// The character the user's locale puts between integer and fraction digits:
// the second character of 1.1 written in the locale's number format.
char32_t RegionalDecimalSeparator() {
    const QString written = QLocale().toString(1.1);
    if (written.size() < 2) return U'.';
    const QChar mark = written.at(1);
    return mark.isSurrogate() ? U'.' : char32_t{mark.unicode()};
}

}  // namespace

rules::LocaleNumbers WindowNumbers(rules::Language language) {
    return WindowNumbers(language, RegionalDecimalSeparator());
}

std::unique_ptr<QTranslator> InstallQtTranslator(QCoreApplication& application, rules::Language language) {
    if (language == rules::Language::English) return nullptr;
    auto translator = std::make_unique<QTranslator>();
    const QString name = QStringLiteral("qtbase_") + QString::fromUtf8(rules::LanguageTag(language));
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return nullptr;
    application.installTranslator(translator.get());
    return translator;
}

void UseLayoutDirection(rules::Language language) {
    QApplication::setLayoutDirection(rules::IsRightToLeft(language) ? Qt::RightToLeft : Qt::LeftToRight);
}

}  // namespace vemra::app
