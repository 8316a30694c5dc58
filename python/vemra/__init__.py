"""%B, %S and IR for whole cohorts: the steady-state model of glucose-insulin
regulation, with the calculator's units, accepted ranges and rounding.

    >>> import vemra
    >>> r = vemra.forward(5.0, 60.0)
    >>> r.percent_b, r.percent_s, r.ir, r.status
    (102.8, 89.2, 1.1, 'ok')

Every row is calculated exactly as ``vemra batch`` calculates a row of a CSV
file. A row that cannot be used (missing, out of range, no solution) gets NaN
results, its code and its status text; it never raises. Large inputs run on
every core with the interpreter lock released; Ctrl-C stops a long call with
KeyboardInterrupt within a fraction of a second.
"""

import math
import numbers
from typing import NamedTuple, Any

import numpy as np

from . import _vemra
from ._version import __version__

__all__ = ["forward", "reverse", "calculate", "summary", "ForwardResult", "ReverseResult", "CODE_OK", "CODE_INPUT_MISSING",
           "CODE_INPUT_OUT_OF_RANGE", "CODE_NOT_A_NUMBER", "__version__"]

# Row codes besides the engine's own: 0 is a result; the input could not be used.
CODE_OK = 0
CODE_INPUT_MISSING = _vemra.CODE_INPUT_MISSING
CODE_INPUT_OUT_OF_RANGE = _vemra.CODE_INPUT_OUT_OF_RANGE
CODE_NOT_A_NUMBER = _vemra.CODE_NOT_A_NUMBER

_GLUCOSE = 0
_ENGLISH = 0
_BATCH_COLUMNS = ["%B", "%S", "IR", "status"]


class ForwardResult(NamedTuple):
    """%B and %S (percent of the healthy reference), IR = 100 / %S, the code
    (0 success; the engine's code, or CODE_INPUT_MISSING, CODE_INPUT_OUT_OF_RANGE
    or CODE_NOT_A_NUMBER for an input that cannot be used) and the status text (``"ok"`` or why there is no
    result, as ``vemra batch`` writes it). Scalars for scalar input, else
    numpy arrays."""
    percent_b: Any
    percent_s: Any
    ir: Any
    code: Any
    status: Any


class ReverseResult(NamedTuple):
    """Steady-state glucose (mmol/l), insulin and specific insulin (pmol/l) and
    C-peptide (nmol/l), with the code and status text of each row."""
    glucose: Any
    insulin: Any
    specific_insulin: Any
    c_peptide: Any
    code: Any
    status: Any


def _pandas():
    try:
        import pandas
        return pandas
    except ImportError:  # pandas is optional; without it nothing can be a Series
        return None


def _is_series(value):
    pd = _pandas()
    return pd is not None and isinstance(value, pd.Series)


# numpy's kinds of dates (datetime64) and durations (timedelta64), whose
# values are counts of time units since an epoch, not measurements.
_TIME_KINDS = "Mm"


def _say(language, key, **values):
    """The package's text of that key in the language, with its values."""
    return _vemra.text(key, language, {name: str(value) for name, value in values.items()})


def _refuse_times(dtype, what, language):
    if dtype.kind in _TIME_KINDS:
        raise TypeError(_say(language, "times", what=what, type=dtype))


def _missing_cell(pd):
    """The test of one cell of a text column for a missing value: None, a
    masked entry, and what pandas takes for missing (NaN, NA, NaT)."""
    if pd is None:
        return lambda v: v is None or v is np.ma.masked
    return lambda v: v is np.ma.masked or (not isinstance(v, str) and pd.isna(v) is True)


def _plain_nans(array):
    """The array with every NaN of a Series as the one plain NaN, as pandas
    hands a Series' missing values out: the bits of a NaN that a text cell's
    reading left (a censored value) are no Series' meaning. The array itself
    when it holds no NaN."""
    nans = np.isnan(array)
    return np.where(nans, np.nan, array) if nans.any() else array


def _column(values, what, decimal, language=_ENGLISH):
    """Values as a float64 array: numbers as they are, None, NaN, NA and the
    masked entries of a masked array missing, a text read as vemra batch reads
    a CSV field with `decimal` as its decimal separator. A column of dates or
    times raises TypeError naming `what`."""
    if np.ma.isMaskedArray(values):
        masked = np.ma.getmaskarray(values)
        return np.where(masked, np.nan, _column(np.ma.getdata(values), what, decimal, language))
    if _is_series(values):
        _refuse_times(values.dtype, what, language)
        if values.dtype.kind in "fiub":
            if isinstance(values.dtype, np.dtype):  # numpy's own: the Series' array itself, not a copy
                return _plain_nans(np.asarray(values.to_numpy(), dtype=np.float64))
            return values.to_numpy(dtype=np.float64, na_value=np.nan)  # the nullable dtypes, whose NA becomes NaN
        values = values.to_numpy()
    if isinstance(values, (list, tuple)) and any(v is np.ma.masked for v in values):
        values = np.asarray(values, dtype=object)  # numbers would take a masked entry for NaN with a warning
    array = np.asarray(values)
    _refuse_times(array.dtype, what, language)
    if array.dtype.kind in "fiub":
        return np.asarray(array, dtype=np.float64)
    missing = _missing_cell(_pandas())
    flat = [None if missing(v) else v for v in array.ravel().tolist()]
    out = np.empty(len(flat), dtype=np.float64)
    _vemra.read_cells(flat, out, decimal)
    return out.reshape(array.shape)


def _aligned(first, second, names, language):
    """Two Series paired by label, as pandas arithmetic pairs them: the union
    of their indexes, with a missing value where one of them lacks a label.
    Anything else is paired by position."""
    if not (_is_series(first) and _is_series(second)) or first.index.equals(second.index):
        return first, second
    if not (first.index.is_unique and second.index.is_unique):
        raise ValueError(_say(language, "series_labels", first=names[0], second=names[1]))
    return first.align(second, join="outer")


def _rows(columns, names, decimal, language):
    """The columns broadcast to one shape, then flattened; `names` say what
    each column is, for a refusal."""
    arrays = [_column(c, name, decimal, language) for c, name in zip(columns, names)]
    try:
        arrays = np.broadcast_arrays(*arrays)
    except ValueError:
        shapes = " and ".join(str(a.shape) for a in arrays)
        raise ValueError(_say(language, "shapes", names=" and ".join(names), shapes=shapes)) from None
    shape = arrays[0].shape
    return shape, [np.ascontiguousarray(a.ravel()) for a in arrays]


def _flag(value, name, language=_ENGLISH):
    if not isinstance(value, (bool, np.bool_)):
        raise TypeError(_say(language, "flag", name=name, value=repr(value)))
    return bool(value)


def _threads(threads, language=_ENGLISH):
    if threads is None:
        return 0
    if isinstance(threads, (bool, np.bool_)) or not isinstance(threads, (int, np.integer)):
        raise TypeError(_say(language, "threads_type", value=repr(threads)))
    if threads < 1:
        raise ValueError(_say(language, "threads_value", value=threads))
    return int(threads)


def _decimal(decimal, language=_ENGLISH):
    """The decimal separator of text cells: "." or ","."""
    if not isinstance(decimal, str):
        raise TypeError(_say(language, "decimal_type", value=repr(decimal)))
    _vemra.check_decimal_separator(decimal, language)
    return decimal


def _language(lang):
    """The number of the language a tag names ("de", "fr", "es", "zh_CN" or
    "zh-CN", "ar", "en"; regional tags such as "de-AT" too); None is English."""
    if lang is None:
        return _ENGLISH
    if not isinstance(lang, str):
        raise TypeError(_say(_ENGLISH, "lang_type", value=repr(lang)))
    return _argument("lang", _vemra.language_named, lang)


def _argument(name, check, *arguments):
    """check(*arguments), with the argument's name before the message of the
    ValueError it raises."""
    try:
        return check(*arguments)
    except ValueError as refusal:
        raise ValueError(f"{name}: {refusal}") from None


def _statuses(index, texts, shape):
    return np.asarray(texts, dtype=object)[index].reshape(shape)


def _hormone_factor(kind, factors, language=_ENGLISH):
    if factors is None:
        return 0.0
    _check_factor_types(factors, language)
    if isinstance(factors, dict):
        if kind not in factors:
            return 0.0
        value = factors[kind]
    else:
        value = factors
    try:
        value = float(value)
    except OverflowError:  # an int beyond every double
        value = math.inf
    quantity = _vemra.hormone_named(kind, language)
    refusal = f"factors: {_vemra.factor_refusal(quantity)}, not {value!r}"
    if not _vemra.is_plausible_factor(quantity, value):
        raise ValueError(refusal)
    return value


def _is_number(value):
    """A real number, which a flag is not."""
    return isinstance(value, numbers.Real) and not isinstance(value, (bool, np.bool_))


def _check_factor_types(factors, language):
    """TypeError unless factors is a number or a dict of hormone kinds to
    numbers; ValueError for a key that is no hormone kind. A text is never
    read as a number here."""
    if _is_number(factors):
        return
    if not isinstance(factors, dict):
        raise TypeError(_say(language, "factors_type", value=repr(factors)))
    for name, value in factors.items():
        if not isinstance(name, str):
            raise TypeError(_say(language, "factors_key", value=repr(name)))
        _argument("factors", _vemra.hormone_named, name, language)
        if not _is_number(value):
            raise TypeError(_say(language, "factor_type", name=repr(name), value=repr(value)))


def _units(quantity, glucose_unit, hormone_unit, language):
    if not isinstance(glucose_unit, str):
        raise TypeError(_say(language, "glucose_unit_type", value=repr(glucose_unit)))
    g = _argument("glucose_unit", _vemra.unit_named, _GLUCOSE, glucose_unit, language)
    if hormone_unit is None:
        h = 0
    elif not isinstance(hormone_unit, str):
        raise TypeError(_say(language, "hormone_unit_type", value=repr(hormone_unit)))
    else:
        h = _argument("hormone_unit", _vemra.unit_named, quantity, hormone_unit, language)
    return g, h


def _quantity(kind, language=_ENGLISH):
    if not isinstance(kind, str):
        raise TypeError(_say(language, "kind_type", value=repr(kind)))
    return _argument("kind", _vemra.hormone_named, kind, language)


def _forward_arrays(glucose, hormone, names, kind, g_unit, h_unit, factors, check_ranges, rounded, threads,
                    decimal, language):
    quantity = _quantity(kind, language)
    factor = _hormone_factor(kind, factors, language)
    shape, (g, h) = _rows((glucose, hormone), names, _decimal(decimal, language), language)
    n = g.shape[0]
    percent_b, percent_s, ir = (np.empty(n) for _ in range(3))
    code, status = np.empty(n, dtype=np.int32), np.empty(n, dtype=np.int32)
    texts = _vemra.forward(g, h, quantity, g_unit, h_unit, factor, _flag(check_ranges, "check_ranges", language),
                           _flag(rounded, "rounded", language), _threads(threads, language), percent_b, percent_s, ir,
                           code, status, language)
    return shape, percent_b, percent_s, ir, code, _statuses(status, texts, (n,))


def forward(glucose, hormone, kind="insulin", *, glucose_unit="mmol/l", hormone_unit=None, factors=None,
            check_ranges=True, rounded=True, threads=None, decimal=".", lang=None):
    """%B, %S and IR from fasting glucose and one fasting hormone.

    glucose, hormone: scalars, lists, numpy arrays (masked arrays too) or
        pandas Series (broadcast against each other; two Series are paired
        by label, as pandas arithmetic pairs them). NaN, None, NA and a
        masked entry are missing values; a text is read as vemra batch reads
        a CSV field. Dates and times (datetime64, timedelta64) are refused
        with TypeError.
    kind: the hormone measured: "insulin", "specific-insulin" or "c-peptide".
    glucose_unit: "mmol/l" (the default) or "mg/dl".
    hormone_unit: "pmol/l" or "µU/ml" ("uU/ml" also) for insulin and specific
        insulin, "nmol/l", "ng/ml" or "pmol/l" (1000 pmol/l = 1 nmol/l) for
        C-peptide; None is the first unit.
    factors: the conversion factor of the hormone's second unit, in first units
        per second unit (6.945 says that 1 µU/ml of insulin is 6.945 pmol/l),
        as a number or a dict such as {"insulin": 6.945}; None or a missing
        key is the calculator's default (below). A factor must lie in its
        hormone's span (below): a factor outside, such as the reciprocal, is a
        slip. Glucose always uses the calculator's fixed factor. Values in the
        first unit or in C-peptide's pmol/l use no factor: pmol/l is converted
        exactly, by moving the decimal point.
    check_ranges: True (the default) gives a value outside the accepted
        ranges (below, both ends accepted) no result and an "out of range"
        status, as the calculator and vemra batch do; False hands every value
        to the model, which still refuses what it cannot compute. True or
        False only.
    rounded: IR to one decimal as the calculator shows it (True, the
        default), or 100 / %S unrounded (False). %B and %S come from the
        model with one decimal.
    threads: how many threads to use (None: every core). The results do not
        depend on it.
    decimal: the decimal separator of the texts among the values: "." (the
        default) or "," ("5,0"). A text with the other separator is no
        number. Numbers, the results and the status texts are the same
        either way.
    lang: the language of the status texts and of the messages of a wrong
        value: a tag such as "de", "fr", "es", "zh_CN", "ar" or "en"
        (regional tags such as "de-AT" too); None (the default) is English,
        whatever the process locale. Numbers keep the point in every
        language, and so does "ok".

    Returns a ForwardResult (scalars for scalar input, arrays otherwise), or a
    pandas DataFrame with columns percent_b, percent_s, ir, code and status
    when a Series came in. A row that cannot be used gets NaN, its code and
    its status text (below). An argument of a wrong type raises TypeError
    (no text is read as a number there); a wrong value raises ValueError,
    naming the argument and the values it takes.
    """
    language = _language(lang)
    glucose, hormone = _aligned(glucose, hormone, ("glucose", "hormone"), language)
    series = next((v for v in (glucose, hormone) if _is_series(v)), None)
    g_unit, h_unit = _units(_quantity(kind, language), glucose_unit, hormone_unit, language)
    shape, percent_b, percent_s, ir, code, status = _forward_arrays(
        glucose, hormone, ("glucose", "hormone"), kind, g_unit, h_unit, factors, check_ranges, rounded, threads,
        decimal, language)
    if series is not None and len(shape) == 1:
        pd = _pandas()
        return pd.DataFrame({"percent_b": percent_b, "percent_s": percent_s, "ir": ir, "code": code,
                             "status": status}, index=series.index)
    return ForwardResult(*_shaped(shape, percent_b, percent_s, ir, code, status))


def _shaped(shape, *arrays):
    if shape == ():
        return [a[0].item() if a.dtype != object else a[0] for a in arrays]
    return [a.reshape(shape) for a in arrays]


def reverse(percent_b, percent_s, *, threads=None, decimal=".", lang=None):
    """Steady-state glucose (mmol/l), insulin and specific insulin (pmol/l)
    and C-peptide (nmol/l) for %B and %S, rounded as vemra batch --reverse
    shows them (0.1; C-peptide 0.01).

    percent_b, percent_s: %B and %S in percent of the healthy reference (100):
        scalars, lists, numpy arrays (masked arrays too) or pandas Series
        (broadcast against each other; two Series are paired by label). NaN,
        None, NA and a masked entry are missing values; a text is read as
        vemra batch reads a CSV field; dates and times raise TypeError. No
        range applies: the model decides which values have a steady state.
    threads: how many threads to use (None: every core). The results do not
        depend on it.
    decimal: the decimal separator of the texts among the values: "." (the
        default) or ",".
    lang: the language of the status texts and of the messages of a wrong
        value: a tag such as "de", "fr", "es", "zh_CN", "ar" or "en"
        (regional tags such as "de-AT" too); None (the default) is English,
        whatever the process locale. Numbers keep the point in every
        language, and so does "ok".

    Returns a ReverseResult, or a DataFrame (glucose, insulin,
    specific_insulin, c_peptide, code, status) when a Series came in. A row
    that cannot be used gets NaN, its code and its status text (below, with
    "%B" and "%S" in the place of the quantities' names). A wrong type raises
    TypeError, a wrong value ValueError.
    """
    language = _language(lang)
    percent_b, percent_s = _aligned(percent_b, percent_s, ("percent_b", "percent_s"), language)
    series = next((v for v in (percent_b, percent_s) if _is_series(v)), None)
    shape, (b, s) = _rows((percent_b, percent_s), ("percent_b", "percent_s"), _decimal(decimal, language), language)
    n = b.shape[0]
    outputs = [np.empty(n) for _ in range(4)]
    code, status = np.empty(n, dtype=np.int32), np.empty(n, dtype=np.int32)
    texts = _vemra.reverse(b, s, _threads(threads, language), *outputs, code, status, language)
    statuses = _statuses(status, texts, (n,))
    if series is not None and len(shape) == 1:
        pd = _pandas()
        names = ["glucose", "insulin", "specific_insulin", "c_peptide"]
        frame = dict(zip(names, outputs))
        frame.update(code=code, status=statuses)
        return pd.DataFrame(frame, index=series.index)
    return ReverseResult(*_shaped(shape, *outputs, code, statuses))


def calculate(df, glucose="Glucose", hormone="Insulin", kind="insulin", *, glucose_unit=None, hormone_unit=None,
              factors=None, check_ranges=True, threads=None, decimal=".", overwrite=False, lang=None):
    """The frame with the columns "%B", "%S", "IR" and "status" appended, as
    vemra batch appends them to a CSV file: one decimal, NaN where a row has
    no result, and the same status texts. The input frame is not changed.

    df: a pandas DataFrame with one row per person.
    glucose, hormone: the names of the glucose and hormone columns, two
        different columns. A column holds numbers, or texts read as vemra
        batch reads a CSV field; NaN, None, NA or an empty text is a missing
        value. A column of dates or times (datetime64, timedelta64) raises
        TypeError.
    kind: the hormone in the hormone column: "insulin", "specific-insulin" or
        "c-peptide".
    glucose_unit: "mmol/l" or "mg/dl"; None takes the unit written in the
        column's name ("Glucose (mg/dl)"), else mmol/l.
    hormone_unit: "pmol/l" or "µU/ml" ("uU/ml" also) for insulin and specific
        insulin, "nmol/l", "ng/ml" or "pmol/l" (1000 pmol/l = 1 nmol/l) for
        C-peptide; None takes the unit written in the column's name
        ("C-peptide (pmol/l)"), else the first unit. A unit given here must
        agree with the one the column's name gives.
    factors: the conversion factor of the hormone's second unit, in first units
        per second unit (6.945 says that 1 µU/ml of insulin is 6.945 pmol/l),
        as a number or a dict such as {"insulin": 6.945}; None or a missing
        key is the calculator's default (below). A factor must lie in its
        hormone's span (below): a factor outside, such as the reciprocal, is a
        slip. Glucose always uses the calculator's fixed factor. A column in
        the first unit or in C-peptide's pmol/l uses no factor.
    check_ranges: True (the default) gives a value outside the accepted
        ranges (below, both ends accepted) no result and an "out of range"
        status, as the calculator and vemra batch do; False hands every value
        to the model, which still refuses what it cannot compute. True or
        False only.
    threads: how many threads to use (None: every core). The results do not
        depend on it.
    decimal: the decimal separator of text columns: "." (the default) or ","
        (a CSV read with sep=";" from a decimal-comma locale holds "5,0").
        The results and the status texts are the same either way.
    overwrite: a frame that has a column "%B", "%S", "IR" or "status"
        already raises ValueError (False, the default), or has them replaced
        (True). True or False only.
    lang: the language of the status texts and of the messages of a wrong
        value: a tag such as "de", "fr", "es", "zh_CN", "ar" or "en"
        (regional tags such as "de-AT" too); None (the default) is English,
        whatever the process locale. Numbers keep the point in every
        language, and so does "ok".

    %B and %S are percent of the healthy reference (100); IR = 100 / %S with
    one decimal. A row that cannot be used gets NaN results and its status
    text (below). An argument of a wrong type raises TypeError; a wrong value
    raises ValueError, naming the argument and the values it takes.
    """
    language = _language(lang)
    pd = _pandas()
    if pd is None or not isinstance(df, pd.DataFrame):
        raise TypeError(_say(language, "frame_type", type=type(df).__name__))
    for argument, name in (("glucose", glucose), ("hormone", hormone)):
        _check_column_name(df, argument, name, language)
    if glucose == hormone:
        raise ValueError(_say(language, "same_column", name=repr(glucose)))
    _check_result_columns(df, _flag(overwrite, "overwrite", language), language)
    quantity = _quantity(kind, language)
    glucose_unit = _unit_of_column(_GLUCOSE, glucose, glucose_unit, language)
    hormone_unit = _unit_of_column(quantity, hormone, hormone_unit, language)
    names = (_say(language, "glucose_column", name=repr(glucose)), _say(language, "hormone_column", name=repr(hormone)))
    _, percent_b, percent_s, ir, _, status = _forward_arrays(
        df[glucose], df[hormone], names, kind, glucose_unit, hormone_unit, factors, check_ranges, True, threads, decimal,
        language)
    out = df.copy()
    # The frame copies each column it is given: each is let go as soon as it
    # is in, so that the next one's copy can take its memory rather than new
    # pages from the system, which cost more than the copy itself.
    columns = [percent_b, percent_s, ir, status]
    del percent_b, percent_s, ir, status
    for name in _BATCH_COLUMNS:
        out[name] = columns.pop(0)
    out.attrs["vemra"] = _on_record(kind, quantity, glucose_unit, hormone_unit, factors)
    return out


_HORMONE_KINDS = ("insulin", "specific-insulin", "c-peptide")


def _on_record(kind, quantity, glucose_unit, hormone_unit, factors):
    """What a result frame records of its run: the version, the hormone, the
    units its columns were read in, the three hormones' factors in force and
    the conversions applied, as vemra batch names them."""
    ranges = _vemra.accepted_ranges()
    in_force = {k: _hormone_factor(k, factors if isinstance(factors, dict) or k == kind else None)
                or ranges[_vemra.hormone_named(k)][4] for k in _HORMONE_KINDS}
    columns = ((_GLUCOSE, glucose_unit, ranges[_GLUCOSE][4]), (quantity, hormone_unit, in_force[kind]))
    return {
        "version": __version__,
        "kind": kind,
        "units": {"glucose": _vemra.unit_texts(_GLUCOSE)[glucose_unit],
                  "hormone": _vemra.unit_texts(quantity)[hormone_unit]},
        "factors": in_force,
        "conversions": [text for text in (_vemra.conversion(q, unit, factor) for q, unit, factor in columns) if text],
    }


def summary(frame, group=None, *, lang=None):
    """The results of calculate summed up as vemra batch --summary sums them
    up, by the same native code, so that both agree to the digit: for "%B",
    "%S" and "IR" over the rows whose status is "ok" (each value as shown,
    with one decimal), n, median, Q1, Q3, min and max; then, with NaN
    statistics, the count n of every other status, most first. Quartiles are
    linear interpolation between order statistics, the default of R and
    numpy.

    frame: a DataFrame with the columns "%B", "%S", "IR" and "status", as
        calculate returns it.
    group: None, or the name of a column: one block per value of that column,
        in the order first seen (a missing value is the group "").
    lang: the language of the messages of a wrong argument (a tag, as for
        calculate); None is English. The statuses are the frame's own.

    Returns a DataFrame with the columns "what" (a measure or a status),
    "measure" (True for %B, %S and IR), "n", "median", "Q1", "Q3", "min" and
    "max", preceded by the group column when there is one.
    """
    language = _language(lang)
    pd = _pandas()
    if pd is None or not isinstance(frame, pd.DataFrame):
        raise TypeError(_say(language, "summary_type", type=type(frame).__name__))
    missing = [name for name in _BATCH_COLUMNS if name not in frame.columns]
    if missing:
        raise ValueError(_say(language, "summary_columns", columns=", ".join(map(repr, missing))))
    groups = None
    if group is not None:
        _check_column_name(frame, "group", group, language)
        absent = _missing_cell(pd)
        groups = ["" if absent(v) else str(v) for v in frame[group].tolist()]
    statuses = ["" if not isinstance(v, str) else v for v in frame["status"].tolist()]
    values = [np.ascontiguousarray(_column(frame[name], repr(name), ".", language)) for name in _BATCH_COLUMNS[:3]]
    rows = _vemra.summary(groups, statuses, *values)
    columns = ["group", "what", "measure", "n", "median", "Q1", "Q3", "min", "max"]
    table = pd.DataFrame(rows, columns=columns)
    if group is None:
        return table.drop(columns="group")
    return table.rename(columns={"group": group})


def _unit_of_column(quantity, column, unit, language):
    """The unit named by the argument or, failing that, by the column's header
    (one the rules know), else the first; the two must not disagree."""
    argument = "glucose_unit" if quantity == _GLUCOSE else "hormone_unit"
    if unit is not None and not isinstance(unit, str):
        raise TypeError(_say(language, "column_unit_type", argument=argument, value=repr(unit)))
    return _argument(argument, _vemra.column_unit, quantity, str(column), unit, argument, language)


def _check_column_name(df, argument, name, language=_ENGLISH):
    """A column's name that the frame has; a list, an array or a Series is
    no name."""
    try:
        present = name in df.columns
    except TypeError:  # unhashable: no column can have it as its name
        raise TypeError(_say(language, "column_name_type", argument=argument, type=type(name).__name__)) from None
    if not present:
        raise ValueError(_say(language, "no_column", name=repr(name)))


def _check_result_columns(df, overwrite, language):
    """Refuses a frame that holds a result column already, unless those are
    to be replaced."""
    present = [name for name in _BATCH_COLUMNS if name in df.columns]
    if present and not overwrite:
        key = "has_result_columns" if len(present) > 1 else "has_result_column"
        raise ValueError(_say(language, key, columns=", ".join(map(repr, present))))


def _rules_help():
    """The accepted ranges, the default factors and every status text, as the
    rules of the native core give them, for the help of forward, reverse and
    calculate."""
    lines = ["", "    Accepted ranges (first unit; both ends accepted), default factors and their spans:"]
    for quantity, (kind, _, first, second, factor, lower, upper) in enumerate(_vemra.accepted_ranges()):
        lines.append(f"        {kind:<17} {lower:g} to {upper:g} {first}; 1 {second} = {factor:g} {first}"
                     f" (factors {_vemra.factor_span(quantity)})")
        for scaled in range(2, len(_vemra.unit_texts(quantity))):
            lines.append(f"        {'':<17} also in {_vemra.unit_texts(quantity)[scaled]}, converted exactly, no "
                         f"factor ({_vemra.conversion(quantity, scaled, factor)})")
    lines += ["", "    Status texts, with their codes:",
              f"        \"ok\": a result (code {CODE_OK})"]
    examples = [(_GLUCOSE_KIND, [None, "?", 1e9], 60.0)]
    examples += [(kind, 5.0, [None, "?", 1e9]) for kind, *_ in _vemra.accepted_ranges()[1:]]
    for kind, glucose, hormone in examples:
        r = forward(glucose, hormone, "insulin" if kind == _GLUCOSE_KIND else kind)
        lines += [f"        \"{text}\" (code {code})" for text, code in zip(r.status, r.code)]
    censored = forward(5.0, ["<20", "HI", "ND"])
    lines += [f"        \"{text}\" (code {code})" for text, code in zip(censored.status, censored.code)]
    lines.append("            and so on: a lab's value outside its measuring range (<N, < N, <=N, >N, > N, >=N, HI, "
                 "LO, High, Low, <LOD, ND; any letter case) gives no number")
    lines.append("        \"no solution (code N)\": the model found no result; N is the engine's code:")
    lines += [f"            {code:>4}  {text}" for code, text in _vemra.result_texts() if code != 0]
    lines.append("        A code 21 below one of these (-23, -25, ...) adds \"after a steady state stopped at its "
                 "iteration limit\".")
    return "\n".join(lines) + "\n"


_GLUCOSE_KIND = "glucose"
_RULES_HELP = _rules_help()
for _documented in (forward, reverse, calculate):
    _documented.__doc__ += _RULES_HELP
del _documented
