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
]


@pytest.mark.parametrize("name,given,expected", UNIT_CASES, ids=[c[0] for c in UNIT_CASES])
def test_units_and_factors(name, given, expected):
    assert vemra.forward(**given) == vemra.forward(**expected)


def test_range_message_in_the_second_unit():
    r = vemra.forward(5.0, 57.6, hormone_unit="µU/ml")
    assert (r.code, r.status) == (vemra.CODE_INPUT_OUT_OF_RANGE, "insulin out of range 2.9-57.6 µU/ml")


BAD_ARGUMENTS = [
    # name, keyword arguments, a text the message holds
    ("unknown kind", dict(kind="glucagon"), "kind"),
    ("kind not a text", dict(kind=1), "kind"),
    ("unknown glucose unit", dict(glucose_unit="mg"), "glucose unit"),
    ("hormone unit of another hormone", dict(kind="c-peptide", hormone_unit="pmol/l"), "unit"),
    ("zero factor", dict(factors=0), "factors"),
    ("negative factor", dict(factors={"insulin": -1}), "factors"),
    ("factor not a number", dict(factors={"insulin": "x"}), "factors"),
    ("factor of no hormone", dict(factors={"glucose": 1}), "glucose"),
    ("smallest factor", dict(factors=5e-324), "factors"),
    ("huge factor", dict(factors={"insulin": 1e308}), "factors"),
    ("factor just above the span", dict(factors=1.000001e6), "factors"),
    ("no threads", dict(threads=0), "threads"),
    ("lengths differ", dict(glucose=[5, 6, 7], hormone=[60, 70]), "shape"),
    ("check_ranges None", dict(check_ranges=None), "check_ranges"),
    ("check_ranges a text", dict(check_ranges="False"), "check_ranges"),
    ("check_ranges a number", dict(check_ranges=0), "check_ranges"),
    ("rounded None", dict(rounded=None), "rounded"),
    ("rounded a list", dict(rounded=[True]), "rounded"),
]


@pytest.mark.parametrize("name,arguments,named", BAD_ARGUMENTS, ids=[c[0] for c in BAD_ARGUMENTS])
def test_a_bad_argument_raises(name, arguments, named):
    call = dict(glucose=5.0, hormone=60.0)
    call.update(arguments)
    with pytest.raises(ValueError, match=named):
        vemra.forward(**call)


def test_flags_of_numpy_are_flags():
    assert vemra.forward(2.5, 60.0, check_ranges=np.bool_(False)).status == "ok"
    assert vemra.forward(5.0, 60.0, rounded=np.bool_(False)).ir != 1.1


def test_factors_at_the_ends_of_the_span():
    for factor in (1e-6, 1e6):
        assert vemra.forward(5.0, 60.0, hormone_unit="µU/ml", factors=factor).code == vemra.CODE_INPUT_OUT_OF_RANGE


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
    ("unit_in_header", lambda q: vemra._vemra.unit_in_header(q, "Glucose (mg/dl)")),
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
"""


@pytest.mark.parametrize("extra", [[], ["--hormone-unit", "µU/ml"], ["--any-range"]],
                         ids=["defaults", "insulin in µU/ml", "any range"])
def test_calculate_adds_what_vemra_batch_adds(tmp_path, extra):
    source = tmp_path / "cohort.csv"
    source.write_text(COHORT)
    target = tmp_path / "out.csv"
    subprocess.run([CLI, "batch", str(source), "-o", str(target), "--hormone", "insulin", *extra], check=True,
                   capture_output=True)
    batch = pd.read_csv(target, dtype=str, keep_default_na=False)

    frame = pd.read_csv(source)
    before = frame.copy()
    options = {}
    if "--hormone-unit" in extra:
        options["hormone_unit"] = "µU/ml"
    if "--any-range" in extra:
        options["check_ranges"] = False
    out = vemra.calculate(frame, "Glucose", "Insulin", "insulin", **options)

    pd.testing.assert_frame_equal(frame, before)
    assert list(out.columns) == list(frame.columns) + ["%B", "%S", "IR", "status"]
    assert list(out["status"]) == list(batch["status"])
    for column in ["%B", "%S", "IR"]:
        expected = [float(v) if v else math.nan for v in batch[column]]
        assert all(same(a, b) for a, b in zip(out[column], expected)), column


def test_calculate_reads_the_unit_in_the_header():
    frame = pd.DataFrame({"Glucose (mg/dl)": [90.0], "Insulin": [60.0]})
    out = vemra.calculate(frame, "Glucose (mg/dl)", "Insulin")
    assert out["%B"][0] == vemra.forward(90.0, 60.0, glucose_unit="mg/dl").percent_b
    with pytest.raises(ValueError):
        vemra.calculate(frame, "Glucose (mg/dl)", "Insulin", glucose_unit="mmol/l")
    with pytest.raises(ValueError):
        vemra.calculate(frame, "Glucose", "Insulin")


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
                 '"insulin out of range 20-400 pmol/l" (code -102)', '"glucose missing" (code -101)',
                 '"C-peptide not a number" (code -6)', "-7  glucose is 25.2 mmol/l or more"]:
        assert line in text
