/*
 * Draws the program's picture, a red drop with a white curve, and builds the modal dialog that
 * shows it beside the title, version and maker. PaintAboutIcon works in fixed units of 60 x 72;
 * the pixmap and square-image functions set up the scale first and then call it, so both come from
 * the same paths. The dialog's constructor places its controls in twips, fills the texts that
 * depend on the language through Retranslate, and then applies the layout. ShowOver can run the
 * finished dialog repeatedly.
 */
#include "app/FrmAbout.h"

#include "app/core/Captions.h"
#include "app/core/Messages.h"
#include "app/core/ProgramInfo.h"
#include "app/QtText.h"
#include "app/TwipLayout.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>

namespace vemra::app {

namespace {

// In twips, 1440 to the inch: at 96 dots per inch 15 twips make a pixel, so this is 241 x 116
// pixels.
const QSize ClientTwips(3615, 1740);
constexpr int IconWidth = 60;
constexpr int IconHeight = 72;
constexpr double TitlePointSize = 8.25;

void MakeBlack(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
}

}  // namespace

void PaintAboutIcon(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);

    // A drop of blood over a small curve of measurements.
    QPainterPath drop;
    drop.moveTo(30, 4);
    // The left half runs from the tip at (30, 4) by the widest point at x = 8 to the base at (30,
    // 68). The last two curves mirror it about x = 30, so 8 becomes 52 and 18 becomes 42; change
    // both halves together.
    drop.cubicTo(30, 4, 8, 32, 8, 46);
    drop.cubicTo(8, 59, 18, 68, 30, 68);
    drop.cubicTo(42, 68, 52, 59, 52, 46);
    drop.cubicTo(52, 32, 30, 4, 30, 4);
    QLinearGradient fill(0, 4, 0, 68);
    fill.setColorAt(0.0, QColor(214, 64, 64));
    fill.setColorAt(1.0, QColor(140, 20, 30));
    painter.setPen(QPen(QColor(100, 10, 20), 1.5));
    painter.setBrush(fill);
    painter.drawPath(drop);

    QPainterPath curve;
    curve.moveTo(15, 52);
    curve.cubicTo(22, 52, 24, 36, 30, 36);
    curve.cubicTo(36, 36, 38, 52, 45, 52);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    // Without this the open curve would be filled with the gradient that is still set on the
    // painter.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curve);
}

QPixmap AboutIcon(qreal devicePixelRatio) {
    // At a ratio of 2 this allocates 120 x 144 pixels. The ratio is set before the painter opens,
    // so that painting still counts in 60 x 72 units.
    QPixmap pixmap(QSize(IconWidth, IconHeight) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents, and the drop leaves the corners uncovered.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    PaintAboutIcon(painter);
    return pixmap;
}

QImage SquareIcon(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintSquareIcon(painter, side);
    return image;
}

void PaintSquareIcon(QPainter& painter, int side) {
    // The height fills the square and the width keeps its proportion. For side 36 the scale is
    // 0.5: the picture is 30 pixels wide, and the shift of 6 units leaves 3 pixels on either side.
    painter.scale(qreal(side) / IconHeight, qreal(side) / IconHeight);
    painter.translate((IconHeight - IconWidth) / 2.0, 0);
    PaintAboutIcon(painter);
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(SquareIcon(side)));
    return icon;
}

FrmAbout::FrmAbout(QWidget* owner, rules::Language language) : QDialog(owner), language_(language) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    // A thin raised border stands in for the dialog frame a title-less
    // window would otherwise lack.
    setStyleSheet(QStringLiteral("#frmAbout { border: 1px solid palette(dark); }"));

    TwipLayout twips(this);
    picIcon = Make<QLabel>(this, "picIcon");
    picIcon->setPixmap(AboutIcon(devicePixelRatioF()));
    picIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    twips.Place(picIcon, {150, 83, 900, 1080});
    lblTitle = Make<QLabel>(this, "lblTitle", QString::fromLatin1(AppTitle));
    QFont bold = font();
    bold.setFamily(QStringLiteral("Sans Serif"));
    bold.setStyleHint(QFont::SansSerif);
    bold.setPointSizeF(TitlePointSize);
    bold.setBold(true);
    lblTitle->setFont(bold);
    MakeBlack(lblTitle);
    twips.Place(lblTitle, {1200, 90, 2265, 195});
    lblVersion = Make<QLabel>(this, "lblVersion");
    twips.Place(lblVersion, {1200, 330, 2265, 195});
    lblDescription = Make<QLabel>(this, "lblDescription", QString::fromUtf8(LegalNotice));
    lblDescription->setWordWrap(true);
    MakeBlack(lblDescription);
    twips.Place(lblDescription, {1200, 570, 2265, 195});
    MakerLabel = Make<QLabel>(this, "Label1", QString::fromUtf8(MakerName));
    twips.Place(MakerLabel, {1200, 810, 2265, 195});
    WebAddressLabel = Make<QLabel>(this, "Label2", QString::fromUtf8(WebAddress));
    twips.Place(WebAddressLabel, {1200, 1050, 2265, 195});
    WebAddressLabel->setVisible(WebAddress[0] != '\0');  // no address is shown that does not exist
    BtnClose = Make<QPushButton>(this, "BtnClose");
    twips.Place(BtnClose, {1192, 1320, 1260, 345});
    Retranslate();  // before the layout, which measures the texts
    twips.Apply(this, ClientTwips);

    // The texts line up at the reading side, whatever script each is in:
    // the program's name and the maker's in Latin letters too.
    for (QLabel* text : {lblTitle, lblVersion, lblDescription, MakerLabel, WebAddressLabel})
        text->setAlignment(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft) | Qt::AlignAbsolute |
                           Qt::AlignVCenter);

    // Default button for Enter; the dialog's own Esc handling hides it too.
    BtnClose->setDefault(true);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void FrmAbout::Retranslate() {
    setAccessibleName(FromUtf8(ProgramNamed(language_, AboutWindowName)));
    picIcon->setAccessibleName(FromUtf8(ProgramNamed(language_, AboutPictureName)));
    lblVersion->setText(FromUtf8(VersionText(language_, ProgramVersion)));
    BtnClose->setText(FromUtf8(Translated(language_, CloseCaption)));
}

void FrmAbout::ShowOver(QWidget* owner) {
    const QRect frame = owner->frameGeometry();
    // Subtracting the dialog's own half size turns the centre into a top left corner: with the
    // owner's centre at (500, 400), a 241 x 116 dialog goes to (380, 343).
    move(frame.center() - rect().center());
    BtnClose->setFocus();
    exec();
}

}  // namespace vemra::app
