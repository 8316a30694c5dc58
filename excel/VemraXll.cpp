// The VEMRA worksheet functions as an add-in of the spreadsheet host's C
// interface (an XLL). Every function hands its cells to libvemra's column
// entry points, which read, check and calculate them as `vemra batch` does;
// this file only turns the host's values into columns and the columns back
// into values. Functions are registered thread-safe: every result is
// allocated per call and freed when the host hands it back to xlAutoFree12.
#include "HostText.h"
#include "XlOper12.h"
#include "engine/rules/Language.h"
#include "engine/rules/SheetHelp.h"
#include "engine/rules/Translate.h"
#include "vemra.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vemra::xll;

// Two markers travel in the number columns: NaN stands for a cell that holds no number, Infinity
// for one that holds something unusable in its place. Keep them apart, since the entry points in
// vemra.h receive both and Reverse later tests for finite inputs.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// ---- Host strings ------------------------------------------------------------------

// A host string of our own: the length first, then the units; freed by FreeValue.
XChar* NewHostString(const std::wstring& text) {
    // The length is cut to 32767 units before the allocation, so it fits the single unit that
    // stores it. Text beyond that is dropped without an error.
    const std::size_t length = std::min<std::size_t>(text.size(), 32767);
    auto* out = new XChar[length + 1];
    // No NUL is written: "HI" becomes the three units 2, H, I. Readers have to take the length
    // from the first unit and must not search for an end.
    out[0] = static_cast<XChar>(length);
    std::memcpy(out + 1, text.data(), length * sizeof(XChar));
    return out;
}

// ---- Values handed in ------------------------------------------------------------

// One cell as the host handed it.
struct Cell {
    // Empty covers blank cells, left-out arguments and zero-length texts. Other covers values that
    // are present but are neither number nor text, so they can be refused instead of being taken
    // for missing.
    enum class Kind { Empty, Number, Text, Other } kind = Kind::Empty;
    double number = 0;
    std::string text;
};

// The type is compared under TypeMask because the host may set its memory bits in the same field.
// The result owns a UTF-8 copy of any text, so nothing in a Cell points into the host's memory
// once this returns.
Cell CellOf(const XlOper12& value) {
    switch (value.xltype & TypeMask) {
        case TypeNum:
            return {Cell::Kind::Number, value.val.num, {}};
        case TypeInt:
            return {Cell::Kind::Number, static_cast<double>(value.val.w), {}};
        case TypeStr: {
            const XChar* text = value.val.str;
            // The first unit is the length and the text starts at the second. A null pointer or a
            // length of zero gives an Empty cell, so a formula that yields "" counts as missing.
            const int length = text ? text[0] : 0;
            if (length == 0) return {};
            return {Cell::Kind::Text, 0, Utf8(std::wstring_view(text + 1, static_cast<std::size_t>(length)))};
        }
        case TypeNil:
        case TypeMissing:
            return {};
        default:
            return {Cell::Kind::Other, 0, {}};  // a truth value, an error, a reference
    }
}

// A value or an array of them, row by row.
struct Grid {
    // Cells are stored flat, row by row: in a grid of 2 rows and 3 columns, index 4 is the second
    // row's second cell. The size of cells has to stay rows times columns, as At and Names rely on
    // it.
    Row rows = 1;
    Column columns = 1;
    std::vector<Cell> cells;
    bool Single() const { return rows == 1 && columns == 1; }
};

// There is at least one cell for a scalar or a null pointer, the latter giving one Empty cell, so
// At can read cells[0] of a single grid. An array of one row and one column is treated just like a
// scalar.
Grid GridOf(const XlOper12* value) {
    Grid grid;
    if (!value) {
        grid.cells.emplace_back();
    } else if ((value->xltype & TypeMask) == TypeMulti) {
        grid.rows = value->val.array.rows;
        grid.columns = value->val.array.columns;
        const std::size_t count = static_cast<std::size_t>(grid.rows) * static_cast<std::size_t>(grid.columns);
        for (std::size_t k = 0; k < count; ++k) grid.cells.push_back(CellOf(value->val.array.lparray[k]));
    } else {
        grid.cells.push_back(CellOf(*value));
    }
    return grid;
}

// The shape of the results: that of every argument that is not one value;
// nothing when two of them differ.
std::optional<std::pair<Row, Column>> ResultShape(const std::vector<Grid>& grids) {
    // Single values take no part in the comparison, since they are repeated for every result.
    // Glucose of 3 by 1 with a single unit gives 3 by 1; glucose of 3 by 1 with hormones of 1 by 3
    // gives nothing, although both hold three cells. With single values alone the shape is 1 by 1.
    std::optional<std::pair<Row, Column>> shape;
    for (const Grid& grid : grids) {
        if (grid.Single()) continue;
        const std::pair<Row, Column> own{grid.rows, grid.columns};
        if (shape && *shape != own) return std::nullopt;
        shape = own;
    }
    return shape.value_or(std::pair<Row, Column>{1, 1});
}

// Repeats a single value for every k. For any other grid k must be below its cell count, which
// holds because ResultShape has made its shape that of the results.
const Cell& At(const Grid& grid, std::size_t k) {
    return grid.Single() ? grid.cells[0] : grid.cells[k];
}

// Glucose or hormone cells: a number, a text read as the batch reads a cell,
// or missing.
struct CellColumn {
    // The three vectors run in parallel. A text cell has a pointer in textPointers and NaN in
    // numbers; for the other kinds the pointer is null and the number decides. The pointers lead
    // into texts, so texts must not be changed or resized while they are in use.
    std::vector<double> numbers;
    std::vector<std::string> texts;
    std::vector<const char*> textPointers;
};

// Expands the grid to n entries, with every entry starting as missing: NaN and no text. Empty
// cells therefore need no branch of their own.
CellColumn MeasuredColumn(const Grid& grid, std::size_t n) {
    CellColumn column{std::vector<double>(n, NaN), std::vector<std::string>(n), std::vector<const char*>(n)};
    for (std::size_t k = 0; k < n; ++k) {
        const Cell& cell = At(grid, k);
        if (cell.kind == Cell::Kind::Number) column.numbers[k] = cell.number;
        if (cell.kind == Cell::Kind::Other) column.numbers[k] = Infinity;  // not a number
        if (cell.kind == Cell::Kind::Text) column.texts[k] = cell.text;
    }
    // Pointers are taken in a second pass, when all texts are in place, because assigning a string
    // can replace its buffer. Returning the column keeps them valid: moving a vector hands over
    // its storage and leaves the strings where they are.
    for (std::size_t k = 0; k < n; ++k)
        column.textPointers[k] = At(grid, k).kind == Cell::Kind::Text ? column.texts[k].c_str() : nullptr;
    return column;
}

// Kinds or units: one, or one per row; an empty one is the default.
struct NameColumn {
    std::vector<std::string> names;
    std::vector<const char*> pointers;
};

// Unlike MeasuredColumn this does not expand to n: the result has as many entries as the grid has
// cells, one or one per result, and Forward passes that count along.
NameColumn Names(const Grid& grid) {
    NameColumn column;
    column.names.resize(grid.cells.size());
    for (std::size_t k = 0; k < grid.cells.size(); ++k) {
        const Cell& cell = grid.cells[k];
        if (cell.kind == Cell::Kind::Text) column.names[k] = cell.text;
        // A number, truth value or error is passed on as a text and not as null, so that a wrong
        // cell is not mistaken for an empty one, which selects the default.
        if (cell.kind == Cell::Kind::Number || cell.kind == Cell::Kind::Other) column.names[k] = "(not a name)";
    }
    for (std::size_t k = 0; k < grid.cells.size(); ++k)
        column.pointers.push_back(grid.cells[k].kind == Cell::Kind::Empty ? nullptr : column.names[k].c_str());
    return column;
}

// Keeps the grid's own length, as Names does. A text is not parsed here: "6.0" typed as text
// becomes Infinity, the same as an error value, while an empty cell becomes NaN.
std::vector<double> Factors(const Grid& grid) {
    std::vector<double> factors;
    for (const Cell& cell : grid.cells)
        factors.push_back(cell.kind == Cell::Kind::Empty    ? NaN
                          : cell.kind == Cell::Kind::Number ? cell.number
                                                            : Infinity);
    return factors;
}

// Like Factors in how it maps cells, but expanded to n entries, because vemra_reverse_columns is
// given one length for both inputs.
std::vector<double> PercentColumn(const Grid& grid, std::size_t n) {
    std::vector<double> column(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Cell& cell = At(grid, k);
        column[k] = cell.kind == Cell::Kind::Empty ? NaN : cell.kind == Cell::Kind::Number ? cell.number : Infinity;
    }
    return column;
}

// ---- Results handed back ------------------------------------------------------------

void SetError(XlOper12& value, int error) {
    value.xltype = TypeErr;
    value.val.err = error;
}

// Starts out as #VALUE! with the bit that makes the host return it to xlAutoFree12. Code that
// replaces xltype afterwards has to set BitDllFree again, or the host will not hand the memory
// back.
XlOper12* NewResult() {
    auto* result = new XlOper12{};
    result->xltype = TypeErr | BitDllFree;
    result->val.err = ErrValue;
    return result;
}

// One call's results, as the host receives them: one value, or an array.
template <class Fill>
XlOper12* Results(std::pair<Row, Column> shape, Fill fill) {
    XlOper12* result = NewResult();
    const auto n = static_cast<std::size_t>(shape.first) * static_cast<std::size_t>(shape.second);
    // A single result is written into the outer value itself. Since fill overwrites xltype, the
    // free bit is added after it and not before.
    if (n == 1) {
        fill(*result, 0);
        result->xltype |= BitDllFree;
        return result;
    }
    result->xltype = TypeMulti | BitDllFree;
    result->val.array.rows = shape.first;
    result->val.array.columns = shape.second;
    // The elements carry no free bit of their own: the host hands back only the outer value, and
    // FreeValue walks the elements from there. They start zeroed, and fill gives each its type.
    result->val.array.lparray = new XlOper12[n]{};
    for (std::size_t k = 0; k < n; ++k) fill(result->val.array.lparray[k], k);
    return result;
}

// The answer when a call as a whole fails: one #VALUE!, whatever the shape of the arguments.
// Failures of single rows go through NumberResults instead.
XlOper12* Refused() {
    XlOper12* result = NewResult();
    return result;
}

// The codes of an argument that is no usable value (#VALUE!); every other
// failure is a value that the rules or the model refuse (#NUM!).
bool ArgumentUnusable(int code) {
    return code == VEMRA_INPUT_MISSING || code == VEMRA_INVALID_INPUT || code == VEMRA_BAD_ARGUMENT;
}

// One entry per result in each vector, except statuses, which holds n blocks of VEMRA_STATUS_SIZE
// characters. Forward fills values[0] to values[2] and leaves the fourth empty; Reverse fills all
// four. The numbers vector is empty after Forward, which NumberResults uses to tell the two apart.
struct Columns {
    std::pair<Row, Column> shape;
    std::vector<double> values[4];
    std::vector<int> codes;
    std::vector<char> statuses;
    std::vector<bool> numbers;  // the reverse: both inputs were numbers
};

// Reads all six arguments, settles the shape and calculates every output in one call, from which
// each sheet function then picks one. Nothing is returned when the shapes differ or the call as a
// whole is refused; failures of single rows stay in codes.
std::optional<Columns> Forward(const XlOper12* glucose, const XlOper12* hormone, const XlOper12* kind,
                               const XlOper12* glucoseUnit, const XlOper12* hormoneUnit, const XlOper12* factor) {
    const std::vector<Grid> grids = {GridOf(glucose),     GridOf(hormone),     GridOf(kind),
                                     GridOf(glucoseUnit), GridOf(hormoneUnit), GridOf(factor)};
    const auto shape = ResultShape(grids);
    if (!shape) return std::nullopt;
    const auto n = static_cast<std::size_t>(shape->first) * static_cast<std::size_t>(shape->second);
    // These locals own the memory behind the pointers passed below, so they have to live until the
    // call has returned.
    CellColumn g = MeasuredColumn(grids[0], n), h = MeasuredColumn(grids[1], n);
    NameColumn kinds = Names(grids[2]), glucoseUnits = Names(grids[3]), hormoneUnits = Names(grids[4]);
    std::vector<double> factors = Factors(grids[5]);
    Columns out{*shape, {}, std::vector<int>(n), std::vector<char>(n * VEMRA_STATUS_SIZE), {}};
    for (int k = 0; k < 3; ++k) out.values[k].resize(n);
    auto count = [](const auto& v) { return static_cast<int>(v.size()); };
    const int code = vemra_forward_columns(
        static_cast<int>(n), g.numbers.data(), g.textPointers.data(), h.numbers.data(), h.textPointers.data(),
        kinds.pointers.data(), count(kinds.pointers), glucoseUnits.pointers.data(), count(glucoseUnits.pointers),
        hormoneUnits.pointers.data(), count(hormoneUnits.pointers), factors.data(), count(factors), 1,
        out.values[0].data(), out.values[1].data(), out.values[2].data(), out.codes.data(), out.statuses.data());
    if (code != VEMRA_OK) return std::nullopt;
    return out;
}

std::optional<Columns> Reverse(const XlOper12* percentB, const XlOper12* percentS) {
    const std::vector<Grid> grids = {GridOf(percentB), GridOf(percentS)};
    const auto shape = ResultShape(grids);
    if (!shape) return std::nullopt;
    const auto n = static_cast<std::size_t>(shape->first) * static_cast<std::size_t>(shape->second);
    // PercentColumn has already turned missing cells into NaN and unusable ones into Infinity, so
    // the entry point needs no texts here.
    const std::vector<double> b = PercentColumn(grids[0], n), s = PercentColumn(grids[1], n);
    Columns out{*shape, {}, std::vector<int>(n), std::vector<char>(n * VEMRA_STATUS_SIZE), std::vector<bool>(n)};
    for (auto& values : out.values) values.resize(n);
    const int code =
        vemra_reverse_columns(static_cast<int>(n), b.data(), s.data(), out.values[0].data(), out.values[1].data(),
                              out.values[2].data(), out.values[3].data(), out.codes.data(), out.statuses.data());
    if (code != VEMRA_OK) return std::nullopt;
    // Remembers which rows had two real numbers, since the code alone does not tell NumberResults
    // whether the cell or its value was at fault. A text beside 50 becomes Infinity and gives
    // false; 50 and 120 give true.
    for (std::size_t k = 0; k < n; ++k) out.numbers[k] = std::isfinite(b[k]) && std::isfinite(s[k]);
    return out;
}

// The output is an index into Columns::values: 0 to 2 after Forward, 0 to 3 after Reverse. Each
// row is judged alone, so one bad row shows an error while its neighbours keep their numbers.
XlOper12* NumberResults(const std::optional<Columns>& columns, int output) {
    if (!columns) return Refused();
    return Results(columns->shape, [&](XlOper12& value, std::size_t k) {
        const int code = columns->codes[k];
        if (code == VEMRA_OK) {
            value.xltype = TypeNum;
            value.val.num = columns->values[output][k];
            return;
        }
        // For the reverse functions an unusable-argument code becomes #NUM! when both inputs were
        // finite numbers, and #VALUE! when one was missing or not a number. After Forward this is
        // false, and the code alone decides.
        const bool numbers = !columns->numbers.empty() && columns->numbers[k];
        SetError(value, ArgumentUnusable(code) && !numbers ? ErrValue : ErrNum);
    });
}

// Gives a text for every row, whatever its code, so a failed row shows its status and not an error
// value. Row k's text starts at k times VEMRA_STATUS_SIZE and is read up to its NUL.
XlOper12* StatusResults(const std::optional<Columns>& columns) {
    if (!columns) return Refused();
    return Results(columns->shape, [&](XlOper12& value, std::size_t k) {
        const char* status = &columns->statuses[k * VEMRA_STATUS_SIZE];
        value.xltype = TypeStr;
        value.val.str = NewHostString(Wide(status));
    });
}

// Frees what a value points to, not the value itself. It pairs with the new[] in NewHostString and
// Results, so it must not be given strings that the host allocated; those go back through
// FunctionFree. Numbers and errors own nothing.
void FreeValue(XlOper12& value) {
    switch (value.xltype & TypeMask) {
        case TypeStr:
            delete[] value.val.str;
            break;
        case TypeMulti: {
            const auto n =
                static_cast<std::size_t>(value.val.array.rows) * static_cast<std::size_t>(value.val.array.columns);
            for (std::size_t k = 0; k < n; ++k) FreeValue(value.val.array.lparray[k]);
            delete[] value.val.array.lparray;
            break;
        }
        default:
            break;
    }
}

// ---- Registration ------------------------------------------------------------------

// The functions' entry points and type texts; their names in the sheet,
// descriptions and arguments come from the rules' table (SheetHelp.h).
struct Function {
    // The procedure must be the exported name of an entry point below, and the name must be found
    // by SheetFunctionNamed, otherwise Register refuses the function.
    const char* procedure;
    const wchar_t* typeText;
    std::string_view name;
};

// The first Q is the result and each further Q an argument, all pointers to XLOPER12 values; the
// closing $ marks the function as thread-safe. Seven Qs thus mean six arguments, which must match
// the exported signatures.
constexpr const wchar_t* ForwardType = L"QQQQQQQ$";
constexpr const wchar_t* ReverseType = L"QQQ$";
constexpr const wchar_t* Category = L"VEMRA";
// The host lists a function's argument names in one text, separated by this.
constexpr std::string_view ArgumentSeparator = ",";

const Function Functions[] = {
    {"VemraPercentB", ForwardType, "VEMRA.PERCENTB"},
    {"VemraPercentS", ForwardType, "VEMRA.PERCENTS"},
    {"VemraIR", ForwardType, "VEMRA.IR"},
    {"VemraStatus", ForwardType, "VEMRA.STATUS"},
    {"VemraGlucose", ReverseType, "VEMRA.GLUCOSE"},
    {"VemraInsulin", ReverseType, "VEMRA.INSULIN"},
    {"VemraSpecificInsulin", ReverseType, "VEMRA.SPECIFICINSULIN"},
    {"VemraCPeptide", ReverseType, "VEMRA.CPEPTIDE"},
};

// The user's interface languages, most preferred first ("de-DE", "en-US"),
// as the system keeps them for the user; none when it cannot say.
std::vector<std::string> PreferredUiLanguages() {
    // The first call only asks for the size of the list, the second fills it.
    ULONG count = 0, size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return {};
    std::vector<wchar_t> names(size);
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) return {};
    std::vector<std::string> tags;
    // The list is a run of NUL-terminated names closed by an empty one. For "de-DE" the step is 5
    // + 1 units, which lands on the next name or on the closing NUL.
    for (const wchar_t* name = names.data(); *name; name += std::wcslen(name) + 1) tags.push_back(Utf8(name));
    return tags;
}

// The language of the help texts: the host's interface follows the user's.
vemra::rules::Language HelpLanguage() {
    return vemra::rules::ChooseLanguage(PreferredUiLanguages());
}

// Looks in the process's own executable, not in this library, because the host exports the
// callback there. The result is null in a process that does not export it, and xlAutoOpen then
// gives up.
CallBack12 HostCallBack() {
    return reinterpret_cast<CallBack12>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), CallBackName)));
}

// A host string argument of our own, alive as long as the object.
struct HostText {
    explicit HostText(const std::wstring& text) : units(NewHostString(text)) {
        // No free bit is set: the memory stays with units, which releases it when the object goes.
        value.xltype = TypeStr;
        value.val.str = units.get();
    }
    std::unique_ptr<XChar[]> units;
    XlOper12 value{};
};

XlOper12 NumberValue(double number) {
    XlOper12 value{};
    value.xltype = TypeNum;
    value.val.num = number;
    return value;
}

// Registers one function with its help in the given language. Returns false when the rules' table
// has no entry of that name or the host does not accept the registration.
bool Register(CallBack12 host, XlOper12& module, const Function& function, vemra::rules::Language language) {
    const vemra::rules::SheetFunction* help = vemra::rules::SheetFunctionNamed(function.name);
    if (!help) return false;
    auto translated = [&](auto text) { return Wide(vemra::rules::Translate(language, text)); };
    std::string argumentNames;
    for (const vemra::rules::SheetArgument& argument : help->arguments) {
        if (!argumentNames.empty()) argumentNames.append(ArgumentSeparator);
        argumentNames.append(vemra::rules::Translate(language, argument.label));
    }
    // Each text sits behind its own pointer, so the addresses handed out below stay valid while
    // the vector grows. The vector must outlive the call to the host.
    std::vector<std::unique_ptr<HostText>> texts;
    auto text = [&](const std::wstring& t) {
        texts.push_back(std::make_unique<HostText>(t));
        return &texts.back()->value;
    };
    XlOper12 macroType = NumberValue(1);  // a worksheet function
    // The host reads these by position, so the order is fixed: module, procedure, type text, sheet
    // name, argument names, macro type, category, then the unused shortcut and help topic as empty
    // texts, and the description. One help text per argument follows, so a function with two
    // arguments passes 12 values.
    std::vector<XlOper12*> arguments = {&module,
                                        text(Wide(function.procedure)),
                                        text(function.typeText),
                                        text(Wide(function.name)),
                                        text(Wide(argumentNames)),
                                        &macroType,
                                        text(Category),
                                        text(L""),
                                        text(L""),
                                        text(translated(help->description))};
    for (const vemra::rules::SheetArgument& argument : help->arguments)
        arguments.push_back(text(translated(argument.help)));
    XlOper12 registered{};
    const int code = host(FunctionRegister, static_cast<int>(arguments.size()), arguments.data(), &registered);
    // Both tests are needed: the call can succeed while the registration itself fails, and the
    // host then returns an error value in place of the numeric id.
    return code == ReturnSuccess && (registered.xltype & TypeMask) == TypeNum;
}

}  // namespace

extern "C" {

__declspec(dllexport) int __stdcall xlAutoOpen() {
    const CallBack12 host = HostCallBack();
    if (!host) return 0;
    XlOper12 module{};
    // The host allocates this name, which identifies the add-in in each registration. It has to go
    // back through FunctionFree when the last registration is done.
    if (host(FunctionGetName, 0, nullptr, &module) != ReturnSuccess) return 0;
    bool all = true;
    const vemra::rules::Language language = HelpLanguage();
    // Register stands before && so that it runs for every function even after one has failed. One
    // failure still makes the add-in report 0.
    for (const Function& function : Functions) all = Register(host, module, function, language) && all;
    XlOper12* freed[] = {&module};
    XlOper12 ignored{};
    host(FunctionFree, 1, freed, &ignored);
    return all ? 1 : 0;
}

__declspec(dllexport) int __stdcall xlAutoClose() {
    return 1;
}

__declspec(dllexport) void __stdcall xlAutoFree12(XlOper12* value) {
    if (!value) return;
    // The contents go first, as FreeValue needs the value's type and pointers to find them.
    FreeValue(*value);
    delete value;
}

// The host asks with action 1 for the add-in's display name. Any other action, or none, gets the
// #VALUE! that NewResult starts with.
__declspec(dllexport) XlOper12* __stdcall xlAddInManagerInfo12(XlOper12* action) {
    XlOper12* result = NewResult();
    if (action && (action->xltype & TypeMask) == TypeNum && action->val.num == 1) {
        result->xltype = TypeStr | BitDllFree;
        result->val.str = NewHostString(L"VEMRA worksheet functions");
    }
    return result;
}

// The forward functions differ only in the index they pick: 0, 1 and 2 follow the order in which
// Forward passes its output columns. Each call calculates all of them again, as nothing is kept
// between calls.
__declspec(dllexport) XlOper12* __stdcall VemraPercentB(XlOper12* g, XlOper12* h, XlOper12* k, XlOper12* gu,
                                                        XlOper12* hu, XlOper12* f) {
    return NumberResults(Forward(g, h, k, gu, hu, f), 0);
}

__declspec(dllexport) XlOper12* __stdcall VemraPercentS(XlOper12* g, XlOper12* h, XlOper12* k, XlOper12* gu,
                                                        XlOper12* hu, XlOper12* f) {
    return NumberResults(Forward(g, h, k, gu, hu, f), 1);
}

__declspec(dllexport) XlOper12* __stdcall VemraIR(XlOper12* g, XlOper12* h, XlOper12* k, XlOper12* gu, XlOper12* hu,
                                                  XlOper12* f) {
    return NumberResults(Forward(g, h, k, gu, hu, f), 2);
}

__declspec(dllexport) XlOper12* __stdcall VemraStatus(XlOper12* g, XlOper12* h, XlOper12* k, XlOper12* gu, XlOper12* hu,
                                                      XlOper12* f) {
    return StatusResults(Forward(g, h, k, gu, hu, f));
}

// Indices 0 to 3 of the reverse functions follow the output order in Reverse: glucose, insulin,
// specific insulin, C-peptide. Changing that order means changing these four functions with it.
__declspec(dllexport) XlOper12* __stdcall VemraGlucose(XlOper12* b, XlOper12* s) {
    return NumberResults(Reverse(b, s), 0);
}

__declspec(dllexport) XlOper12* __stdcall VemraInsulin(XlOper12* b, XlOper12* s) {
    return NumberResults(Reverse(b, s), 1);
}

__declspec(dllexport) XlOper12* __stdcall VemraSpecificInsulin(XlOper12* b, XlOper12* s) {
    return NumberResults(Reverse(b, s), 2);
}

__declspec(dllexport) XlOper12* __stdcall VemraCPeptide(XlOper12* b, XlOper12* s) {
    return NumberResults(Reverse(b, s), 3);
}

}  // extern "C"
