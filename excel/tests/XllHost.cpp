// A stand-in for the spreadsheet host, enough to load VEMRA.xll and drive it
// as the host does: it exports the callback entry point, loads the add-in by
// its full path, opens it, records every registration, calls the registered
// functions through their type texts with the values of a case file, hands
// every result back to xlAutoFree12, and closes the add-in.
//
//   vemra_xll_host.exe ADDIN.xll CASES.txt
//
// A case line is the function's name and its arguments, tab-separated; a
// value is n:NUMBER, s:TEXT, e:ERROR, nil (an empty cell), missing (left
// out) or a:ROWS,COLUMNS:VALUE;VALUE;... (a range, row by row). Output lines:
// REGISTER with the registration's texts, RESULT with the case's result in
// the same notation, then checks of what was freed and what was left.
#include "HostText.h"
#include "XlOper12.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vemra::xll;

namespace {

// Text after text. (Written out so that the compiler sees no overlap in the
// library's "literal" + string.)
std::string Joined(std::string first, const std::string& second) {
    first += second;
    return first;
}

// Goes up when the callback hands out a string and down when FunctionFree returns it. wmain
// expects zero once the add-in has opened.
int hostStringsOutstanding = 0;
std::wstring addInPath;
// The registered functions by their names in the sheet: procedure and type text.
std::map<std::wstring, std::pair<std::wstring, std::wstring>> registered;

// Builds the text from the length in the first unit. Anything that is not a string gives an empty
// text, so Record can print every argument without checking it first.
std::wstring TextOf(const XlOper12* value) {
    if (!value || (value->xltype & TypeMask) != TypeStr || !value->val.str) return L"";
    return std::wstring(value->val.str + 1, value->val.str[0]);
}

// Uses malloc because FunctionFree releases with free. These strings must not reach the add-in's
// FreeValue, which uses delete[].
XChar* HostString(const std::wstring& text) {
    auto* units = static_cast<XChar*>(std::malloc((text.size() + 1) * sizeof(XChar)));
    units[0] = static_cast<XChar>(text.size());
    std::copy(text.begin(), text.end(), units + 1);
    return units;
}

void Record(int count, XlOper12** arguments) {
    std::string line = "REGISTER";
    // Starts at 1 to leave out the module's path, which differs from machine to machine and would
    // make the output differ too.
    for (int k = 1; k < count; ++k) {
        const XlOper12* a = arguments[k];
        line += '\t';
        if ((a->xltype & TypeMask) == TypeNum)
            line += std::to_string(static_cast<int>(a->val.num));
        else
            line += Utf8(TextOf(a));
    }
    std::printf("%s\n", line.c_str());
    // Positions 1, 2 and 3 hold the procedure, the type text and the name in the sheet. A second
    // registration of the same name replaces the first.
    registered[TextOf(arguments[3])] = {TextOf(arguments[1]), TextOf(arguments[2])};
}

}  // namespace

// The add-in finds this export by name in the running executable, so it has to be part of the
// program itself and keep the name in CallBackName.
extern "C" __declspec(dllexport) int __stdcall MdCallBack12(int function, int count, XlOper12** arguments,
                                                            XlOper12* result) {
    switch (function) {
        case FunctionGetName:
            // BitXlFree marks the memory as the host's, and the FunctionFree branch below looks
            // for it before it frees anything.
            result->xltype = TypeStr | BitXlFree;
            result->val.str = HostString(addInPath);
            ++hostStringsOutstanding;
            return ReturnSuccess;
        case FunctionRegister:
            // Ten values reach from the module to the description. The check also covers Record,
            // which reads positions 1 to 3.
            if (count < 10) return 1;
            Record(count, arguments);
            result->xltype = TypeNum;
            // The id is the number of names registered so far, so the first function gets 1. The
            // add-in only looks at the type of this value, which must be a number.
            result->val.num = static_cast<double>(registered.size());
            return ReturnSuccess;
        case FunctionFree:
            for (int k = 0; k < count; ++k) {
                XlOper12* value = arguments[k];
                // Only strings that this host made are released and counted; other values pass
                // through untouched. The pointer is cleared so that it no longer leads to freed
                // memory.
                if ((value->xltype & BitXlFree) && (value->xltype & TypeMask) == TypeStr) {
                    std::free(value->val.str);
                    value->val.str = nullptr;
                    --hostStringsOutstanding;
                }
            }
            return ReturnSuccess;
        default:
            return 1;  // not offered by this host
    }
}

namespace {

// ---- Values of the case file ---------------------------------------------------

struct Value {
    // The value passed to the add-in points into strings and items, so the whole object has to
    // live until the call is over.
    XlOper12 oper{};
    std::vector<std::unique_ptr<XChar[]>> strings;
    std::vector<XlOper12> items;
};

// Fills one value that is not an array. Memory for a text goes into strings, which the caller
// keeps: "s:HI" gives the units 2, H, I.
void ParseOne(const std::string& text, XlOper12& oper, std::vector<std::unique_ptr<XChar[]>>& strings) {
    if (text == "nil") {
        oper.xltype = TypeNil;
    } else if (text == "missing") {
        oper.xltype = TypeMissing;
    } else if (text.rfind("n:", 0) == 0) {
        oper.xltype = TypeNum;
        oper.val.num = std::strtod(text.c_str() + 2, nullptr);
    } else if (text.rfind("e:", 0) == 0) {
        oper.xltype = TypeErr;
        oper.val.err = std::atoi(text.c_str() + 2);
    } else {
        const std::wstring wide = Wide(text.substr(2));
        auto units = std::make_unique<XChar[]>(wide.size() + 1);
        units[0] = static_cast<XChar>(wide.size());
        std::copy(wide.begin(), wide.end(), units.get() + 1);
        oper.xltype = TypeStr;
        oper.val.str = units.get();
        // Moving the pointer leaves the units where they are, so the address stored in oper the
        // line before stays valid.
        strings.push_back(std::move(units));
    }
}

std::unique_ptr<Value> Parse(const std::string& text) {
    auto value = std::make_unique<Value>();
    if (text.rfind("a:", 0) != 0) {
        ParseOne(text, value->oper, value->strings);
        return value;
    }
    // For "a:2,1:n:5;nil" the search from position 2 finds the colon at 5. Before it stand 2 rows
    // and 1 column, after it the items n:5 and nil. The number of items has to be rows times
    // columns, because the add-in reads that many, and a text inside an array cannot contain a
    // semicolon.
    const std::size_t colon = text.find(':', 2);
    int rows = 0, columns = 0;
    std::sscanf(text.substr(2, colon - 2).c_str(), "%d,%d", &rows, &columns);
    std::stringstream items(text.substr(colon + 1));
    std::string item;
    while (std::getline(items, item, ';')) {
        value->items.emplace_back();
        ParseOne(item, value->items.back(), value->strings);
    }
    value->oper.xltype = TypeMulti;
    value->oper.val.array.rows = rows;
    value->oper.val.array.columns = columns;
    // Set only after the last item is added, since a growing vector moves its elements and would
    // leave this pointer behind.
    value->oper.val.array.lparray = value->items.data();
    return value;
}

// Writes a result in the notation of the case file, with arrays handled by a call for each
// element. Seventeen significant digits are enough to tell any two doubles apart.
std::string Shown(const XlOper12& value) {
    char number[64];
    switch (value.xltype & TypeMask) {
        case TypeNum:
            std::snprintf(number, sizeof number, "n:%.17g", value.val.num);
            return number;
        case TypeErr:
            return Joined("e:", std::to_string(value.val.err));
        case TypeStr:
            return Joined("s:", Utf8(TextOf(&value)));
        case TypeMulti: {
            std::string out = Joined("a:", std::to_string(value.val.array.rows));
            out += ',';
            out += std::to_string(value.val.array.columns);
            out += ':';
            const int n = value.val.array.rows * value.val.array.columns;
            for (int k = 0; k < n; ++k) {
                if (k) out += ';';
                out += Shown(value.val.array.lparray[k]);
            }
            return out;
        }
        default:
            return Joined("type:", std::to_string(value.xltype));
    }
}

// ---- Calling a function by its type text -------------------------------------------

using Function6 = XlOper12*(__stdcall*)(XlOper12*, XlOper12*, XlOper12*, XlOper12*, XlOper12*, XlOper12*);
using Function2 = XlOper12*(__stdcall*)(XlOper12*, XlOper12*);
using FreeFunction = void(__stdcall*)(XlOper12*);

int failures = 0;

void Fail(const std::string& what) {
    std::printf("FAIL %s\n", what.c_str());
    ++failures;
}

// Calls through the registered type text, so a mismatch between registration and export shows up
// here. "QQQ$" has 4 characters and gives 2 arguments; "QQQQQQQ$" has 8 and gives 6. Arguments
// left out are added to the caller's vector as missing values, so they live as long as the given
// ones. The caller releases the result.
XlOper12* Call(HMODULE addIn, const std::wstring& name, std::vector<std::unique_ptr<Value>>& arguments) {
    const auto found = registered.find(name);
    if (found == registered.end()) {
        Fail(Joined("not registered: ", Utf8(name)));
        return nullptr;
    }
    const auto& [procedure, typeText] = found->second;
    void* entry = reinterpret_cast<void*>(GetProcAddress(addIn, Utf8(procedure).c_str()));
    if (!entry) {
        Fail(Joined("no export ", Utf8(procedure)));
        return nullptr;
    }
    // One Q per argument after the result's, and the thread-safe mark.
    const std::size_t count = typeText.size() - 2;
    while (arguments.size() < count) arguments.push_back(Parse("missing"));
    if (count == 6)
        return reinterpret_cast<Function6>(entry)(&arguments[0]->oper, &arguments[1]->oper, &arguments[2]->oper,
                                                  &arguments[3]->oper, &arguments[4]->oper, &arguments[5]->oper);
    if (count == 2) return reinterpret_cast<Function2>(entry)(&arguments[0]->oper, &arguments[1]->oper);
    Fail(Joined("unexpected type text ", Utf8(typeText)));
    return nullptr;
}

SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    // The cast is needed because the function is declared for the shorter structure; the size
    // passed tells it to fill the extended one, which holds PrivateUsage.
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    return counters.PrivateUsage;
}

// Results of 1,000 rows, made and handed back many times: what xlAutoFree12
// releases does not pile up.
void CheckReleased(HMODULE addIn, FreeFunction release) {
    std::string glucose = "a:1000,1:", hormone = "a:1000,1:";
    for (int k = 0; k < 1000; ++k) {
        glucose += k ? ";n:" : "n:";
        // Glucose runs from 4.0 to 12.9 and the hormone from 30 to 229, so the rows vary while
        // each round repeats the same input.
        glucose += std::to_string(4 + (k % 90) / 10.0);
        hormone += k ? ";n:" : "n:";
        hormone += std::to_string(30 + k % 200);
    }
    SIZE_T before = 0;
    for (int round = 0; round < 400; ++round) {
        // The first 50 rounds let the heap and the library settle, so that their first allocations
        // are not counted as growth.
        if (round == 50) before = PrivateBytes();
        std::vector<std::unique_ptr<Value>> arguments;
        arguments.push_back(Parse(glucose));
        arguments.push_back(Parse(hormone));
        // Even rounds return arrays of numbers, odd rounds arrays of texts, so both the array and
        // the strings inside it are put to the test. Call fills in the four arguments not given.
        XlOper12* result = Call(addIn, round % 2 ? L"VEMRA.STATUS" : L"VEMRA.PERCENTB", arguments);
        if (!result || !(result->xltype & BitDllFree)) {
            Fail("a result not marked for xlAutoFree12");
            return;
        }
        release(result);
    }
    const SIZE_T grown = PrivateBytes() - before;
    std::printf("RELEASED grown=%lu\n", static_cast<unsigned long>(grown));
    // The limit is 4 MiB, or 4,194,304 bytes. If the arrays alone were not released, 350 rounds of
    // 1,000 values at 32 bytes would add 11,200,000 bytes, well above it.
    if (grown > 4u << 20) Fail(Joined("memory grew over 350 rounds, bytes: ", std::to_string(grown)));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vemra_xll_host ADDIN.xll CASES.txt\n");
        return 2;
    }
    // Has to be set before the add-in opens, because the callback answers FunctionGetName with it.
    addInPath = argv[1];
    HMODULE addIn = LoadLibraryW(addInPath.c_str());
    if (!addIn) {
        std::printf("FAIL cannot load the add-in (error %lu)\n", GetLastError());
        return 1;
    }
    auto open = reinterpret_cast<int(__stdcall*)()>(reinterpret_cast<void*>(GetProcAddress(addIn, "xlAutoOpen")));
    auto close = reinterpret_cast<int(__stdcall*)()>(reinterpret_cast<void*>(GetProcAddress(addIn, "xlAutoClose")));
    auto release = reinterpret_cast<FreeFunction>(reinterpret_cast<void*>(GetProcAddress(addIn, "xlAutoFree12")));
    auto info = reinterpret_cast<XlOper12*(__stdcall*)(XlOper12*)>(
        reinterpret_cast<void*>(GetProcAddress(addIn, "xlAddInManagerInfo12")));
    if (!open || !close || !release || !info) {
        std::printf("FAIL an entry point is missing\n");
        return 1;
    }
    if (open() != 1) Fail("xlAutoOpen did not succeed");
    // Checked right after opening, when the add-in has made its registrations and should have
    // returned the module name.
    if (hostStringsOutstanding != 0) Fail("the add-in kept a string the host made");

    // Action 1 asks for the add-in's name; the answer is a result like any other and goes back
    // through release.
    XlOper12 one{};
    one.xltype = TypeNum;
    one.val.num = 1;
    XlOper12* name = info(&one);
    std::printf("INFO\t%s\n", Shown(*name).c_str());
    release(name);

    std::ifstream cases(argv[2]);
    std::string line;
    while (std::getline(cases, line)) {
        if (line.empty()) continue;
        std::stringstream fields(line);
        std::string function, field;
        std::getline(fields, function, '\t');
        std::vector<std::unique_ptr<Value>> arguments;
        while (std::getline(fields, field, '\t')) arguments.push_back(Parse(field));
        XlOper12* result = Call(addIn, Wide(function), arguments);
        if (!result) continue;
        if (!(result->xltype & BitDllFree)) Fail(Joined("a result not marked for xlAutoFree12: ", line));
        // The result is printed before it is released, since its text and array elements are gone
        // afterwards.
        std::printf("RESULT\t%s\t%s\n", line.c_str(), Shown(*result).c_str());
        release(result);
    }
    // Runs while the library is still loaded, as the functions it calls and the release pointer
    // lead into it.
    CheckReleased(addIn, release);
    if (close() != 1) Fail("xlAutoClose did not succeed");
    FreeLibrary(addIn);
    std::printf("DONE failures=%d\n", failures);
    return failures ? 1 : 0;
}
