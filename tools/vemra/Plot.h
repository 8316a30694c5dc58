// The cohort on the %B-%S plane: points gathered into fine logarithmic bins,
// so that memory stays the same for ten or ten million rows, then painted as
// SVG or PNG. This header carries no toolkit types.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The language of messages (engine/rules/Language.h, which the painting
// module does not see).
namespace vemra::rules {
enum class Language;
}

namespace vemra::plot {

// Counts of (%S, %B) points in bins of equal width in log10 of each.
class CohortDensity {
public:
    static constexpr double LogMin = -1.0;  // 0.1 %
    static constexpr double LogMax = 4.0;   // 10000 %
    static constexpr int BinsPerAxis = 1000;
    static constexpr double BinWidth = (LogMax - LogMin) / BinsPerAxis;

    CohortDensity();
    // Points with %B or %S outside (0.1 %, 10000 %) are counted as outside.
    void Add(double percentB, double percentS);

    std::uint64_t Points() const { return points_; }
    std::uint64_t Outside() const { return outside_; }
    std::uint32_t Count(int sBin, int bBin) const { return bins_[static_cast<std::size_t>(bBin) * BinsPerAxis + sBin]; }
    // Centre of a bin, in percent.
    static double BinCentre(int bin) { return std::pow(10.0, LogMin + (bin + 0.5) * BinWidth); }

private:
    std::vector<std::uint32_t> bins_;
    std::uint64_t points_ = 0;
    std::uint64_t outside_ = 0;
};

// Size of the picture, in pixels (PNG) or user units (SVG).
inline constexpr int PlotWidth = 900;
inline constexpr int PlotHeight = 700;

// True when the path ends in .svg or .png (any letter case).
bool IsPlotPath(std::string_view path);

// Paints the cohort to `path`, SVG or PNG by its extension, loading the
// painting module on first use. `rows` is the number of data rows of the file,
// for the title. Throws std::runtime_error, in `language`, when the file
// cannot be written.
void WriteCohortPlot(const CohortDensity& density, const std::string& path, std::uint64_t rows,
                     rules::Language language);

}  // namespace vemra::plot
