"""Packs vemra.oxt: the add-in's component, its compiled interface, the
functions' names and help for Calc in each language, and libvemra for each
system given.

    build_oxt.py OXT FOLDER VERSION COMPONENT RDB HELP [SYSTEM=LIBRARY ...]

HELP is the functions' help in every language, as vemra_sheet_help writes it
from the rules' table and the catalogues.

SYSTEM is the folder under lib/ (linux-x86_64, windows-x64) that the
component looks in. FOLDER receives the same extension unpacked, without the
libraries, as a system's LibreOffice takes its bundled extensions: there the
component finds the system's libvemra.
"""
import json
import os
import shutil
import sys
import zipfile
from xml.sax.saxutils import escape

IDENTIFIER = "org.vemra.calc"
SERVICE = "VEMRA"  # the component's name, which makes the functions' names in files

FIXED_TIME = (1980, 1, 1, 0, 0, 0)

# Calc files add-in functions under a category of its own list.
CATEGORY = "Add-In"


def text_prop(name, values):
    """A property with its text in each language: VALUES is [(tag, text), ...]."""
    texts = "".join(f'<value xml:lang="{tag}">{escape(text)}</value>' for tag, text in values)
    return f'<prop oor:name="{name}">{texts}</prop>'


def calc_add_ins(help_texts):
    """CalcAddIns.xcu from the help in every language (HELP, as
    vemra_sheet_help writes it): the functions in the order of the first
    language, English."""
    languages = help_texts["languages"]
    by_tag = [(language["tag"], {f["key"]: f for f in language["functions"]}) for language in languages]

    def texts(key, field, argument=None):
        def text(function):
            return function[field] if argument is None else function["arguments"][argument][field]
        return [(tag, text(functions[key])) for tag, functions in by_tag]

    functions = []
    for function in languages[0]["functions"]:
        key, shown = function["key"], function["name"]
        parameters = "".join(
            f'<node oor:name="{argument["key"]}" oor:op="replace">{text_prop("DisplayName", texts(key, "label", k))}'
            f'{text_prop("Description", texts(key, "help", k))}</node>'
            for k, argument in enumerate(function["arguments"]))
        functions.append(
            f'<node oor:name="{key}" oor:op="replace">{text_prop("DisplayName", [("en-US", shown)])}'
            f'{text_prop("Description", texts(key, "description"))}<prop oor:name="Category"><value>{CATEGORY}</value></prop>'
            f'{text_prop("CompatibilityName", [("en-US", shown)])}<node oor:name="Parameters">{parameters}</node></node>\n')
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


def main(oxt_path, folder, version, component, rdb, help_path, *libraries):
    with open(help_path, encoding="utf-8") as source:
        help_texts = json.load(source)
    with open(component, "rb") as source:
        component_bytes = source.read()
    with open(rdb, "rb") as source:
        rdb_bytes = source.read()
    entries = [
        ("META-INF/manifest.xml", MANIFEST.encode()),
        ("description.xml", description(version).encode()),
        ("CalcAddIns.xcu", calc_add_ins(help_texts).encode()),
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
