// Fixed layouts given in twips (1/1440 inch), placed at the screen's logical
// resolution. When the user's font needs more room than the design gives,
// the whole layout grows by one common factor, so nothing is clipped and
// proportions stay.
#pragma once

#include <QRect>
#include <QSize>
#include <initializer_list>
#include <vector>

class QWidget;

namespace vemra::app {

inline constexpr double kTwipsPerInch = 1440.0;

struct TwipRect {
    int left, top, width, height;
};

class TwipLayout {
public:
    explicit TwipLayout(QWidget* window);

    // Records where a widget goes; relative to its parent.
    void Place(QWidget* widget, TwipRect rect);

    // Places every recorded widget and fixes the window's client size.
    void Apply(QWidget* window, QSize clientTwips);

    double PixelsPerTwip() const { return pixelsPerTwip_ * scale_; }

private:
    double RequiredScale() const;
    int ToPixels(int twips) const;

    struct Placement {
        QWidget* widget;
        TwipRect rect;
    };
    std::vector<Placement> placements_;
    double pixelsPerTwip_;
    double scale_ = 1.0;
};

// Tab moves through the widgets in this order.
void SetTabChain(std::initializer_list<QWidget*> widgets);

// The room a widget's text needs, in pixels; empty for widgets without text.
QSize NeededSize(const QWidget* widget);

}  // namespace vemra::app
