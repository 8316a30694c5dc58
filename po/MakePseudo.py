#!/usr/bin/python3
"""Writes the pseudo-language's catalogue from the template.

    MakePseudo.py PODEBUG TEMPLATE OUTPUT

podebug rewrites every text with accented look-alike letters, placeholders
kept; then the model's names come back as they are in every language, and
each text grows by 40 %, about what a long translation adds. A window drawn
in it shows every text that does not come from the catalogue (it stays plain
ASCII) and every control too small for a longer translation.
"""

import math
import subprocess
import sys
import tempfile

PADDING = 0.4
PAD_CHARACTER = "\u00b7"
# Names that stay as they are in every language.
FIXED_NAMES = ("%B", "%S", "IR", "VEMRA2 Calculator", "VEMRA")
HEADER = (
    "Project-Id-Version: VEMRA\n"
    "PO-Revision-Date: 2027-01-04 00:00+0000\n"
    "Last-Translator: the build (podebug)\n"
    "Language-Team: none\n"
    "Language: qps\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "Content-Transfer-Encoding: 8bit\n"
    "Plural-Forms: nplurals=2; plural=(n != 1);\n"
)
ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "r": "\r"}


def unquote(line):
    """The text of one quoted PO string."""
    body = line[line.index('"') + 1 : line.rindex('"')]
    text, k = [], 0
    while k < len(body):
        if body[k] == "\\" and k + 1 < len(body):
            text.append(ESCAPES.get(body[k + 1], body[k + 1]))
            k += 2
        else:
            text.append(body[k])
            k += 1
    return "".join(text)


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t") + '"'


def read_entries(lines):
    """Each entry as its comment lines and its fields in order: (keyword, text)."""
    entries, comments, fields = [], [], []
    for line in lines + [""]:
        if not line.strip():
            if comments or fields:
                entries.append((comments, fields))
            comments, fields = [], []
        elif line.startswith("#"):
            comments.append(line)
        elif line.startswith('"'):
            keyword, text = fields[-1]
            fields[-1] = (keyword, text + unquote(line))
        else:
            keyword = line.split(" ", 1)[0]
            fields.append((keyword, unquote(line)))
    return entries


def with_fixed_names(source, rewritten):
    """The rewritten text with the model's names put back where the source has them.

    The rewrite maps one letter to one letter, so a name stands at the same
    place in both."""
    if len(source) != len(rewritten):
        return rewritten
    result = list(rewritten)
    for name in FIXED_NAMES:
        start = source.find(name)
        while start >= 0:
            result[start : start + len(name)] = name
            start = source.find(name, start + len(name))
    return "".join(result)


def padded(text):
    return text + PAD_CHARACTER * math.ceil(PADDING * len(text)) if text else text


def pseudo_entry(comments, fields):
    values = dict(fields)
    comments = [c for c in comments if c.strip() != "#, fuzzy"]
    if values.get("msgid") == "":
        return [], [("msgid", ""), ("msgstr", HEADER)]
    rewritten = []
    for keyword, text in fields:
        if keyword.startswith("msgstr"):
            source = values["msgid_plural"] if keyword == "msgstr[1]" else values["msgid"]
            text = padded(with_fixed_names(source, text))
        rewritten.append((keyword, text))
    return comments, rewritten


def main(podebug, template, output):
    with tempfile.NamedTemporaryFile(suffix=".po") as rewritten:
        subprocess.run(
            [podebug, "--progress=none", "--rewrite=unicode", "--preserveplaceholders", "-i", template, "-o",
             rewritten.name],
            check=True)
        with open(rewritten.name, encoding="utf-8") as source:
            entries = read_entries(source.read().splitlines())
    blocks = []
    for comments, fields in entries:
        comments, fields = pseudo_entry(comments, fields)
        blocks.append("\n".join(comments + [f"{keyword} {quote(text)}" for keyword, text in fields]))
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n\n".join(blocks) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
