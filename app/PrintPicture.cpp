/*
 * Describes a window area or a bitmap as a size plus a paint function, then scales that onto a
 * printer page or into a PDF file. The grabbing functions draw nothing themselves; painting
 * happens when PrintFittedPicture calls the stored function. DesktopPrinter tries the printer
 * first and sends the same picture through the same fitting code to a PDF when that gives no page.
 * Success on the printer is silent, while the PDF route ends in a message either way.
 */
#include "app/PrintPicture.h"

#include "app/QtText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <cmath>

namespace vemra::app {

Picture GrabClientArea(QWidget* form) {
    // The client area is already measured in whole pixels.
    return GrabWindowPicture(form, 0, 0, form->width(), form->height());
}

namespace {

// Falls back to 96 dots per inch when the window has no screen.
double ScreenDotsPerInch(const QWidget* window) {
    const QScreen* screen = window->screen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

// Pixels to inches to hundredths of a millimetre: 960 pixels at 96 dots per inch are 10 inches, or
// 25400.
QSizeF HiMetric(QSizeF pixels, double dotsPerInch) {
    return pixels / dotsPerInch * HiMetricPerInch;
}

}  // namespace

Picture GrabWindowPicture(QWidget* window, int left, int top, int width, int height) {
    const QRect area(left, top, width, height);
    // The picture may be painted after the window is gone; the guarded pointer is null by then and
    // nothing is drawn. The size, in contrast, is fixed at the time of this call.
    const QPointer<QWidget> source(window);
    // The window paints itself through the painter's scale: text, lines and
    // frames come out at the device's own resolution.
    const auto paint = [source, area](QPainter& painter) {
        if (source)
            source->render(&painter, QPoint(), QRegion(area), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    };
    return Picture{area.size(), HiMetric(area.size(), ScreenDotsPerInch(window)), paint};
}

Picture WrapBitmapAsPicture(const QImage& bitmap, double dotsPerInch) {
    // The size with the image's device pixel ratio divided out: an 800 by 600 image with ratio 2
    // counts as 400 by 300. The paint function holds its own QImage, so the caller's may go away.
    const QSizeF logical = bitmap.deviceIndependentSize();
    const auto paint = [bitmap, logical](QPainter& painter) { painter.drawImage(QRectF(QPointF(), logical), bitmap); };
    return Picture{logical.toSize(), HiMetric(logical, dotsPerInch), paint};
}

bool PrintFittedPicture(QPrinter& printer, const Picture& picture) {
    // An empty size would also make the scale below divide by zero.
    if (!picture.paint || picture.pixels.isEmpty() || picture.sizeHiMetric.isEmpty()) return false;
    const PageSize pictureHiMetric{picture.sizeHiMetric.width(), picture.sizeHiMetric.height()};
    printer.setPageOrientation(OrientationFor(pictureHiMetric) == PageOrientation::Portrait ? QPageLayout::Portrait
                                                                                            : QPageLayout::Landscape);
    // Read only after the orientation is set, because turning the page swaps the printable width
    // and height. Millimetres times 100 give HiMetric units.
    const QPageLayout layout = printer.pageLayout();
    const QSizeF printableHiMetric = layout.paintRect(QPageLayout::Millimeter).size() * 100.0;
    const PageSize printed = FitToPrintable(pictureHiMetric, {printableHiMetric.width(), printableHiMetric.height()});

    // Painting coordinates start at the printable area's top left, in
    // device pixels; one scale for both axes keeps the picture's shape.
    const double pixelsPerHiMetric = printer.resolution() / HiMetricPerInch;
    // At 600 dots per inch, a picture 960 pixels wide fitted to 19050 HiMetric units (7.5 inches)
    // covers 4500 device pixels, so the scale is 4.6875.
    const double scale = printed.width * pixelsPerHiMetric / picture.pixels.width();

    QPainter painter;
    if (!painter.begin(&printer)) return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::LosslessImageRendering);  // a picture of text: no JPEG blur
    painter.scale(scale, scale);
    // Set after scaling, so the clip is in the picture's own pixels and keeps the painting inside
    // the picture.
    painter.setClipRect(QRect(QPoint(), picture.pixels));
    picture.paint(painter);
    return painter.end();
}

DesktopPrinter::DesktopPrinter(MessageBoxes& messages, QString fallbackFolder, PrinterFinder findPrinter,
                               rules::Language language)
    : messages_(messages),
      fallbackFolder_(std::move(fallbackFolder)),
      findPrinter_(std::move(findPrinter)),
      language_(language) {}

// The home folder stands in when the system names no documents folder.
QString DesktopPrinter::DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

QString NewPageFileName(const QString& folder) {
    const QString stem = QStringLiteral("VEMRA2 Calculator ") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
    QString path = QDir(folder).filePath(stem + QStringLiteral(".pdf"));
    // A second page saved within the same second gets " (2)" before the extension, the next "
    // (3)", until a name is free.
    for (int copy = 2; QFileInfo::exists(path); ++copy)
        path = QDir(folder).filePath(stem + QStringLiteral(" (%1).pdf").arg(copy));
    return path;
}

void DesktopPrinter::PrintPage(QWidget* parent, const Picture& picture) {
    // Asked anew for each page, so a printer that appears or changes between two prints is
    // noticed.
    const QPrinterInfo defaultPrinter = findPrinter_();
    const bool hadPrinter = !defaultPrinter.isNull();
    if (hadPrinter) {
        QPrinter printer(defaultPrinter, QPrinter::HighResolution);
        if (PrintFittedPicture(printer, picture)) return;
    }

    const std::string title = AppTitle;
    bool saved = false;
    QString path;
    if (QDir().mkpath(fallbackFolder_)) {
        path = NewPageFileName(fallbackFolder_);
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(path);
        pdf.setDocName(QString::fromLatin1(WindowCaption));
        // A missing file has size 0 here, so the page counts as saved only when the file exists
        // and has content.
        saved = PrintFittedPicture(pdf, picture) && QFileInfo(path).size() > 0;
    }
    if (saved) {
        messages_.Show(parent, Message{SavedAsPdfText(language_, hadPrinter, ToUtf8(QDir::toNativeSeparators(path))),
                                       MessageButtons::Ok, MessageIcon::None, title});
    } else {
        // Clears away a partly written file. The path is empty when the folder could not be
        // created, and then there is nothing to remove.
        if (!path.isEmpty()) QFile::remove(path);
        messages_.Show(
            parent, Message{NotSavedAsPdfText(language_, hadPrinter, ToUtf8(QDir::toNativeSeparators(fallbackFolder_))),
                            MessageButtons::Ok, MessageIcon::Exclamation, title});
    }
}

}  // namespace vemra::app
