// Loads vemra.dll as another program's runtime does, by its full path and its
// functions by their names, and runs the cases of a file through its column
// entry points, all forward rows in one call and all reverse rows in another,
// so that whole columns, texts and statuses cross the library's boundary.
//
//   vemra_dll_probe.exe VEMRA.DLL CASES.txt
//
// A case line is tab-separated: "forward", glucose, hormone, kind, glucose
// unit, hormone unit, factor; or "reverse", %B, %S. A value is n:NUMBER (a
// number cell), s:TEXT (a text cell) or empty (missing); a kind or unit is
// its text, empty for the default. Output: VERSION and the library's version,
// then one FORWARD or REVERSE line per case with the row's code, its values
// (%.17g) and its status.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int StatusSize = 160;  // VEMRA_STATUS_SIZE
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double NotANumber = std::numeric_limits<double>::infinity();

using VersionCall = const char* (*)();
using ForwardColumnsCall = int (*)(int, const double*, const char* const*, const double*, const char* const*,
                                   const char* const*, int, const char* const*, int, const char* const*, int,
                                   const double*, int, int, double*, double*, double*, int*, char*);
using ReverseColumnsCall = int (*)(int, const double*, const double*, double*, double*, double*, double*, int*, char*);

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t')) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

std::string Field(const std::vector<std::string>& fields, size_t k) {
    return k < fields.size() ? fields[k] : "";
}

// A cell as a column holds it: a number, or a text, or neither (missing).
struct Cells {
    std::vector<double> numbers;
    std::vector<std::string> texts;
    std::vector<bool> isText;

    void Add(const std::string& value) {
        bool text = value.rfind("s:", 0) == 0;
        numbers.push_back(value.rfind("n:", 0) == 0 ? std::stod(value.substr(2)) : NaN);
        texts.push_back(text ? value.substr(2) : "");
        isText.push_back(text);
    }
    std::vector<const char*> Pointers() const {
        std::vector<const char*> pointers;
        for (size_t k = 0; k < texts.size(); ++k) pointers.push_back(isText[k] ? texts[k].c_str() : nullptr);
        return pointers;
    }
};

// Kinds and units: a text each, null for the default.
struct Names {
    std::vector<std::string> texts;

    std::vector<const char*> Pointers() const {
        std::vector<const char*> pointers;
        for (const auto& text : texts) pointers.push_back(text.empty() ? nullptr : text.c_str());
        return pointers;
    }
};

// A factor or a %B or %S: NaN when missing, an infinity when not a number.
double Number(const std::string& value) {
    if (value.empty()) return NaN;
    if (value.rfind("n:", 0) == 0) return std::stod(value.substr(2));
    return NotANumber;
}

std::string Shown(double value) {
    if (std::isnan(value)) return "nan";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string Status(const std::vector<char>& statuses, size_t k) {
    return std::string(statuses.data() + k * StatusSize).substr(0, StatusSize);
}

void Print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

template <typename Call>
Call Find(HMODULE library, const char* name) {
    auto found = reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    if (!found) std::fprintf(stderr, "FAIL vemra.dll exports no %s\n", name);
    return found;
}

int RunForward(ForwardColumnsCall call, const std::vector<std::vector<std::string>>& rows) {
    Cells glucose, hormone;
    Names kinds, glucoseUnits, hormoneUnits;
    std::vector<double> factors;
    for (const auto& row : rows) {
        glucose.Add(Field(row, 1));
        hormone.Add(Field(row, 2));
        kinds.texts.push_back(Field(row, 3));
        glucoseUnits.texts.push_back(Field(row, 4));
        hormoneUnits.texts.push_back(Field(row, 5));
        factors.push_back(Number(Field(row, 6)));
    }
    int n = static_cast<int>(rows.size());
    std::vector<double> percentB(n), percentS(n), ir(n);
    std::vector<int> codes(n);
    std::vector<char> statuses(static_cast<size_t>(n) * StatusSize);
    auto glucoseTexts = glucose.Pointers(), hormoneTexts = hormone.Pointers();
    auto kindTexts = kinds.Pointers(), glucoseUnitTexts = glucoseUnits.Pointers();
    auto hormoneUnitTexts = hormoneUnits.Pointers();
    int result = call(n, glucose.numbers.data(), glucoseTexts.data(), hormone.numbers.data(), hormoneTexts.data(),
                      kindTexts.data(), n, glucoseUnitTexts.data(), n, hormoneUnitTexts.data(), n, factors.data(), n, 1,
                      percentB.data(), percentS.data(), ir.data(), codes.data(), statuses.data());
    for (int k = 0; k < n; ++k)
        Print("FORWARD\t" + std::to_string(codes[k]) + "\t" + Shown(percentB[k]) + "\t" + Shown(percentS[k]) + "\t" +
              Shown(ir[k]) + "\t" + Status(statuses, k));
    return result;
}

int RunReverse(ReverseColumnsCall call, const std::vector<std::vector<std::string>>& rows) {
    std::vector<double> percentB, percentS;
    for (const auto& row : rows) {
        percentB.push_back(Number(Field(row, 1)));
        percentS.push_back(Number(Field(row, 2)));
    }
    int n = static_cast<int>(rows.size());
    std::vector<double> glucose(n), insulin(n), specificInsulin(n), cPeptide(n);
    std::vector<int> codes(n);
    std::vector<char> statuses(static_cast<size_t>(n) * StatusSize);
    int result = call(n, percentB.data(), percentS.data(), glucose.data(), insulin.data(), specificInsulin.data(),
                      cPeptide.data(), codes.data(), statuses.data());
    for (int k = 0; k < n; ++k)
        Print("REVERSE\t" + std::to_string(codes[k]) + "\t" + Shown(glucose[k]) + "\t" + Shown(insulin[k]) + "\t" +
              Shown(specificInsulin[k]) + "\t" + Shown(cPeptide[k]) + "\t" + Status(statuses, k));
    return result;
}

}  // namespace

int main(int count, char** arguments) {
    if (count != 3) {
        std::fprintf(stderr, "usage: vemra_dll_probe.exe VEMRA.DLL CASES.txt\n");
        return 2;
    }
    HMODULE library = LoadLibraryA(arguments[1]);
    if (!library) {
        std::fprintf(stderr, "FAIL cannot load %s (error %lu)\n", arguments[1], GetLastError());
        return 1;
    }
    auto version = Find<VersionCall>(library, "vemra_version");
    auto forward = Find<ForwardColumnsCall>(library, "vemra_forward_columns");
    auto reverse = Find<ReverseColumnsCall>(library, "vemra_reverse_columns");
    if (!version || !forward || !reverse) return 1;

    std::vector<std::vector<std::string>> forwardRows, reverseRows;
    std::ifstream cases(arguments[2], std::ios::binary);
    for (std::string line; std::getline(cases, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto fields = Fields(line);
        if (fields.empty()) continue;
        (fields[0] == "reverse" ? reverseRows : forwardRows).push_back(fields);
    }
    Print(std::string("VERSION\t") + version());
    int status = 0;
    if (!forwardRows.empty() && RunForward(forward, forwardRows) != 0) status = 1;
    if (!reverseRows.empty() && RunReverse(reverse, reverseRows) != 0) status = 1;
    FreeLibrary(library);
    return status;
}
