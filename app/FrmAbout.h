// The About window: title, version, maker and icon, closed with Enter or Esc.
#pragma once

#include "app/core/WindowLanguage.h"

#include <QDialog>
#include <QIcon>
#include <QImage>

class QPainter;
class QLabel;
class QPushButton;

namespace vemra::app {

class FrmAbout final : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* owner, rules::Language language = rules::Language::English);

    // Centres the window over owner and shows it modally until closed.
    void ShowOver(QWidget* owner);

    // Sets every text of the window from the core, in its language.
    void Retranslate();

private:
    rules::Language language_;
    // The controls, named for what they are; each keeps its designed object
    // name (the quoted one where it differs), by which tests find it.
    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* MakerLabel = nullptr;       // "Label1"
    QLabel* WebAddressLabel = nullptr;  // "Label2"
    QPushButton* BtnClose = nullptr;
};

// The program's icon as shown in the About window, 60 x 72 pixels.
QPixmap AboutIcon(qreal devicePixelRatio);
// Paints that picture at its own size, 60 x 72 units.
void PaintAboutIcon(QPainter& painter);
// The same picture centred on a square of side x side units, for the window
// icon and the desktop's icon theme.
void PaintSquareIcon(QPainter& painter, int side);
QImage SquareIcon(int side);
// The window icon, in the sizes a desktop asks for.
QIcon ProgramIcon();

}  // namespace vemra::app
