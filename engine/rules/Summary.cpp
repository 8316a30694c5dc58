/*
 * Gathers rows by group and sums them up as quartiles and extremes for each measure and as counts
 * for each status other than ok. Add rounds the values to the decimals shown before it stores
 * them, so the statistics describe the numbers a reader sees. Table works on copies, so more rows
 * may be added after it and the table made again. SummaryText lays out such a table in aligned
 * columns, with groups in the order in which they first came.
 */
#include "engine/rules/Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/rules/FormatNumber.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/ResultText.h"
#include "platform/text/AsciiText.h"

namespace vemra::rules {
namespace {

// Stands for a statistic that does not exist; Statistic writes it as "-".
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int ShownDecimals = 1;
// Quartiles between values of one decimal have at most three.
constexpr int StatisticDecimals = 3;
constexpr double Quartiles[] = {0.25, 0.5, 0.75};

double Shown(double value) {
    const std::string text = format::FormatFixed(value, ShownDecimals);
    return text.empty() ? NaN : std::strtod(text.c_str(), nullptr);
}

// Takes the values by copy because it sorts them, as Quantile requires, while the group's own list
// keeps its order. A group without any value still gets its row, with n 0 and NaN statistics.
SummaryRow MeasureRow(const std::string& group, std::string_view what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    SummaryRow row{group, std::string(what), true, values.size(), NaN, NaN, NaN, NaN, NaN};
    if (values.empty()) return row;
    row.q1 = Quantile(values, Quartiles[0]);
    row.median = Quantile(values, Quartiles[1]);
    row.q3 = Quantile(values, Quartiles[2]);
    row.min = values.front();
    row.max = values.back();
    return row;
}

std::string StatisticDigits(double value) {
    return format::FormatFixed(value, StatisticDecimals);
}

// A statistic with up to three decimals, trailing zeros dropped down to one.
std::string Statistic(double value, char decimal) {
    if (std::isnan(value)) return "-";
    // Three decimals are written first and then shortened: "1.050" becomes "1.05" and "2.000"
    // becomes "2.0", the digit after the point being kept.
    std::string text = StatisticDigits(value);
    while (text.size() > 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    return format::WithSeparator(text, std::string_view(&decimal, 1));
}

// The characters of a UTF-8 text: its bytes but the continuation bytes.
std::size_t CharacterCount(std::string_view text) {
    // Continuation bytes have the top bits 10. "µU/ml" is six bytes but counts as five characters,
    // so translated headings line up too.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Padded(std::string_view text, std::size_t width) {
    const std::size_t count = CharacterCount(text);
    // The comparison comes first because width - count is unsigned and would wrap for a longer
    // text. Such a text is kept whole and pushes the rest of its line to the right.
    return count >= width ? std::string(text) : std::string(width - count, ' ') + std::string(text);
}

}  // namespace

// Interpolates linearly between the two neighbours of position (n - 1) * p, for values in
// ascending order and p from 0 to 1. For 1, 2, 3, 4 and p 0.25 the position is 0.75, which gives 1
// + 0.75 * (2 - 1) = 1.75.
double Quantile(const std::vector<double>& sorted, double p) {
    // Has to come before size() - 1, which would wrap for an empty list.
    if (sorted.empty()) return NaN;
    const double h = static_cast<double>(sorted.size() - 1) * p;
    const auto below = static_cast<std::size_t>(std::floor(h));
    // Keeps the upper neighbour inside the list when the position is the last element, as it is
    // with a single value.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (h - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

CohortSummary::Group& CohortSummary::GroupNamed(std::string_view name) {
    // emplace adds the name only if it is new, with the place that push_back fills next. The size
    // must therefore be read before the group is appended.
    const auto [it, added] = groupIndex_.emplace(std::string(name), groups_.size());
    if (added) groups_.push_back({std::string(name), {}, {}, {}});
    return groups_[it->second];
}

// Blanks around the group name do not make a new group. In an ok row each NaN is left out by
// itself, so n can differ between the measures of one group; for any other status the three values
// are ignored.
void CohortSummary::Add(std::string_view group, std::string_view status, double percentB, double percentS, double ir) {
    Group& g = GroupNamed(text::Trim(group));
    if (status == StatusOk) {
        const double values[SummaryMeasureCount] = {percentB, percentS, ir};
        for (std::size_t k = 0; k < SummaryMeasureCount; ++k)
            if (!std::isnan(values[k])) g.values[k].push_back(Shown(values[k]));
        return;
    }
    // Statuses are counted by their full text, so "no solution (code -5)" and "no solution (code
    // -7)" stay apart. A new one starts at 0 and the increment below makes it 1.
    const auto [it, added] = g.statusIndex.emplace(std::string(status), g.statuses.size());
    if (added) g.statuses.emplace_back(std::string(status), 0);
    ++g.statuses[it->second].second;
}

std::vector<SummaryRow> CohortSummary::Table() const {
    std::vector<SummaryRow> table;
    for (const Group& g : groups_) {
        for (std::size_t k = 0; k < SummaryMeasureCount; ++k)
            table.push_back(MeasureRow(g.name, SummaryMeasures[k], g.values[k]));
        auto statuses = g.statuses;
        // The most frequent status comes first. The sort is stable, so equal counts keep the order
        // in which the statuses were first met.
        std::stable_sort(statuses.begin(), statuses.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& [status, n] : statuses) table.push_back({g.name, status, false, n, NaN, NaN, NaN, NaN, NaN});
    }
    return table;
}

std::string SummaryHeading(const TextLanguage& texts) {
    // xgettext:python-brace-format
    constexpr std::string_view heading = N_("summary of the rows with status ok; {method}");
    return FormatText(texts(heading), {{"method", texts(QuartileMethod)}});
}

std::string GroupShown(const std::string& group, const TextLanguage& texts) {
    return group.empty() ? std::string(texts(N_("(blank)"))) : group;
}

// Gives as a number the digits that Statistic starts from, which removes the traces of binary
// interpolation beyond the third decimal.
double StatisticShown(double value) {
    return std::isnan(value) ? NaN : std::strtod(StatisticDigits(value).c_str(), nullptr);
}

std::string SummaryText(const std::vector<SummaryRow>& table, std::string_view groupColumn, char decimal,
                        const TextLanguage& texts) {
    constexpr std::size_t NameWidth = 4, CountWidth = 10, StatWidth = 10, RangeWidth = 18;
    std::string text = SummaryHeading(texts) + "\n";
    // Null until the first row, so a first group with an empty name still gets its heading. A
    // heading is written whenever the group changes, so the rows of a group must be adjacent, as
    // Table leaves them.
    const std::string* group = nullptr;
    for (const SummaryRow& row : table) {
        if (!group || *group != row.group) {
            group = &row.group;
            if (!groupColumn.empty()) text += std::string(groupColumn) + " = " + GroupShown(row.group, texts) + "\n";
            text += std::string(NameWidth, ' ') + Padded(texts(N_("n")), CountWidth) +
                    Padded(texts(N_("median")), StatWidth) + Padded(texts(N_("Q1-Q3")), RangeWidth) +
                    Padded(texts(N_("min")), StatWidth) + Padded(texts(N_("max")), StatWidth) + "\n";
        }
        std::string line = Padded(std::to_string(row.n), CountWidth);
        if (row.measure) {
            // The min keeps the unsigned difference from wrapping when a measure's name is longer
            // than the column. Without quartiles a single "-" is written instead of one on each
            // side of the dash.
            line = row.what + std::string(NameWidth - std::min(NameWidth, row.what.size()), ' ') + line +
                   Padded(Statistic(row.median, decimal), StatWidth) +
                   Padded(std::isnan(row.q1) ? Statistic(row.q1, decimal)
                                             : Statistic(row.q1, decimal) + "-" + Statistic(row.q3, decimal),
                          RangeWidth) +
                   Padded(Statistic(row.min, decimal), StatWidth) + Padded(Statistic(row.max, decimal), StatWidth);
        } else {
            // The blank name column puts the count under the heading n; the status comes last
            // because its length is open.
            line = std::string(NameWidth, ' ') + line + "  " + row.what;
        }
        text += line + "\n";
    }
    return text;
}

}  // namespace vemra::rules
