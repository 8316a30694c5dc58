/*
 * Proves that pages are printed to scale by printing to a PDF file and reading that file back as
 * text. A test hands a picture to the printing code, ReadPdfPage inflates the streams and
 * multiplies the matrices found there, and the resulting rectangle in points is compared with the
 * printable area of the page layout. Other tests take the path without a printer, where the page
 * is saved as a PDF and a message tells the user, and the path from the Print button to a recorded
 * picture.
 */
#include "AppTestSupport.h"
#include "app/PrintPicture.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace vemra::app::fakes {
namespace {

TEST(PrintFittingTest, PictureSizeIsKnownInHiMetric) {
    QImage image(300, 150, QImage::Format_RGB32);
    const Picture picture = WrapBitmapAsPicture(image, 96.0);
    EXPECT_EQ(picture.pixels, QSize(300, 150));
    EXPECT_DOUBLE_EQ(picture.sizeHiMetric.width(), 300 / 96.0 * 2540);  // 7937.5: 79.375 mm
    // 150 pixels at 96 per inch are 1.5625 inches, or 3968.75 hundredths of a millimetre.
    EXPECT_DOUBLE_EQ(picture.sizeHiMetric.height(), 150 / 96.0 * 2540);
}

// Every stream of a PDF file, inflated where it is compressed.
QList<QByteArray> PdfStreams(const QByteArray& pdf) {
    QList<QByteArray> streams;
    qsizetype at = 0;
    while ((at = pdf.indexOf(">>\nstream\n", at)) >= 0) {
        // The nearest "obj" before the stream opens its object, so the text from there to the
        // stream is this stream's own dictionary and no other's.
        const qsizetype dictionary = pdf.lastIndexOf("obj", at);
        // The searched text is 10 characters long, counting both line breaks, so the data begins
        // right after it.
        const qsizetype start = at + 10;
        const qsizetype end = pdf.indexOf("endstream", start);
        if (end < 0) break;
        QByteArray data = pdf.mid(start, end - start);
        if (pdf.mid(dictionary, at - dictionary).contains("/FlateDecode")) {
            // qUncompress reads the first four bytes as a big-endian size. With 0x10 in front that
            // is 0x10000000, or 256 MiB, far more than a test page needs.
            QByteArray sized(4, '\0');
            sized[0] = char(0x10);  // an upper bound of the inflated size, as qUncompress wants it
            data = qUncompress(sized + data);
        }
        streams << data;
        // Going on from the end of the data keeps compressed bytes that happen to look like a
        // stream header from being taken for one.
        at = end;
    }
    return streams;
}

// Where a one-page PDF of one picture puts the picture, in points from the
// page's top left, and the page's size.
struct PdfPage {
    int pages = 0;
    QSizeF media;
    QRectF picture;
    bool jpeg = false;  // text in a JPEG picture blurs
};

// A file that cannot be opened gives a page count of 0, so the callers' check for one page fails
// instead of comparing stale values.
PdfPage ReadPdfPage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray pdf = file.readAll();
    PdfPage page;
    // The line break in the pattern keeps the "/Type /Pages" node of the page tree out of the
    // count.
    page.pages = static_cast<int>(pdf.count("/Type /Page\n"));
    // DCTDecode is the PDF filter for JPEG data.
    page.jpeg = pdf.contains("/DCTDecode");
    const QRegularExpression media(QStringLiteral(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])"));
    const auto mediaMatch = media.match(QString::fromLatin1(pdf));
    // This has to come before the streams are read, because the picture's top is worked out from
    // the page height.
    if (mediaMatch.hasMatch()) page.media = {mediaMatch.captured(1).toDouble(), mediaMatch.captured(2).toDouble()};
    // The page's base matrix, the painter's scale and the image's own
    // matrix: three "a b c d e f cm" operators before the image's "Do".
    const QRegularExpression cm(
        QStringLiteral(R"((-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) cm)"));
    for (const QByteArray& stream : PdfStreams(pdf)) {
        // "Do" draws an image or other external object; streams without it, such as fonts, hold no
        // placement.
        if (!stream.contains(" Do")) continue;
        QList<QList<double>> matrices;
        for (auto it = cm.globalMatch(QString::fromLatin1(stream)); it.hasNext();) {
            const auto match = it.next();
            QList<double> matrix;
            for (int i = 1; i <= 6; ++i) matrix << match.captured(i).toDouble();
            matrices << matrix;
        }
        if (matrices.size() < 3) continue;
        const auto& base = matrices.front();
        // The last two matrices are taken from the end of the list, so further ones between them
        // and the base do no harm.
        const auto& scale = matrices.at(matrices.size() - 2);
        const auto& image = matrices.back();
        const double width = image[0] * scale[0] * base[0];
        // PDF coordinates grow upwards while the painter's grow downwards. The base matrix and the
        // image matrix each carry a negative vertical scale, and negating both gives a positive
        // height.
        const double height = -image[3] * scale[3] * -base[3];
        // The painter's offset is in device units and needs the base scale to become points. The
        // base's own vertical offset is measured from the bottom edge, so it is subtracted from
        // the page height.
        page.picture = QRectF(base[4] + scale[4] * base[0], page.media.height() - base[5], width, height);
    }
    return page;
}

// The printable area as the printing code measures it, in millimetres,
// expressed in points.
QRectF PrintableInPoints(const QPageLayout& layout) {
    const QRectF mm = layout.paintRect(QPageLayout::Millimeter);
    // A point is 1/72 inch and an inch is 25.4 mm, so a 10 mm margin becomes about 28.35 points.
    const double pointsPerMm = 72.0 / 25.4;
    return {mm.left() * pointsPerMm, mm.top() * pointsPerMm, mm.width() * pointsPerMm, mm.height() * pointsPerMm};
}

// Page sizes and margins are kept in whole hundredths of a millimetre or
// whole points by the toolkit: a fifth of a point is well below what shows.
constexpr double PointTolerance = 0.2;

class PrintToPdfTest : public AppTest {
protected:
    QString Pdf() const { return folder_.filePath(QStringLiteral("page.pdf")); }

    // Prints a picture of the given pixel size into a PDF and reads it back.
    PdfPage PrintPicture(QSize pixels, QPageLayout* layout) {
        // A new QImage holds undefined pixels until it is filled.
        QImage image(pixels, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(Pdf());
        pdf.setPageSize(QPageSize(QPageSize::A4));
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. The
        // layout is copied only after printing, since printing may turn the page and the caller
        // needs the printable area that was really used.
        EXPECT_TRUE(PrintFittedPicture(pdf, WrapBitmapAsPicture(image, 96.0)));
        *layout = pdf.pageLayout();
        return ReadPdfPage(Pdf());
    }
};

// The picture is 2:1. A landscape A4 page is about 842 by 595 points, so before margins the full
// width asks for a height of 421, which fits: the width is the limit.
TEST_F(PrintToPdfTest, WidePictureTurnsThePageAndFillsThePrintableWidthAtTheTopLeft) {
    QPageLayout layout;
    const PdfPage page = PrintPicture({400, 200}, &layout);
    const QRectF printable = PrintableInPoints(layout);
    EXPECT_EQ(page.pages, 1);
    EXPECT_GT(page.media.width(), page.media.height());
    EXPECT_NEAR(page.picture.left(), printable.left(), PointTolerance);
    EXPECT_NEAR(page.picture.top(), printable.top(), PointTolerance);
    EXPECT_NEAR(page.picture.width(), printable.width(), PointTolerance);
    EXPECT_NEAR(page.picture.height(), printable.width() / 2.0, PointTolerance);
}

// At 1:3 the full portrait height of about 842 points needs only 281 of the 595 points of width,
// so here the height is the limit.
TEST_F(PrintToPdfTest, TallPictureStaysPortraitAndFillsThePrintableHeight) {
    QPageLayout layout;
    const PdfPage page = PrintPicture({100, 300}, &layout);
    const QRectF printable = PrintableInPoints(layout);
    EXPECT_EQ(page.pages, 1);
    EXPECT_LT(page.media.width(), page.media.height());
    EXPECT_NEAR(page.picture.left(), printable.left(), PointTolerance);
    EXPECT_NEAR(page.picture.top(), printable.top(), PointTolerance);
    EXPECT_NEAR(page.picture.height(), printable.height(), PointTolerance);
    EXPECT_NEAR(page.picture.width(), printable.height() / 3.0, PointTolerance);
}

TEST_F(PrintToPdfTest, WithoutAPrinterThePageIsSavedAsPdfAndTheUserIsTold) {
    const QString documents = folder_.filePath(QStringLiteral("Documents"));
    // A default-constructed QPrinterInfo is null, which stands for a system without a printer.
    DesktopPrinter printer(messages_, documents, [] { return QPrinterInfo(); });
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.Calculate(QStringLiteral("5.0"), QStringLiteral("60"));
    printer.PrintPage(window.get(), GrabClientArea(window.get()));

    // The file name is not assumed; the folder must hold exactly one PDF, and the message must
    // name that same file.
    const QStringList saved = QDir(documents).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(saved.size(), 1);
    const QString path = QDir(documents).filePath(saved.front());
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown.front().text,
              QStringLiteral("No printer is available. The page was saved as a PDF file instead:\r\n") + path);
    const PdfPage page = ReadPdfPage(path);
    EXPECT_EQ(page.pages, 1);
    EXPECT_GT(page.media.width(), page.media.height());
    // The margins do not matter here, only that both directions were scaled alike.
    EXPECT_NEAR(page.picture.width() / page.picture.height(), double(window->width()) / window->height(), 1e-3);
    EXPECT_FALSE(page.jpeg);
    // Drawn at the printer's resolution: the texts are type on the page,
    // not pixels of a screen bitmap stretched to it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.contains("/Font")) << path.toStdString();
    // The word boundary keeps a width such as 480 from matching an image 4800 pixels wide.
    const QRegularExpression screenBitmap(QStringLiteral(R"(/Width\s+%1\b)").arg(window->width()));
    EXPECT_FALSE(screenBitmap.match(QString::fromLatin1(pdf)).hasMatch());
}

TEST_F(PrintToPdfTest, PageThatCannotBeSavedEitherIsReported) {
    // An ordinary file takes the place of the parent folder, so no folder can be made below it and
    // saving has to fail.
    QFile blocker(folder_.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DesktopPrinter printer(messages_, folder_.filePath(QStringLiteral("file/Documents")),
                           [] { return QPrinterInfo(); });
    QImage image(40, 20, QImage::Format_RGB32);
    printer.PrintPage(nullptr, WrapBitmapAsPicture(image, 96.0));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_TRUE(messages_.shown.front().text.startsWith(
        QStringLiteral("No printer is available. The page could not be saved as a PDF file in ")));
    EXPECT_EQ(messages_.shown.front().icon, MessageIcon::Exclamation);
}

TEST_F(PrintToPdfTest, PrintButtonPrintsTheClientAreaAsItStands) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.Calculate(QStringLiteral("5.0"), QStringLiteral("60"));
    ASSERT_TRUE(ui.BtnPrint->isEnabled());
    // The fixture's printer_ keeps the picture it is given, so the click can be checked without
    // any output device.
    QTest::mouseClick(ui.BtnPrint, Qt::LeftButton);
    ASSERT_EQ(printer_.pages.size(), 1u);
    const Picture& picture = printer_.pages.front();
    EXPECT_EQ(picture.pixels, window->size());
    QImage painted(picture.pixels, QImage::Format_RGB32);
    QPainter painter(&painted);
    // A Picture is drawn by its paint function, so it is played back into an image of its own
    // pixel size to be compared.
    picture.paint(painter);
    painter.end();
    // Both images are brought to the same pixel format, because the grabbed one may come in
    // another.
    EXPECT_EQ(painted, window->grab().toImage().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(OrientationFor({picture.sizeHiMetric.width(), picture.sizeHiMetric.height()}),
              PageOrientation::Landscape);
}

}  // namespace
}  // namespace vemra::app::fakes
