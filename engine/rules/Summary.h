// A cohort's results summed up for a paper: for %B, %S and IR over the rows
// whose status is "ok", n, median, quartiles, minimum and maximum; then n for
// every other status. Optionally one block per value of a grouping column, in
// the order the values were first seen. Every channel (batch, the Python and
// R packages) builds its table here, so that all agree to the digit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/rules/Language.h"
#include "engine/rules/TextMarks.h"

namespace vemra::rules {

// The measures summed up, in the table's order.
inline constexpr std::string_view SummaryMeasures[] = {"%B", "%S", "IR"};
inline constexpr std::size_t SummaryMeasureCount = std::size(SummaryMeasures);
// How the quartiles are found, for help texts and headings.
inline constexpr std::string_view QuartileMethod =
    N_("quartiles by linear interpolation between order statistics (the default of R and numpy)");
// A spreadsheet's number format showing a statistic as the table's text
// does: up to three decimals, at least one.
inline constexpr std::string_view StatisticNumberFormat = "0.0##";

// The p-quantile (0 <= p <= 1) of sorted values: linear interpolation between
// the order statistics at (n - 1) p. NaN for no values.
double Quantile(const std::vector<double>& sorted, double p);

// One line of the table: a measure with its statistics (NaN when it has no
// values), or a status other than "ok" with its count and NaN statistics.
struct SummaryRow {
    std::string group;    // the grouping column's value; empty without a group
    std::string what;     // "%B", "%S", "IR", or a status text
    bool measure = true;  // a measure, else a status
    std::uint64_t n = 0;
    double median, q1, q3, min, max;
};

class CohortSummary {
public:
    // One row; the group without blanks around it. The values count only for a row whose status is "ok"; a NaN
    // (IR where %S is 0) counts for none. Each value is first rounded to the
    // one decimal that the results show, so that a summary of the written
    // results and one of the results in hand are the same.
    void Add(std::string_view group, std::string_view status, double percentB, double percentS, double ir);
    // The table: per group in the order first seen, the three measures, then
    // the other statuses by count, most first (ties in the order first seen).
    std::vector<SummaryRow> Table() const;

private:
    struct Group {
        std::string name;
        std::vector<double> values[SummaryMeasureCount];
        std::vector<std::pair<std::string, std::uint64_t>> statuses;  // in the order first seen
        std::unordered_map<std::string, std::size_t> statusIndex;
    };
    Group& GroupNamed(std::string_view name);
    std::vector<Group> groups_;
    std::unordered_map<std::string, std::size_t> groupIndex_;
};

// The table's first line: what it sums up and how.
std::string SummaryHeading(const TextLanguage& texts = {});
// A group's value as the table names it; "(blank)" for an empty one.
std::string GroupShown(const std::string& group, const TextLanguage& texts = {});
// A statistic rounded as the table shows it (three decimals); NaN stays NaN.
double StatisticShown(double value);

// The table as a terminal shows it, with `decimal` as the decimal separator:
// a heading naming the quartile method, then per group (headed "column =
// value" when `groupColumn` is not empty) the measures' columns n, median,
// Q1-Q3, min, max and the statuses' counts.
std::string SummaryText(const std::vector<SummaryRow>& table, std::string_view groupColumn, char decimal,
                        const TextLanguage& texts = {});

}  // namespace vemra::rules
