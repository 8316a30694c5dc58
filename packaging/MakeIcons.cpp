// Writes the calculator's icon for a desktop icon theme: a scalable SVG and
// PNGs of the given sizes, all drawn by the About window's own painting.
//
//   vemra_makeicons FOLDER NAME SIZE...
//   -> FOLDER/scalable/apps/NAME.svg, FOLDER/SIZExSIZE/apps/NAME.png
#include "app/FrmAbout.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

namespace {

// Draws the scalable file first and then one PNG for each size argument, creating each theme
// folder just before its file is written. A file that fails does not stop the ones after it: the
// outcomes gather in one flag, which sets the exit code to 0 or 1.
constexpr int ScalableSide = 72;

bool WriteSvg(const QString& file, const QString& title) {
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(QSize(ScalableSide, ScalableSide));
    svg.setViewBox(QRect(0, 0, ScalableSide, ScalableSide));
    svg.setTitle(title);
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    vemra::app::PaintSquareIcon(painter, ScalableSide);
    // Ending the painter here completes the SVG while its generator still exists, and reports
    // whether that worked.
    return painter.end();
}

QString AppsFolder(const QString& root, const QString& theme) {
    const QString folder = root + u'/' + theme + QStringLiteral("/apps");
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Built before the arguments are counted, because Qt takes argc by reference and removes the
    // options it handles itself.
    QGuiApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: vemra_makeicons FOLDER NAME SIZE...\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    bool ok = WriteSvg(AppsFolder(root, QStringLiteral("scalable")) + u'/' + name + QStringLiteral(".svg"),
                       QStringLiteral("VEMRA2 Calculator"));
    for (int i = 3; i < argc; ++i) {
        // Text that is no number gives 0 and so fails the test below.
        const int side = QString::fromLatin1(argv[i]).toInt();
        const QString theme = QStringLiteral("%1x%1").arg(side);
        // The earlier result stands last so that a previous failure cannot skip this save. A side
        // of 0 or less stops before its folder is made.
        ok = side > 0 &&
             vemra::app::SquareIcon(side).save(AppsFolder(root, theme) + u'/' + name + QStringLiteral(".png")) && ok;
    }
    if (!ok) std::fprintf(stderr, "vemra_makeicons: cannot write the icons into %s\n", argv[1]);
    return ok ? 0 : 1;
}
