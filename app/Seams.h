// The window's ways out to the desktop: message boxes, the clipboard and the
// printer. Each is a small interface so that tests can run the real windows
// and see what would have been shown, copied or printed.
#pragma once

#include "app/core/Messages.h"

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

class QMessageBox;
class QPainter;
class QWidget;

namespace vemra::app {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows the message modally over parent. The pressed button is not used.
    virtual void Show(QWidget* parent, const Message& message) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Empties the clipboard of every format, then puts text on it as plain
    // text. False when the clipboard could not be written.
    virtual bool SetPlainText(const QString& text) = 0;
};

// A picture of a window: its size in the screen's pixels and in HiMetric
// units (hundredths of a millimetre), and how to paint it. Painting draws
// the picture afresh in its pixel coordinates from (0, 0) through the
// painter's transformation, so a printer gets it at its own resolution
// rather than a screen bitmap stretched to the page.
struct Picture {
    QSize pixels;
    QSizeF sizeHiMetric;
    std::function<void(QPainter&)> paint;
};

class PagePrinter {
public:
    virtual ~PagePrinter() = default;
    // Prints the picture as one page and tells the user where it went when
    // that is not the default printer. Reports problems itself.
    virtual void PrintPage(QWidget* parent, const Picture& picture) = 0;
};

// The box in which the desktop shows a message, not yet shown.
std::unique_ptr<QMessageBox> DesktopMessageBox(QWidget* parent, const Message& message);

// The desktop's own message boxes and clipboard.
class DesktopMessageBoxes final : public MessageBoxes {
public:
    void Show(QWidget* parent, const Message& message) override;
};

class DesktopClipboard final : public Clipboard {
public:
    bool SetPlainText(const QString& text) override;
};

}  // namespace vemra::app
