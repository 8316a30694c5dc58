// The painting half of the cohort plot, built as a module that `vemra` loads
// only when a plot is asked for, so that no other run loads the toolkit.
#include "Plot.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QBuffer>
#include <QByteArray>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include <stdexcept>

namespace vemra::plot {
namespace {

constexpr double ReferencePercent = 100.0;
constexpr double BinWidth = CohortDensity::BinWidth;
// Curves of constant %B x %S, as multiples of the reference product 100 x 100.
constexpr double ProductMultiples[] = {0.25, 0.5, 1.0, 2.0, 4.0};
// Paired with ProductMultiples by index, so both need the same length and order.
constexpr const char* ProductLabels[] = {"×¼", "×½", "×1", "×2", "×4"};
// The plotted decades always include 10 % to 1000 %; the data may widen them.
constexpr int LeastLowDecade = 1;
constexpr int LeastHighDecade = 3;
constexpr int MinorTicks[] = {2, 3, 4, 5, 6, 7, 8, 9};
constexpr int LabelledMinorTicks[] = {2, 5};

// The top margin holds the title and subtitle, the left and bottom ones tick labels and axis
// titles, all placed by fixed offsets; change a margin only together with those.
constexpr int MarginLeft = 90;
constexpr int MarginRight = 40;
constexpr int MarginTop = 80;
constexpr int MarginBottom = 90;
constexpr double DotHalfSize = 1.4;
constexpr int DotShades = 6;

// Exponents of ten at the two ends of an axis. Frame divides by their difference, so they must
// differ; OccupiedDecades starts them at 1 and 3 and only moves them apart.
struct AxisRange {
    int lowDecade;
    int highDecade;
};

// Which bins hold points, per axis: the decades that cover them.
void OccupiedDecades(const CohortDensity& density, AxisRange& s, AxisRange& b) {
    s = b = {LeastLowDecade, LeastHighDecade};
    for (int bb = 0; bb < CohortDensity::BinsPerAxis; ++bb)
        for (int ss = 0; ss < CohortDensity::BinsPerAxis; ++ss) {
            if (!density.Count(ss, bb)) continue;
            const double logS = std::log10(CohortDensity::BinCentre(ss));
            const double logB = std::log10(CohortDensity::BinCentre(bb));
            // A centre at 5 % has logarithm 0.70 and lowers this end to 0, that is 1 %; one at
            // 2000 % has 3.30 and raises the high end to 4.
            s.lowDecade = std::min(s.lowDecade, static_cast<int>(std::floor(logS)));
            s.highDecade = std::max(s.highDecade, static_cast<int>(std::ceil(logS)));
            b.lowDecade = std::min(b.lowDecade, static_cast<int>(std::floor(logB)));
            b.highDecade = std::max(b.highDecade, static_cast<int>(std::ceil(logB)));
        }
}

// Percent values to picture coordinates on log scales.
class Frame {
public:
    Frame(AxisRange s, AxisRange b)
        : s_(s),
          b_(b),
          area_(MarginLeft, MarginTop, PlotWidth - MarginLeft - MarginRight, PlotHeight - MarginTop - MarginBottom) {}
    const QRectF& Area() const { return area_; }
    const AxisRange& S() const { return s_; }
    const AxisRange& B() const { return b_; }
    // On an axis from 10 to 1000 %, 100 % gives (2 - 1) / (3 - 1) = 0.5, the middle of the area.
    // The value must be above zero for its logarithm to exist.
    double X(double percentS) const {
        return area_.left() + (std::log10(percentS) - s_.lowDecade) / (s_.highDecade - s_.lowDecade) * area_.width();
    }
    // Picture coordinates grow downwards, so the share is taken off the bottom edge to put larger
    // values higher.
    double Y(double percentB) const {
        return area_.bottom() - (std::log10(percentB) - b_.lowDecade) / (b_.highDecade - b_.lowDecade) * area_.height();
    }
    QPointF At(double percentS, double percentB) const { return {X(percentS), Y(percentB)}; }

private:
    AxisRange s_, b_;
    QRectF area_;
};

QString Grouped(std::uint64_t n) {
    QString digits = QString::number(n);
    // Going from the right keeps the positions still to come valid: 1234567 becomes 1234,567 and
    // then 1,234,567. Stopping at zero keeps 123 free of a leading comma.
    for (int k = digits.size() - 3; k > 0; k -= 3) digits.insert(k, QChar(u','));
    return digits;
}

QString TickLabel(double value) {
    return QString::number(value, 'g', 6);
}

// Up to three decades, 2 and 5 are labelled between the powers of ten (10, 20, 50, 100); on a
// longer axis those labels are left out and would otherwise crowd.
bool Labelled(int minor, int decades) {
    return decades <= 3 && std::find(std::begin(LabelledMinorTicks), std::end(LabelledMinorTicks), minor) !=
                               std::end(LabelledMinorTicks);
}

void PaintGrid(QPainter& painter, const Frame& frame) {
    const QRectF& area = frame.Area();
    const QPen decadePen(QColor(190, 190, 190), 1.0);
    const QPen minorPen(QColor(230, 230, 230), 0.8);
    painter.setFont(QFont("DejaVu Sans", 10));
    auto grid = [&](const AxisRange& range, bool horizontal) {
        const int decades = range.highDecade - range.lowDecade;
        for (int d = range.lowDecade; d <= range.highDecade; ++d) {
            for (int m = 1; m <= 9; ++m) {
                // The top decade gets only its own line, since its multiples would fall outside
                // the area: with an end at 1000, 2000 is not drawn.
                if (d == range.highDecade && m > 1) break;
                const double value = m * std::pow(10.0, d);
                const bool decade = m == 1;
                if (!decade && std::find(std::begin(MinorTicks), std::end(MinorTicks), m) == std::end(MinorTicks))
                    continue;
                painter.setPen(decade ? decadePen : minorPen);
                if (horizontal) {
                    const double y = frame.Y(value);
                    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
                    if (decade || Labelled(m, decades)) {
                        painter.setPen(Qt::black);
                        painter.drawText(QRectF(area.left() - 60, y - 9, 52, 18), Qt::AlignRight | Qt::AlignVCenter,
                                         TickLabel(value));
                    }
                } else {
                    const double x = frame.X(value);
                    painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
                    if (decade || Labelled(m, decades)) {
                        painter.setPen(Qt::black);
                        painter.drawText(QRectF(x - 30, area.bottom() + 6, 60, 18), Qt::AlignHCenter | Qt::AlignTop,
                                         TickLabel(value));
                    }
                }
            }
        }
    };
    grid(frame.B(), true);
    grid(frame.S(), false);
}

// %B x %S = multiple x 100 x 100 is a straight line of slope -1 on log scales.
void PaintProductCurves(QPainter& painter, const Frame& frame) {
    const QRectF& area = frame.Area();
    // The clip set next must not outlive this function, or labels outside the area would vanish.
    painter.save();
    // The end points can lie outside: at S = 10 % the line for 4 has B = 4000 %, above an axis
    // that ends at 1000 %.
    painter.setClipRect(area);
    painter.setFont(QFont("DejaVu Sans", 9));
    const double sLow = std::pow(10.0, frame.S().lowDecade);
    const double sHigh = std::pow(10.0, frame.S().highDecade);
    const double bHigh = std::pow(10.0, frame.B().highDecade);
    for (std::size_t k = 0; k < std::size(ProductMultiples); ++k) {
        const double product = ProductMultiples[k] * ReferencePercent * ReferencePercent;
        const bool reference = ProductMultiples[k] == 1.0;
        painter.setPen(QPen(reference ? QColor(200, 60, 40) : QColor(230, 140, 60), reference ? 1.6 : 1.0,
                            reference ? Qt::SolidLine : Qt::DashLine));
        painter.drawLine(frame.At(sLow, product / sLow), frame.At(sHigh, product / sHigh));
        // The label where the curve leaves the area, on the right or at the top.
        const double bAtRight = product / sHigh;
        const QPointF exit = bAtRight <= bHigh ? QPointF(area.right() - 26, frame.Y(bAtRight) - 5)
                                               : QPointF(frame.X(product / bHigh) + 4, area.top() + 14);
        painter.drawText(exit, QString::fromUtf8(ProductLabels[k]));
    }
    painter.restore();
}

// Dots darker where more rows share a spot, on a log scale of the count, in a
// few shades: one group per shade keeps an SVG of a large cohort small.
void PaintPoints(QPainter& painter, const Frame& frame, const CohortDensity& density) {
    // Starting at 1 keeps the divisor log1p(most) above zero.
    std::uint32_t most = 1;
    for (int b = 0; b < CohortDensity::BinsPerAxis; ++b)
        for (int s = 0; s < CohortDensity::BinsPerAxis; ++s) most = std::max(most, density.Count(s, b));
    std::vector<QRectF> shades[DotShades];
    for (int b = 0; b < CohortDensity::BinsPerAxis; ++b)
        for (int s = 0; s < CohortDensity::BinsPerAxis; ++s) {
            const std::uint32_t count = density.Count(s, b);
            if (!count) continue;
            // With most = 99, a count of 1 weighs 0.15 and gets shade 0, 9 weighs 0.5 and gets
            // shade 3, and 99 weighs 1, which the min brings from 6 down to 5. When no bin holds
            // more than one row, every dot is darkest.
            const double weight = std::log1p(count) / std::log1p(most);
            const int shade = std::min(DotShades - 1, static_cast<int>(weight * DotShades));
            const QPointF centre = frame.At(CohortDensity::BinCentre(s), CohortDensity::BinCentre(b));
            shades[shade].emplace_back(centre.x() - DotHalfSize, centre.y() - DotHalfSize, 2 * DotHalfSize,
                                       2 * DotHalfSize);
        }
    painter.save();
    painter.setClipRect(frame.Area());
    painter.setPen(Qt::NoPen);
    // From light to dark, so where dots overlap the fuller bins lie on top.
    for (int shade = 0; shade < DotShades; ++shade) {
        if (shades[shade].empty()) continue;
        // Opacity in whole numbers: shade 0 gives 90 + 165 / 6 = 117, shade 5 gives 255, fully
        // opaque.
        painter.setBrush(QColor(30, 70, 160, 90 + 165 * (shade + 1) / DotShades));
        painter.drawRects(shades[shade].data(), static_cast<int>(shades[shade].size()));
    }
    painter.restore();
}

// The point is always inside the area, because the axes cover at least 10 to 1000 %.
void PaintReferencePoint(QPainter& painter, const Frame& frame) {
    const QPointF point = frame.At(ReferencePercent, ReferencePercent);
    painter.setPen(QPen(QColor(200, 20, 20), 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(point, 6.0, 6.0);
    painter.drawLine(point - QPointF(9, 0), point + QPointF(9, 0));
    painter.drawLine(point - QPointF(0, 9), point + QPointF(0, 9));
    painter.setFont(QFont("DejaVu Sans", 9, QFont::Bold));
    const QString label = QStringLiteral("reference 100/100");
    // The text's rectangle relative to its baseline start, moved by the same offset as the text
    // below; the two offsets must stay equal. It is measured with the font just set and filled
    // first, so that dots beneath do not disturb the text.
    const QRectF box = QFontMetricsF(painter.font()).boundingRect(label).translated(point + QPointF(12, -10));
    painter.fillRect(box.adjusted(-2, -1, 2, 1), QColor(255, 255, 255, 220));
    painter.drawText(point + QPointF(12, -10), label);
}

// The title counts all rows the caller passes; the subtitle counts those in the density, plotted
// or outside its range.
void PaintLabels(QPainter& painter, const Frame& frame, const CohortDensity& density, std::uint64_t rows) {
    const QRectF& area = frame.Area();
    painter.setPen(Qt::black);
    painter.setFont(QFont("DejaVu Sans", 15, QFont::Bold));
    // QString::arg fills in %1 and leaves %B and %S alone, because no digit follows their percent
    // sign.
    painter.drawText(QRectF(0, 12, PlotWidth, 26), Qt::AlignHCenter,
                     QStringLiteral("Cohort of %1 rows on the %B–%S plane").arg(Grouped(rows)));
    painter.setFont(QFont("DejaVu Sans", 10));
    QString subtitle = QStringLiteral("%1 rows with %B and %S").arg(Grouped(density.Points() + density.Outside()));
    if (density.Outside())
        subtitle += QStringLiteral(", %1 outside 0.1–10000 % not shown").arg(Grouped(density.Outside()));
    painter.drawText(QRectF(0, 42, PlotWidth, 20), Qt::AlignHCenter, subtitle);

    painter.setFont(QFont("DejaVu Sans", 11));
    painter.drawText(QRectF(area.left(), area.bottom() + 28, area.width(), 20), Qt::AlignHCenter,
                     QStringLiteral("%S, insulin sensitivity (% of reference, log scale)"));
    painter.save();
    // The origin moves to half the height of the area and the axes turn, so the text runs upwards
    // and its box is centred on zero.
    painter.translate(22, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-area.height() / 2, -10, area.height(), 20), Qt::AlignHCenter,
                     QStringLiteral("%B, beta-cell function (% of reference, log scale)"));
    painter.restore();
    painter.setFont(QFont("DejaVu Sans", 9));
    // Names the same multiples as ProductMultiples; a change there needs one here.
    painter.drawText(QRectF(area.left(), area.bottom() + 52, area.width(), 18), Qt::AlignHCenter,
                     QStringLiteral("Lines: %B × %S constant at ¼, ½, 1, 2 and 4 times 100 × 100"));
    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
}

// Each step paints over the ones before: background, grid, product lines, dots, the reference
// mark, then labels and the border. OccupiedDecades must come before Frame, through which the
// later steps place what they draw.
void Paint(QPainter& painter, const CohortDensity& density, std::uint64_t rows) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 0, PlotWidth, PlotHeight), Qt::white);
    AxisRange s{}, b{};
    OccupiedDecades(density, s, b);
    const Frame frame(s, b);
    PaintGrid(painter, frame);
    PaintProductCurves(painter, frame);
    PaintPoints(painter, frame, density);
    PaintReferencePoint(painter, frame);
    PaintLabels(painter, frame, density, rows);
}

// Painting text needs the toolkit's font database, which lives in a GUI
// application object; a command-line run makes one without a display.
// Quiet while painting: the toolkit's notes about the missing display do not
// concern a file; a failure shows as an error of the write.
void DropToolkitNotes(QtMsgType, const QMessageLogContext&, const QString&) {}

// Returns null when an application object already exists, since a process may have only one.
// Otherwise the caller owns the new one and must hold it as long as it paints.
std::unique_ptr<QGuiApplication> GuiForPainting() {
    if (QCoreApplication::instance()) return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv for its whole life, so they must outlive
    // this function.
    static int argc = 1;
    static char name[] = "vemra";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

// The picture as the bytes of an SVG or PNG file; false with `error` set when
// the toolkit cannot paint it.
bool PaintCohort(const CohortDensity& density, bool svgFormat, std::uint64_t rows, std::string& bytes,
                 std::string& error) {
    // Installed before the application object is made, so that notes from its start are dropped
    // too.
    const QtMessageHandler previous = qInstallMessageHandler(DropToolkitNotes);
    const std::unique_ptr<QGuiApplication> gui = GuiForPainting();
    // Puts the previous handler back on every way out from here, exceptions included.
    struct RestoreHandler {
        QtMessageHandler handler;
        ~RestoreHandler() { qInstallMessageHandler(handler); }
    } restore{previous};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    bool painted = false;
    if (svgFormat) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(PlotWidth, PlotHeight));
        svg.setViewBox(QRect(0, 0, PlotWidth, PlotHeight));
        svg.setTitle(QStringLiteral("Cohort on the %B-%S plane"));
        // Declared after svg so that it is destroyed first; a painter must not outlive its device.
        QPainter painter;
        painted = painter.begin(&svg);
        if (painted) Paint(painter, density, rows);
        // end() stands first so that it runs whatever painted is; the generator finishes its
        // output there.
        painted = painter.end() && painted;
    } else {
        QImage image(PlotWidth, PlotHeight, QImage::Format_RGB32);
        QPainter painter(&image);
        Paint(painter, density, rows);
        painter.end();
        painted = image.save(&buffer, "PNG");
    }
    if (!painted) {
        error = svgFormat ? "the SVG picture could not be painted" : "the PNG image could not be encoded";
        return false;
    }
    // The length is passed because PNG data contains zero bytes.
    bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

}  // namespace vemra::plot

// C linkage gives the function a plain name by which it can be looked up once the module is
// loaded. The density, bytes and error pointers are dereferenced at once, so none may be null.
extern "C" bool vemra_paint_cohort(const vemra::plot::CohortDensity* density, bool svgFormat, std::uint64_t rows,
                                   std::string* bytes, std::string* error) {
    return vemra::plot::PaintCohort(*density, svgFormat, rows, *bytes, *error);
}
