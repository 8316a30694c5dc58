/*
 * Turns a core message into a Qt message box and runs it, and replaces the system clipboard's
 * contents with plain text.
 */
#include "app/Seams.h"

#include "app/QtText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>

namespace vemra::app {

// Core texts end lines with carriage return and line feed; Qt needs only the line feed. Icons
// other than Exclamation show none.
std::unique_ptr<QMessageBox> DesktopMessageBox(QWidget* parent, const Message& message) {
    auto box = std::make_unique<QMessageBox>(
        message.icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon, FromUtf8(message.title),
        FromUtf8(message.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
        message.buttons == MessageButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent);
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

void DesktopMessageBoxes::Show(QWidget* parent, const Message& message) {
    DesktopMessageBox(parent, message)->exec();
}

bool DesktopClipboard::SetPlainText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->clear();
    auto* data = new QMimeData;  // the clipboard takes ownership
    data->setText(text);
    clipboard->setMimeData(data);
    // setMimeData returns no result, so reading the text back shows whether it arrived.
    return clipboard->text() == text;
}

}  // namespace vemra::app
