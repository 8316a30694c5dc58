// Fixed layouts given in twips (1/1440 inch), placed at the screen's logical
// resolution. When the user's font needs more room than the design gives,
// the whole layout grows by one common factor, so nothing is clipped and
// proportions stay. In a right-to-left language the layout is mirrored.
#pragma once

#include <QLabel>
#include <QRect>
#include <QSize>
#include <QString>
#include <initializer_list>
#include <utility>
#include <vector>

class QWidget;

namespace vemra::app {

inline constexpr double TwipsPerInch = 1440.0;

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
    QRect ToPixels(TwipRect rect) const;
    QSize ParentSize(const QWidget* widget, QSize client) const;

    struct Placement {
        QWidget* widget;
        TwipRect rect;
    };
    std::vector<Placement> placements_;
    double pixelsPerTwip_;
    double scale_ = 1.0;
};

// A child widget of the given kind with its object name, by which tests and
// style rules find it; the arguments go to its constructor before the parent.
template <class W, class... Args>
W* Make(QWidget* parent, const char* name, Args&&... args) {
    auto* widget = new W(std::forward<Args>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A label whose text sits at its right edge, beside the box it names.
inline QLabel* MakeRightLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = Make<QLabel>(parent, name, text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Tab moves through the widgets in this order.
void SetTabChain(std::initializer_list<QWidget*> widgets);

// The room a widget's text needs, in pixels; empty for widgets without text.
QSize NeededSize(const QWidget* widget);

}  // namespace vemra::app
