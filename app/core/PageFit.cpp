/*
 * Chooses the page orientation for a picture and scales it to the printable area by comparing
 * width-to-height ratios, so heights must not be zero.
 */
#include "app/core/PageFit.h"

namespace vemra::app {

PageOrientation OrientationFor(PageSize picture) {
    return picture.height >= picture.width ? PageOrientation::Portrait : PageOrientation::Landscape;
}

PageSize FitToPrintable(PageSize picture, PageSize printable) {
    const double pictureRatio = picture.width / picture.height;
    const double printerRatio = printable.width / printable.height;
    // A picture of 400 by 200 on an area of 200 by 300 becomes 200 by 100.
    if (pictureRatio >= printerRatio) return {printable.width, printable.width / pictureRatio};
    return {printable.height * pictureRatio, printable.height};
}

}  // namespace vemra::app
