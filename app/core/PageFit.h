// How a picture of the main window goes onto a printed page: the page turned
// to the picture's shape, the picture as large as the printable area allows
// without distortion, at the area's top left. Both windows print by it.
#pragma once

namespace vemra::app {

struct PageSize {
    double width;
    double height;

    friend bool operator==(const PageSize&, const PageSize&) = default;
};

// Numbered as printer settings number them.
enum class PageOrientation { Portrait = 1, Landscape = 2 };

// Portrait when the picture is at least as high as wide.
PageOrientation OrientationFor(PageSize picture);

// The largest size of the picture's shape inside the printable area: the
// full width when the picture is at least as wide, relative to its height,
// as the area; else the full height. Both in one unit.
PageSize FitToPrintable(PageSize picture, PageSize printable);

}  // namespace vemra::app
