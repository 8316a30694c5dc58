#include "AppTestSupport.h"

#include <QFile>
#include <QLocale>

namespace vemra::app::fakes {

void AppTest::SetUp()
{
    ASSERT_TRUE(folder_.isValid());
    oldXdg_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", folder_.filePath(QStringLiteral("config")).toUtf8());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void AppTest::TearDown()
{
    if (oldXdg_.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", oldXdg_);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

QString AppTest::SettingsPath() const
{
    return folder_.filePath(QStringLiteral("config/") + QString::fromLatin1(kSettingsFile));
}

void AppTest::WriteSettingsFile(const QByteArray& content) const
{
    QDir().mkpath(folder_.filePath(QStringLiteral("config")));
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray AppTest::ReadSettingsFile() const
{
    QFile file(SettingsPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

std::unique_ptr<FrmVemra> AppTest::OpenWindow()
{
    auto window = std::make_unique<FrmVemra>(
        settings_, WindowServices{messages_, clipboard_, printer_,
                                  [this] { return std::make_unique<FakeCalculation>(script_); }});
    window->show();
    return window;
}

QString AppTest::MessageTexts() const
{
    QStringList texts;
    for (const auto& message : messages_.shown) texts << message.text;
    return texts.join(u'|');
}

}  // namespace vemra::app::fakes
