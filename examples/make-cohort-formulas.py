#!/usr/bin/python3
"""Writes cohort-formulas.xlsx: the cohort of cohort.csv with each row's %B, %S,
IR and status as worksheet formulas (=VEMRA.PERCENTB(D2,E2) and so on), for
Excel with VEMRA's add-in and for LibreOffice with vemra.oxt. The same cohort
gives the same file, byte for byte.

    make-cohort-formulas.py [OUTPUT]    (default: cohort-formulas.xlsx beside this script)
"""
import csv
import datetime
import io
import os
import sys
import zipfile

import openpyxl
from openpyxl.styles import Font

HERE = os.path.dirname(os.path.abspath(__file__))
COHORT = os.path.join(HERE, "cohort.csv")
# The results' columns: header, function; the functions take glucose (D) and insulin (E).
RESULTS = [("%B", "PERCENTB"), ("%S", "PERCENTS"), ("IR", "IR"), ("Status", "STATUS")]
GLUCOSE, INSULIN = "D", "E"
WIDTHS = {"A": 9, "B": 5, "C": 5, "D": 17, "E": 16, "F": 19, "G": 8, "H": 8, "I": 8, "J": 34}
ONE_DECIMAL = "0.0"
TWO_DECIMALS = "0.00"
FIXED_TIME = datetime.datetime(2025, 1, 1)
ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def cell_value(text):
    """A cohort cell as the sheet holds it: a number where it reads as one."""
    try:
        return int(text)
    except ValueError:
        pass
    try:
        return float(text)
    except ValueError:
        return text if text else None


def workbook(rows):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Cohort"
    header, patients = rows[0], rows[1:]
    sheet.append(header + [name for name, _ in RESULTS])
    for number, row in enumerate(patients, start=2):
        formulas = [f"=VEMRA.{function}({GLUCOSE}{number},{INSULIN}{number})" for _, function in RESULTS]
        sheet.append([cell_value(text) for text in row] + formulas)
        for column, style in zip("GHI", (ONE_DECIMAL, ONE_DECIMAL, TWO_DECIMALS)):
            sheet[f"{column}{number}"].number_format = style
    for cell in sheet[1]:
        cell.font = Font(bold=True)
    for column, width in WIDTHS.items():
        sheet.column_dimensions[column].width = width
    sheet.freeze_panes = "A2"
    book.properties.creator = "VEMRA"
    book.properties.created = book.properties.modified = FIXED_TIME
    return book


def stable_bytes(book):
    """The workbook's file with every entry at one fixed time."""
    made = io.BytesIO()
    book.save(made)
    stable = io.BytesIO()
    with zipfile.ZipFile(made) as source, zipfile.ZipFile(stable, "w", zipfile.ZIP_DEFLATED) as target:
        for entry in source.infolist():
            fixed = zipfile.ZipInfo(entry.filename, date_time=ZIP_TIME)
            fixed.compress_type = zipfile.ZIP_DEFLATED
            target.writestr(fixed, source.read(entry.filename))
    return stable.getvalue()


def main(output=os.path.join(HERE, "cohort-formulas.xlsx")):
    with open(COHORT, encoding="utf-8", newline="") as cohort:
        rows = list(csv.reader(cohort))
    data = stable_bytes(workbook(rows))
    with open(output + ".part", "wb") as out:
        out.write(data)
    os.replace(output + ".part", output)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
