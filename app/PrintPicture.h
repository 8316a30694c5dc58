// Printing a picture of the main window: capture the client area, turn the
// page to the picture's shape and fit the picture to the printable area.
#pragma once

#include "app/Seams.h"
#include "app/core/PageFit.h"
#include "app/core/WindowLanguage.h"

#include <QPrinterInfo>
#include <QSizeF>
#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace vemra::app {

inline constexpr double HiMetricPerInch = 2540.0;

// The form's whole client area as a picture.
Picture GrabClientArea(QWidget* form);
// A rectangle of a window's client area, in pixels. The picture draws the
// window as it stands when it is painted, at the painter's resolution.
Picture GrabWindowPicture(QWidget* window, int left, int top, int width, int height);
// The bitmap as a picture whose size is known in HiMetric units at the
// given resolution of the display it came from.
Picture WrapBitmapAsPicture(const QImage& bitmap, double dotsPerInch);

// Sets the orientation, then measures the printable area, paints the
// picture fitted into it at the top left and ends the document. False when
// the printer could not take the page.
bool PrintFittedPicture(QPrinter& printer, const Picture& picture);

// The default printer; without one, or when it fails, a PDF file of the page
// in the given folder, with a message saying where it is.
class DesktopPrinter final : public PagePrinter {
public:
    using PrinterFinder = std::function<QPrinterInfo()>;
    // findPrinter gives the printer to use, or a null one when there is none.
    // What it says, it says in `language`.
    DesktopPrinter(MessageBoxes& messages, QString fallbackFolder,
                   PrinterFinder findPrinter = &QPrinterInfo::defaultPrinter,
                   rules::Language language = rules::Language::English);
    void PrintPage(QWidget* parent, const Picture& picture) override;

    // The user's documents folder.
    static QString DocumentsFolder();

private:
    MessageBoxes& messages_;
    QString fallbackFolder_;
    PrinterFinder findPrinter_;
    rules::Language language_;
};

// A new file name for a saved page in folder, not used by any file there.
QString NewPageFileName(const QString& folder);

}  // namespace vemra::app
