"""The installed vemra package against the vemra command line: the same
digits, codes and status texts, on one core and on all."""
import importlib.metadata
import json
import math
import os
import random
import signal
import subprocess
import sys
import time
import warnings
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pandas as pd
import pytest

import vemra

CLI = os.environ["VEMRA_CLI"]
KINDS = ["insulin", "specific-insulin", "c-peptide"]
# Hormone values in the first unit, inside the calculator's accepted ranges.
HORMONE_SPAN = {"insulin": (20, 400), "specific-insulin": (20, 300), "c-peptide": (0.2, 3.5)}


def cli_json(*args):
    out = subprocess.run([CLI, "--json", *map(str, args)], capture_output=True, text=True)
    return json.loads(out.stdout)


def same(a, b):
    return (math.isnan(a) and math.isnan(b)) or a == b


def test_installed_not_the_tree():
    assert "site-packages" in vemra.__file__


@pytest.mark.skipif(os.environ.get("VEMRA_INSTALLED_FROM") != "sdist", reason="installed from the wheel")
def test_installed_from_source_carries_its_own_minpack():
    """Compiled from the source distribution, the extension needs no MINPACK
    library and the package brings none."""
    folder = os.path.dirname(vemra.__file__)
    (extension,) = [n for n in os.listdir(folder) if n.startswith("_vemra")]
    assert not [n for n in os.listdir(folder) if "minpack" in n]
    dump = subprocess.run(["objdump", "-p", os.path.join(folder, extension)], capture_output=True, text=True,
                          check=True).stdout
    needed = [line.split()[1] for line in dump.splitlines() if line.strip().startswith("NEEDED")]
    assert needed and not [n for n in needed if "minpack" in n]


@pytest.mark.skipif("VEMRA_PROJECT_VERSION" not in os.environ, reason="VEMRA_PROJECT_VERSION names no version")
def test_version_is_the_project_version():
    assert vemra.__version__ == importlib.metadata.version("vemra") == os.environ["VEMRA_PROJECT_VERSION"]


def test_metadata_states_the_licence():
    metadata = importlib.metadata.metadata("vemra")
    assert metadata["License"] == "BSD-3-Clause"
    assert "License :: OSI Approved :: BSD License" in metadata.get_all("Classifier")
    licences = [f.name for f in importlib.metadata.files("vemra") if f.parent.name.endswith(".dist-info")]
    assert "LICENSE" in licences
    assert any("minpack" in name.lower() for name in licences), licences  # the wheel's or the sources' MINPACK


def test_reference_case():
    r = vemra.forward(5.0, 60.0)
    assert (r.percent_b, r.percent_s, r.ir, r.code, r.status) == (102.8, 89.2, 1.1, 0, "ok")


def generated_inputs():
    rng = random.Random(15)
    cases = []
    for kind in KINDS:
        low, high = HORMONE_SPAN[kind]
        decimals = 2 if kind == "c-peptide" else 1
        for _ in range(100):
            cases.append((kind, round(rng.uniform(3, 25), 1), round(rng.uniform(low, high), decimals)))
    return cases


@pytest.mark.parametrize("kind", KINDS)
def test_digit_for_digit_with_vemra_forward(kind):
    cases = [(g, h) for k, g, h in generated_inputs() if k == kind]
    glucose, hormone = zip(*cases)
    r = vemra.forward(list(glucose), list(hormone), kind)
    with ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        answers = list(pool.map(lambda case: cli_json("forward", *case, "--hormone", kind), cases))
    for k, ((g, h), expected) in enumerate(zip(cases, answers)):
        assert r.code[k] == expected["code"], (g, h)
        if expected["code"] == 0:
            assert (r.percent_b[k], r.percent_s[k], r.ir[k]) == (expected["percentB"], expected["percentS"],
                                                                 expected["ir"]), (g, h)
            assert r.status[k] == "ok"
        else:
            assert math.isnan(r.percent_b[k]) and r.status[k] == f"no solution (code {expected['code']})"


def test_reverse_matches_vemra_reverse():
    pairs = [(100, 100), (50, 200), (180, 40.5), (0, 100)]
    r = vemra.reverse([b for b, _ in pairs], [s for _, s in pairs])
    for k, (b, s) in enumerate(pairs):
        expected = cli_json("reverse", b, s)
        assert r.code[k] == expected["code"]
        if expected["code"] == 0:
            got = (r.glucose[k], r.insulin[k], r.specific_insulin[k], r.c_peptide[k])
            assert got == tuple(expected[n] for n in ("glucose", "insulin", "specificInsulin", "cPeptide"))


ROW_PROBLEMS = [
    # name, glucose, hormone, kind, code, status
    ("glucose NaN", float("nan"), 60, "insulin", vemra.CODE_INPUT_MISSING, "glucose missing"),
    ("glucose None", None, 60, "insulin", vemra.CODE_INPUT_MISSING, "glucose missing"),
    ("hormone NaN", 5.0, float("nan"), "c-peptide", vemra.CODE_INPUT_MISSING, "C-peptide missing"),
    ("glucose infinite", float("inf"), 60, "insulin", vemra.CODE_NOT_A_NUMBER, "glucose not a number"),
    ("hormone text", 5.0, "abc", "insulin", vemra.CODE_NOT_A_NUMBER, "insulin not a number"),
    ("glucose low", 2.9, 60, "insulin", vemra.CODE_INPUT_OUT_OF_RANGE, "glucose out of range 3-25 mmol/l"),
    ("specific insulin high", 5.0, 300.1, "specific-insulin", vemra.CODE_INPUT_OUT_OF_RANGE,
     "specific insulin out of range 20-300 pmol/l"),
    ("C-peptide low", 5.0, 0.19, "c-peptide", vemra.CODE_INPUT_OUT_OF_RANGE,
     "C-peptide out of range 0.2-3.5 nmol/l"),
    ("glucose first", float("nan"), float("nan"), "insulin", vemra.CODE_INPUT_MISSING, "glucose missing"),
    ("hormone with a lone surrogate", 5.0, "6\ud8000", "insulin", vemra.CODE_NOT_A_NUMBER, "insulin not a number"),
]


@pytest.mark.parametrize("name,glucose,hormone,kind,code,status", ROW_PROBLEMS, ids=[c[0] for c in ROW_PROBLEMS])
def test_a_bad_row_among_good_ones(name, glucose, hormone, kind, code, status):
    good_g, good_h = 5.0, {"insulin": 60, "specific-insulin": 60, "c-peptide": 0.6}[kind]
    r = vemra.forward([good_g, glucose, good_g], [good_h, hormone, good_h], kind)
    assert list(r.code) == [0, code, 0]
    assert list(r.status) == ["ok", status, "ok"]
    assert math.isnan(r.percent_b[1]) and math.isnan(r.percent_s[1]) and math.isnan(r.ir[1])
    assert not math.isnan(r.percent_b[0]) and r.percent_b[0] == r.percent_b[2]


def test_range_check_can_be_left_to_the_model():
    r = vemra.forward([2.5, -1.0], [60, 60], check_ranges=False)
    assert r.code[0] == 0 and r.status[0] == "ok"
    assert list(r.status)[1] == "no solution (code -6)"


UNIT_CASES = [
    # name, keyword arguments, the same calculation in first units
    ("glucose in mg/dl", dict(glucose=90, hormone=60, glucose_unit="mg/dl"), dict(glucose=90 * 0.0555, hormone=60)),
    ("insulin in µU/ml", dict(glucose=5, hormone=10, hormone_unit="µU/ml"), dict(glucose=5, hormone=10 * 6.945)),
    ("insulin in uU/ml", dict(glucose=5, hormone=10, hormone_unit="uU/ml"), dict(glucose=5, hormone=10 * 6.945)),
    ("insulin factor as number", dict(glucose=5, hormone=10, hormone_unit="µU/ml", factors=6.0),
     dict(glucose=5, hormone=60)),
    ("specific insulin factor by name",
     dict(glucose=5, hormone=10, kind="specific-insulin", hormone_unit="µU/ml", factors={"specific-insulin": 7.0}),
     dict(glucose=5, hormone=70, kind="specific-insulin")),
    ("factor of another hormone ignored",
     dict(glucose=5, hormone=10, hormone_unit="µU/ml", factors={"c-peptide": 1.0}),
     dict(glucose=5, hormone=10 * 6.945)),
    ("C-peptide in ng/ml", dict(glucose=5, hormone=2, kind="c-peptide", hormone_unit="ng/ml"),
     dict(glucose=5, hormone=2 * 0.333, kind="c-peptide")),
    # In pmol/l, the digits of the value in nmol/l; read as nmol/l, 330 would be out of range. No factor applies.
    ("C-peptide in pmol/l", dict(glucose=5, hormone=330, kind="c-peptide", hormone_unit="pmol/l"),
     dict(glucose=5, hormone=0.33, kind="c-peptide")),
    ("C-peptide in pmol/l as text", dict(glucose=5, hormone="1234.5", kind="c-peptide", hormone_unit="PMOL/L"),
     dict(glucose=5, hormone=1.2345, kind="c-peptide")),
    ("C-peptide in pmol/l takes no factor",
     dict(glucose=5, hormone=330, kind="c-peptide", hormone_unit="pmol/l", factors={"c-peptide": 0.5}),
     dict(glucose=5, hormone=0.33, kind="c-peptide")),
]


@pytest.mark.parametrize("name,given,expected", UNIT_CASES, ids=[c[0] for c in UNIT_CASES])
def test_units_and_factors(name, given, expected):
    assert vemra.forward(**given) == vemra.forward(**expected)


def test_range_message_in_the_second_unit():
    r = vemra.forward(5.0, 57.6, hormone_unit="µU/ml")
    assert (r.code, r.status) == (vemra.CODE_INPUT_OUT_OF_RANGE, "insulin out of range 2.88-57.5 µU/ml")


KINDS_ALLOWED = '"insulin", "specific-insulin" or "c-peptide"'
BAD_ARGUMENTS = [
    # name, keyword arguments, the exception, a pattern its message holds
    ("unknown kind", dict(kind="glucagon"), ValueError, f"kind: .*{KINDS_ALLOWED}"),
    ("kind not a text", dict(kind=1), TypeError, "kind"),
    ("unknown glucose unit", dict(glucose_unit="mg"), ValueError, 'glucose_unit: .*"mmol/l" or "mg/dl"'),
    ("glucose unit not a text", dict(glucose_unit=1), TypeError, "glucose_unit"),
    ("hormone unit of another hormone", dict(kind="c-peptide", hormone_unit="uU/ml"), ValueError,
     'hormone_unit: .*"nmol/l", "ng/ml" or "pmol/l"'),
    ("hormone unit not a text", dict(hormone_unit=b"pmol/l"), TypeError, "hormone_unit"),
    ("zero factor", dict(factors=0), ValueError, "factors"),
    ("negative factor", dict(factors={"insulin": -1}), ValueError, "factors"),
    ("factor not a number", dict(factors={"insulin": "x"}), TypeError, "factors"),
    ("factor a text that reads as a number", dict(factors={"insulin": "6.0"}), TypeError,
     r"factors\['insulin'\] must be a number, not '6.0'"),
    ("factor of another hormone a text", dict(factors={"c-peptide": "0.333"}), TypeError, r"factors\['c-peptide'\]"),
    ("factor a text alone", dict(factors="6.0"), TypeError, "factors"),
    ("factor a flag", dict(factors={"insulin": True}), TypeError, "factors"),
    ("factors in a list", dict(factors=[6.0]), TypeError, "factors"),
    ("factors keyed by a number", dict(factors={1: 6.0}), TypeError, "hormone kind"),
    ("factor of no hormone", dict(factors={"glucose": 1}), ValueError, f"factors: .*'glucose'.*{KINDS_ALLOWED}"),
    ("smallest factor", dict(factors=5e-324), ValueError, "factors"),
    ("huge factor", dict(factors={"insulin": 1e308}), ValueError, "factors"),
    ("factor beyond every double", dict(factors=10**400), ValueError, "factors"),
    ("factor just above the span", dict(factors=1.000001e6), ValueError, "factors"),
    ("insulin factor just below its span", dict(factors=2.3149), ValueError, "from 2.315 to 20.835"),
    ("insulin factor just above its span", dict(factors={"insulin": 20.836}), ValueError, "usual value is 6.945"),
    ("reciprocal insulin factor", dict(factors=1 / 6.945), ValueError, "factors: The conversion factor for insulin"),
    ("reciprocal C-peptide factor", dict(kind="c-peptide", factors={"c-peptide": 3.003}), ValueError,
     r"from 0\.111 to 0\.999 \(nmol/l per ng/ml\); the usual value is 0\.333, not 3\.003"),
    ("specific insulin factor just above its span", dict(kind="specific-insulin", factors=20.551), ValueError,
     "20.55"),
    ("no threads", dict(threads=0), ValueError, "threads"),
    ("threads not whole", dict(threads=2.0), TypeError, "threads"),
    ("lengths differ", dict(glucose=[5, 6, 7], hormone=[60, 70]), ValueError,
     r"glucose and hormone must have the same shape.*\(3,\) and \(2,\)"),
    ("check_ranges None", dict(check_ranges=None), TypeError, "check_ranges"),
    ("check_ranges a text", dict(check_ranges="False"), TypeError, "check_ranges"),
    ("check_ranges a number", dict(check_ranges=0), TypeError, "check_ranges"),
    ("rounded None", dict(rounded=None), TypeError, "rounded"),
    ("rounded a list", dict(rounded=[True]), TypeError, "rounded"),
    ("unknown decimal separator", dict(decimal=";"), ValueError, 'decimal must be "." or ","'),
    ("decimal separator by name", dict(decimal="comma"), ValueError, "decimal"),
    ("decimal separator not a text", dict(decimal=b","), TypeError, "decimal"),
]


@pytest.mark.parametrize("name,arguments,raised,named", BAD_ARGUMENTS, ids=[c[0] for c in BAD_ARGUMENTS])
def test_a_bad_argument_raises(name, arguments, raised, named):
    call = dict(glucose=5.0, hormone=60.0)
    call.update(arguments)
    with pytest.raises(raised, match=named) as caught:
        vemra.forward(**call)
    assert type(caught.value) is raised


def test_flags_of_numpy_are_flags():
    assert vemra.forward(2.5, 60.0, check_ranges=np.bool_(False)).status == "ok"
    assert vemra.forward(5.0, 60.0, rounded=np.bool_(False)).ir != 1.1


SPAN_ENDS = [
    # kind, second unit, the span's ends, a laboratory's factor inside
    ("insulin", "µU/ml", 2.315, 20.835, 6.0),
    ("specific-insulin", "µU/ml", 2.28, 20.55, 6.85),
    ("c-peptide", "ng/ml", 0.111, 0.999, 0.333),
]


@pytest.mark.parametrize("kind,unit,lowest,highest,inside", SPAN_ENDS, ids=[c[0] for c in SPAN_ENDS])
def test_factors_at_the_ends_of_their_span_are_taken(kind, unit, lowest, highest, inside):
    for factor in (lowest, highest, inside):
        expected = vemra.forward(5.0, 3 * factor if kind == "c-peptide" else 10 * factor, kind)
        assert vemra.forward(5.0, 3.0 if kind == "c-peptide" else 10.0, kind, hormone_unit=unit,
                             factors={kind: factor}) == expected, factor


class FloatRaises:
    """A cell whose number cannot be had."""

    def __init__(self, error):
        self.error = error

    def __float__(self):
        raise self.error


CELL_ERRORS = [
    # name, what the cell's __float__ raises, what the call raises (None: the row is no number)
    ("ValueError", ValueError("no number"), None),
    ("TypeError", TypeError("no number"), None),
    ("KeyboardInterrupt", KeyboardInterrupt(), KeyboardInterrupt),
    ("MemoryError", MemoryError(), MemoryError),
]


@pytest.mark.parametrize("name,error,raised", CELL_ERRORS, ids=[c[0] for c in CELL_ERRORS])
def test_an_exception_from_a_cell(name, error, raised):
    cells = [5.0, FloatRaises(error)]
    if raised:
        with pytest.raises(raised):
            vemra.forward(cells, 60.0)
    else:
        assert list(vemra.forward(cells, 60.0).status) == ["ok", "glucose not a number"]


PRIVATE_CALLS = [
    ("unit_named", lambda q: vemra._vemra.unit_named(q, "mg/dl")),
    ("column_unit", lambda q: vemra._vemra.column_unit(q, "Glucose (mg/dl)", None, "glucose_unit")),
]


@pytest.mark.parametrize("name,call", PRIVATE_CALLS, ids=[c[0] for c in PRIVATE_CALLS])
@pytest.mark.parametrize("quantity", [-1, 4, 9])
def test_private_helpers_refuse_a_quantity_that_is_none(name, call, quantity):
    with pytest.raises(ValueError, match="quantity"):
        call(quantity)


ALIGNMENT_CASES = [
    # name, glucose (values, labels), hormone (values, labels), the pairs by label
    ("same labels in another order", ([5.0, 8.6], ["a", "b"]), ([95.0, 60.0], ["b", "a"]),
     {"a": (5.0, 60.0), "b": (8.6, 95.0)}),
    ("a label that one of them lacks", ([5.0, 8.6], ["a", "b"]), ([95.0, 70.0], ["b", "c"]),
     {"a": (5.0, math.nan), "b": (8.6, 95.0), "c": (math.nan, 70.0)}),
    ("the same index", ([5.0, 8.6], ["b", "a"]), ([60.0, 95.0], ["b", "a"]), {"b": (5.0, 60.0), "a": (8.6, 95.0)}),
]


@pytest.mark.parametrize("name,glucose,hormone,pairs", ALIGNMENT_CASES, ids=[c[0] for c in ALIGNMENT_CASES])
def test_two_series_are_paired_by_label(name, glucose, hormone, pairs):
    out = vemra.forward(pd.Series(glucose[0], index=glucose[1]), pd.Series(hormone[0], index=hormone[1]))
    assert sorted(out.index) == sorted(pairs)
    for label, (g, h) in pairs.items():
        alone = vemra.forward(g, h)
        assert out.loc[label, "status"] == alone.status, label
        assert same(out.loc[label, "percent_b"], alone.percent_b), label


def test_reverse_pairs_two_series_by_label():
    out = vemra.reverse(pd.Series([100.0, 50.0], index=["x", "y"]), pd.Series([200.0, 100.0], index=["y", "x"]))
    assert out.loc["x", "glucose"] == vemra.reverse(100.0, 100.0).glucose
    assert out.loc["y", "glucose"] == vemra.reverse(50.0, 200.0).glucose


def test_series_with_repeated_labels_that_differ_are_refused():
    with pytest.raises(ValueError, match="index"):
        vemra.forward(pd.Series([5.0, 6.0], index=["a", "a"]), pd.Series([60.0, 70.0], index=["a", "b"]))


# A call far longer than the test waits: two million rows, every one different.
LONG_CALL = """
import numpy as np, vemra
n = 2_000_000
glucose, hormone = np.linspace(3.0, 25.0, n), np.linspace(20.0, 400.0, n)
print("calling", flush=True)
try:
    vemra.{call}
    print("finished", flush=True)
except KeyboardInterrupt:
    print("KeyboardInterrupt", flush=True)
"""


@pytest.mark.parametrize("call", ["forward(glucose, hormone, threads=2)", "forward(glucose, hormone, threads=1)",
                                  "reverse(glucose * 8, hormone, threads=1)"],
                         ids=["forward on two threads", "forward on one thread", "reverse"])
def test_ctrl_c_stops_a_long_call(call):
    child = subprocess.Popen([sys.executable, "-c", LONG_CALL.format(call=call)], stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "calling\n"
        time.sleep(1)  # well inside the call
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=20)
    finally:
        child.kill()
        child.wait()
    assert out == "KeyboardInterrupt\n"


def test_shapes_follow_the_input():
    r = vemra.forward(5.0, np.array([[60.0, 70.0], [80.0, 90.0]]))
    assert r.percent_b.shape == (2, 2) and r.status.shape == (2, 2)
    assert r.percent_b[0, 0] == 102.8


def test_unrounded_ir_on_request():
    r = vemra.forward(5.0, 60.0, rounded=False)
    assert r.ir == 100 / r.percent_s and r.ir != 1.1


def test_missing_values_of_pandas_are_missing():
    for column in [pd.Series([5.0, None], dtype="Float64"), pd.Series(["5.0", pd.NA], dtype=object)]:
        r = vemra.forward(column, 60.0)
        assert list(r["status"]) == ["ok", "glucose missing"]


def test_every_nan_of_a_float_series_is_missing():
    # A NaN whose bits are those a censored text cell reads as: a Series of
    # floats hands it out as missing, as it does every NaN, and the Series'
    # own array, handed on without a copy, must not say otherwise.
    marks = np.empty(2)
    vemra._vemra.read_cells(["<20", "HI"], marks, ".")
    r = vemra.calculate(pd.DataFrame({"Glucose": [5.0, 5.0, 5.0], "Insulin": np.append(marks, 60.0)}))
    assert list(r["status"]) == ["insulin missing", "insulin missing", "ok"]


MASKED = np.ma.masked_array([5.0, 5.0, 8.6], mask=[False, True, False])
MASKED_CASES = [
    # name, the call, the status of its second row
    ("forward, masked glucose", lambda: vemra.forward(MASKED, [60, 70, 95]), "glucose missing"),
    ("forward, masked hormone", lambda: vemra.forward(5.0, MASKED * 10), "insulin missing"),
    ("forward, masked texts", lambda: vemra.forward(np.ma.masked_array(["5", "5", "8.6"], mask=[0, 1, 0]), 60),
     "glucose missing"),
    ("forward, a masked entry in a list", lambda: vemra.forward([5.0, np.ma.masked, 8.6], 60), "glucose missing"),
    ("forward, a masked table", lambda: vemra.forward(np.ma.masked_array([[5.0, 5.0, 8.6]], mask=[[0, 1, 0]]), 60),
     "glucose missing"),
    ("reverse, masked %S", lambda: vemra.reverse(100, MASKED * 20), "%S missing"),
]


@pytest.mark.parametrize("name,call,status", MASKED_CASES, ids=[c[0] for c in MASKED_CASES])
def test_a_masked_entry_is_missing(name, call, status):
    data_before = MASKED.data.copy()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        r = call()
    statuses = np.ravel(r.status)
    assert list(statuses)[1] == status and np.ravel(r.code)[1] == vemra.CODE_INPUT_MISSING
    assert list(statuses)[0] == list(statuses)[2] == "ok"
    np.testing.assert_array_equal(MASKED.data, data_before)


def test_a_masked_scalar_is_missing():
    assert vemra.forward(np.ma.masked, 60.0).status == "glucose missing"


DATES = np.array(["2024-03-01", "2024-03-02"], dtype="datetime64[D]")
TIME_CASES = [
    # name, the call, the column that the refusal names and the start of the type it names
    ("forward, glucose of dates", lambda: vemra.forward(DATES, 60.0), "glucose", "datetime64[D]"),
    ("forward, hormone of durations", lambda: vemra.forward(5.0, np.array([60, 70], dtype="timedelta64[s]")),
     "hormone", "timedelta64[s]"),
    ("forward, a Series of dates with a time zone",
     lambda: vemra.forward(pd.Series(pd.to_datetime(DATES).tz_localize("UTC")), 60.0), "glucose",
     "datetime64[ns, UTC"),
    ("forward, one date", lambda: vemra.forward(DATES[0], 60.0), "glucose", "datetime64[D]"),
    ("reverse, durations", lambda: vemra.reverse(pd.Series(pd.to_timedelta([1, 2], unit="D")), 100.0),
     "percent_b", "timedelta64"),
    ("calculate, a column of dates",
     lambda: vemra.calculate(pd.DataFrame({"Drawn": DATES, "Insulin": [60.0, 70.0]}), "Drawn"),
     "the glucose column 'Drawn'", "datetime64"),
    ("forward, masked dates", lambda: vemra.forward(np.ma.masked_array(DATES, mask=[0, 1]), 60.0), "glucose",
     "datetime64[D]"),
]


@pytest.mark.parametrize("name,call,column,dtype", TIME_CASES, ids=[c[0] for c in TIME_CASES])
def test_dates_and_times_are_refused(name, call, column, dtype):
    with pytest.raises(TypeError) as caught:
        call()
    assert str(caught.value).startswith(f"{column} holds dates or times ({dtype}")


DECIMAL_CASES = [
    # name, the texts, the decimal separator, the statuses
    ("commas", ["5,0", " 8,6 ", "-3,0", ""], ",", ["ok", "ok", "glucose out of range 3-25 mmol/l", "glucose missing"]),
    ("a point where commas are", ["5,0", "5.0"], ",", ["ok", "glucose not a number"]),
    ("a comma where points are", ["5.0", "5,0"], ".", ["ok", "glucose not a number"]),
    ("thousands are no decimals", ["5,000.0"], ",", ["glucose not a number"]),
]


@pytest.mark.parametrize("name,texts,decimal,statuses", DECIMAL_CASES, ids=[c[0] for c in DECIMAL_CASES])
def test_texts_with_a_decimal_separator(name, texts, decimal, statuses):
    r = vemra.forward(texts, 60.0, decimal=decimal)
    assert list(r.status) == statuses
    for k, text in enumerate(texts):
        if statuses[k] == "ok":
            assert r.percent_b[k] == vemra.forward(float(text.replace(",", ".")), 60.0).percent_b


def assert_same_rows(a, b):
    for field, x, y in zip(a._fields, a, b):
        np.testing.assert_array_equal(x, y, err_msg=field)


def test_a_decimal_separator_leaves_numbers_alone():
    assert_same_rows(vemra.forward(5.0, [60, "95,5"], decimal=","), vemra.forward(5.0, [60, 95.5]))
    assert_same_rows(vemra.reverse(["100,0", 50], [100, 200], decimal=","), vemra.reverse([100.0, 50], [100, 200]))


def test_series_in_frame_out():
    index = pd.Index(["a", "b"], name="patient")
    out = vemra.forward(pd.Series([5.0, 30.0], index=index), pd.Series([60.0, 60.0], index=index))
    assert list(out.columns) == ["percent_b", "percent_s", "ir", "code", "status"]
    assert out.index.equals(index)
    assert out.loc["a", "percent_b"] == 102.8 and out.loc["b", "status"] == "glucose out of range 3-25 mmol/l"
    rev = vemra.reverse(pd.Series([100.0]), pd.Series([100.0]))
    assert list(rev.columns) == ["glucose", "insulin", "specific_insulin", "c_peptide", "code", "status"]


COHORT = """id,Glucose,Insulin,note
1,5.0,60,reference
2,,60,no glucose
3,5.5,abc,text
4,2.9,60,low
5,24.9,399,high
6,8.6,95,
7,5.0,,no insulin
8,4.2,21.5,
9,-3,60,negative
10,12.25,180.05,
11,5.0,< 20,below the measuring range
12,HI,60,above the measuring range
13,6.1,nd,not detected
"""


@pytest.mark.parametrize("extra", [[], ["--hormone-unit", "µU/ml"], ["--any-range"],
                                   ["--delimiter", ";", "--decimal", "comma"]],
                         ids=["defaults", "insulin in µU/ml", "any range", "decimal commas"])
def test_calculate_adds_what_vemra_batch_adds(tmp_path, extra):
    commas = "--decimal" in extra
    delimiter = ";" if commas else ","
    source = tmp_path / "cohort.csv"
    source.write_text(COHORT.replace(",", ";").replace(".", ",") if commas else COHORT)
    target = tmp_path / "out.csv"
    subprocess.run([CLI, "batch", str(source), "-o", str(target), "--hormone", "insulin", *extra], check=True,
                   capture_output=True)
    batch = pd.read_csv(target, dtype=str, keep_default_na=False, sep=delimiter)

    frame = pd.read_csv(source, sep=delimiter)  # a column of decimal commas is read as texts
    before = frame.copy()
    options = {}
    if "--hormone-unit" in extra:
        options["hormone_unit"] = "µU/ml"
    if "--any-range" in extra:
        options["check_ranges"] = False
    if commas:
        options["decimal"] = ","
    out = vemra.calculate(frame, "Glucose", "Insulin", "insulin", **options)

    pd.testing.assert_frame_equal(frame, before)
    assert list(out.columns) == list(frame.columns) + ["%B", "%S", "IR", "status"]
    assert list(out["status"]) == list(batch["status"])
    for column in ["%B", "%S", "IR"]:
        expected = [float(v.replace(",", ".")) if v else math.nan for v in batch[column]]
        assert all(same(a, b) for a, b in zip(out[column], expected)), column


def test_censored_texts_get_the_status_batch_gives_them():
    r = vemra.forward(["<3", "5.0", "5.0"], ["60", "> 400", "Low"])
    assert list(r.status) == ["glucose below the measuring range (<3)", "insulin above the measuring range (>400)",
                              "insulin below the measuring range (Low)"]
    assert list(r.code) == [vemra.CODE_INPUT_OUT_OF_RANGE] * 3
    assert np.isnan(r.percent_b).all()


def _batch_summary(errors):
    """The measure lines of vemra batch --summary, per group: {(group, measure): [n, median, Q1, Q3, min, max]}."""
    table, group = {}, ""
    for line in errors.splitlines():
        if line.startswith("note = "):
            group = line[len("note = "):].replace("(blank)", "")
        elif line[:2] in ("%B", "%S", "IR"):
            n, median, quartiles, low, high = line[2:].split()
            q1, q3 = quartiles.split("-") if quartiles != "-" else ("-", "-")
            table[(group, line[:2])] = [int(n)] + [math.nan if v == "-" else float(v) for v in (median, q1, q3,
                                                                                                   low, high)]
    return table


def test_summary_is_the_table_of_vemra_batch(tmp_path):
    source = tmp_path / "cohort.csv"
    source.write_text(COHORT)
    done = subprocess.run([CLI, "batch", str(source), "-o", str(tmp_path / "out.csv"), "--group", "note"],
                          check=True, capture_output=True, text=True)
    out = vemra.calculate(pd.read_csv(source, keep_default_na=False), "Glucose", "Insulin")
    table = vemra.summary(out, group="note")
    assert list(table.columns) == ["note", "what", "measure", "n", "median", "Q1", "Q3", "min", "max"]
    measures = table[table["measure"]]
    expected = _batch_summary(done.stderr)
    assert len(expected) == len(measures) > 3
    for row in measures.itertuples(index=False):
        shown = [row.n] + [round(v, 3) for v in (row.median, row.Q1, row.Q3, row.min, row.max)]
        assert all(same(a, b) for a, b in zip(shown, expected[(row.note, row.what)])), row
    # Without a group: numpy's quartiles of the values as written, and every other status counted apart.
    whole = vemra.summary(out).set_index("what")
    ok = out[out["status"] == "ok"]
    assert whole.loc["%B", "n"] == len(ok)
    assert whole.loc["%B", "Q1"] == pytest.approx(np.quantile(ok["%B"].round(1), 0.25))
    assert whole.loc["IR", "max"] == ok["IR"].max()
    assert whole.loc["insulin below the measuring range (<20)", "n"] == 1
    assert whole.loc["insulin not a number", "n"] == 1
    assert not whole.loc["insulin not a number", "measure"]


def test_the_frame_records_its_units_and_factors():
    frame = pd.DataFrame({"Glucose (mg/dl)": [90.0], "Insulin (uU/ml)": [8.0]})
    out = vemra.calculate(frame, "Glucose (mg/dl)", "Insulin (uU/ml)", factors={"insulin": 6.0})
    assert out.attrs["vemra"] == {
        "version": vemra.__version__,
        "kind": "insulin",
        "units": {"glucose": "mg/dl", "hormone": "µU/ml"},
        "factors": {"insulin": 6.0, "specific-insulin": 6.85, "c-peptide": 0.333},
        "conversions": ["glucose: mg/dl × 0.0555 → mmol/l", "insulin: µU/ml × 6 → pmol/l"],
    }
    plain = vemra.calculate(pd.DataFrame({"Glucose": [5.0], "Insulin": [60.0]}))
    assert plain.attrs["vemra"]["conversions"] == [] and plain.attrs["vemra"]["factors"]["insulin"] == 6.945


def test_calculate_reads_c_peptide_in_picomoles_from_the_header():
    frame = pd.DataFrame({"Glucose": [5.0, 5.0], "C-peptide (pmol/l)": [330.0, 3501.0]})
    out = vemra.calculate(frame, "Glucose", "C-peptide (pmol/l)", "c-peptide")
    assert out["%B"][0] == vemra.forward(5.0, 0.33, "c-peptide").percent_b
    assert out["status"][1] == "C-peptide out of range 200-3500 pmol/l"
    assert out.attrs["vemra"]["units"]["hormone"] == "pmol/l"
    assert out.attrs["vemra"]["conversions"] == ["C-peptide: pmol/l ÷ 1000 → nmol/l"]
    with pytest.raises(ValueError, match="is in pmol/l, but hormone_unit says nmol/l"):
        vemra.calculate(frame, "Glucose", "C-peptide (pmol/l)", "c-peptide", hormone_unit="nmol/l")


def test_calculate_reads_the_unit_in_the_header():
    frame = pd.DataFrame({"Glucose (mg/dl)": [90.0], "Insulin": [60.0]})
    out = vemra.calculate(frame, "Glucose (mg/dl)", "Insulin")
    assert out["%B"][0] == vemra.forward(90.0, 60.0, glucose_unit="mg/dl").percent_b
    with pytest.raises(ValueError):
        vemra.calculate(frame, "Glucose (mg/dl)", "Insulin", glucose_unit="mmol/l")
    with pytest.raises(ValueError):
        vemra.calculate(frame, "Glucose", "Insulin")


HEADER_UNITS = [
    # name, the hormone column's name, hormone_unit, the insulin it is read as (pmol/l), or a refusal's pattern
    ("a unit nobody knows", "Insulin (pg/ml)", None, "names the unit 'pg/ml', which is not a unit of insulin"),
    ("another quantity's unit", "Insulin (mmol/l)", None, "is not a unit of insulin"),
    ("a unit nobody knows, said by the caller", "Insulin (pg/ml)", "µU/ml", 10 * 6.945),
    ("a known unit the caller contradicts", "Insulin (pmol/l)", "µU/ml", r"is in pmol/l, but hormone_unit says"),
    ("a unit in another spelling", "Insulin [uIU/mL]", None, 10 * 6.945),
    ("a comment in brackets", "Insulin (fasting)", None, 10.0),
]


@pytest.mark.parametrize("name,column,unit,expected", HEADER_UNITS, ids=[c[0] for c in HEADER_UNITS])
def test_calculate_reads_header_units_as_batch_does(name, column, unit, expected):
    frame = pd.DataFrame({"Glucose": [5.0], column: [10.0 if isinstance(expected, float) else 60.0]})
    if isinstance(expected, str):
        with pytest.raises(ValueError, match=expected):
            vemra.calculate(frame, "Glucose", column, hormone_unit=unit)
    else:
        out = vemra.calculate(frame, "Glucose", column, hormone_unit=unit, check_ranges=False)
        assert out["%B"][0] == vemra.forward(5.0, expected, check_ranges=False).percent_b


CALCULATE_REFUSALS = [
    # name, columns the frame has besides Glucose and Insulin, arguments, the exception, a pattern of its message
    ("the same column twice", {}, dict(hormone="Glucose"), ValueError, "the same column 'Glucose'"),
    ("a status column there already", {"status": ["from the lab"]}, {}, ValueError,
     "already has the column 'status'; give overwrite=True"),
    ("every result column there already", {"%B": [1.0], "%S": [1.0], "IR": [1.0], "status": ["x"]}, {},
     ValueError, "the columns '%B', '%S', 'IR', 'status'; give overwrite=True"),
    ("overwrite not a flag", {"IR": [1.0]}, dict(overwrite="yes"), TypeError, "overwrite must be True or False"),
    ("a list for a column's name", {}, dict(glucose=[5.0, 5.0]), TypeError, "glucose is the name of a column"),
    ("a Series for a column's name", {}, dict(hormone=pd.Series([60.0])), TypeError,
     "hormone is the name of a column"),
    ("no such column", {}, dict(glucose="glucose"), ValueError, "no column 'glucose'"),
    ("a unit not a text", {}, dict(glucose_unit=0), TypeError, "glucose_unit"),
    ("an unknown unit", {}, dict(hormone_unit="pg/ml"), ValueError, 'hormone_unit: .*"pmol/l" or "µU/ml"'),
]


@pytest.mark.parametrize("name,columns,arguments,raised,pattern", CALCULATE_REFUSALS,
                         ids=[c[0] for c in CALCULATE_REFUSALS])
def test_calculate_refuses(name, columns, arguments, raised, pattern):
    frame = pd.DataFrame({"Glucose": [5.0], "Insulin": [60.0], **columns})
    with pytest.raises(raised, match=pattern):
        vemra.calculate(frame, **arguments)


def test_calculate_takes_a_frame_only():
    with pytest.raises(TypeError, match="DataFrame"):
        vemra.calculate({"Glucose": [5.0], "Insulin": [60.0]})


def test_overwrite_replaces_the_result_columns_in_their_places():
    frame = pd.DataFrame({"id": [1, 2], "status": ["from the lab", "redo"], "Glucose": [5.0, 30.0],
                          "Insulin": [60.0, 60.0], "IR": ["high", "low"]})
    before = frame.copy()
    out = vemra.calculate(frame, overwrite=True)
    fresh = vemra.calculate(frame[["id", "Glucose", "Insulin"]])
    assert list(out.columns) == ["id", "status", "Glucose", "Insulin", "IR", "%B", "%S"]
    pd.testing.assert_frame_equal(out[fresh.columns], fresh)
    pd.testing.assert_frame_equal(frame, before)


def test_one_core_and_all_cores_agree():
    rng = np.random.default_rng(15)
    n = 20000
    glucose = np.round(rng.uniform(2.5, 26, n), 1)
    insulin = np.round(rng.uniform(15, 420, n), 0)
    glucose[::97] = np.nan
    one = vemra.forward(glucose, insulin, threads=1)
    every = vemra.forward(glucose, insulin)
    alone = vemra.forward(glucose[:300], insulin[:300])  # too few rows for threads
    for a, b in [(one, every), (vemra.ForwardResult(*(f[:300] for f in one)), alone)]:
        np.testing.assert_array_equal(a.percent_b, b.percent_b)
        np.testing.assert_array_equal(a.percent_s, b.percent_s)
        np.testing.assert_array_equal(a.ir, b.ir)
        np.testing.assert_array_equal(a.code, b.code)
        assert list(a.status) == list(b.status)
    assert {"ok", "glucose missing", "glucose out of range 3-25 mmol/l"} <= set(one.status)


@pytest.mark.parametrize("function", [vemra.forward, vemra.reverse, vemra.calculate], ids=lambda f: f.__name__)
def test_help_explains_every_argument_range_and_status(function):
    import inspect
    text = function.__doc__
    for name in inspect.signature(function).parameters:
        assert f"\n    {name}:" in text or f" {name}:" in text or f"{name}, " in text, name
    assert "as in forward" not in text and "{factor_span}" not in text
    for line in ["glucose           3 to 25 mmol/l; 1 mg/dl = 0.0555 mmol/l",
                 "c-peptide         0.2 to 3.5 nmol/l; 1 ng/ml = 0.333 nmol/l",
                 "also in pmol/l, converted exactly, no factor (C-peptide: pmol/l ÷ 1000 → nmol/l)",
                 '"insulin out of range 20-400 pmol/l" (code -102)', '"glucose missing" (code -101)',
                 '"C-peptide not a number" (code -6)', "-7  glucose is 25.2 mmol/l or more"]:
        assert line in text


# lang=: statuses and refusals in a language; English without it, whatever the
# process locale; numbers keep the point. (name, lang, call, status)
LRI, PDI = "\u2066", "\u2069"
LANGUAGE_STATUSES = [
    ("english_without_lang", None, lambda lang: vemra.forward(5.0, 1000.0, lang=lang), "insulin out of range 20-400 pmol/l"),
    ("english_by_tag", "en", lambda lang: vemra.forward(5.0, 1000.0, lang=lang), "insulin out of range 20-400 pmol/l"),
    ("de_range", "de", lambda lang: vemra.forward(5.0, 1000.0, lang=lang), "Insulin außerhalb des Bereichs 20-400 pmol/l"),
    ("de_regional_tag", "de-AT", lambda lang: vemra.forward(None, 60.0, lang=lang), "Glukose fehlt"),
    ("de_not_a_number", "de", lambda lang: vemra.forward("?", 60.0, lang=lang), "Glukose: keine Zahl"),
    ("de_censored", "de", lambda lang: vemra.forward(5.0, "<20", lang=lang), "Insulin unterhalb des Messbereichs (<20)"),
    ("de_mg_dl_bounds_keep_the_point", "de", lambda lang: vemra.forward(600.0, 60.0, glucose_unit="mg/dl", lang=lang),
     "Glukose außerhalb des Bereichs 54.1-450.4 mg/dl"),
    ("de_reverse_missing", "de", lambda lang: vemra.reverse(None, 100.0, lang=lang), "%B fehlt"),
    ("de_ok_stays", "de", lambda lang: vemra.forward(5.0, 60.0, lang=lang), "ok"),
    ("ar_range_isolated", "ar", lambda lang: vemra.forward(5.0, 1000.0, lang=lang),
     f"الأنسولين خارج النطاق {LRI}20{PDI}-{LRI}400{PDI} {LRI}pmol/l{PDI}"),
    ("ar_reverse_not_a_number", "ar", lambda lang: vemra.reverse("?", 100.0, lang=lang), "%B: ليست رقمًا"),
]


@pytest.mark.parametrize("name,lang,call,status", LANGUAGE_STATUSES, ids=[c[0] for c in LANGUAGE_STATUSES])
def test_statuses_in_a_language(name, lang, call, status):
    assert call(lang).status == status


def test_no_solution_in_a_language_keeps_the_code():
    def status(lang):
        return vemra.forward(-1.0, 60.0, check_ranges=False, lang=lang).status
    assert status("de") == "keine Lösung (Code -6)"
    assert status("ar") == f"لا يوجد حل (الرمز {LRI}-6{PDI})"


def test_calculate_in_a_language_translates_the_statuses_only():
    frame = pd.DataFrame({"Glucose": [5.0, None, 5.0], "Insulin": [60.0, 60.0, 1000.0]})
    english, german = vemra.calculate(frame), vemra.calculate(frame, lang="de")
    assert list(german["status"]) == ["ok", "Glukose fehlt", "Insulin außerhalb des Bereichs 20-400 pmol/l"]
    for column in ("%B", "%S", "IR"):
        assert german[column].equals(english[column])
    assert list(vemra.summary(german)["what"]) == ["%B", "%S", "IR", "Glukose fehlt",
                                                    "Insulin außerhalb des Bereichs 20-400 pmol/l"]


# A wrong argument's message in the language of lang=. (name, call, message);
# ValueError unless the message is one of TYPE_REFUSALS'.
LANGUAGE_REFUSALS = [
    ("de_kind", lambda: vemra.forward(5.0, 60.0, "x", lang="de"),
     "kind: unbekannte Hormonart 'x'; zulässig sind \"insulin\", \"specific-insulin\" oder \"c-peptide\""),
    ("ar_kind", lambda: vemra.forward(5.0, 60.0, "x", lang="ar"),
     "kind: نوع هرمون غير معروف 'x'؛ استخدم \"insulin\", \"specific-insulin\" أو \"c-peptide\""),
    ("de_unit", lambda: vemra.forward(5.0, 60.0, glucose_unit="mg", lang="de"),
     "glucose_unit: unbekannte Einheit für Glukose 'mg'; zulässig sind \"mmol/l\" oder \"mg/dl\""),
    ("ar_column_unit", lambda: vemra.calculate(pd.DataFrame({"Glucose": [5.0], "Insulin": [60.0]}),
                                               hormone_unit="mg", lang="ar"),
     "hormone_unit: وحدة الأنسولين غير معروفة 'mg'؛ استخدم \"pmol/l\" أو \"µU/ml\""),
    ("de_decimal", lambda: vemra.forward(5.0, 60.0, decimal=";", lang="de"),
     "decimal muss \".\" oder \",\" sein, nicht ';'"),
    ("unknown_language", lambda: vemra.forward(5.0, 60.0, lang="xx"),
     "lang: unknown language 'xx'; use \"en\", \"de\", \"fr\", \"es\", \"zh_CN\" or \"ar\""),
    ("de_same_column", lambda: vemra.calculate(pd.DataFrame({"G": [5.0]}), "G", "G", lang="de"),
     "glucose und hormone nennen dieselbe Spalte 'G'; geben Sie jedem eine eigene Spalte"),
    ("ar_no_column", lambda: vemra.calculate(pd.DataFrame({"G": [5.0]}), "G", "I", lang="ar"),
     "لا يوجد عمود 'I' في إطار البيانات"),
    ("ar_summary_columns", lambda: vemra.summary(pd.DataFrame({"%B": [1.0]}), lang="ar"),
     "لا يحتوي إطار البيانات على العمود '%S', 'IR', 'status'؛ تأخذ summary ما تُرجعه calculate"),
    ("de_result_column", lambda: vemra.calculate(pd.DataFrame({"Glucose": [5.0], "Insulin": [60.0], "IR": [1.0]}),
                                                 lang="de"),
     "der DataFrame hat bereits die Spalte 'IR'; geben Sie overwrite=True an, um sie zu ersetzen"),
]
# (name, call, message) of a wrong type: TypeError.
TYPE_REFUSALS = [
    ("de_threads", lambda: vemra.forward(5.0, 60.0, threads=1.5, lang="de"),
     "threads muss eine ganze Zahl oder None (alle Kerne) sein, nicht 1.5"),
    ("ar_threads_type", lambda: vemra.reverse(100.0, 100.0, threads="2", lang="ar"),
     "يجب أن يكون threads عددًا صحيحًا أو None (كل الأنوية)، لا '2'"),
    ("de_summary_type", lambda: vemra.summary([1, 2], lang="de"),
     "summary erwartet einen pandas-DataFrame, nicht list"),
    ("de_dates", lambda: vemra.forward(np.array(["2020-01-01"], dtype="datetime64[D]"), 60.0, lang="de"),
     "glucose enthält Datums- oder Zeitangaben (datetime64[D]), die keine Messwerte sind; geben Sie Zahlen oder "
     "Texte an"),
]


@pytest.mark.parametrize("name,call,message", LANGUAGE_REFUSALS, ids=[c[0] for c in LANGUAGE_REFUSALS])
def test_refusals_in_a_language(name, call, message):
    with pytest.raises(ValueError) as raised:
        call()
    assert str(raised.value) == message


@pytest.mark.parametrize("name,call,message", TYPE_REFUSALS, ids=[c[0] for c in TYPE_REFUSALS])
def test_wrong_types_in_a_language(name, call, message):
    with pytest.raises(TypeError) as raised:
        call()
    assert str(raised.value) == message


def test_lang_is_a_tag():
    with pytest.raises(TypeError, match="lang"):
        vemra.forward(5.0, 60.0, lang=1)
