"""`vemra batch` on workbooks as researchers hold them: made by Calc from
CSV here, written by the batch itself (through its .xlsx writer), or put
together part by part; every .xlsx output read back by openpyxl and by Calc."""
import csv
import datetime
import io
import os
import pathlib
import struct
import subprocess
import zipfile

import openpyxl
import pytest

import minimal_xlsx

DATA = pathlib.Path(__file__).parent / "data"

VEMRA = os.path.abspath(os.environ["VEMRA_BINARY"])
SOFFICE = os.environ.get("VEMRA_SOFFICE", "soffice")

# A lab's sheet: a title and a blank row above the header, hormone in µU/ml.
LAB_ROWS = [
    ["Cohort 2024, fasting samples", "", "", "", ""],
    ["", "", "", "", ""],
    ["Patient", "Visit", "Glucose (mmol/l)", "Insulin (µU/ml)", "Note"],
    ["P001", "2024-05-01", "5.0", "8.6", "plain"],
    ["P002", "2024-05-02", "=4+1.2", "10", "formula"],
    ["P003", "2024-05-03", "", "10", "no glucose"],
    ["P004", "2024-05-04", "7.5", "abc", "typo"],
    ["P005", "2024-05-05", "2024-05-05", "10", "date in a value column"],
    ["P006", "2024-05-06", "30", "10", "out of range"],
]
EXPECTED_STATUS = {
    "P001": "ok",
    "P002": "ok",
    "P003": "glucose missing",
    "P004": "insulin not a number",
    "P005": "glucose is a date or time",
    "P006": "glucose out of range 3-25 mmol/l",
}
# The same rows as plain CSV values, for the CSV run that the workbook runs must agree with.
PLAIN_CSV = (
    "Patient,Glucose (mmol/l),Insulin (µU/ml)\n"
    "P001,5.0,8.6\nP002,5.2,10\nP003,,10\nP004,7.5,abc\nP005,x,10\nP006,30,10\n"
)


def run(args, stdin=None, cwd=None, timeout=60):
    return subprocess.run([VEMRA, "batch", "--no-progress", *args], input=stdin, capture_output=True,
                          cwd=cwd, timeout=timeout)


def calc_convert(source, target_format, out_dir, profile, in_filter=None):
    """Calc headless with a profile of the test's own."""
    command = [SOFFICE, f"-env:UserInstallation=file://{profile}", "--headless"]
    if in_filter:
        command.append(f"--infilter={in_filter}")
    command += ["--convert-to", target_format, "--outdir", str(out_dir), str(source)]
    subprocess.run(command, check=True, capture_output=True, timeout=180)
    return out_dir / (source.stem + "." + target_format.split(":")[0])


def read_csv_output(data):
    return list(csv.reader(io.StringIO(data.decode("utf-8"))))


def results_by_patient(rows, id_column="Patient"):
    header = rows[0]
    wanted = [header.index(name) for name in ("%B", "%S", "IR", "status")]
    key = header.index(id_column)
    return {row[key]: [row[k] for k in wanted] for row in rows[1:]}


@pytest.fixture(scope="session")
def lab(tmp_path_factory):
    folder = tmp_path_factory.mktemp("lab")
    source = folder / "lab.csv"
    with open(source, "w", newline="", encoding="utf-8") as out:
        csv.writer(out).writerows(LAB_ROWS)
    profile = tmp_path_factory.mktemp("calc-profile")
    # Comma-separated, UTF-8, formulas evaluated, special numbers (dates) detected.
    in_filter = "CSV:44,34,76,1,,0,false,true,true"
    books = {fmt: calc_convert(source, fmt, folder, profile, in_filter) for fmt in ("xlsx", "ods", "xls")}
    plain = folder / "plain.csv"
    plain.write_text(PLAIN_CSV, encoding="utf-8")
    csv_run = run([str(plain)])
    assert csv_run.returncode == 0, csv_run.stderr
    return {"folder": folder, "books": books, "profile": profile,
            "csv_results": results_by_patient(read_csv_output(csv_run.stdout))}


@pytest.mark.parametrize("fmt", ["xlsx", "ods", "xls"])
def test_calc_workbook_gives_the_csv_runs_results(lab, fmt):
    result = run([str(lab["books"][fmt])])
    assert result.returncode == 0, result.stderr
    assert b"sheet 'lab', header in row 3" in result.stderr
    rows = read_csv_output(result.stdout)
    assert rows[0] == LAB_ROWS[2] + ["%B", "%S", "IR", "status"]
    got = results_by_patient(rows)
    expected = dict(EXPECTED_STATUS)
    if fmt == "xls":
        expected["P002"] = "glucose missing"  # the .xls reader hands formula cells over empty
    for patient, status in expected.items():
        assert got[patient][3] == status, patient
        if status == "ok":
            assert got[patient] == lab["csv_results"][patient], patient


@pytest.mark.parametrize("fmt", ["xlsx", "ods"])
def test_rows_of_formulas_alone_come_in_their_place(lab, tmp_path, fmt):
    """The import filters hand formula results over after the sheet: a row
    that has nothing else is put back where it belongs."""
    source = tmp_path / "formulas.csv"
    source.write_text("ID,Glucose,Insulin\nA,5,60\n,=4+1,=50+10\nC,5.2,70\n,=5.2,=70\n", encoding="utf-8")
    book = calc_convert(source, fmt, tmp_path, lab["profile"], "CSV:44,34,76,1,,0,false,true,true")
    result = run([str(book)])
    assert result.returncode == 0, result.stderr
    rows = read_csv_output(result.stdout)
    assert [row[1:] for row in rows[1:]] == [["5", "60", "102.8", "89.2", "1.1", "ok"]] * 2 + [
        ["5.2", "70", "105.6", "75.9", "1.3", "ok"]] * 2


def test_summary_of_a_workbook_is_the_csv_runs(lab, tmp_path):
    plain = tmp_path / "plain.csv"
    plain.write_text(PLAIN_CSV, encoding="utf-8")
    book = calc_convert(plain, "ods", tmp_path, lab["profile"], "CSV:44,34,76,1,,0,false,true,true")
    summaries = []
    for source in (plain, book):
        result = run([str(source), "--summary", "--group", "Patient"])
        assert result.returncode == 0, result.stderr
        lines = result.stderr.decode().splitlines()
        summaries.append(lines[lines.index(next(line for line in lines if line.startswith("summary"))):])
    assert summaries[0] == summaries[1]
    assert any(line.startswith("%B ") for line in summaries[1])


def test_workbook_on_standard_input_reads_as_the_file(lab):
    book = lab["books"]["xlsx"]
    from_file = run([str(book)])
    from_stdin = run([], stdin=book.read_bytes())
    assert from_stdin.returncode == 0, from_stdin.stderr
    assert from_stdin.stdout == from_file.stdout


def read_back_with_calc(book, lab, tmp_path):
    """The workbook's first sheet as Calc exports it to CSV."""
    exported = calc_convert(book, "csv:Text - txt - csv (StarCalc):44,34,76,1", tmp_path, lab["profile"])
    return read_csv_output(exported.read_bytes())


@pytest.mark.parametrize("fmt", ["csv", "xlsx", "ods", "xls"])
def test_xlsx_output_holds_numbers_dates_and_the_record(lab, fmt, tmp_path):
    source = lab["folder"] / "plain.csv" if fmt == "csv" else lab["books"][fmt]
    out = tmp_path / "results.xlsx"
    result = run([str(source), "-o", str(out), "--insulin-conv", "6.0"])
    assert result.returncode == 0, result.stderr
    book = openpyxl.load_workbook(out)
    assert book.sheetnames[:2] == ["Results", "About"]
    sheet = book["Results"]
    assert sheet.freeze_panes == "A2"
    rows = list(sheet.iter_rows(values_only=True))
    header = list(rows[0])
    first = dict(zip(header, rows[1]))
    assert first["Patient"] == "P001"
    assert isinstance(first["Glucose (mmol/l)"], (int, float)) and first["Glucose (mmol/l)"] == 5.0
    assert first["Insulin (µU/ml)"] == 8.6
    assert sheet.cell(row=2, column=header.index("%B") + 1).number_format == "0.0"
    if fmt != "csv":
        # Dates stay dates, with their format; text stays text.
        assert first["Visit"] == datetime.datetime(2024, 5, 1)
        assert first["Note"] == "plain"
    # The numbers are those of the CSV output with the same factor.
    csv_run = run([str(source), "--insulin-conv", "6.0"])
    expected = results_by_patient(read_csv_output(csv_run.stdout))
    for row in rows[1:]:
        values = dict(zip(header, row))
        want = expected[values["Patient"]]
        assert values["status"] == want[3]
        for name, text in zip(("%B", "%S", "IR"), want[:3]):
            assert values[name] == (float(text) if text else None), (values["Patient"], name)
    about = {}
    for caption, value in book["About"].iter_rows(values_only=True):
        about.setdefault(caption, []).append(value)
    assert "insulin 6 pmol/l per µU/ml" in about["Factor"]
    assert "C-peptide 0.333 nmol/l per ng/ml" in about["Factor"]
    assert "glucose 3-25 mmol/l" in about["Accepted range"]
    assert about["Hormone column"] == ["'Insulin (µU/ml)' in µU/ml, × 6 → pmol/l"]
    assert len(about["Input SHA-256"][0]) == 64
    assert "written as their values" in about["Formulas"][0]
    # Calc reads the same numbers.
    calc_rows = read_back_with_calc(out, lab, tmp_path)
    assert results_by_patient(calc_rows) == expected


def summary_of_text(stderr):
    """The --summary table printed on standard error as rows of the Summary
    sheet: (group, measure or status, n, median, Q1, Q3, min, max), numbers
    as floats, a statistic shown as "-" None; decimal commas read."""
    lines = stderr.decode().splitlines()
    lines = lines[lines.index(next(line for line in lines if line.startswith("summary of the rows"))) + 1:]
    number = lambda text: None if text == "-" else float(text.replace(",", "."))
    group, rows = None, []
    for line in lines:
        if " = " in line and not line.startswith(" "):
            group = line.split(" = ", 1)[1]
        elif line.split()[:1] == ["n"]:
            continue
        elif line.startswith(" "):
            n, status = line.strip().split("  ", 1)
            rows.append((group, status, int(n), None, None, None, None, None))
        else:
            what, n, median, quartiles, low, high = line.split()
            q1, q3 = (None, None) if quartiles == "-" else quartiles.rsplit("-", 1)
            rows.append((group, what, int(n), number(median), q1 and number(q1), q3 and number(q3),
                         number(low), number(high)))
    return rows


SUMMARY_COHORT = (
    "Patient;Sex;Glucose;Insulin\n"
    "A;F;5,0;60\nB;M;7,5;95\nC;F;5,4;161\nD;;6,1;<20\nE;M;8,2;HI\nF;F;4,3;63\nG;M;30;60\nH;F;;60\n"
)


@pytest.mark.parametrize("group", [None, "Sex"], ids=["whole cohort", "grouped"])
def test_summary_sheet_holds_the_summary_table(tmp_path, group):
    source = tmp_path / "cohort.csv"
    source.write_text(SUMMARY_COHORT, encoding="utf-8")
    out = tmp_path / "results.xlsx"
    grouping = ["--group", group] if group else []
    # The sheet is written with or without --summary; the text comes with it.
    written = run([str(source), "-o", str(out), *grouping])
    assert written.returncode == 0, written.stderr
    printed = run([str(source), "--summary", *grouping])
    assert printed.returncode == 0, printed.stderr
    expected = summary_of_text(printed.stderr)
    book = openpyxl.load_workbook(out)
    assert book.sheetnames == ["Results", "About", "Summary"]
    sheet = list(book["Summary"].iter_rows(values_only=True))
    assert sheet[0][0].startswith("summary of the rows with status ok; quartiles by linear interpolation")
    header = ("measure or status", "n", "median", "Q1", "Q3", "min", "max")
    assert sheet[2] == ((group,) + header if group else header)
    got = [row if group else (None,) + row for row in sheet[3:]]
    assert got == expected
    assert {row[1] for row in got} >= {"%B", "insulin below the measuring range (<20)", "glucose missing"}
    if group:
        assert [row[0] for row in got if row[1] == "%B"] == ["F", "M", "(blank)"]
    # The statistics show as many decimals as in the text.
    assert book["Summary"].cell(row=4, column=len(sheet[2]) - 4).number_format == "0.0##"


def test_reverse_workbook_has_no_summary_sheet(tmp_path):
    (tmp_path / "r.csv").write_text("%B,%S\n100,100\n", encoding="utf-8")
    assert run(["r.csv", "--reverse", "-o", "r.xlsx"], cwd=tmp_path).returncode == 0
    assert openpyxl.load_workbook(tmp_path / "r.xlsx").sheetnames == ["Results", "About"]


def test_csv_into_xlsx_keeps_identifiers_as_text(tmp_path):
    (tmp_path / "ids.csv").write_text("ID,Glucose,Insulin\n007,5.0,60\n", encoding="utf-8")
    result = run(["ids.csv", "-o", "ids.xlsx"], cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    rows = list(openpyxl.load_workbook(tmp_path / "ids.xlsx")["Results"].iter_rows(values_only=True))
    assert rows[1][:3] == ("007", 5.0, 60)


def test_writer_library_workbook_by_sheet_name_and_number(tmp_path):
    book = tmp_path / "lab.xlsx"
    subprocess.run([os.environ["VEMRA_MAKE_WORKBOOK"], str(book)], check=True)
    by_name = run([str(book), "--sheet", "Lab 2024"])
    assert by_name.returncode == 0, by_name.stderr
    assert b"sheet 'Lab 2024', header in row 3" in by_name.stderr
    by_number = run([str(book), "--sheet", "2"])
    assert by_number.stdout == by_name.stdout
    rows = read_csv_output(by_name.stdout)
    assert rows[0] == ["ID", "Visit", "FPG", "Fasting insulin", "%B", "%S", "IR", "status"]
    assert rows[1] == ["007", "2024-05-01", "5", "60", "102.8", "89.2", "1.1", "ok"]
    assert rows[3][7] == "insulin not a number"
    assert rows[4][4:] == run([], stdin=b"FPG,Insulin\n5.2,60\n").stdout.decode().splitlines()[1].split(",")[2:]
    unknown = run([str(book), "--sheet", "Lab"])
    assert unknown.returncode == 2
    assert b"no sheet 'Lab' (sheets: 1 'Notes', 2 'Lab 2024')" in unknown.stderr
    first = run([str(book)])  # the first sheet, Notes, names no columns
    assert first.returncode == 2
    assert b"no row names the columns; row 1: the header has no glucose column" in first.stderr


def test_streamed_xlsx_says_why_its_text_is_not_read(lab, tmp_path):
    """The .xlsx reader passes over inline strings, which streaming writers
    (the batch's own output among them) use."""
    out = tmp_path / "results.xlsx"
    assert run([str(lab["books"]["xlsx"]), "-o", str(out)]).returncode == 0
    again = run([str(out)])
    assert again.returncode == 2
    assert b"inline strings" in again.stderr and b"save it as .ods or .csv" in again.stderr


def test_cells_that_programs_do_not_write(tmp_path):
    """A formula without its result, text with a decimal comma and blanks."""
    minimal_xlsx.write(tmp_path / "cells.xlsx", [
        ["Patient", "Glucose (mmol/l)", "Insulin (pmol/l)"],
        ["A", ("formula", "1+1"), 60],
        ["B", " 5,2 ", "70"],
        ["C", 5.2, 70],
    ])
    result = run(["cells.xlsx"], cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    rows = {row[0]: row[3:] for row in read_csv_output(result.stdout)[1:]}
    assert rows["A"][3] == "glucose formula without a value"
    assert rows["B"] == rows["C"] and rows["C"][3] == "ok"


@pytest.mark.parametrize("output", ["out.ods", "out.xls"])
def test_workbook_formats_not_written_are_refused(tmp_path, output):
    (tmp_path / "c.csv").write_text("Glucose,Insulin\n5,60\n", encoding="utf-8")
    result = run(["c.csv", "-o", output], cwd=tmp_path)
    assert result.returncode == 2
    assert b"write .xlsx or .csv" in result.stderr
    assert not (tmp_path / output).exists()


def test_xlsx_output_through_a_link_replaces_the_file_it_names(tmp_path):
    (tmp_path / "c.csv").write_text("Glucose,Insulin\n5,60\n", encoding="utf-8")
    (tmp_path / "real.xlsx").write_bytes(b"old")
    os.symlink("real.xlsx", tmp_path / "link.xlsx")
    assert run(["c.csv", "-o", "link.xlsx"], cwd=tmp_path).returncode == 0
    assert os.path.islink(tmp_path / "link.xlsx")
    assert openpyxl.load_workbook(tmp_path / "real.xlsx")["Results"]["D2"].value == 89.2
    assert sorted(os.listdir(tmp_path)) == ["c.csv", "link.xlsx", "real.xlsx"]


def ole_file(streams):
    """An OLE compound file whose directory names `streams` (nothing in them)."""
    header = bytearray(512)
    header[:8] = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
    directory = bytearray()
    for name, kind in [("Root Entry", 5)] + [(s, 2) for s in streams]:
        entry = bytearray(128)
        encoded = name.encode("utf-16-le") + b"\0\0"
        entry[: len(encoded)] = encoded
        entry[64:66] = struct.pack("<H", len(encoded))
        entry[66] = kind
        directory += entry
    return bytes(header + directory.ljust(512, b"\0"))


def zip_with_sheet_size(path, field_offset, size):
    """A zip whose central directory gives its sheet another packed (20) or
    inflated (24) size."""
    minimal_xlsx.write(path, [["Glucose", "Insulin"], [5, 60]])
    data = bytearray(path.read_bytes())
    name = b"xl/worksheets/sheet1.xml"
    at = data.rfind(b"PK\x01\x02", 0, data.rfind(name))
    data[at + field_offset: at + field_offset + 4] = struct.pack("<I", size)
    path.write_bytes(bytes(data))


def entity_sheet():
    entities = '<!ENTITY a "aaaaaaaaaa">' + "".join(
        f'<!ENTITY {chr(98 + k)} "{("&" + chr(97 + k) + ";") * 10}">' for k in range(8))
    return minimal_xlsx.sheet_xml([["Glucose", "Insulin"], [5, 60]], [],
                                  prolog=f"<!DOCTYPE worksheet [{entities}]>")


HOSTILE = {
    "zip bomb": (lambda p: minimal_xlsx.write(p, sheet=minimal_xlsx.sheet_xml([["Glucose", "Insulin"]], [])
                                              + " " * (50 << 20)), b"times its packed size"),
    "entry past 1 GiB": (lambda p: zip_with_sheet_size(p, 24, 2 << 30), b"past the limit of 1024 MiB"),
    # Found by the fuzz target: the import library sets aside the packed size.
    "entry past the file's end": (lambda p: zip_with_sheet_size(p, 20, 4000 << 20), b"runs past the end of the file"),
    "thousands of entries": (lambda p: minimal_xlsx.write(p, [["Glucose"]], extra_entries=5000), b"5006 entries"),
    "rows past the sheet": (lambda p: minimal_xlsx.write(
        p, sheet=minimal_xlsx.sheet_xml([["Glucose", "Insulin"], [5, 60]], [], first_row=1048576)),
        b"row 1048577, column 1, past the limits"),
    "columns past the sheet": (lambda p: minimal_xlsx.write(
        p, sheet=minimal_xlsx.sheet_xml([["Glucose", "Insulin"] + [1] * 16383], [])), b"column 16385"),
    "entity expansion": (lambda p: minimal_xlsx.write(p, sheet=entity_sheet()), b"damaged"),
    "other zip": (lambda p: zipfile.ZipFile(p, "w").writestr("word/document.xml", "<w/>"),
                  b"neither an .xlsx nor an .ods"),
    "zip cut short": (lambda p: p.write_bytes(b"PK\x03\x04" + b"\0" * 100), b"no central directory"),
    "encrypted xlsx": (lambda p: p.write_bytes(ole_file(["EncryptionInfo", "EncryptedPackage"])), b"encrypted"),
    "other OLE file": (lambda p: p.write_bytes(ole_file(["WordDocument"])), b"no Excel workbook"),
    "text named as a workbook": (lambda p: p.write_text("Glucose,Insulin\n5,60\n"), b"named as a workbook"),
    # Found by the fuzz target: a failed assertion in the import library.
    "trips the import library": (lambda p: p.write_bytes((DATA / "trips-the-import-library.ods").read_bytes()),
                                 b"its reader could not get through it"),
}


@pytest.mark.parametrize("case", list(HOSTILE))
def test_hostile_workbook_is_refused_clearly(tmp_path, case):
    make, message = HOSTILE[case]
    path = tmp_path / "cohort.xlsx"
    make(path)
    result = run([str(path)], timeout=30)
    assert result.returncode == 2, result.stderr
    assert message in result.stderr, result.stderr
    assert b"Glucose" not in result.stderr  # never the file's bytes
