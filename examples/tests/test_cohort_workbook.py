"""examples/cohort.xlsx: what make-cohort-workbook makes of examples/cohort.csv,
and what batch reads in it: the CSV's results for the CSV's rows (the
formula's row too), the statuses of values outside the measuring ranges for
the rows after them."""
import csv
import io
import os
import pathlib
import subprocess

import openpyxl
import pytest

EXAMPLES = pathlib.Path(os.environ["VEMRA_EXAMPLES"])
VEMRA = os.environ["VEMRA_BINARY"]
GENERATOR = os.environ["VEMRA_MAKE_COHORT_WORKBOOK"]

CENSORED = {
    "insulin": {
        "P041": "insulin below the measuring range (<20)",
        "P042": "insulin above the measuring range (HI)",
        "P043": "insulin above the measuring range (>400)",
        "P044": "ok",
    },
    "c-peptide": {"P041": "ok", "P042": "ok", "P043": "ok", "P044": "C-peptide below the measuring range (<LOD)"},
}


def cells(path):
    """Every sheet's cells: value, formula or saved result, type and number format."""
    formulas = openpyxl.load_workbook(path)
    results = openpyxl.load_workbook(path, data_only=True)
    book = {}
    for name in formulas.sheetnames:
        book[name] = [(cell.coordinate, cell.value, results[name][cell.coordinate].value, cell.data_type,
                       cell.number_format, cell.font.b)
                      for row in formulas[name].iter_rows() for cell in row]
    return formulas.sheetnames, book


def test_committed_workbook_is_what_the_generator_makes(tmp_path):
    made = tmp_path / "cohort.xlsx"
    subprocess.run([GENERATOR, str(EXAMPLES / "cohort.csv"), str(made)], check=True)
    assert cells(made) == cells(EXAMPLES / "cohort.xlsx")


def test_formula_keeps_its_saved_result():
    formulas = openpyxl.load_workbook(EXAMPLES / "cohort.xlsx")["Cohort"]
    results = openpyxl.load_workbook(EXAMPLES / "cohort.xlsx", data_only=True)["Cohort"]
    row = next(r for r in range(2, formulas.max_row + 1) if formulas.cell(r, 1).value == "P009")
    assert formulas.cell(row, 4).value.startswith("=ROUND(")
    assert results.cell(row, 4).value == 5.4


def batch(source, hormone):
    run = subprocess.run([VEMRA, "batch", str(source), "--hormone", hormone, "--no-progress"], capture_output=True)
    assert run.returncode == 0, run.stderr
    rows = list(csv.reader(io.StringIO(run.stdout.decode("utf-8"))))
    header = rows[0]
    wanted = [header.index(name) for name in ("%B", "%S", "IR", "status")]
    return {row[0]: [row[k] for k in wanted] for row in rows[1:]}, run.stderr.decode()


@pytest.mark.parametrize("hormone", ["insulin", "c-peptide"])
def test_batch_on_the_workbook_gives_the_csv_results_and_the_censored_statuses(hormone):
    from_csv, _ = batch(EXAMPLES / "cohort.csv", hormone)
    from_book, messages = batch(EXAMPLES / "cohort.xlsx", hormone)
    assert "sheet 'Cohort', header in row 1" in messages
    assert {p: from_book[p] for p in from_csv} == from_csv
    assert {p: from_book[p][3] for p in CENSORED[hormone]} == CENSORED[hormone]
