# The VEMRA worksheet functions for LibreOffice Calc: the com.sun.star.sheet.AddIn
# service of the interface org.vemra.sheet.XFunctions. Every function hands its
# cells to libvemra's column entry points, which read, check and calculate
# them as `vemra batch` does; this file only turns cells into columns and
# columns back into cells. libvemra keeps its recent calls, so %B, %S, IR and
# the status of the same cells run the model once.
import collections
import ctypes
import math
import os
import platform
import struct
import sys
import threading

import unohelper
from com.sun.star.lang import XServiceInfo, XServiceName
from org.vemra.sheet import XFunctions

# Calc names an add-in's function by this name, a dot and the method's name,
# in capitals, in the files it writes and reads: VEMRA.PERCENTB, the name
# the function has in the sheet and in Excel, so that one .xlsx works in both.
IMPLEMENTATION = "VEMRA"
SERVICES = ("com.sun.star.sheet.AddIn",)

# Calc shows a NaN that carries one of its error numbers as that error.
NO_VALUE_ERROR = 519  # #VALUE!
NUMBER_ERROR = 503  # #NUM!

# libvemra's codes that mean an argument is no usable value (#VALUE!); every
# other failure is a value the rules or the model refuse (#NUM!).
INPUT_MISSING = -101
INVALID_INPUT = -6
BAD_ARGUMENT = -100
VALUE_CODES = frozenset((INPUT_MISSING, INVALID_INPUT, BAD_ARGUMENT))
OK = 0

# The library for the system this office runs on: the extension's own, from
# its lib/ folder, else the system's (a system's bundled extension carries
# none). One .oxt carries the library of each system it serves.
WINDOWS_FOLDERS = {8: "windows-x64", 4: "windows-x86"}  # by the size of a pointer


def _library_names():
    """The bundled library's path below the extension, and the system's name."""
    if sys.platform == "win32":
        return os.path.join("lib", WINDOWS_FOLDERS[struct.calcsize("P")], "vemra.dll"), "vemra.dll"
    return os.path.join("lib", f"linux-{platform.machine()}", "libvemra.so.1"), "libvemra.so.1"


def _error(number):
    return struct.unpack("<d", struct.pack("<Q", 0x7FF8000000000000 | number))[0]


ERRORS = {NO_VALUE_ERROR: _error(NO_VALUE_ERROR), NUMBER_ERROR: _error(NUMBER_ERROR)}


def _load_library():
    here = os.path.dirname(os.path.abspath(__file__))
    bundled, installed = _library_names()
    path = os.path.join(here, bundled)
    lib = ctypes.CDLL(path if os.path.exists(path) else installed)
    d, i, c = ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_char_p)
    lib.vemra_forward_columns.argtypes = [ctypes.c_int, d, c, d, c, c, ctypes.c_int, c, ctypes.c_int, c,
                                          ctypes.c_int, d, ctypes.c_int, ctypes.c_int, d, d, d, i, ctypes.c_char_p]
    lib.vemra_reverse_columns.argtypes = [ctypes.c_int, d, d, d, d, d, d, i, ctypes.c_char_p]
    return lib


_library = None
STATUS_SIZE = 160  # VEMRA_STATUS_SIZE


def library():
    global _library
    if _library is None:
        _library = _load_library()
    return _library


class Refused(Exception):
    """Arguments that give no results at all: two ranges of different shapes."""


def _grid(argument):
    """A cell or a range as (rows, columns, values row by row)."""
    if isinstance(argument, tuple):
        rows = len(argument)
        columns = len(argument[0]) if rows else 0
        return rows, columns, [value for row in argument for value in row]
    return 1, 1, [argument]


def _shape(grids):
    """The shape of the results: that of every argument that is not one cell."""
    shapes = {(rows, columns) for rows, columns, _ in grids if (rows, columns) != (1, 1)}
    if len(shapes) > 1:
        raise Refused()
    return shapes.pop() if shapes else (1, 1)


def _spread(values, count):
    return values if len(values) == count else values * count


def _one_cell_read(grid):
    """A glucose or hormone argument's values, a lone cell read as _lone_value does."""
    rows, columns, values = grid
    return [_lone_value(values[0])] if (rows, columns) == (1, 1) else values


def _blank(value):
    return value is None or value == ""


def _is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


# One value of each kind as the column entry points take it.
def _cell(value):
    """A glucose or hormone cell as (number, text); a blank cell is missing."""
    if isinstance(value, str) and value != "":
        return 0.0, value.encode("utf-8")
    if _is_number(value):
        return float(value), None
    return math.nan, None


def _name(value):
    """A kind or unit; a blank one is the default (None)."""
    if _blank(value):
        return None
    return (value if isinstance(value, str) else repr(value)).encode("utf-8")


def _flagged_number(value):
    """A factor, %B or %S: NaN when blank, an infinity when not a number."""
    if _blank(value):
        return math.nan
    return float(value) if _is_number(value) else math.inf


def _cells(values):
    """Numbers and texts of glucose or hormone cells."""
    texts = (ctypes.c_char_p * len(values))()
    if all(type(value) is float for value in values):  # the usual column: numbers only
        return (ctypes.c_double * len(values))(*values), texts
    numbers = (ctypes.c_double * len(values))()
    for k, value in enumerate(values):
        numbers[k], texts[k] = _cell(value)
    return numbers, texts


def _names(values):
    """Kinds or units: one or one per row."""
    return (ctypes.c_char_p * len(values))(*[_name(value) for value in values]), len(values)


def _numbers(values):
    return (ctypes.c_double * len(values))(*[_flagged_number(value) for value in values])


class Columns:
    """One call's results, row by row, and the shape they are given back in."""

    __slots__ = ("shape", "count", "values", "codes", "statuses", "numbers")

    def __init__(self, shape, values, codes, statuses, numbers=None):
        self.shape, self.values, self.codes, self.statuses = shape, values, codes, statuses
        self.count = shape[0] * shape[1]
        # Rows whose inputs were all numbers: the model refused them (#NUM!)
        # whatever its code, for the reverse has no accepted ranges.
        self.numbers = numbers

    def cells(self, pick):
        rows, columns = self.shape
        if rows == columns == 1:
            return ((pick(0),),)
        return tuple(tuple(pick(r * columns + c) for c in range(columns)) for r in range(rows))

    def shaped(self, values):
        """Values row by row in the call's shape."""
        rows, columns = self.shape
        if columns == 1:
            return tuple((value,) for value in values)
        return tuple(tuple(values[r * columns:(r + 1) * columns]) for r in range(rows))

    def number(self, output):
        if not any(self.codes):  # every row calculated (OK is 0)
            return self.shaped(self.values[output][:self.count])

        def pick(k):
            code = self.codes[k]
            if code == OK:
                return self.values[output][k]
            value_error = code in VALUE_CODES and not (self.numbers and self.numbers[k])
            return ERRORS[NO_VALUE_ERROR if value_error else NUMBER_ERROR]
        return self.cells(pick)

    def status(self):
        def pick(k):
            text = self.statuses[k * STATUS_SIZE:(k + 1) * STATUS_SIZE]
            return text.split(b"\0", 1)[0].decode("utf-8")
        return self.cells(pick)


REFUSED = ((ERRORS[NO_VALUE_ERROR],),)


class _OneRow(threading.local):
    """The buffers of a call of one row, made once per thread (the library
    call lets other threads run): a formula per cell costs no allocation.
    The entry points are called unprototyped, which saves ctypes' argument
    checks: every argument is one of these buffers, of the exact type the
    function takes, or a Python int for an int."""

    def __init__(self):
        lib = library()
        self.forward, self.reverse = lib["vemra_forward_columns"], lib["vemra_reverse_columns"]
        one_double, one_text = ctypes.c_double * 1, ctypes.c_char_p * 1
        self.glucose, self.hormone, self.factor = one_double(), one_double(), one_double()
        self.glucose_text, self.hormone_text = one_text(), one_text()
        self.kind, self.glucose_unit, self.hormone_unit = one_text(), one_text(), one_text()
        self.outputs = [one_double() for _ in range(4)]
        self.code = (ctypes.c_int * 1)()
        self.status = ctypes.create_string_buffer(STATUS_SIZE)

    def results(self, outputs, numbers=None):
        status = self.status.value  # up to its end, which is all a status of one row needs
        return Columns((1, 1), tuple((output[0],) for output in self.outputs[:outputs]), (self.code[0],), status,
                       numbers)


_one_row = None


def _row():
    global _one_row
    if _one_row is None:
        _one_row = _OneRow()
    return _one_row


_RANGE = object()


def _single(cells):
    """The value of a glucose, hormone, %B or %S argument that is one cell, else
    _RANGE."""
    if not isinstance(cells, tuple):
        return cells
    return cells[0][0] if len(cells) == 1 and len(cells[0]) == 1 else _RANGE


def _lone_value(value):
    """Calc hands over an empty cell named alone as 0 (an empty cell of a
    range comes empty); no glucose or hormone is 0, so a lone 0 reads as the
    empty cell it almost always is."""
    return None if isinstance(value, float) and value == 0.0 else value


def _forward_one(glucose, hormone, kind, glucose_unit, hormone_unit, factor):
    row = _row()
    row.glucose[0], row.glucose_text[0] = _cell(_lone_value(glucose))
    row.hormone[0], row.hormone_text[0] = _cell(_lone_value(hormone))
    row.kind[0], row.glucose_unit[0], row.hormone_unit[0] = _name(kind), _name(glucose_unit), _name(hormone_unit)
    row.factor[0] = _flagged_number(factor)
    result = row.forward(1, row.glucose, row.glucose_text, row.hormone, row.hormone_text, row.kind, 1,
                         row.glucose_unit, 1, row.hormone_unit, 1, row.factor, 1, 1, *row.outputs[:3], row.code,
                         row.status)
    if result != OK:
        raise Refused()
    return row.results(3)


def forward(glucose, hormone, kind, glucose_unit, hormone_unit, factor):
    one_glucose, one_hormone = _single(glucose), _single(hormone)
    if one_glucose is not _RANGE and one_hormone is not _RANGE and not any(
            isinstance(a, tuple) for a in (kind, glucose_unit, hormone_unit, factor)):
        return _forward_one(one_glucose, one_hormone, kind, glucose_unit, hormone_unit, factor)
    grids = [_grid(a) for a in (glucose, hormone, kind, glucose_unit, hormone_unit, factor)]
    shape = _shape(grids)
    n = shape[0] * shape[1]
    g_numbers, g_texts = _cells(_spread(_one_cell_read(grids[0]), n))
    h_numbers, h_texts = _cells(_spread(_one_cell_read(grids[1]), n))
    kinds, kind_count = _names(grids[2][2])
    g_units, g_unit_count = _names(grids[3][2])
    h_units, h_unit_count = _names(grids[4][2])
    factors = _numbers(grids[5][2])
    outputs = [(ctypes.c_double * n)() for _ in range(3)]
    codes = (ctypes.c_int * n)()
    statuses = ctypes.create_string_buffer(n * STATUS_SIZE)
    result = library().vemra_forward_columns(n, g_numbers, g_texts, h_numbers, h_texts, kinds, kind_count, g_units,
                                             g_unit_count, h_units, h_unit_count, factors, len(factors), 1,
                                             *outputs, codes, statuses)
    if result != OK:
        raise Refused()
    return Columns(shape, outputs, codes, statuses.raw)


def _reverse_one(percent_b, percent_s):
    row = _row()
    row.glucose[0], row.hormone[0] = _flagged_number(percent_b), _flagged_number(percent_s)
    result = row.reverse(1, row.glucose, row.hormone, *row.outputs, row.code, row.status)
    if result != OK:
        raise Refused()
    return row.results(4, [math.isfinite(row.glucose[0]) and math.isfinite(row.hormone[0])])


def reverse(percent_b, percent_s):
    one_b, one_s = _single(percent_b), _single(percent_s)
    if one_b is not _RANGE and one_s is not _RANGE:
        return _reverse_one(one_b, one_s)
    grids = [_grid(a) for a in (percent_b, percent_s)]
    shape = _shape(grids)
    n = shape[0] * shape[1]
    outputs = [(ctypes.c_double * n)() for _ in range(4)]
    codes = (ctypes.c_int * n)()
    statuses = ctypes.create_string_buffer(n * STATUS_SIZE)
    percent_b, percent_s = _numbers(_spread(grids[0][2], n)), _numbers(_spread(grids[1][2], n))
    result = library().vemra_reverse_columns(n, percent_b, percent_s, *outputs, codes, statuses)
    if result != OK:
        raise Refused()
    numbers = [math.isfinite(percent_b[k]) and math.isfinite(percent_s[k]) for k in range(n)]
    return Columns(shape, outputs, codes, statuses.raw, numbers)


class RecentCells:
    """The last calls' results by their cells, as Calc hands them over, up
    to ROWS rows in all: the %S, IR and status of the cells whose %B was
    asked for come from here, before any cell is turned into a column, also
    when Calc computes a whole column of %B first and then one of %S.
    libvemra keeps its own recent calls for every other caller."""

    ROWS = 20000

    def __init__(self):
        self.calls = collections.OrderedDict()
        self.rows = 0
        self.lock = threading.Lock()  # the calculation runs outside it

    def find(self, arguments, calculate):
        try:
            with self.lock:
                found = self.calls.get(arguments)
                if found is not None:
                    self.calls.move_to_end(arguments)
                    return found
        except TypeError:  # a value that cannot be a key is calculated as it comes
            return calculate(*arguments[1:])
        found = calculate(*arguments[1:])
        with self.lock:
            if arguments not in self.calls:
                self.calls[arguments] = found
                self.rows += found.count
                while self.rows > self.ROWS and len(self.calls) > 1:
                    self.rows -= self.calls.popitem(last=False)[1].count
        return found


_recent = RecentCells()


def _forward_output(pick):
    def function(self, glucose, hormone, kind=None, glucose_unit=None, hormone_unit=None, factor=None):
        try:
            return pick(_recent.find(("forward", glucose, hormone, kind, glucose_unit, hormone_unit, factor), forward))
        except Refused:
            return REFUSED
    return function


def _reverse_output(output):
    def function(self, percent_b, percent_s):
        try:
            return _recent.find(("reverse", percent_b, percent_s), reverse).number(output)
        except Refused:
            return REFUSED
    return function


class Functions(unohelper.Base, XFunctions, XServiceName, XServiceInfo):
    def __init__(self, context):
        self.context = context

    percentB = _forward_output(lambda columns: columns.number(0))
    percentS = _forward_output(lambda columns: columns.number(1))
    ir = _forward_output(lambda columns: columns.number(2))
    status = _forward_output(lambda columns: columns.status())
    glucose = _reverse_output(0)
    insulin = _reverse_output(1)
    specificInsulin = _reverse_output(2)
    cPeptide = _reverse_output(3)

    def getServiceName(self):
        return IMPLEMENTATION

    def getImplementationName(self):
        return IMPLEMENTATION

    def supportsService(self, name):
        return name in SERVICES

    def getSupportedServiceNames(self):
        return SERVICES


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(Functions, IMPLEMENTATION, SERVICES)
