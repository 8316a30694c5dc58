// vemra._vemra: the native half of the Python package. The Python half turns
// whatever came in into contiguous arrays and allocates the outputs; this half
// checks and calculates every row with the interpreter lock released.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Columns.h"
#include "PackageTexts.h"
#include "engine/rules/Language.h"
#include "engine/rules/Quantities.h"
#include "engine/rules/CellRules.h"
#include "engine/rules/ResultText.h"
#include "engine/rules/Summary.h"

namespace {

using vemra::columns::StatusTable;
using vemra::rules::Language;

// The language a call's number names (its value as rules::Language);
// ValueError for another number.
bool LanguageNumbered(int number, Language& language) {
    // Both ends are checked before the cast, which would accept any int. Pseudo serves as the
    // highest number, so a language placed after it in the enum would be refused here.
    if (number < 0 || number > static_cast<int>(Language::Pseudo)) {
        PyErr_SetString(PyExc_ValueError, "unknown language");
        return false;
    }
    language = static_cast<Language>(number);
    return true;
}

// A cell that reads as no number.
constexpr std::string_view NotANumberCell = "?";

// A contiguous buffer of doubles ("d") or 32-bit integers ("i"), released on scope exit.
class Buffer {
public:
    Buffer() = default;
    // A copy would release the same view a second time in its destructor.
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() {
        if (held_) PyBuffer_Release(&view_);
    }
    // Takes the buffer of `object` and checks its element type; on false a Python exception is
    // set, with `what` naming the array in a type error. Call it once per Buffer, since a second
    // call would overwrite a view that was never released.
    bool Get(PyObject* object, char format, bool writable, const char* what) {
        // Contiguity lets the rows be indexed as a flat C array, and the format is needed for the
        // type check below. With PyBUF_WRITABLE a read-only object refuses the request instead of
        // being written to.
        const int flags = PyBUF_C_CONTIGUOUS | PyBUF_FORMAT | (writable ? PyBUF_WRITABLE : 0);
        if (PyObject_GetBuffer(object, &view_, flags) != 0) return false;
        // Set before the type check, so that a view refused there is still released; a failed
        // PyObject_GetBuffer leaves nothing to release.
        held_ = true;
        const std::size_t size = format == 'd' ? sizeof(double) : sizeof(std::int32_t);
        // In the buffer protocol a missing format means unsigned bytes, which the check below
        // refuses.
        const char* f = view_.format ? view_.format : "B";
        // One leading mark is skipped, so "<d" is read as "d"; ">d" keeps its mark and is refused.
        if (f[0] == '<' || f[0] == '=' || f[0] == '@') ++f;
        // The type letter must stand alone, and the item size must fit the C++ type that Doubles
        // or Ints casts to.
        if (f[0] != format || f[1] != '\0' || static_cast<std::size_t>(view_.itemsize) != size) {
            PyErr_Format(PyExc_TypeError, "%s: expected a contiguous array of '%c'", what, format);
            return false;
        }
        return true;
    }
    // The view's len is in bytes, so this counts elements over all dimensions. Call it only after
    // Get has succeeded: an empty view has an item size of 0 to divide by.
    std::size_t Count() const { return static_cast<std::size_t>(view_.len / view_.itemsize); }
    // The pointer is good only as long as this Buffer holds the view. The caller picks Doubles or
    // Ints to match the format given to Get.
    double* Doubles() const { return static_cast<double*>(view_.buf); }
    std::int32_t* Ints() const { return static_cast<std::int32_t*>(view_.buf); }

private:
    Py_buffer view_{};
    bool held_ = false;
};

// Compares each count with the first. The calculations get a single row count, so a shorter array
// would otherwise be read or written past its end.
bool SameCount(const std::vector<const Buffer*>& buffers) {
    for (const Buffer* b : buffers)
        if (b->Count() != buffers.front()->Count()) {
            PyErr_SetString(PyExc_ValueError, "all arrays must have the same length");
            return false;
        }
    return true;
}

// Makes a new list of the table's texts in their order, or gives null with the exception set. It
// creates Python objects, so it must run with the interpreter lock held.
PyObject* TextList(const StatusTable& statuses) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(statuses.Texts().size()));
    if (!list) return nullptr;
    Py_ssize_t k = 0;
    for (const std::string& text : statuses.Texts()) {
        PyObject* item = PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
        if (!item) {
            // Dropping the list also drops the items set so far; slots not yet filled are null,
            // which a list allows when it is freed.
            Py_DECREF(list);
            return nullptr;
        }
        // PyList_SET_ITEM takes over the reference to `item`, so there is no Py_DECREF for it
        // here.
        PyList_SET_ITEM(list, k++, item);
    }
    return list;
}

// Runs call(stopCheck) without the interpreter lock; a caller's mistake
// becomes ValueError. The stop check takes the lock back for a moment and
// runs the signal handlers that are due: when one raises (Ctrl-C raises
// KeyboardInterrupt), the rows stop and the call returns with that exception.
template <class Call>
bool RunUnlocked(Call call) {
    // The message waits here as a C++ string, because a Python exception may not be set while the
    // lock is released.
    std::string error;
    bool failed = false, interrupted = false;
    PyThreadState* thread = PyEval_SaveThread();
    const vemra::columns::StopCheck signalRaised = [&thread] {
        PyEval_RestoreThread(thread);
        // Python runs signal handlers only in its main thread; on any other thread this gives 0
        // and the rows go on.
        const bool raised = PyErr_CheckSignals() != 0;
        // Written back to the captured variable, since the PyEval_RestoreThread at the end must
        // get the state saved last.
        thread = PyEval_SaveThread();
        return raised;
    };
    try {
        call(signalRaised);
    } catch (const vemra::columns::Interrupted&) {
        // The signal handler's exception is already set in the thread state and outlasts the
        // release of the lock, so a note to return false is enough. This catch stands first so
        // that an interruption is not turned into a ValueError.
        interrupted = true;
    } catch (const std::exception& e) {
        // Caught here because a C++ exception must not leave with the lock released, nor pass
        // through Python's C frames.
        error = e.what();
        failed = true;
    }
    // Comes before PyErr_SetString, which needs the lock.
    PyEval_RestoreThread(thread);
    if (failed) PyErr_SetString(PyExc_ValueError, error.c_str());
    return !failed && !interrupted;
}

// Does all work on Python objects first: arguments, buffers, counts and units. Only then are the
// rows calculated without the lock. Results go straight into the caller's five output arrays; the
// returned list holds just the status texts.
PyObject* Forward(PyObject*, PyObject* args) {
    PyObject *glucoseObject, *hormoneObject, *outObjects[5];
    // Only languageNumber has a start value, because it is the one argument after the '|' in the
    // format and keeps its 0 when left out.
    int quantity, glucoseUnit, hormoneUnit, checkRanges, rounded, threads, languageNumber = 0;
    double factor;
    Language language;
    // The compiler does not check the format against the pointers, so a new argument must go into
    // both at the same place. 'p' stores a truth value in an int, so checkRanges and rounded are
    // ints here.
    if (!PyArg_ParseTuple(args, "OOiiidppiOOOOO|i", &glucoseObject, &hormoneObject, &quantity, &glucoseUnit,
                          &hormoneUnit, &factor, &checkRanges, &rounded, &threads, &outObjects[0], &outObjects[1],
                          &outObjects[2], &outObjects[3], &outObjects[4], &languageNumber) ||
        !LanguageNumbered(languageNumber, language))
        return nullptr;
    // Released on every return path, and after the calculation, so the raw pointers taken from
    // them stay valid while the lock is away.
    Buffer glucose, hormone, out[5];
    if (!glucose.Get(glucoseObject, 'd', false, "glucose") || !hormone.Get(hormoneObject, 'd', false, "hormone"))
        return nullptr;
    const char* names[5] = {"percent_b", "percent_s", "ir", "code", "status"};
    // The first three outputs are doubles and the last two 32-bit integers: k = 2 is "ir" with
    // 'd', k = 3 is "code" with 'i'.
    for (int k = 0; k < 5; ++k)
        if (!out[k].Get(outObjects[k], k < 3 ? 'd' : 'i', true, names[k])) return nullptr;
    if (!SameCount({&glucose, &hormone, &out[0], &out[1], &out[2], &out[3], &out[4]})) return nullptr;
    // Checked before the cast below, which would take any int without complaint.
    if (quantity < 1 || quantity > 3) {
        PyErr_SetString(PyExc_ValueError, "unknown hormone");
        return nullptr;
    }

    vemra::columns::ForwardSetup setup;
    setup.hormone = static_cast<vemra::rules::Quantity>(quantity);
    try {
        // Looked up while the lock is still held, so that a refused unit number can set its
        // ValueError directly.
        setup.glucoseUnit = vemra::columns::UnitNumbered(vemra::rules::Quantity::Glucose, glucoseUnit, language);
        setup.hormoneUnit = vemra::columns::UnitNumbered(setup.hormone, hormoneUnit, language);
    } catch (const vemra::columns::ArgumentError& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
        return nullptr;
    }
    setup.hormoneFactor = factor;
    setup.checkRanges = checkRanges != 0;
    setup.rounded = rounded != 0;
    setup.threads = threads;
    setup.language = language;
    const vemra::columns::ForwardRows rows{out[0].Doubles(), out[1].Doubles(), out[2].Doubles(), out[3].Ints(),
                                           out[4].Ints()};
    StatusTable statuses;
    if (!RunUnlocked([&](const vemra::columns::StopCheck& stop) {
            // The stop check exists only inside RunUnlocked, so it joins the setup here and not
            // with the other fields.
            setup.stopRequested = stop;
            vemra::columns::Forward(setup, glucose.Doubles(), hormone.Doubles(), glucose.Count(), rows, statuses);
        }))
        return nullptr;
    return TextList(statuses);
}

// Follows the steps of Forward without units or a factor: two percentages per row go in, and four
// concentrations, a code and a status come out in the caller's arrays.
PyObject* Reverse(PyObject*, PyObject* args) {
    PyObject *bObject, *sObject, *outObjects[6];
    int threads, languageNumber = 0;
    Language language;
    if (!PyArg_ParseTuple(args, "OOiOOOOOO|i", &bObject, &sObject, &threads, &outObjects[0], &outObjects[1],
                          &outObjects[2], &outObjects[3], &outObjects[4], &outObjects[5], &languageNumber) ||
        !LanguageNumbered(languageNumber, language))
        return nullptr;
    Buffer percentB, percentS, out[6];
    if (!percentB.Get(bObject, 'd', false, "percent_b") || !percentS.Get(sObject, 'd', false, "percent_s"))
        return nullptr;
    const char* names[6] = {"glucose", "insulin", "specific_insulin", "c_peptide", "code", "status"};
    // Here four outputs are doubles: k = 3 is "c_peptide" with 'd', k = 4 is "code" with 'i'.
    for (int k = 0; k < 6; ++k)
        if (!out[k].Get(outObjects[k], k < 4 ? 'd' : 'i', true, names[k])) return nullptr;
    // Covers the inputs and all outputs, because the count of percentB alone sets how many rows
    // are calculated.
    if (!SameCount({&percentB, &percentS, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]})) return nullptr;
    const vemra::columns::ReverseRows rows{out[0].Doubles(), out[1].Doubles(), out[2].Doubles(),
                                           out[3].Doubles(), out[4].Ints(),    out[5].Ints()};
    StatusTable statuses;
    if (!RunUnlocked([&](const vemra::columns::StopCheck& stop) {
            vemra::columns::Reverse(percentB.Doubles(), percentS.Doubles(), percentB.Count(), threads, rows, statuses,
                                    stop, language);
        }))
        return nullptr;
    return TextList(statuses);
}

// The package's own text of a key in a language, with its values: a dict of
// str to str.
PyObject* Text(PyObject*, PyObject* args) {
    const char* key;
    int languageNumber;
    PyObject* values;
    Language language;
    if (!PyArg_ParseTuple(args, "siO!", &key, &languageNumber, &PyDict_Type, &values) ||
        !LanguageNumbered(languageNumber, language))
        return nullptr;
    // Holds views, not copies: they point into the UTF-8 form that each str keeps with itself, and
    // the dict keeps those strs alive during the call.
    std::vector<vemra::rules::TextArgument> arguments;
    PyObject *name, *value;
    Py_ssize_t position = 0;
    // PyDict_Next lends its references, so nothing is released here, and the dict must not change
    // during the loop.
    while (PyDict_Next(values, &position, &name, &value)) {
        Py_ssize_t nameSize, valueSize;
        const char* nameText = PyUnicode_AsUTF8AndSize(name, &nameSize);
        // The value is read only if the name could be, so the first failure's exception stands. A
        // key or value that is no str ends the call with TypeError.
        const char* valueText = nameText ? PyUnicode_AsUTF8AndSize(value, &valueSize) : nullptr;
        if (!valueText) return nullptr;
        arguments.push_back({std::string_view(nameText, static_cast<std::size_t>(nameSize)),
                             std::string_view(valueText, static_cast<std::size_t>(valueSize))});
    }
    // An empty optional means that there is no text for the key, which becomes KeyError; an empty
    // text would still be returned as a text.
    const std::optional<std::string> text = vemra::columns::PackageText(key, language, arguments);
    if (!text) {
        PyErr_Format(PyExc_KeyError, "no text '%s'", key);
        return nullptr;
    }
    return PyUnicode_FromStringAndSize(text->data(), static_cast<Py_ssize_t>(text->size()));
}

// The number of the language a tag names ("de", "de-AT", "zh_CN").
PyObject* LanguageNamed(PyObject*, PyObject* args) {
    const char* tag;
    // The "s" format takes only a str, and refuses one with a null character inside, so the tag is
    // a whole C string.
    if (!PyArg_ParseTuple(args, "s", &tag)) return nullptr;
    try {
        // The number is the enum's own value, the same that LanguageNumbered casts back in the
        // other calls.
        return PyLong_FromLong(static_cast<long>(vemra::columns::LanguageNamed(tag)));
    } catch (const vemra::columns::ArgumentError& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
        return nullptr;
    }
}

// Gives the number that forward takes as its quantity. The language matters only for the wording
// of the refusal.
PyObject* HormoneNamed(PyObject*, PyObject* args) {
    const char* name;
    int languageNumber = 0;
    Language language;
    if (!PyArg_ParseTuple(args, "s|i", &name, &languageNumber) || !LanguageNumbered(languageNumber, language))
        return nullptr;
    const auto quantity = vemra::columns::HormoneNamed(name);
    if (!quantity) {
        PyErr_SetString(PyExc_ValueError, vemra::columns::HormoneRefusal(name, language).c_str());
        return nullptr;
    }
    return PyLong_FromLong(static_cast<long>(*quantity));
}

// Turns a unit's text into its number in two steps: UnitNamed finds the unit, ValueUnitNumber
// numbers it. The calls that take such a number turn it back with UnitNumbered.
PyObject* UnitNamed(PyObject*, PyObject* args) {
    int quantity, languageNumber = 0;
    const char* unit;
    Language language;
    if (!PyArg_ParseTuple(args, "is|i", &quantity, &unit, &languageNumber) ||
        !LanguageNumbered(languageNumber, language))
        return nullptr;
    try {
        const auto measured = static_cast<vemra::rules::Quantity>(quantity);
        return PyLong_FromLong(
            vemra::rules::ValueUnitNumber(measured, vemra::columns::UnitNamed(measured, unit, language)));
    } catch (const std::exception& e) {
        // The catch is for std::exception, wider than the ArgumentError of the neighbouring calls,
        // so any standard exception from either step becomes ValueError.
        PyErr_SetString(PyExc_ValueError, e.what());
        return nullptr;
    }
}

PyObject* ColumnUnit(PyObject*, PyObject* args) {
    int quantity;
    const char* header;
    const char* unit;
    const char* argument;
    int languageNumber = 0;
    Language language;
    // The 'z' lets the caller pass None for the unit, which arrives as a null pointer and goes on
    // as an empty optional, distinct from an empty text.
    if (!PyArg_ParseTuple(args, "iszs|i", &quantity, &header, &unit, &argument, &languageNumber) ||
        !LanguageNumbered(languageNumber, language))
        return nullptr;
    try {
        const auto measured = static_cast<vemra::rules::Quantity>(quantity);
        const vemra::rules::ValueUnit chosen = vemra::columns::ColumnUnit(
            measured, header, unit ? std::optional<std::string_view>(unit) : std::nullopt, argument, language);
        return PyLong_FromLong(vemra::rules::ValueUnitNumber(measured, chosen));
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
        return nullptr;
    }
}

// An exception that a bad cell raised and that reading cells lets through:
// a memory error, and whatever is not an Exception (KeyboardInterrupt,
// SystemExit). Any other is the cell's problem, not the call's.
bool MustPropagate() {
    // Call it only while an exception is set. A TypeError is an Exception and no MemoryError, so
    // it gives false; KeyboardInterrupt derives from BaseException alone and gives true.
    return !PyErr_ExceptionMatches(PyExc_Exception) || PyErr_ExceptionMatches(PyExc_MemoryError);
}

// A text cell as a number; a text that has no UTF-8 form (a lone surrogate)
// is no number. False with the exception set when the text could not be read.
bool ReadTextCell(PyObject* item, char decimalSeparator, double& value) {
    Py_ssize_t size;
    const char* text = PyUnicode_AsUTF8AndSize(item, &size);
    if (text) {
        value = vemra::columns::ReadCell(std::string_view(text, static_cast<std::size_t>(size)), decimalSeparator);
        return true;
    }
    // Only an encoding error is about the cell's own text. Any other, such as a memory error,
    // stays set for the caller.
    if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) return false;
    // Must be cleared, because Python raises SystemError when a call returns a result with an
    // exception still set.
    PyErr_Clear();
    // Goes through ReadCell so that this cell gets the very value that an unreadable text gets.
    value = vemra::columns::ReadCell(NotANumberCell);
    return true;
}

// The decimal separator that a caller names, for the argument `decimal`;
// ValueError for any other text.
bool DecimalSeparator(const char* text, char& separator, Language language = Language::English) {
    try {
        // `separator` is written only on success, so callers must return at once on false. The
        // language serves the wording of the refusal.
        separator = vemra::columns::DecimalSeparatorNamed(text, "decimal", language);
        return true;
    } catch (const vemra::columns::ArgumentError& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
        return false;
    }
}

// Lets a caller have the separator refused before there are cells to read; the parsed character is
// dropped, and the answer is None or a ValueError.
PyObject* CheckDecimalSeparator(PyObject*, PyObject* args) {
    const char* text;
    char separator;
    int languageNumber = 0;
    Language language;
    if (!PyArg_ParseTuple(args, "s|i", &text, &languageNumber) || !LanguageNumbered(languageNumber, language) ||
        !DecimalSeparator(text, separator, language))
        return nullptr;
    Py_RETURN_NONE;
}

// Cells of a column that holds text (a CSV read as text, mixed columns):
// numbers stay, blanks and None are missing, a text is read as vemra batch
// reads a field with the given decimal separator, and anything else that
// gives no number is no number.
PyObject* ReadCells(PyObject*, PyObject* args) {
    PyObject *cellsObject, *outObject;
    const char* decimal;
    char separator;
    if (!PyArg_ParseTuple(args, "OOs", &cellsObject, &outObject, &decimal) || !DecimalSeparator(decimal, separator))
        return nullptr;
    Buffer out;
    if (!out.Get(outObject, 'd', true, "out")) return nullptr;
    // Gives a list or tuple back as it is and copies any other iterable into a list. Either way it
    // is a new reference, so every return from here on must drop it.
    PyObject* cells = PySequence_Fast(cellsObject, "cells must be a sequence");
    if (!cells) return nullptr;
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(cells);
    // The loop writes `out` by the index of the cell, so a shorter array must be refused before it
    // starts.
    if (static_cast<std::size_t>(n) != out.Count()) {
        Py_DECREF(cells);
        PyErr_SetString(PyExc_ValueError, "all arrays must have the same length");
        return nullptr;
    }
    PyObject** items = PySequence_Fast_ITEMS(cells);
    for (Py_ssize_t k = 0; k < n; ++k) {
        PyObject* item = items[k];
        double value;
        // Texts are sorted out first because PyFloat_AsDouble refuses a str, which would turn
        // "1.5" into a cell that is no number.
        if (PyUnicode_Check(item)) {
            if (!ReadTextCell(item, separator, value)) {
                Py_DECREF(cells);
                return nullptr;
            }
        } else if (item == Py_None) {
            // Read as an empty cell, so None and an empty text end in the same value.
            value = vemra::columns::ReadCell("");
        } else {
            // Takes floats, ints and objects that convert themselves through __float__ or
            // __index__.
            value = PyFloat_AsDouble(item);
            // -1.0 is also a proper value, so it means failure only together with a set exception.
            if (value == -1.0 && PyErr_Occurred()) {
                if (MustPropagate()) {
                    Py_DECREF(cells);
                    return nullptr;
                }
                // The cell's own failure ends here: an int too large for a double raises
                // OverflowError, is marked as no number, and the loop goes on.
                PyErr_Clear();
                value = vemra::columns::ReadCell(NotANumberCell);
            }
        }
        // Written cell by cell, so when a later cell ends the call with an exception, the earlier
        // ones are already in the caller's array.
        out.Doubles()[k] = value;
    }
    Py_DECREF(cells);
    Py_RETURN_NONE;
}

// The quantity a number names, or a ValueError.
bool QuantityNumbered(int number, vemra::rules::Quantity& quantity) {
    // Checked before the cast, so the rule lookups that follow get a quantity that exists.
    if (!vemra::rules::IsQuantity(number)) {
        PyErr_SetString(PyExc_ValueError, "unknown quantity");
        return false;
    }
    quantity = static_cast<vemra::rules::Quantity>(number);
    return true;
}

PyObject* IsPlausibleFactor(PyObject*, PyObject* args) {
    int number;
    double factor;
    vemra::rules::Quantity quantity;
    if (!PyArg_ParseTuple(args, "id", &number, &factor) || !QuantityNumbered(number, quantity)) return nullptr;
    return PyBool_FromLong(vemra::rules::IsPlausibleFactor(quantity, factor));
}

// Returns the refusal as a text and raises nothing about a factor itself; ValueError comes only
// for an unknown quantity number.
PyObject* FactorRefusal(PyObject*, PyObject* args) {
    int number;
    vemra::rules::Quantity quantity;
    if (!PyArg_ParseTuple(args, "i", &number) || !QuantityNumbered(number, quantity)) return nullptr;
    const std::string text = vemra::rules::FactorRefusal(quantity);
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

PyObject* FactorSpan(PyObject*, PyObject* args) {
    int number;
    vemra::rules::Quantity quantity;
    if (!PyArg_ParseTuple(args, "i", &number) || !QuantityNumbered(number, quantity)) return nullptr;
    const std::string text = vemra::rules::FactorSpanText(quantity);
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// Appends a new reference to the list and lets it go; on failure (entry
// null, or no room) drops both and says false.
bool AppendNew(PyObject* list, PyObject* entry) {
    const bool appended = entry && PyList_Append(list, entry) == 0;
    // PyList_Append takes a reference of its own, unlike PyList_SET_ITEM, so this one is dropped
    // on success as well. The X form allows for a null entry.
    Py_XDECREF(entry);
    if (!appended) Py_DECREF(list);
    return appended;
}

// The calculator's quantities as the help texts describe them: (kind, name in
// status texts, first unit, second unit, default factor, lower, upper), the
// range in the first unit, both ends accepted. Glucose's kind is "glucose".
PyObject* AcceptedRanges(PyObject*, PyObject*) {
    PyObject* list = PyList_New(0);
    if (!list) return nullptr;
    for (const vemra::rules::QuantityRule& rule : vemra::rules::QuantityRules) {
        const std::string_view kind = rule.optionName.empty() ? std::string_view("glucose") : rule.optionName;
        // Each "s#" takes a pointer and a length, because a string_view need not end in a zero.
        // The lengths must be Py_ssize_t, as PY_SSIZE_T_CLEAN lays down, and varargs would not
        // convert them.
        PyObject* entry =
            Py_BuildValue("(s#s#s#s#ddd)", kind.data(), static_cast<Py_ssize_t>(kind.size()), rule.batchName.data(),
                          static_cast<Py_ssize_t>(rule.batchName.size()), rule.firstUnit.data(),
                          static_cast<Py_ssize_t>(rule.firstUnit.size()), rule.secondUnit.data(),
                          static_cast<Py_ssize_t>(rule.secondUnit.size()), rule.defaultFactor, rule.lower, rule.upper);
        // AppendNew has already dropped the list on failure, so a Py_DECREF here would be one too
        // many.
        if (!AppendNew(list, entry)) return nullptr;
    }
    return list;
}

// The engine's result codes that have a text of their own, with that text:
// [(0, "success"), (-2, ...), ...]. Composed codes are left out.
PyObject* ResultTexts(PyObject*, PyObject*) {
    PyObject* list = PyList_New(0);
    if (!list) return nullptr;
    for (const auto& [code, text] : vemra::rules::NamedResults()) {
        PyObject* entry = Py_BuildValue("(is#)", code, text.data(), static_cast<Py_ssize_t>(text.size()));
        if (!AppendNew(list, entry)) return nullptr;
    }
    return list;
}

// The conversion a column in `unit` of the quantity goes through with
// `factor`, as batch records it; "" for the first unit.
PyObject* Conversion(PyObject*, PyObject* args) {
    int number, unit;
    double factor;
    vemra::rules::Quantity quantity;
    if (!PyArg_ParseTuple(args, "iid", &number, &unit, &factor) || !QuantityNumbered(number, quantity)) return nullptr;
    try {
        // Inside the try because an unknown unit number throws, and must reach Python as
        // ValueError.
        const vemra::rules::ValueUnit chosen = vemra::columns::UnitNumbered(quantity, unit);
        const std::string text = vemra::rules::ConversionText({&vemra::rules::RuleFor(quantity), chosen, factor});
        return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    } catch (const vemra::columns::ArgumentError& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
        return nullptr;
    }
}

// The texts of a quantity's units, in the order of their numbers: its two
// units, then its scaled units ("pmol/l" for C-peptide).
PyObject* UnitTexts(PyObject*, PyObject* args) {
    int number;
    vemra::rules::Quantity quantity;
    if (!PyArg_ParseTuple(args, "i", &number) || !QuantityNumbered(number, quantity)) return nullptr;
    PyObject* list = PyList_New(0);
    if (!list) return nullptr;
    for (const vemra::rules::NamedValueUnit& unit : vemra::rules::ValueUnitsOf(quantity))
        if (!AppendNew(list, PyUnicode_FromStringAndSize(unit.text.data(), static_cast<Py_ssize_t>(unit.text.size()))))
            return nullptr;
    return list;
}

// A text of a list, which must be a str.
bool ListText(PyObject* list, Py_ssize_t k, std::string_view& text) {
    // The item is borrowed and the macro checks nothing: `list` must be a list and `k` within its
    // size, which Summary makes sure of before its loop. The view in `text` lives as long as the
    // str does.
    PyObject* item = PyList_GET_ITEM(list, k);
    Py_ssize_t size;
    const char* data = PyUnicode_Check(item) ? PyUnicode_AsUTF8AndSize(item, &size) : nullptr;
    if (!data) {
        // An item that is no str got here without an exception, so one is set; a str that could
        // not be encoded keeps the exception it raised.
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "groups and statuses must be texts");
        return false;
    }
    text = std::string_view(data, static_cast<std::size_t>(size));
    return true;
}

// The summary table of rows: groups and statuses (lists of str, groups
// possibly None), %B, %S and IR (arrays of 'd'). A list of (group, what,
// is_measure, n, median, q1, q3, min, max).
PyObject* Summary(PyObject*, PyObject* args) {
    PyObject *groups, *statuses, *valueObjects[3];
    // "O!" makes sure that statuses is a list. Groups may also be None, so its type is checked by
    // hand below.
    if (!PyArg_ParseTuple(args, "OO!OOO", &groups, &PyList_Type, &statuses, &valueObjects[0], &valueObjects[1],
                          &valueObjects[2]))
        return nullptr;
    Buffer values[3];
    for (int k = 0; k < 3; ++k)
        if (!values[k].Get(valueObjects[k], 'd', false, vemra::rules::SummaryMeasures[k].data())) return nullptr;
    if (!SameCount({&values[0], &values[1], &values[2]})) return nullptr;
    const auto n = static_cast<Py_ssize_t>(values[0].Count());
    // PyList_Check has to come before PyList_GET_SIZE, which reads any object as if it were a
    // list.
    if (PyList_GET_SIZE(statuses) != n ||
        (groups != Py_None && (!PyList_Check(groups) || PyList_GET_SIZE(groups) != n))) {
        PyErr_SetString(PyExc_ValueError, "all arrays must have the same length");
        return nullptr;
    }
    vemra::rules::CohortSummary summary;
    for (Py_ssize_t k = 0; k < n; ++k) {
        // With None for the groups, `group` stays an empty view on every row, so all rows are
        // added under the same empty group.
        std::string_view group, status;
        if ((groups != Py_None && !ListText(groups, k, group)) || !ListText(statuses, k, status)) return nullptr;
        summary.Add(group, status, values[0].Doubles()[k], values[1].Doubles()[k], values[2].Doubles()[k]);
    }
    PyObject* list = PyList_New(0);
    if (!list) return nullptr;
    for (const vemra::rules::SummaryRow& row : summary.Table()) {
        // "N" takes over the new reference from PyBool_FromLong, where "O" would leak one per row.
        // "K" reads an unsigned long long, hence the cast of the count.
        PyObject* entry =
            Py_BuildValue("(s#s#NKddddd)", row.group.data(), static_cast<Py_ssize_t>(row.group.size()), row.what.data(),
                          static_cast<Py_ssize_t>(row.what.size()), PyBool_FromLong(row.measure),
                          static_cast<unsigned long long>(row.n), row.median, row.q1, row.q3, row.min, row.max);
        if (!AppendNew(list, entry)) return nullptr;
    }
    return list;
}

// The functions as Python sees them. The METH_NOARGS ones get null as their second argument and so
// parse nothing; the row of nulls ends the table.
PyMethodDef Methods[] = {
    {"forward", Forward, METH_VARARGS, "Rows of glucose and hormone into %B, %S, IR, code and status."},
    {"reverse", Reverse, METH_VARARGS, "Rows of %B and %S into the four steady-state concentrations."},
    {"language_named", LanguageNamed, METH_VARARGS, "The number of the language a tag names."},
    {"text", Text, METH_VARARGS, "The package's own text of a key in a language, with its values."},
    {"hormone_named", HormoneNamed, METH_VARARGS, "The quantity number of a hormone kind."},
    {"unit_named", UnitNamed, METH_VARARGS, "The number of a unit of a quantity (0, 1; 2 for a scaled unit)."},
    {"unit_texts", UnitTexts, METH_VARARGS, "The texts of a quantity's units, in the order of their numbers."},
    {"column_unit", ColumnUnit, METH_VARARGS, "The unit a column is read in, by its header and the caller's unit."},
    {"read_cells", ReadCells, METH_VARARGS, "Cells of a text column as numbers, with a decimal separator."},
    {"check_decimal_separator", CheckDecimalSeparator, METH_VARARGS, "Refuses a decimal separator other than . or ,"},
    {"is_plausible_factor", IsPlausibleFactor, METH_VARARGS, "Whether a factor lies in its quantity's span."},
    {"factor_refusal", FactorRefusal, METH_VARARGS, "What refuses a factor outside its quantity's span."},
    {"factor_span", FactorSpan, METH_VARARGS, "A quantity's span of factors, as a text."},
    {"accepted_ranges", AcceptedRanges, METH_NOARGS, "The quantities, their units, factors and accepted ranges."},
    {"result_texts", ResultTexts, METH_NOARGS, "The engine's result codes with their texts."},
    {"conversion", Conversion, METH_VARARGS, "The conversion of a column's unit, as batch records it."},
    {"summary", Summary, METH_VARARGS, "The summary table of result rows, as batch --summary gives it."},
    {nullptr, nullptr, 0, nullptr},
};

// Python keeps a pointer to this definition, so it must outlive the module, as a static object
// does. The size of -1 says that the module has no state of its own per interpreter and cannot be
// loaded in sub-interpreters.
PyModuleDef Module = {
    PyModuleDef_HEAD_INIT,
    "_vemra",
    "Native core of the vemra package.",
    -1,
    Methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

// The import system finds this function by its name, PyInit_ followed by the module's name, so it
// stands outside the unnamed namespace and must change together with "_vemra" above.
PyMODINIT_FUNC PyInit__vemra(void) {
    PyObject* module = PyModule_Create(&Module);
    if (!module) return nullptr;
    // The engine's own codes become module constants, so Python code need not repeat their values.
    // A failed addition has set an exception; the half-built module is dropped and the import
    // fails with it.
    if (PyModule_AddIntConstant(module, "CODE_INPUT_MISSING", vemra::ResultInputMissing) != 0 ||
        PyModule_AddIntConstant(module, "CODE_INPUT_OUT_OF_RANGE", vemra::ResultInputOutOfRange) != 0 ||
        PyModule_AddIntConstant(module, "CODE_NOT_A_NUMBER", vemra::ResultInvalidInput) != 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
