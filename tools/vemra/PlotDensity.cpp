// The cohort's density and the plot file; the painting lives in a module
// loaded on demand (see Plot.cpp).
#include "Plot.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <stdexcept>

#include "BatchOutput.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/Translate.h"
#include "platform/text/AsciiText.h"

namespace vemra::plot {
namespace {

constexpr double BinWidth = CohortDensity::BinWidth;
constexpr const char* PainterModule = "vemra-plot.so";
constexpr const char* PainterEntry = "vemra_paint_cohort";

using PaintEntry = bool (*)(const CohortDensity*, bool, std::uint64_t, std::string*, std::string*);

// The painting module: beside the running program in a build tree, in the
// tools' private folder once installed.
PaintEntry LoadPainter() {
    char self[PATH_MAX];
    // readlink adds no terminating zero, so the length it returns bounds the string. When it
    // fails, the folder stays empty: rfind gives npos, and npos + 1 wraps round to 0.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
    folder = folder.substr(0, folder.rfind('/') + 1);
    std::string path = folder + PainterModule;
    if (::access(path.c_str(), F_OK) != 0) path = folder + VEMRA_PLOT_MODULE_FROM_BIN + "/" + PainterModule;
    // RTLD_NOW makes a missing symbol fail here and not in the middle of painting. The module is
    // never closed, so the entry returned below stays callable for the rest of the run.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) throw std::runtime_error(std::string("cannot load the plotting module: ") + ::dlerror());
    auto entry = reinterpret_cast<PaintEntry>(::dlsym(module, PainterEntry));
    if (!entry) throw std::runtime_error(std::string("cannot load the plotting module: ") + ::dlerror());
    return entry;
}

}  // namespace

CohortDensity::CohortDensity() : bins_(static_cast<std::size_t>(BinsPerAxis) * BinsPerAxis, 0) {}

void CohortDensity::Add(double percentB, double percentS) {
    // Zero, negative and NaN have no logarithm; one decade below LogMin makes the range test below
    // count them as outside.
    const double logB = percentB > 0 ? std::log10(percentB) : LogMin - 1;
    const double logS = percentS > 0 ? std::log10(percentS) : LogMin - 1;
    if (!(logB >= LogMin && logB < LogMax && logS >= LogMin && logS < LogMax)) {
        ++outside_;
        return;
    }
    // A value of 1 % has logarithm 0 and falls in bin (0 + 1) / 0.005 = 200. The min guards
    // against a quotient that rounds up to 1000 for a value just under 10000 %.
    const int b = std::min(BinsPerAxis - 1, static_cast<int>((logB - LogMin) / BinWidth));
    const int s = std::min(BinsPerAxis - 1, static_cast<int>((logS - LogMin) / BinWidth));
    ++bins_[static_cast<std::size_t>(b) * BinsPerAxis + s];
    ++points_;
}

bool IsPlotPath(std::string_view path) {
    return text::EndsWithIgnoreCase(path, ".svg") || text::EndsWithIgnoreCase(path, ".png");
}

void WriteCohortPlot(const CohortDensity& density, const std::string& path, std::uint64_t rows,
                     rules::Language language) {
    std::string bytes, error;
    // The painter returns the whole picture in memory, or false with its reason in error. The
    // output is opened only after that, so a failed painting leaves the target file alone.
    if (!LoadPainter()(&density, text::EndsWithIgnoreCase(path, ".svg"), rows, &bytes, &error))
        throw std::runtime_error(rules::FormatText(
            // xgettext:python-brace-format
            // TRANSLATORS: {reason} is the painter's own words, which stay as they are.
            rules::Translate(language, rules::N_("cannot write the plot '{path}': {reason}")),
            {{"path", path}, {"reason", error}}));
    batch::OutputTarget file(path, "the plot", language);
    file.Write(bytes);
    file.Commit();
}

}  // namespace vemra::plot
