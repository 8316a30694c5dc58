"""vemra.oxt in LibreOffice Calc as a user runs it: added with unopkg to a
throwaway profile, a sheet of values and formulas computed headless with
soffice --convert-to, its results compared with `vemra forward` and
`vemra reverse`; then, through UNO, a formula and an array formula computed
again after their input cells change; and the example workbooks (.ods with
array formulas, .xlsx with a formula per cell), loaded and computed, against
`vemra batch` on the cohort they were made from.

    test_calc.py VEMRA_OXT VEMRA_PROGRAM OUTPUT_FOLDER

OUTPUT_FOLDER receives a picture of a sheet with the functions and the example
workbook made anew; VEMRA_UPDATE_SCREENSHOTS=1 also puts them into docs/ and
examples/.
"""
import csv
import io
import json
import math
import os
import subprocess
import sys
import tempfile
import time
import zipfile

REPOSITORY = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
COHORT = os.path.join(REPOSITORY, "examples", "cohort.csv")
WORKBOOK = "cohort-formulas.ods"
EXCEL_WORKBOOK = "cohort-formulas.xlsx"
MAKE_EXCEL_WORKBOOK = os.path.join(REPOSITORY, "examples", "make-cohort-formulas.py")
PICTURE = "calc-functions.png"
SOFFICE = "soffice"
UNOPKG = "unopkg"
# unopkg refuses a user's profile to root; in a container the test runs as
# this unprivileged user instead.
NOBODY = "65534"
TIMEOUT = 180
# The office's Python finds its own home through the first python3 on the
# path: the system's, not one the test may have been started under.
OFFICE_ENV = {**os.environ, "PATH": "/usr/bin:/bin"}

# The profile's settings: every formula is computed when a file loads.
RECALCULATE_ALWAYS = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" \
xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse">\
<value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse">\
<value>0</value></prop></item>
</oor:items>
"""

VALUE = "#VALUE!"
NUM = "#NUM!"
INSULIN_RANGE = "insulin out of range 20-400 pmol/l"
CPEPTIDE_FACTOR = ("The conversion factor for C-peptide must be a number from 0.111 to 0.999 (nmol/l per ng/ml); "
                   "the usual value is 0.333")

# Rows that calculate: cells, the optional arguments as typed, and the
# command line that must give the same numbers.
FORWARD = [
    ("defaults", 5, 60, "", ["forward", "5", "60"]),
    ("c-peptide", 8, 1.2, '"c-peptide"', ["forward", "8", "1.2", "--hormone", "c-peptide"]),
    ("specific insulin in any case", 5, 60, '"Specific Insulin"',
     ["forward", "5", "60", "--hormone", "specific-insulin"]),
    ("second units", 90, 10, '"insulin";"mg/dl";"uU/ml"', ["forward", "4.995", "69.45"]),
    ("own factor", 5, 10, '"insulin";"mmol/l";"µU/ml";6', ["forward", "5", "60"]),
    ("c-peptide in pmol/l", 8, 1200, '"c-peptide";"mmol/l";"pmol/l"',
     ["forward", "8", "1.2", "--hormone", "c-peptide"]),
    ("lowest values", 3, 20, "", ["forward", "3", "20"]),
]

# Rows that give no number: cells (None is an empty cell), optional
# arguments, the error and the status.
FORWARD_ERRORS = [
    ("missing glucose", None, 60, "", VALUE, "glucose missing"),
    ("zero hormone", 5, 0, "", VALUE, "insulin missing"),
    ("text", 5, "abc", "", VALUE, "insulin not a number"),
    ("out of range", 5, 500, "", NUM, INSULIN_RANGE),
    ("unknown kind", 5, 60, '"glucagon"', VALUE,
     "unknown hormone kind 'glucagon'; use \"insulin\", \"specific-insulin\" or \"c-peptide\""),
    ("unknown unit", 5, 1, '"c-peptide";"mmol/l";"pg/ml"', VALUE,
     "unknown C-peptide unit 'pg/ml'; use \"nmol/l\", \"ng/ml\" or \"pmol/l\""),
    ("factor out of span", 5, 1, '"c-peptide";"mmol/l";"ng/ml";3.003', NUM, CPEPTIDE_FACTOR),
    ("factor not a number", 5, 1, '"c-peptide";"mmol/l";"ng/ml";"x"', VALUE, CPEPTIDE_FACTOR),
]

REVERSE = [(100, 100), (80, 32.7), (0, 100)]
REVERSE_FUNCTIONS = [("GLUCOSE", "glucose"), ("INSULIN", "insulin"), ("SPECIFICINSULIN", "specificInsulin"),
                     ("CPEPTIDE", "cPeptide")]
# %B, %S (None empty) and the error.
REVERSE_ERRORS = [("missing", None, 100, VALUE), ("text", "x", 100, VALUE), ("negative", -5, 100, NUM)]


class Failures:
    def __init__(self):
        self.count = 0

    def check(self, what, got, expected):
        if got != expected:
            self.count += 1
            print(f"FAIL {what}: got {got!r}, expected {expected!r}")


def command_line(vemra, arguments):
    done = subprocess.run([vemra, "--json", *arguments], capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def run_unopkg(profile_url, oxt, home):
    command = [UNOPKG, "add", f"-env:UserInstallation={profile_url}", oxt]
    if os.geteuid() == 0:
        command = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *command]
    subprocess.run(command, check=True, timeout=TIMEOUT, env={**OFFICE_ENV, "HOME": home})


def make_profile(folder, oxt):
    profile = os.path.join(folder, "profile")
    os.makedirs(os.path.join(profile, "user"))
    with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as settings:
        settings.write(RECALCULATE_ALWAYS)
    copy = os.path.join(folder, "vemra.oxt")
    with open(oxt, "rb") as source, open(copy, "wb") as target:
        target.write(source.read())
    if os.geteuid() == 0:
        for root, folders, files in os.walk(folder):
            for name in folders + files + ["."]:
                os.chmod(os.path.join(root, name), 0o777)
    url = "file://" + profile
    run_unopkg(url, copy, folder)
    return url


def cell(value):
    return "" if value is None else str(value)


def reference(column, row, value):
    """A cell's reference. Calc hands a function an empty cell named alone as
    0, the add-in reads that as missing for glucose and hormone; the reverse's
    %B and %S take 0, so there an empty cell is named as a range of one
    cell, whose empty cell arrives empty."""
    return f"{column}{row}:{column}{row}" if value is None else f"{column}{row}"


def forward_args(row, extra):
    return f"A{row};B{row}" + (";" + extra if extra else "")


def build_sheet():
    """The sheet's rows as tab-separated texts, and what each formula cell must show."""
    rows, expected = [], []
    for name, glucose, hormone, extra, _ in FORWARD:
        r = len(rows) + 1
        rows.append([cell(glucose), cell(hormone)] +
                    [f"=VEMRA.{f}({forward_args(r, extra)})" for f in ("PERCENTB", "PERCENTS", "IR", "STATUS")])
    for name, glucose, hormone, extra, error, status in FORWARD_ERRORS:
        r = len(rows) + 1
        rows.append([cell(glucose), cell(hormone)] +
                    [f"=VEMRA.{f}({forward_args(r, extra)})" for f in ("PERCENTB", "PERCENTS", "IR", "STATUS")])
    for percent_b, percent_s in REVERSE:
        r = len(rows) + 1
        rows.append([cell(percent_b), cell(percent_s)] +
                    [f"=VEMRA.{f}(A{r};B{r})" for f, _ in REVERSE_FUNCTIONS])
    for name, percent_b, percent_s, error in REVERSE_ERRORS:
        r = len(rows) + 1
        arguments = f"{reference('A', r, percent_b)};{reference('B', r, percent_s)}"
        rows.append([cell(percent_b), cell(percent_s)] + [f"=VEMRA.{f}({arguments})" for f, _ in REVERSE_FUNCTIONS])
    # Arrays over the first rows: their shape, their order, one value beside
    # a range, and two ranges of different shapes.
    last = len(FORWARD)
    missing = len(FORWARD) + 1  # the first error row: its glucose cell is empty
    rows.append(["", "",
                 f"=ROWS(VEMRA.PERCENTB(A1:A{last};B1:B{last}))",
                 f"=COLUMNS(VEMRA.PERCENTS(A1:B2;A1:B2))",
                 f"=INDEX(VEMRA.PERCENTB(A1:A{last};B1:B{last});3)",
                 f"=INDEX(VEMRA.PERCENTS(5;B1:B{last});{last})",
                 f"=VEMRA.PERCENTB(A1:A2;B1:B3)",
                 f"=INDEX(VEMRA.STATUS(A1:A2;B1:B2;{{\"insulin\";\"glucagon\"}});2)",
                 f"=INDEX(VEMRA.STATUS(A{missing}:A{missing + 1};B{missing}:B{missing + 1});1)"])
    return rows


def check_sheet(values, vemra, failures):
    row = 0
    for name, _, _, _, arguments in FORWARD:
        expected = command_line(vemra, arguments)
        b, s, ir, status = values[row][2:6]
        failures.check(f"{name}: %B", float(b), expected["percentB"])
        failures.check(f"{name}: %S", float(s), expected["percentS"])
        failures.check(f"{name}: IR", math.isclose(float(ir), 100 / expected["percentS"], rel_tol=1e-12), True)
        failures.check(f"{name}: status", status, "ok")
        row += 1
    for name, _, _, _, error, status in FORWARD_ERRORS:
        failures.check(f"{name}: numbers", values[row][2:5], [error] * 3)
        failures.check(f"{name}: status", values[row][5], status)
        row += 1
    for percent_b, percent_s in REVERSE:
        expected = command_line(vemra, ["reverse", "--", str(percent_b), str(percent_s)])
        for k, (function, key) in enumerate(REVERSE_FUNCTIONS):
            failures.check(f"{function}({percent_b};{percent_s})", float(values[row][2 + k]), expected[key])
        row += 1
    for name, _, _, error in REVERSE_ERRORS:
        failures.check(f"reverse {name}", values[row][2:6], [error] * 4)
        row += 1
    last = command_line(vemra, ["forward", "5", str(FORWARD[-1][2])])
    arrays = values[row][2:9]
    failures.check("array rows", arrays[0], str(len(FORWARD)))
    failures.check("array columns", arrays[1], "2")
    failures.check("array element", float(arrays[2]), command_line(vemra, ["forward", "5", "60"])["percentB"])
    failures.check("one value beside a range", float(arrays[3]), last["percentS"])
    failures.check("ranges of different shapes", arrays[4], VALUE)
    failures.check("an empty cell of a range", arrays[6], "glucose missing")
    failures.check("a kind per row", arrays[5], "unknown hormone kind 'glucagon'; use \"insulin\", "
                   "\"specific-insulin\" or \"c-peptide\"")


def convert(profile, folder, rows):
    sheet = os.path.join(folder, "sheet.csv")
    with open(sheet, "w", encoding="utf-8") as out:
        for row in rows:
            out.write("\t".join(row) + "\n")
    results = os.path.join(folder, "results")
    # Tab-separated, UTF-8, formulas evaluated on import; written back as shown.
    subprocess.run([SOFFICE, f"-env:UserInstallation={profile}", "--headless",
                    "--infilter=CSV:9,34,76,1,,1033,false,false,false,false,false,-1,true",
                    "--convert-to", "csv:Text - txt - csv (StarCalc):9,34,76,1,,1033,false,false,false",
                    "--outdir", results, sheet], check=True, timeout=TIMEOUT, env=OFFICE_ENV)
    with open(os.path.join(results, "sheet.csv"), encoding="utf-8") as done:
        return [row for row in csv.reader(done, delimiter="\t")]


class Office:
    """A headless office on the profile, reached through UNO: its component
    context and its desktop."""

    def __init__(self, profile):
        self.profile = profile

    def __enter__(self):
        import uno

        pipe = "vemra-calc-test-" + str(os.getpid())
        self.process = subprocess.Popen([SOFFICE, f"-env:UserInstallation={self.profile}", "--headless",
                                         "--norestore", f"--accept=pipe,name={pipe};urp;"], env=OFFICE_ENV)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + TIMEOUT
        while True:
            try:
                context = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
                break
            except Exception:
                if time.monotonic() > deadline:
                    self.process.kill()
                    raise
                time.sleep(0.5)
        self.context = context
        self.desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        return self

    def __exit__(self, *failure):
        try:
            self.desktop.terminate()
        except Exception:
            pass  # the bridge goes as the office ends
        try:
            self.process.wait(timeout=TIMEOUT)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()


def recompute(profile, vemra, failures):
    """A formula and an array formula follow their inputs' changes."""
    import uno

    with Office(profile) as office:
        desktop = office.desktop
        hidden = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
        hidden.Name, hidden.Value = "Hidden", True
        document = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
        sheet = document.Sheets.getByIndex(0)
        for row, (glucose, hormone) in enumerate([(5, 60), (8, 95), (4.5, 40)]):
            sheet.getCellByPosition(0, row).setValue(glucose)
            sheet.getCellByPosition(1, row).setValue(hormone)
        sheet.getCellByPosition(2, 0).setFormula("=VEMRA.PERCENTB(A1;B1)")
        sheet.getCellRangeByName("D1:D3").setArrayFormula("=VEMRA.PERCENTS(A1:A3;B1:B3)")

        def shown(name):
            return sheet.getCellRangeByName(name).getString()

        failures.check("formula", float(shown("C1")), command_line(vemra, ["forward", "5", "60"])["percentB"])
        sheet.getCellByPosition(1, 0).setValue(95)
        sheet.getCellByPosition(0, 2).setValue(8.6)
        failures.check("formula after its input changed", float(shown("C1")),
                       command_line(vemra, ["forward", "5", "95"])["percentB"])
        for row, glucose, hormone in [(1, "5", "95"), (2, "8", "95"), (3, "8.6", "40")]:
            failures.check(f"array formula row {row} after its input changed", float(shown(f"D{row}")),
                           command_line(vemra, ["forward", glucose, hormone])["percentS"])
        sheet.getCellByPosition(1, 0).setString("n/a")
        failures.check("formula after its input became a text", shown("C1"), VALUE)
        document.close(True)
        check_help(office, failures)


# What the function wizard shows: each function with its description, its
# arguments' names and help, under Calc's add-in category.
HELP = [("VEMRA.PERCENTB", ["glucose", "hormone", "kind", "glucose unit", "hormone unit", "factor"]),
        ("VEMRA.STATUS", ["glucose", "hormone", "kind", "glucose unit", "hormone unit", "factor"]),
        ("VEMRA.CPEPTIDE", ["%B", "%S"])]
ADD_IN_CATEGORY = 11  # com.sun.star.sheet.FunctionCategory.ADDIN


def check_help(office, failures):
    descriptions = office.context.ServiceManager.createInstanceWithContext(
        "com.sun.star.sheet.FunctionDescriptions", office.context)
    found = {}
    for k in range(descriptions.getCount()):
        properties = {p.Name: p.Value for p in descriptions.getByIndex(k)}
        found[properties["Name"]] = properties
    for name, arguments in HELP:
        properties = found.get(name)
        failures.check(f"{name} in the function wizard", properties is not None, True)
        if properties is None:
            continue
        failures.check(f"{name}: category", properties["Category"], ADD_IN_CATEGORY)
        failures.check(f"{name}: description", bool(properties["Description"]), True)
        failures.check(f"{name}: arguments", [a.Name for a in properties["Arguments"]], arguments)
        failures.check(f"{name}: argument help", all(a.Description for a in properties["Arguments"]), True)
        failures.check(f"{name}: optional arguments", [a.IsOptional for a in properties["Arguments"]],
                       [k >= 2 for k in range(len(arguments))])


def picture(profile, folder, output):
    """A sheet with the functions, as a picture: printed to PDF by the office
    without a display, the page's printed part made a picture."""
    import uno

    page = os.path.join(folder, "calc-functions")
    with Office(profile) as office:
        desktop = office.desktop
        hidden = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
        hidden.Name, hidden.Value = "Hidden", True
        document = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
        sheet = document.Sheets.getByIndex(0)
        for r, row in enumerate(PICTURE_ROWS):
            for c, text in enumerate(row):
                cell = sheet.getCellByPosition(c, r)
                if text.startswith("="):
                    cell.setFormula(text)
                elif text:
                    try:
                        cell.setValue(float(text))
                    except ValueError:
                        cell.setString(text)
        formats = document.NumberFormats
        locale = uno.createUnoStruct("com.sun.star.lang.Locale")
        one_decimal = formats.queryKey("0.0", locale, False)
        if one_decimal == -1:
            one_decimal = formats.addNew("0.0", locale)
        sheet.getCellRangeByName("C2:E5").NumberFormat = one_decimal
        columns = sheet.getColumns()
        for c, width in enumerate(PICTURE_WIDTHS):
            columns.getByIndex(c).Width = width
        style = document.StyleFamilies.getByName("PageStyles").getByName(sheet.PageStyle)
        style.HeaderIsOn = False
        style.FooterIsOn = False
        style.LeftMargin = style.RightMargin = PICTURE_MARGIN
        pdf = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
        pdf.Name, pdf.Value = "FilterName", "calc_pdf_Export"
        document.storeToURL(uno.systemPathToFileUrl(page + ".pdf"), (pdf,))
        document.close(True)
    subprocess.run(["pdftoppm", "-png", "-r", "150", "-singlefile", page + ".pdf", page], check=True)
    subprocess.run(["convert", page + ".png", "-trim", "-bordercolor", "white", "-border", "12",
                    os.path.join(output, PICTURE)], check=True)


PICTURE_WIDTHS = (3300, 3300, 1800, 1800, 1800, 6000)  # 1/100 mm
PICTURE_MARGIN = 500
PICTURE_ROWS = [
    ["Glucose (mmol/l)", "Insulin (pmol/l)", "%B", "%S", "IR", "Status"],
    ["5", "60"] + [f"=VEMRA.{f}(A2;B2)" for f in ("PERCENTB", "PERCENTS", "IR", "STATUS")],
    ["8.6", "95"] + [f"=VEMRA.{f}(A3;B3)" for f in ("PERCENTB", "PERCENTS", "IR", "STATUS")],
    ["5", "500"] + [f"=VEMRA.{f}(A4;B4)" for f in ("PERCENTB", "PERCENTS", "IR", "STATUS")],
    ["", "60"] + [f"=VEMRA.{f}(A5;B5)" for f in ("PERCENTB", "PERCENTS", "IR", "STATUS")],
    [],
    ["C2: =VEMRA.PERCENTB(A2;B2)   E2: =VEMRA.IR(A2;B2)   F2: =VEMRA.STATUS(A2;B2)"],
]

# The example workbook's results: one array formula per column over the
# cohort's glucose (D) and insulin (E).
WORKBOOK_COLUMNS = [("G", "%B", "PERCENTB"), ("H", "%S", "PERCENTS"), ("I", "IR", "IR"), ("J", "status", "STATUS")]


def make_workbook(profile, output):
    """The cohort with its results as formulas, saved as an ODF workbook."""
    import uno

    def properties(**values):
        made = []
        for name, value in values.items():
            item = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
            item.Name, item.Value = name, value
            made.append(item)
        return tuple(made)

    with open(COHORT, encoding="utf-8") as cohort:
        rows = len(cohort.read().splitlines())
    with Office(profile) as office:
        desktop = office.desktop
        document = desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(COHORT), "_blank", 0,
            properties(Hidden=True, FilterName="Text - txt - csv (StarCalc)", FilterOptions="44,34,76,1,,1033"))
        sheet = document.Sheets.getByIndex(0)
        for column, header, function in WORKBOOK_COLUMNS:
            sheet.getCellRangeByName(f"{column}1").setString(header)
            sheet.getCellRangeByName(f"{column}2:{column}{rows}").setArrayFormula(
                f"=VEMRA.{function}(D2:D{rows};E2:E{rows})")
        path = os.path.join(output, WORKBOOK)
        document.storeToURL(uno.systemPathToFileUrl(path), properties(FilterName="calc8"))
        document.close(True)
    return path


def check_workbook(profile, folder, workbook, vemra, failures):
    """The workbook, loaded (and so computed), gives the batch's results."""
    subprocess.run([SOFFICE, f"-env:UserInstallation={profile}", "--headless", "--convert-to",
                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,false", "--outdir", folder,
                    workbook], check=True, timeout=TIMEOUT, capture_output=True, env=OFFICE_ENV)
    name = os.path.splitext(os.path.basename(workbook))[0]
    with open(os.path.join(folder, name + ".csv"), encoding="utf-8") as done:
        sheet = list(csv.reader(done))
    batch = subprocess.run([vemra, "batch", COHORT, "-o", "-", "--no-progress"], capture_output=True, text=True,
                           check=True).stdout
    expected = list(csv.reader(io.StringIO(batch)))
    failures.check("workbook rows", len(sheet), len(expected))
    for got, want in zip(sheet[1:], expected[1:]):
        b, s, ir, status = got[6:10]
        what = f"{name} {want[0]}"
        failures.check(f"{what} status", status, want[9])
        if status != want[9]:
            continue
        if want[9] == "ok":
            failures.check(f"{what} %B and %S", (float(b), float(s)), (float(want[6]), float(want[7])))
            failures.check(f"{what} IR", abs(float(ir) - float(want[8])) <= 0.05 + 1e-9, True)
        else:
            failures.check(f"{what} numbers", got[6:9], [NUM if "range" in status else VALUE] * 3)


# The first patient's glucose as the workbook stores it, and the value that a
# copy stores instead, with the results still those of the old value.
STORED_GLUCOSE = 'office:value="5.7" calcext:value-type="float"><text:p>5.7</text:p>'
CHANGED_GLUCOSE = ("8", 'office:value="8" calcext:value-type="float"><text:p>8</text:p>')


def check_computed_on_load(profile, folder, workbook, vemra, failures):
    """A workbook whose stored results no longer fit its values shows the
    results of its values once loaded."""
    changed = os.path.join(folder, "changed-" + WORKBOOK)
    with zipfile.ZipFile(workbook) as source, zipfile.ZipFile(changed, "w", zipfile.ZIP_DEFLATED) as target:
        for entry in source.infolist():
            data = source.read(entry.filename)
            if entry.filename == "content.xml":
                text = data.decode("utf-8")
                failures.check("the workbook stores the first glucose", STORED_GLUCOSE in text, True)
                data = text.replace(STORED_GLUCOSE, CHANGED_GLUCOSE[1], 1).encode("utf-8")
            target.writestr(entry, data)
    subprocess.run([SOFFICE, f"-env:UserInstallation={profile}", "--headless", "--convert-to",
                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,false", "--outdir", folder,
                    changed], check=True, timeout=TIMEOUT, capture_output=True, env=OFFICE_ENV)
    with open(changed.replace(".ods", ".csv"), encoding="utf-8") as done:
        first = list(csv.reader(done))[1]
    expected = command_line(vemra, ["forward", CHANGED_GLUCOSE[0], first[4]])
    failures.check("results computed on load", (float(first[6]), float(first[7])),
                   (expected["percentB"], expected["percentS"]))


def check_excel_workbook(profile, folder, vemra, failures):
    """The Excel workbook in the repository: what its script makes from the
    cohort today, byte for byte, and, loaded with the extension, the batch's
    results from its per-row formulas."""
    made = os.path.join(folder, EXCEL_WORKBOOK)
    subprocess.run(["/usr/bin/python3", MAKE_EXCEL_WORKBOOK, made], check=True, timeout=TIMEOUT)
    committed = os.path.join(REPOSITORY, "examples", EXCEL_WORKBOOK)
    with open(made, "rb") as new, open(committed, "rb") as old:
        failures.check(f"examples/{EXCEL_WORKBOOK} is what its script makes", new.read() == old.read(), True)
    results = os.path.join(folder, "excel-results")
    check_workbook(profile, results, committed, vemra, failures)


def publish(made, folder, name):
    """A made picture or workbook, into the repository when asked."""
    if os.environ.get("VEMRA_UPDATE_SCREENSHOTS") == "1":
        target = os.path.join(REPOSITORY, folder, name)
        with open(made, "rb") as source, open(target, "wb") as out:
            out.write(source.read())
        print(f"Wrote {folder}/{name}")


def main(oxt, vemra, output):
    failures = Failures()
    os.makedirs(output, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="vemra-calc-") as folder:
        profile = make_profile(folder, oxt)
        check_sheet(convert(profile, folder, build_sheet()), vemra, failures)
        recompute(profile, vemra, failures)
        picture(profile, folder, output)
        workbook = make_workbook(profile, output)
        check_workbook(profile, folder, workbook, vemra, failures)
        committed = os.path.join(REPOSITORY, "examples", WORKBOOK)
        if os.path.exists(committed) or os.environ.get("VEMRA_UPDATE_SCREENSHOTS") != "1":
            check_workbook(profile, os.path.join(folder, "results"), committed, vemra, failures)
        check_computed_on_load(profile, folder, workbook, vemra, failures)
        check_excel_workbook(profile, folder, vemra, failures)
        publish(os.path.join(output, PICTURE), "docs", PICTURE)
        publish(workbook, "examples", WORKBOOK)
    if failures.count:
        print(f"{failures.count} check(s) failed")
        return 1
    print("vemra.oxt: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
