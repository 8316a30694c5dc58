"""Packs vemra.oxt: the add-in's component, its compiled interface, the
functions' names and help for Calc, and libvemra for each system given.

    build_oxt.py OXT FOLDER VERSION COMPONENT RDB [SYSTEM=LIBRARY ...]

SYSTEM is the folder under lib/ (linux-x86_64, windows-x64) that the
component looks in. FOLDER receives the same extension unpacked, without the
libraries, as a system's LibreOffice takes its bundled extensions: there the
component finds the system's libvemra.
"""
import os
import shutil
import sys
import zipfile
from xml.sax.saxutils import escape

IDENTIFIER = "org.vemra.calc"
SERVICE = "VEMRA"  # the component's name, which makes the functions' names in files

FORWARD_ARGUMENTS = [
    ("glucose", "glucose", "Fasting plasma glucose, in mmol/l or the glucose unit given; a cell or a range"),
    ("hormone", "hormone", "Fasting insulin, specific insulin or C-peptide, in the hormone unit given (default "
     "pmol/l; nmol/l for C-peptide); a cell or a range"),
    ("kind", "kind", "Optional: \"insulin\" (the default), \"specific insulin\" or \"c-peptide\""),
    ("glucoseUnit", "glucose unit", "Optional: \"mmol/l\" (the default) or \"mg/dl\""),
    ("hormoneUnit", "hormone unit", "Optional: pmol/l (the default) or \u00b5U/ml for insulin and specific insulin, "
     "nmol/l (the default), ng/ml or pmol/l for C-peptide"),
    ("factor", "factor", "Optional: converts the hormone's second unit into its first (default 6.945 for insulin, "
     "6.85 for specific insulin, 0.333 for C-peptide); not used for another unit"),
]
REVERSE_ARGUMENTS = [
    ("percentB", "%B", "Beta-cell function in percent of the healthy reference (100); a cell or a range"),
    ("percentS", "%S", "Insulin sensitivity in percent of the healthy reference (100); a cell or a range"),
]

# Programmatic name, name in the sheet, description, arguments.
FUNCTIONS = [
    ("percentB", "VEMRA.PERCENTB", "Beta-cell function %B from fasting glucose and a hormone", FORWARD_ARGUMENTS),
    ("percentS", "VEMRA.PERCENTS", "Insulin sensitivity %S from fasting glucose and a hormone", FORWARD_ARGUMENTS),
    ("ir", "VEMRA.IR", "Insulin resistance IR = 100 / %S from fasting glucose and a hormone",
     FORWARD_ARGUMENTS),
    ("status", "VEMRA.STATUS", "\"ok\", or why the same arguments give no %B and %S", FORWARD_ARGUMENTS),
    ("glucose", "VEMRA.GLUCOSE", "Steady-state fasting glucose in mmol/l for %B and %S", REVERSE_ARGUMENTS),
    ("insulin", "VEMRA.INSULIN", "Steady-state fasting insulin in pmol/l for %B and %S", REVERSE_ARGUMENTS),
    ("specificInsulin", "VEMRA.SPECIFICINSULIN", "Steady-state fasting specific insulin in pmol/l for %B and %S",
     REVERSE_ARGUMENTS),
    ("cPeptide", "VEMRA.CPEPTIDE", "Steady-state fasting C-peptide in nmol/l for %B and %S", REVERSE_ARGUMENTS),
]

FIXED_TIME = (1980, 1, 1, 0, 0, 0)

# Calc files add-in functions under a category of its own list.
CATEGORY = "Add-In"


def text_prop(name, value):
    return f'<prop oor:name="{name}"><value xml:lang="en-US">{escape(value)}</value></prop>'


def calc_add_ins():
    functions = []
    for name, shown, description, arguments in FUNCTIONS:
        parameters = "".join(
            f'<node oor:name="{argument}" oor:op="replace">{text_prop("DisplayName", label)}'
            f'{text_prop("Description", help)}</node>' for argument, label, help in arguments)
        functions.append(
            f'<node oor:name="{name}" oor:op="replace">{text_prop("DisplayName", shown)}'
            f'{text_prop("Description", description)}<prop oor:name="Category"><value>{CATEGORY}</value></prop>'
            f'{text_prop("CompatibilityName", shown)}<node oor:name="Parameters">{parameters}</node></node>\n')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<oor:component-data xmlns:oor="http://openoffice.org/2001/registry" '
            'xmlns:xs="http://www.w3.org/2001/XMLSchema" oor:name="CalcAddIns" oor:package="org.openoffice.Office">\n'
            f'<node oor:name="AddInInfo"><node oor:name="{SERVICE}" oor:op="replace">'
            f'<node oor:name="AddInFunctions">\n{"".join(functions)}</node></node></node>\n'
            '</oor:component-data>\n')


MANIFEST = """<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="http://openoffice.org/2001/manifest">
<manifest:file-entry manifest:media-type="application/vnd.sun.star.uno-typelibrary;type=RDB" manifest:full-path="vemra.rdb"/>
<manifest:file-entry manifest:media-type="application/vnd.sun.star.uno-component;type=Python" manifest:full-path="vemra_calc.py"/>
<manifest:file-entry manifest:media-type="application/vnd.sun.star.configuration-data" manifest:full-path="CalcAddIns.xcu"/>
</manifest:manifest>
"""


def description(version):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<description xmlns="http://openoffice.org/extensions/description/2006" xmlns:xlink="http://www.w3.org/1999/xlink">
<identifier value="{IDENTIFIER}"/>
<version value="{version}"/>
<display-name><name lang="en">VEMRA functions</name></display-name>
<dependencies><OpenOffice.org-minimal-version xmlns:d="http://openoffice.org/extensions/description/2006" d:name="OpenOffice.org 3.4" value="3.4"/></dependencies>
</description>
"""


def main(oxt_path, folder, version, component, rdb, *libraries):
    with open(component, "rb") as source:
        component_bytes = source.read()
    with open(rdb, "rb") as source:
        rdb_bytes = source.read()
    entries = [
        ("META-INF/manifest.xml", MANIFEST.encode()),
        ("description.xml", description(version).encode()),
        ("CalcAddIns.xcu", calc_add_ins().encode()),
        ("vemra_calc.py", component_bytes),
        ("vemra.rdb", rdb_bytes),
    ]
    shutil.rmtree(folder, ignore_errors=True)
    for name, data in entries:  # the libraries are not yet among them
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
    for library in libraries:
        system, path = library.split("=", 1)
        with open(path, "rb") as source:
            entries.append((f"lib/{system}/{'vemra.dll' if system.startswith('windows') else 'libvemra.so.1'}",
                            source.read()))
    # The same inputs give the same file: every entry has one fixed time.
    with zipfile.ZipFile(oxt_path, "w", zipfile.ZIP_DEFLATED) as oxt:
        for name, data in entries:
            entry = zipfile.ZipInfo(name, date_time=FIXED_TIME)
            entry.compress_type = zipfile.ZIP_DEFLATED
            oxt.writestr(entry, data)


if __name__ == "__main__":
    main(*sys.argv[1:])
