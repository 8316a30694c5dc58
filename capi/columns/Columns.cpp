#include "Columns.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <thread>

#include "engine/Engine.h"
#include "engine/ForwardCache.h"
#include "engine/UsableCores.h"
#include "engine/rules/CellRules.h"
#include "engine/rules/Censored.h"
#include "engine/rules/FormatNumber.h"
#include "engine/rules/FormatText.h"
#include "engine/rules/InsulinResistance.h"
#include "engine/rules/ResultText.h"
#include "engine/rules/ShownDigits.h"
#include "engine/rules/TextMarks.h"
#include "engine/rules/TranslatedCells.h"
#include "engine/rules/TranslatedRules.h"
#include "engine/rules/Translate.h"

namespace vemra::columns {
namespace {

using rules::Language;
using rules::N_;
using rules::Quantity;
using rules::Translate;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr const char* ReverseNames[2] = {"%B", "%S"};
// The decimal separators a text column may use.
constexpr char DecimalSeparators[] = {'.', ','};

// Rows are handed out in chunks; a chunk is small enough to balance rows that
// cost more (failed direct attempts) and large enough to keep the counter cold.
constexpr std::size_t ChunkRows = 512;
// Below this many rows one thread does it all.
constexpr std::size_t RowsPerExtraThread = 2048;

constexpr Quantity Hormones[] = {Quantity::Insulin, Quantity::SpecificInsulin, Quantity::CPeptide};

// The refusals of a caller's arguments.
// xgettext:python-brace-format
constexpr std::string_view HormoneRefusalPattern = N_("unknown hormone kind '{name}'; use {choices}");
// xgettext:python-brace-format
constexpr std::string_view UnitRefusalPattern = N_("unknown {quantity} unit '{unit}'; use {choices}");
// xgettext:python-brace-format
// TRANSLATORS: {numbers} lists each number with its unit: "0 nmol/l, 1 ng/ml, 2 pmol/l".
constexpr std::string_view UnitNumberPattern = N_("a unit of {quantity} is numbered 0 to {last} ({numbers})");
// xgettext:python-brace-format
// TRANSLATORS: {argument} is the name of a program's argument, such as "decimal".
constexpr std::string_view SeparatorPattern = N_("{argument} must be \".\" or \",\", not '{text}'");
// xgettext:python-brace-format
// TRANSLATORS: {choices} lists the language tags, such as "de" and "fr".
constexpr std::string_view LanguageRefusalPattern = N_("unknown language '{tag}'; use {choices}");
// xgettext:python-brace-format
// TRANSLATORS: the end of a list of quoted choices, such as the hormones or the units.
constexpr std::string_view ListEndPattern = N_("{list} or {last}");
constexpr const char* ListSeparator = ", ";

// A row's problem as one status text, filed after the threads have finished.
struct RowProblem {
    std::size_t row;
    std::int32_t code;
    std::string text;
};

// One memo for every call of the process, made at the first call that uses it.
ForwardCache& ProcessMemo() {
    static ForwardCache memo;
    return memo;
}

constexpr const char* MemoVariable = "VEMRA_MEMO";
constexpr std::string_view MemoOff = "off";

bool ProcessMemoOn() {
    const char* setting = std::getenv(MemoVariable);
    return !(setting && setting == MemoOff);
}

int ThreadCount(int requested, std::size_t rows) {
    const int cores = requested > 0 ? requested : UsableCores();
    const auto useful = static_cast<int>(std::min<std::size_t>(1 + rows / RowsPerExtraThread, 1024));
    return std::max(1, std::min(cores, useful));
}

// How often the calling thread asks the stop check: often enough that a
// stop is seen well within a fifth of a second, seldom enough to cost nothing.
constexpr std::chrono::milliseconds StopCheckInterval{50};
// The clock is read at every this many rows only: a remembered row costs less
// than reading the clock, and this many of the slowest rows take a few
// milliseconds.
constexpr unsigned RowsPerClockReading = 64;
constexpr std::size_t CacheLineBytes = 64;

// Whether the rows of one call go on. Only the calling thread asks the
// caller's stop check (an interpreter lets only that thread look for its
// signals), when it is due; every thread looks at the answer before each row.
class RowGate {
public:
    explicit RowGate(const StopCheck& check) : check_(check) {}
    RowGate(const RowGate&) = delete;
    RowGate& operator=(const RowGate&) = delete;

    bool Open() const { return !stopped_.load(std::memory_order_relaxed); }
    // On the calling thread only.
    bool OpenAfterAsking() {
        if (check_ && ++rowsSinceReading_ % RowsPerClockReading == 0 && Clock::now() >= nextCheck_) {
            if (check_()) stopped_.store(true, std::memory_order_relaxed);
            nextCheck_ = Clock::now() + StopCheckInterval;
        }
        return Open();
    }

private:
    using Clock = std::chrono::steady_clock;
    // Every thread reads the answer at every row, and only the calling thread
    // writes its own counters at every row: each on a cache line of its own,
    // so that the reads stay in each core's cache.
    alignas(CacheLineBytes) std::atomic<bool> stopped_{false};
    alignas(CacheLineBytes) const StopCheck& check_;
    Clock::time_point nextCheck_ = Clock::now() + StopCheckInterval;
    unsigned rowsSinceReading_ = 0;
};

// Runs work(first, last, problems, open) over [0, n) on `threads` threads, the
// calling thread among them, and files every problem in the status table, in
// row order. `work` runs a row only while open() is true. Throws Interrupted
// when the stop check asked to stop.
template <class Work>
void RunRows(std::size_t n, int threads, const StopCheck& stopRequested, std::int32_t* codes, std::int32_t* status,
             StatusTable& statuses, Work work) {
    // One list per thread, so that problems are added without a lock.
    std::vector<std::vector<RowProblem>> problems(static_cast<std::size_t>(threads));
    std::atomic<std::size_t> next{0};
    RowGate gate(stopRequested);
    auto worker = [&](std::size_t k, auto open) {
        for (;;) {
            // The atomic counter gives each chunk to one thread only. For 1000 rows the chunks
            // start at 0 and 512, the second ending at 1000; whoever draws 1024 or more is
            // finished.
            const std::size_t first = next.fetch_add(ChunkRows);
            if (first >= n || !open()) return;
            work(first, std::min(n, first + ChunkRows), problems[k], open);
        }
    };
    std::mutex mutex;
    std::condition_variable finished;
    // The calling thread is not counted; with a single thread this is 0 and the wait below ends at
    // once.
    int running = threads - 1;
    std::vector<std::thread> pool;
    for (int k = 1; k < threads; ++k)
        pool.emplace_back([&, k] {
            worker(static_cast<std::size_t>(k), [&] { return gate.Open(); });
            // The count changes under the mutex, so the waiting thread cannot miss the last
            // notification between testing it and going to sleep.
            const std::lock_guard lock(mutex);
            if (--running == 0) finished.notify_one();
        });
    worker(0, [&] { return gate.OpenAfterAsking(); });
    {
        // The other threads may still be at their last rows: keep asking.
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, StopCheckInterval, [&] { return running == 0; })) {
            // The lock is released while the caller's check runs, because finishing threads need
            // it to count themselves out.
            lock.unlock();
            gate.OpenAfterAsking();
            lock.lock();
        }
    }
    // Joining comes before the throw: the threads use this function's local variables, and
    // destroying a thread that was not joined ends the program.
    for (std::thread& t : pool) t.join();
    // After a stop the status array is left as it was, while the result arrays may already hold
    // some rows.
    if (!gate.Open()) throw Interrupted();

    // Index 0 is the text for a good row, entered by the StatusTable constructor. The table is
    // used only here, after the join, and so needs no lock.
    std::fill(status, status + n, 0);
    for (const auto& list : problems)
        for (const RowProblem& p : list) {
            codes[p.row] = p.code;
            status[p.row] = statuses.Index(p.text);
        }
}

// Rounds by way of the printed text, so the number returned is the one a reader would see. A value
// that formats to nothing becomes NaN.
double Shown(double value, int decimals) {
    const std::string text = format::FormatFixed(value, decimals);
    return text.empty() ? NaN : std::strtod(text.c_str(), nullptr);
}

// IR as shown, of a %S other than zero. A cohort's %S take a few thousand
// values (tenths), and showing a number costs more than a remembered row, so
// each thread keeps the IR of the last %S that fell into each of a few
// thousand slots, keyed by the %S's exact bits. An unused slot holds the bits
// of +0, a %S that never comes.
class ShownInsulinResistance {
public:
    double Of(double percentS) {
        const auto key = std::bit_cast<std::uint64_t>(percentS);
        Slot& slot = slots_[(key * GoldenRatioBits) >> (64 - SlotBits)];
        if (slot.percentSBits != key) slot = {key, Shown(rules::InsulinResistance(percentS), rules::ResultDecimals)};
        return slot.ir;
    }

private:
    static constexpr int SlotBits = 12;
    static constexpr std::uint64_t GoldenRatioBits = 0x9E3779B97F4A7C15ull;  // spreads the high bits over the slots
    struct Slot {
        std::uint64_t percentSBits;
        double ir;
    };
    Slot slots_[std::size_t{1} << SlotBits]{};
};

// "\"a\", \"b\" or \"c\"": each choice quoted, the last after "or".
std::string Choices(Language language, const std::vector<std::string>& choices) {
    std::string list;
    for (std::size_t k = 0; k + 1 < choices.size(); ++k)
        list += std::string(k == 0 ? "" : ListSeparator) + ('"' + choices[k] + '"');
    const std::string last = '"' + choices.back() + '"';
    if (choices.size() == 1) return last;
    return rules::FormatText(Translate(language, ListEndPattern), {{"list", list}, {"last", last}});
}

// "\"nmol/l\", \"ng/ml\" or \"pmol/l\"": the quantity's units, as a refusal lists them.
std::string UnitChoices(Quantity quantity, Language language) {
    std::vector<std::string> units;
    for (const rules::NamedValueUnit& unit : rules::ValueUnitsOf(quantity)) units.emplace_back(unit.text);
    return Choices(language, units);
}

std::string_view QuantityName(Quantity quantity, Language language) {
    return Translate(language, rules::RuleFor(quantity).batchName);
}

rules::ColumnUnit ColumnFor(Quantity quantity, rules::ValueUnit unit, double factor) {
    const rules::QuantityRule& rule = rules::RuleFor(quantity);
    if (factor == 0) factor = rule.defaultFactor;
    if (!rules::IsPlausibleFactor(quantity, factor)) throw ArgumentError(rules::FactorRefusal(quantity));
    return {&rule, unit, factor};
}

}  // namespace

// The row code of a value the cell check refused.
std::int32_t ProblemCode(rules::CellStatus status) {
    // Any status besides the two named ones counts as out of range.
    switch (status) {
        case rules::CellStatus::Missing:
            return ResultInputMissing;
        case rules::CellStatus::NotANumber:
            return ResultInvalidInput;
        default:
            return ResultInputOutOfRange;
    }
}

StatusTable::StatusTable() {
    // Must come first, so that index 0 means a good row.
    Index(std::string(rules::StatusOk));
}

int StatusTable::Index(const std::string& text) {
    // The current size is the index a new text would get. For a known text emplace changes nothing
    // and the old index is returned, so the map and the list stay in step.
    const auto [it, added] = index_.emplace(text, static_cast<int>(texts_.size()));
    if (added) texts_.push_back(text);
    return it->second;
}

void Forward(const ForwardSetup& setup, const double* glucose, const double* hormone, std::size_t n,
             const ForwardRows& out, StatusTable& statuses) {
    const rules::ColumnUnit glucoseColumn =
        ColumnFor(Quantity::Glucose, setup.glucoseUnit, rules::RuleFor(Quantity::Glucose).defaultFactor);
    if (setup.hormone == Quantity::Glucose) throw ArgumentError("glucose is not a hormone");
    const rules::ColumnUnit hormoneColumn = ColumnFor(setup.hormone, setup.hormoneUnit, setup.hormoneFactor);
    const HormoneKind kind = rules::KindOf(setup.hormone);
    ForwardCache* const cache = ProcessMemoOn() ? &ProcessMemo() : nullptr;

    auto work = [&](std::size_t first, std::size_t last, std::vector<RowProblem>& problems, auto open) {
        EngineState state{};
        thread_local ShownInsulinResistance shownIr;
        for (std::size_t r = first; r < last && open(); ++r) {
            out.percentB[r] = out.percentS[r] = out.ir[r] = NaN;
            out.code[r] = 0;
            const rules::CellCheck g =
                rules::CheckValueIn(setup.language, glucose[r], glucoseColumn, setup.checkRanges);
            if (!g.firstUnitValue) {
                problems.push_back({r, ProblemCode(g.status), g.problem});
                continue;
            }
            const rules::CellCheck h =
                rules::CheckValueIn(setup.language, hormone[r], hormoneColumn, setup.checkRanges);
            if (!h.firstUnitValue) {
                problems.push_back({r, ProblemCode(h.status), h.problem});
                continue;
            }
            ForwardOutcome outcome{};
            if (cache) {
                outcome = cache->Calculate(state, *g.firstUnitValue, *h.firstUnitValue, kind);
            } else {
                outcome.code =
                    CalcForward(state, *g.firstUnitValue, *h.firstUnitValue, kind, outcome.percentB, outcome.percentS);
            }
            if (outcome.code != ResultOk) {
                problems.push_back({r, outcome.code, rules::NoSolutionStatus(setup.language, outcome.code)});
                continue;
            }
            out.percentB[r] = outcome.percentB;
            out.percentS[r] = outcome.percentS;
            if (outcome.percentS != 0)
                out.ir[r] = setup.rounded ? shownIr.Of(outcome.percentS) : rules::InsulinResistance(outcome.percentS);
        }
    };
    RunRows(n, ThreadCount(setup.threads, n), setup.stopRequested, out.code, out.status, statuses, work);
}

void Reverse(const double* percentB, const double* percentS, std::size_t n, int threads, const ReverseRows& out,
             StatusTable& statuses, const StopCheck& stopRequested, Language language) {
    auto work = [&](std::size_t first, std::size_t last, std::vector<RowProblem>& problems, auto open) {
        EngineState state{};
        for (std::size_t r = first; r < last && open(); ++r) {
            double* const outputs[4] = {&out.glucose[r], &out.insulin[r], &out.specificInsulin[r], &out.cPeptide[r]};
            for (double* o : outputs) *o = NaN;
            out.code[r] = 0;
            const double percent[2] = {percentB[r], percentS[r]};
            bool usable = true;
            for (int k = 0; k < 2 && usable; ++k) {
                if (std::isnan(percent[k])) {
                    problems.push_back({r, ResultInputMissing, rules::MissingStatus(language, ReverseNames[k])});
                    usable = false;
                } else if (std::isinf(percent[k])) {
                    problems.push_back({r, ResultInvalidInput, rules::NotANumberStatus(language, ReverseNames[k])});
                    usable = false;
                }
            }
            if (!usable) continue;
            double values[4];
            const int code = CalcReverse(state, percent[0], percent[1], values[0], values[1], values[2], values[3]);
            if (code != ResultOk) {
                problems.push_back({r, code, rules::NoSolutionStatus(language, code)});
                continue;
            }
            for (int k = 0; k < 4; ++k) *outputs[k] = Shown(values[k], rules::SteadyStateDecimals[k]);
        }
    };
    RunRows(n, ThreadCount(threads, n), stopRequested, out.code, out.status, statuses, work);
}

std::optional<Quantity> HormoneNamed(std::string_view name) {
    return rules::HormoneNamed(name);
}

std::string HormoneNames(Language language) {
    std::vector<std::string> names;
    for (Quantity q : Hormones) names.emplace_back(rules::RuleFor(q).optionName);
    return Choices(language, names);
}

std::string HormoneRefusal(std::string_view name, Language language) {
    return rules::FormatText(Translate(language, HormoneRefusalPattern),
                             {{"name", name}, {"choices", HormoneNames(language)}});
}

Language LanguageNamed(std::string_view tag) {
    if (const std::optional<Language> language = rules::LanguageOfTag(tag)) return *language;
    std::vector<std::string> tags;
    for (const Language language : rules::Languages()) tags.emplace_back(rules::LanguageTag(language));
    throw ArgumentError(rules::FormatText(Translate(Language::English, LanguageRefusalPattern),
                                          {{"tag", tag}, {"choices", Choices(Language::English, tags)}}));
}

rules::ValueUnit UnitNumbered(Quantity quantity, int number, Language language) {
    const std::optional<rules::ValueUnit> unit = rules::ValueUnitNumbered(quantity, number);
    if (!unit) {
        // "a unit of C-peptide is numbered 0 to 2 (0 nmol/l, 1 ng/ml, 2 pmol/l)"
        const std::vector<rules::NamedValueUnit> units = rules::ValueUnitsOf(quantity);
        std::string numbers;
        for (std::size_t k = 0; k < units.size(); ++k)
            numbers += std::string(k == 0 ? "" : ListSeparator) + std::to_string(k) + ' ' + std::string(units[k].text);
        const std::string last = std::to_string(units.size() - 1);
        throw ArgumentError(rules::FormatText(Translate(language, UnitNumberPattern),
                                              {{"quantity", QuantityName(quantity, language)},
                                               {"last", rules::IsolatedFor(language, last)},
                                               {"numbers", rules::IsolatedFor(language, numbers)}}));
    }
    return *unit;
}

rules::ValueUnit UnitNamed(Quantity quantity, std::string_view unit, Language language) {
    const std::optional<rules::ValueUnit> named = rules::ValueUnitNamed(rules::RuleFor(quantity), unit);
    if (!named)
        throw ArgumentError(
            rules::FormatText(Translate(language, UnitRefusalPattern), {{"quantity", QuantityName(quantity, language)},
                                                                        {"unit", unit},
                                                                        {"choices", UnitChoices(quantity, language)}}));
    return *named;
}

rules::ValueUnit ColumnUnit(Quantity quantity, std::string_view header, std::optional<std::string_view> unit,
                            std::string_view argument, Language language) {
    const std::optional<rules::ValueUnit> given =
        unit ? std::optional<rules::ValueUnit>(columns::UnitNamed(quantity, *unit, language)) : std::nullopt;
    const rules::ColumnUnitChoice chosen = rules::ChooseColumnUnit(rules::RuleFor(quantity), given, header, argument);
    if (!chosen.refusal.empty()) throw ArgumentError(chosen.refusal);
    return chosen.unit;
}

double ReadCell(std::string_view cell, char decimalSeparator) {
    if (cell.find_first_not_of(" \t") == std::string_view::npos) return NaN;
    const std::optional<double> value = rules::ParseCell(cell, decimalSeparator);
    if (value) return *value;
    const std::optional<rules::CensoredValue> censored = rules::CensoredCell(cell);
    return censored ? rules::CensoredMark(*censored) : Infinity;
}

char DecimalSeparatorNamed(std::string_view text, std::string_view argument, Language language) {
    for (const char separator : DecimalSeparators)
        if (text == std::string_view(&separator, 1)) return separator;
    throw ArgumentError(
        rules::FormatText(Translate(language, SeparatorPattern), {{"argument", argument}, {"text", text}}));
}

}  // namespace vemra::columns
