/*
 * Turns rectangles recorded in twips into widget geometry in pixels. Place only stores a widget
 * with its rectangle. Apply then measures the stored widgets, picks the one scale at which each of
 * them has its needed room, and sets their geometry and the window's fixed size from it. Texts,
 * list entries and fonts must therefore be in place before Apply runs.
 */
#include "app/TwipLayout.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vemra::app {

namespace {

// Falls back to 96 dpi without a screen or with a resolution that is not positive, so
// RequiredScale never divides by zero on its account.
double LogicalDpi(QWidget* window) {
    const QScreen* screen = window->screen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0.0 ? dpi : 96.0;
}

}  // namespace

// A zero width or height means no demand in that direction, and RequiredScale skips it.
QSize NeededSize(const QWidget* widget) {
    const QFontMetrics fm = widget->fontMetrics();
    const int line = fm.height();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (!label->pixmap().isNull()) return {};  // pictures size themselves
        return {fm.horizontalAdvance(label->text()) + 2, line};
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(widget)) {
        const QStyle* style = radio->style();
        const int indicator = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio);
        const int spacing = style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio);
        return {indicator + spacing + fm.horizontalAdvance(radio->text()) + 2, std::max(line, indicator)};
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget))
        return {fm.horizontalAdvance(button->text()) + 2 * fm.averageCharWidth() + 4, line + 6};
    // Typed content has no say in the width, since it changes after the layout is fixed; only the
    // line height counts.
    if (qobject_cast<const QLineEdit*>(widget)) return {0, line + 4};
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        int widest = 0;
        // Measures every entry, not just the current one, so that a later selection still fits the
        // fixed window.
        for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
        return {widest + 2 * line + 8, line + 4};
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return {group->title().isEmpty() ? 0 : fm.horizontalAdvance(group->title()) + 4 * fm.averageCharWidth(), 0};
    return {};
}

void SetTabChain(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        // Qt links two widgets at a time, so the chain is built from neighbouring pairs.
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

TwipLayout::TwipLayout(QWidget* window) : pixelsPerTwip_(LogicalDpi(window) / TwipsPerInch) {}

void TwipLayout::Place(QWidget* widget, TwipRect rect) {
    placements_.push_back({widget, rect});
}

double TwipLayout::RequiredScale() const {
    double scale = 1.0;
    for (const auto& [widget, rect] : placements_) {
        const QSize need = NeededSize(widget);
        // At 96 dpi a twip is 1/15 pixel, so a width of 1500 twips gives 100 pixels; a text
        // needing 120 raises the scale to 1.2. The measure leaves out scale_, so a second Apply
        // does not build on the first one's growth.
        if (need.width() > 0) scale = std::max(scale, need.width() / (rect.width * pixelsPerTwip_));
        if (need.height() > 0) scale = std::max(scale, need.height() / (rect.height * pixelsPerTwip_));
    }
    return scale;
}

int TwipLayout::ToPixels(int twips) const {
    return static_cast<int>(std::lround(twips * pixelsPerTwip_ * scale_));
}

QRect TwipLayout::ToPixels(TwipRect rect) const {
    return {ToPixels(rect.left), ToPixels(rect.top), ToPixels(rect.width), ToPixels(rect.height)};
}

// The size of the area a widget is placed in: its parent's placed size, or
// the window's client size.
QSize TwipLayout::ParentSize(const QWidget* widget, QSize client) const {
    // Children of the window find no placement of their parent unless the window itself was
    // recorded, and so use the client size.
    for (const auto& [placed, rect] : placements_)
        if (placed == widget->parentWidget()) return ToPixels(rect).size();
    return client;
}

void TwipLayout::Apply(QWidget* window, QSize clientTwips) {
    // Must come first: every ToPixels below multiplies by scale_.
    scale_ = RequiredScale();
    const QSize client(ToPixels(clientTwips.width()), ToPixels(clientTwips.height()));
    // The design is for left-to-right text; in a right-to-left language each
    // widget goes where the mirror of its parent area puts it.
    for (const auto& [widget, rect] : placements_)
        widget->setGeometry(
            QStyle::visualRect(widget->layoutDirection(), QRect(QPoint(), ParentSize(widget, client)), ToPixels(rect)));
    window->setFixedSize(client);
}

}  // namespace vemra::app
