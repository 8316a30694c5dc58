// How a window's picture goes onto a page: the orientation follows its
// shape, and it fills the printable area's width or height without
// distortion.
#include "app/core/PageFit.h"

#include <gtest/gtest.h>

#include "CaseName.h"

namespace vemra::app {
namespace {

struct FitCase {
    const char* name;
    PageSize picture;
    PageSize printable;
    PageOrientation orientation;
    PageSize printed;
};

class PageFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(PageFitTest, OrientationAndFitFollowThePictureShape) {
    const FitCase& c = GetParam();
    EXPECT_EQ(OrientationFor(c.picture), c.orientation);
    const PageSize printed = FitToPrintable(c.picture, c.printable);
    EXPECT_DOUBLE_EQ(printed.width, c.printed.width);
    EXPECT_DOUBLE_EQ(printed.height, c.printed.height);
    EXPECT_LE(printed.width, c.printable.width);
    EXPECT_LE(printed.height, c.printable.height);
    EXPECT_NEAR(printed.width / printed.height, c.picture.width / c.picture.height, 1e-12);
}

const FitCase FitCases[] = {
    // A square picture is portrait and fills the narrower side of the area.
    {"SquareOnATallArea", {100, 100}, {2000, 3000}, PageOrientation::Portrait, {2000, 2000}},
    {"SquareOnAWideArea", {100, 100}, {3000, 2000}, PageOrientation::Portrait, {2000, 2000}},
    // A wide picture is landscape: as wide as the area, or as high when the area is wider still.
    {"WideFillsTheWidth", {400, 100}, {3000, 2000}, PageOrientation::Landscape, {3000, 750}},
    {"WideOnAWiderAreaFillsTheHeight", {150, 100}, {3000, 1000}, PageOrientation::Landscape, {1500, 1000}},
    {"SameShapeFillsBoth", {300, 200}, {3000, 2000}, PageOrientation::Landscape, {3000, 2000}},
    // A tall picture is portrait: as high as the area, or as wide when the area is taller still.
    {"TallFillsTheHeight", {100, 200}, {2000, 3000}, PageOrientation::Portrait, {1500, 3000}},
    {"TallOnATallerAreaFillsTheWidth", {100, 120}, {2000, 3000}, PageOrientation::Portrait, {2000, 2400}},
    {"TallOnAWideArea", {100, 200}, {3000, 2000}, PageOrientation::Portrait, {1000, 2000}},
};

INSTANTIATE_TEST_SUITE_P(Core, PageFitTest, ::testing::ValuesIn(FitCases), vemra::test::CaseName());

}  // namespace
}  // namespace vemra::app
