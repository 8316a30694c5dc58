/*
 * Checks the text that Copy produces, with results and without, how the window takes a clipboard
 * that refuses, and how the About window looks and closes. The tests that press Copy read the
 * recording clipboard of the fixture, while one test without a fixture runs DesktopClipboard
 * against the application's real clipboard. CopyTest and AboutTest are two names for the same
 * fixture, so their tests each start from a fresh window and fresh settings.
 */
#include "AppTestSupport.h"
#include "app/core/ProgramInfo.h"
#include "app/FrmAbout.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTimer>

namespace vemra::app::fakes {
namespace {

using CopyTest = AppTest;

struct CopyCase {
    int hormone;
    int glucoseUnit;
    const char* glucose;
    int hormoneUnit;
    const char* value;
    const char16_t* text;
};

TEST_F(CopyTest, CopiesFiveTabSeparatedLinesAsTheBoxesHoldThem) {
    // The two input lines hold label, text and unit; the three result lines hold label and value.
    // Inputs are copied as typed, so "5.0" keeps its zero although the object receives 5.
    const CopyCase cases[] = {
        {0, 0, "5.0", 0, "60",
         u"Plasma glucose\t5.0\tmmol/l\r\nInsulin\t60\tpmol/l\r\nVEMRA %B\t102.8\r\nVEMRA %S\t89.2\r\nVEMRA "
         u"IR\t1.1\r\n"},
        {0, 1, "90", 1, "8.6",
         u"Plasma glucose\t90\tmg/dl\r\nInsulin\t8.6\t\u00b5U/ml\r\nVEMRA %B\t102.8\r\nVEMRA %S\t89.2\r\nVEMRA "
         u"IR\t1.1\r\n"},
        {1, 0, "5", 0, "50",
         u"Plasma glucose\t5\tmmol/l\r\nSpecific insulin\t50\tpmol/l\r\nVEMRA %B\t102.8\r\nVEMRA %S\t89.2\r\nVEMRA "
         u"IR\t1.1\r\n"},
        {1, 0, "5", 1, "7",
         u"Plasma glucose\t5\tmmol/l\r\nSpecific insulin\t7\t\u00b5U/ml\r\nVEMRA %B\t102.8\r\nVEMRA %S\t89.2\r\nVEMRA "
         u"IR\t1.1\r\n"},
        {2, 0, "5", 0, "0.6",
         u"Plasma glucose\t5\tmmol/l\r\nC-peptide\t0.6\tnmol/l\r\nVEMRA %B\t102.8\r\nVEMRA %S\t89.2\r\nVEMRA "
         u"IR\t1.1\r\n"},
        {2, 0, "5", 1, "2",
         u"Plasma glucose\t5\tmmol/l\r\nC-peptide\t2\tng/ml\r\nVEMRA %B\t102.8\r\nVEMRA %S\t89.2\r\nVEMRA IR\t1.1\r\n"},
    };
    // One window serves all rows, so labels and units must follow each change of hormone and unit.
    const auto window = OpenWindow();
    const MainControls ui(*window);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ui.Enter(c.hormone, c.glucoseUnit, QString::fromLatin1(c.glucose), c.hormoneUnit, QString::fromLatin1(c.value));
        QTest::mouseClick(ui.BtnCalcFwd, Qt::LeftButton);
        // Stops here if Copy is disabled: a click would do nothing, and the comparison would see
        // the text of the row before.
        ASSERT_TRUE(ui.BtnCopy->isEnabled()) << MessageTexts().toStdString();
        QTest::mouseClick(ui.BtnCopy, Qt::LeftButton);
        EXPECT_EQ(clipboard_.text, QString::fromUtf16(c.text));
        EXPECT_TRUE(ui.BtnCopy->isEnabled());
    }
}

TEST_F(CopyTest, AfterNoResultTheResultLinesHoldOnlyTheirLabels) {
    // A negative %S alone counts as no solution. Copy still works then, and each result line keeps
    // the tab after its label.
    script_.percentS = -1.0;
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.Calculate(QStringLiteral("5"), QStringLiteral("60"));
    QTest::mouseClick(ui.BtnCopy, Qt::LeftButton);
    EXPECT_EQ(clipboard_.text, QStringLiteral("Plasma glucose\t5\tmmol/l\r\nInsulin\t60\tpmol/l\r\n"
                                              "VEMRA %B\t\r\nVEMRA %S\t\r\nVEMRA IR\t\r\n"));
}

TEST_F(CopyTest, ClipboardThatCannotBeWrittenIsReportedAndTheWindowGoesOn) {
    // The recording clipboard now returns false and keeps nothing, which the window must turn into
    // a message.
    clipboard_.broken = true;
    const auto window = OpenWindow();
    const MainControls ui(*window);
    ui.Calculate(QStringLiteral("5"), QStringLiteral("60"));
    QTest::mouseClick(ui.BtnCopy, Qt::LeftButton);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown.front().icon, MessageIcon::Exclamation);
    EXPECT_TRUE(ui.BtnCopy->isEnabled());
    EXPECT_TRUE(ui.BtnCalcFwd->isEnabled());
}

TEST(DesktopClipboardTest, LeavesOnlyThePlainTextWithItsMicroSign) {
    // The clipboard takes ownership in setMimeData, so this object is neither deleted nor used
    // here afterwards.
    auto* earlier = new QMimeData;
    earlier->setHtml(QStringLiteral("<b>old</b>"));
    earlier->setImageData(QImage(4, 4, QImage::Format_RGB32));
    earlier->setData(QStringLiteral("application/x-old"), "old");
    QGuiApplication::clipboard()->setMimeData(earlier);

    DesktopClipboard clipboard;
    const QString text = QStringLiteral("Insulin\t8.6\t\u00b5U/ml\r\n");
    ASSERT_TRUE(clipboard.SetPlainText(text));
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(now, nullptr);
    // The whole list is compared, so the HTML, the image and the private format set above must all
    // be gone, not merely joined by the new text.
    EXPECT_EQ(now->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(now->text(), text);
    EXPECT_EQ(now->data(QStringLiteral("text/plain")), text.toUtf8());
}

using AboutTest = AppTest;

TEST_F(AboutTest, ShowsTitleVersionAndMakerAndClosesWithEnterAndEsc) {
    const auto window = OpenWindow();
    const MainControls ui(*window);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        bool wasModal = false;
        // The click on About does not return until that window closes, so the checks and the
        // closing key are queued beforehand and run inside its event loop. The captured locals
        // outlive that, because the click is made in the same round.
        QTimer::singleShot(0, [&] {
            FrmAbout* about = window->AboutWindow();
            ASSERT_NE(about, nullptr);
            // The toolkit withholds the main window's input while an
            // application-modal window is open.
            wasModal = QApplication::activeModalWidget() == about && about->windowHandle() &&
                       QGuiApplication::modalWindow() == about->windowHandle() &&
                       about->windowModality() == Qt::ApplicationModal;
            QTest::keyClick(about, key);
        });
        QTest::mouseClick(ui.BtnAbout, Qt::LeftButton);  // returns when the window closes
        // The About window is hidden, not destroyed, when it closes, so its flags and labels can
        // still be read, and the second round opens it again for the other key.
        FrmAbout* about = window->AboutWindow();
        EXPECT_TRUE(wasModal);
        EXPECT_FALSE(about->isVisible());
        EXPECT_FALSE(about->windowFlags() & Qt::WindowTitleHint);
        EXPECT_TRUE(about->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(Child<QLabel>(*about, "lblTitle")->text(), QStringLiteral("VEMRA Calculator"));
        EXPECT_EQ(Child<QLabel>(*about, "lblVersion")->text(),
                  QStringLiteral("Version ") + QString::fromLatin1(ProgramVersion));
        // Measured in device-independent pixels, so the result does not depend on the scale of the
        // screen.
        EXPECT_EQ(Child<QLabel>(*about, "picIcon")->pixmap().deviceIndependentSize(), QSizeF(60, 72));
        // Centres are whole pixels, so an odd difference in width can move them by one.
        EXPECT_NEAR(about->geometry().center().x(), window->frameGeometry().center().x(), 1);
    }
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace vemra::app::fakes
