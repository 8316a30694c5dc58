#!/usr/bin/python3
"""Checks that every folder uses only the layers cmake/layers.txt allows it.

Three kinds of use are checked, each against the table:
  - `#include "..."` in C and C++ files (the header is found beside the file,
    from the top of the tree, or by its unique name in the tree);
  - `target_link_libraries`, and the LIBS of `vemra_add_test`, in CMake files (a
    target belongs to the folder whose CMakeLists.txt defines it, unless the
    table places it elsewhere);
  - paths into other folders in CMake files (sources compiled or staged from
    another folder, scripts run from it), written from ${PROJECT_SOURCE_DIR},
    ${CMAKE_SOURCE_DIR}, ${CMAKE_CURRENT_SOURCE_DIR} or ${CMAKE_CURRENT_LIST_DIR}.
Files in a folder's tests/, bench/ or fuzz/ may also use what the table's
"tests:" part of that folder's row allows.

The README's layout table and the drawing in the top-level CMakeLists.txt must
say, folder by folder, what the table says.

Usage: check-layers.py [TREE]      (default: the tree this script is in)
       check-layers.py --unused    also lists what the table allows and no file uses
Exit status 0 when every use is allowed, else 1 with one line per use that is
not: the file, the line, what it uses, and the rule it breaks.
"""

import os
import re
import subprocess
import sys

TABLE = "cmake/layers.txt"
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp", ".cc", ".h.in", ".rc")
TEST_FOLDERS = ("tests", "bench", "fuzz")
# Targets from outside the tree that the table names by a short name; others
# (GoogleTest, threads, the C library's parts) are free to every folder.
EXTERNAL_TARGETS = (("PkgConfig::CMINPACK", "cminpack"), ("Qt6::", "qt"))
EXTERNAL_HEADERS = ((re.compile(r"^c?minpack\.h$"), "cminpack"), (re.compile(r"^Q"), "qt"))


class Layers:
    """The table: each folder, what it may use, and what its tests may use besides."""

    def __init__(self, path):
        self.uses = {}
        self.test_uses = {}
        self.targets = {}
        self.order = []
        self.seen = set()
        for number, raw in enumerate(open(path, encoding="utf-8"), 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == "target":
                if len(words) != 3:
                    sys.exit(f"{path}:{number}: expected 'target <name> <folder>'")
                self.targets[words[1]] = words[2]
                continue
            folder, rest = words[0], words[1:]
            own, tests = (rest, [])
            if "tests:" in rest:
                at = rest.index("tests:")
                own, tests = rest[:at], rest[at + 1:]
            self.uses[folder] = {u for u in own if u != "-"}
            self.test_uses[folder] = set(tests)
            self.order.append(folder)
        for at, folder in enumerate(self.order):
            for used in self.uses[folder] | self.test_uses[folder]:
                if used not in self.uses and used not in ("cminpack", "qt"):
                    sys.exit(f"{path}: {folder} uses {used}, which has no row")
            for used in self.uses[folder]:
                if used in self.uses and self.order.index(used) > at:
                    sys.exit(f"{path}: {folder} uses {used}, a row below its own")

    def folder_of(self, path):
        """The longest folder of the table that holds path, or None."""
        best = None
        for folder in self.order:
            if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
                best = folder
        return best

    def allows(self, folder, used, in_tests):
        self.seen.add((folder, used, in_tests))
        if used == folder:
            return True
        return used in self.uses[folder] or (in_tests and used in self.test_uses[folder])

    def rule(self, folder, in_tests):
        allowed = sorted(self.uses[folder] | (self.test_uses[folder] if in_tests else set()))
        who = f"{folder} tests" if in_tests else folder
        return f"{who} may use {', '.join(allowed) if allowed else 'nothing else'}"


def in_test_folder(path, folder):
    rest = path[len(folder) + 1:] if folder else path
    return any(part in TEST_FOLDERS for part in rest.split("/")[:-1])


def tree_files(tree):
    """The tree's files, build folders and ignored files left out: git's list in a
    checkout, else every file outside build*/ and third_party/."""
    listed = subprocess.run(["git", "-C", tree, "ls-files", "-co", "--exclude-standard"],
                            capture_output=True, text=True)
    if listed.returncode == 0:
        files = listed.stdout.split("\n")
    else:
        files = []
        for top, folders, names in os.walk(tree):
            folders[:] = [f for f in folders if not f.startswith((".", "build")) and f != "third_party"]
            files += [os.path.relpath(os.path.join(top, name), tree) for name in names]
    return [f for f in files if f and not f.startswith("build") and os.path.isfile(os.path.join(tree, f))]


def read(tree, path):
    with open(os.path.join(tree, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def header_path(include, source, files, by_name):
    """The tree path of an included header, or None where it is not in the tree."""
    beside = os.path.normpath(os.path.join(os.path.dirname(source), include))
    if beside in files:
        return beside
    if include in files:
        return include
    found = [f for f in by_name.get(os.path.basename(include), []) if f.endswith("/" + include)]
    return found[0] if len(found) == 1 else None


def check_includes(tree, layers, files, problems):
    files = set(files)
    by_name = {}
    for f in files:
        by_name.setdefault(os.path.basename(f), []).append(f)
    for source in sorted(files):
        if not source.endswith(SOURCE_SUFFIXES):
            continue
        folder = layers.folder_of(source)
        if folder is None:
            continue
        text = read(tree, source)
        for match in re.finditer(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^">]+)[">]', text, re.M):
            include = match.group(2)
            if match.group(1) == "<":
                used = next((name for pattern, name in EXTERNAL_HEADERS if pattern.search(include)), None)
            else:
                header = header_path(include, source, files, by_name)
                used = layers.folder_of(header) if header else None
            tests = in_test_folder(source, folder)
            if used and not layers.allows(folder, used, tests):
                problems.append(f"{source}:{line_of(text, match.start())}: includes {include} from {used}; "
                                f"the layer rule: {layers.rule(folder, tests)}")


def cmake_files(files):
    return [f for f in files if os.path.basename(f) == "CMakeLists.txt" or f.endswith(".cmake")]


def commands(text, names):
    """(name, arguments, offset) of each call of one of the CMake commands named."""
    pattern = re.compile(r"\b(" + "|".join(names) + r")\s*\(", re.I)
    for match in pattern.finditer(text):
        depth, at = 1, match.end()
        while at < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[at], 0)
            at += 1
        body = re.sub(r"#[^\n]*", "", text[match.end():at - 1])
        yield match.group(1).lower(), body.split(), match.start()


def test_target(arguments):
    """(NAME, LIBS) of a vemra_add_test call's arguments."""
    keywords = ("NAME", "SOURCES", "LIBS", "INCLUDES", "DEFINITIONS", "DEPENDS", "LABELS", "ENVIRONMENT",
                "DISCOVERY_TIMEOUT", "PREFIX", "OWN_MAIN")
    values, keyword = {}, None
    for argument in arguments:
        if argument in keywords:
            keyword = argument
            values.setdefault(keyword, [])
        elif keyword:
            values[keyword].append(argument)
    name = values.get("NAME", [""])
    return (name[0] if name else ""), values.get("LIBS", [])


def definitions(text):
    """(target, offset) of each target a CMake text defines."""
    for command, arguments, offset in commands(text, ["add_library", "add_executable", "vemra_add_fuzzer",
                                                      "vemra_add_test"]):
        target = test_target(arguments)[0] if command == "vemra_add_test" else (arguments or [""])[0]
        if target:
            yield target, offset


def links(text):
    """(target, libraries, offset) of each link in a CMake text."""
    for command, arguments, offset in commands(text, ["target_link_libraries", "vemra_add_test"]):
        if command == "vemra_add_test":
            target, libraries = test_target(arguments)
        else:
            target, libraries = (arguments[0], arguments[1:]) if arguments else ("", [])
        if target:
            yield target, libraries, offset


def target_folders(tree, layers, files):
    """Each target defined in the tree, and the folder it belongs to."""
    folders = {}
    for cmake in cmake_files(files):
        for target, _ in definitions(read(tree, cmake)):
            # The first definition wins: the separate cross-build projects define
            # targets of the same names over the same sources.
            if "$" not in target:
                folders.setdefault(target, layers.folder_of(os.path.dirname(cmake)))
    folders.update(layers.targets)
    return folders


def check_links(tree, layers, files, problems):
    folders = target_folders(tree, layers, files)
    for cmake in cmake_files(files):
        folder = layers.folder_of(os.path.dirname(cmake))
        if folder is None:
            continue
        text = read(tree, cmake)
        defined_here = {target for target, _ in definitions(text)}
        for target, libraries, offset in links(text):
            target_folder = folder if target in defined_here and target not in layers.targets \
                else folders.get(target, folder)
            tests = in_test_folder(cmake, folder)
            for library in libraries:
                used = folders.get(library)
                if used is None:
                    used = next((name for prefix, name in EXTERNAL_TARGETS if library.startswith(prefix)), None)
                if used and not layers.allows(target_folder, used, tests):
                    problems.append(f"{cmake}:{line_of(text, offset)}: {target} links {library} from {used}; "
                                    f"the layer rule: {layers.rule(target_folder, tests)}")


PATH_VARIABLE = re.compile(r"\$\{(PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR|CMAKE_CURRENT_SOURCE_DIR|"
                           r"CMAKE_CURRENT_LIST_DIR|CMAKE_CURRENT_FUNCTION_LIST_DIR|SOURCE|VEMRA_SOURCE_DIR)\}((?:/[\w.+-]+)+)")


def check_paths(tree, layers, files, problems):
    for cmake in cmake_files(files):
        folder = layers.folder_of(os.path.dirname(cmake))
        if folder is None:
            continue
        text = read(tree, cmake)
        tests = in_test_folder(cmake, folder)
        for match in PATH_VARIABLE.finditer(text):
            variable, rest = match.groups()
            # SOURCE is how the staging scripts, run with -P, are handed the tree;
            # VEMRA_SOURCE_DIR how the separate cross-build projects name it.
            base = "" if variable in ("PROJECT_SOURCE_DIR", "CMAKE_SOURCE_DIR", "SOURCE", "VEMRA_SOURCE_DIR") \
                else os.path.dirname(cmake)
            path = os.path.normpath(os.path.join(base, rest.lstrip("/")))
            used = layers.folder_of(path)
            # A folder's CMakeLists.txt may name its own sub-folders, rows or not.
            if used and not used.startswith(folder + "/") and not layers.allows(folder, used, tests):
                problems.append(f"{cmake}:{line_of(text, match.start())}: reaches {path} in {used}; "
                                f"the layer rule: {layers.rule(folder, tests)}")


def drawn_names(cell):
    """The folders a drawing's cell names: the first word of each comma-separated
    item, notes in parentheses after it allowed; "—" or "-" for none."""
    cell = re.sub(r"\([^)]*\)", "", cell)
    names = set()
    for item in cell.split(","):
        words = item.replace("`", "").split()
        if words and words[0] not in ("—", "-", "nothing"):
            names.add(words[0].rstrip("/").lower())
    return names


def drawn_uses(layers, drawn_folders):
    """What each drawn folder uses by the table, in the drawing's folders."""
    def drawn(folder):
        holders = [d for d in drawn_folders if folder == d or folder.startswith(d + "/")]
        return max(holders, key=len) if holders else folder
    uses = {d: set() for d in drawn_folders}
    for folder in layers.order:
        if drawn(folder) in uses:
            uses[drawn(folder)] |= {drawn(used).lower() for used in layers.uses[folder]} - {drawn(folder)}
    return drawn, uses


def compare_drawing(name, rows, layers, problems):
    """rows: (line, folders of the row, names of what it depends on)."""
    drawn_folders = [folder for _, folders, _ in rows for folder in folders]
    drawn, uses = drawn_uses(layers, drawn_folders)
    for folder in layers.order:
        if drawn(folder) not in uses:
            problems.append(f"{name}: draws no row for {folder}, which {TABLE} has")
    for line, folders, names in rows:
        expected = set().union(*(uses[f] for f in folders)) - set(folders)
        if names != expected:
            problems.append(f"{name}:{line}: draws {', '.join(folders)} using {', '.join(sorted(names)) or 'nothing'}; "
                            f"{TABLE} says {', '.join(sorted(expected)) or 'nothing'}")


def check_readme(tree, layers, problems):
    """The README's layout table: one row per folder, its last column what it uses."""
    rows, in_layout = [], False
    for number, line in enumerate(read(tree, "README.md").split("\n"), 1):
        if line.startswith("## "):
            in_layout = line.strip() == "## Layout"
        elif in_layout and line.startswith("| `"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            folders = [f.rstrip("/") for f in re.findall(r"`([^`]+)`", cells[0])]
            rows.append((number, folders, drawn_names(cells[-1])))
    compare_drawing("README.md", rows, layers, problems)


def check_cmake_comment(tree, layers, problems):
    """The top-level CMakeLists.txt's drawing: comment lines 'folder -> what it uses'."""
    rows = []
    for number, line in enumerate(read(tree, "CMakeLists.txt").split("\n"), 1):
        match = re.match(r"#\s+([\w/, ]+?)\s+->\s+(.*)$", line)
        if match:
            folders = [f.strip().rstrip("/") for f in match.group(1).split(",")]
            rows.append((number, folders, drawn_names(match.group(2))))
    compare_drawing("CMakeLists.txt", rows, layers, problems)


def main(arguments):
    tree = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    unused = bool(arguments) and arguments[0] == "--unused"
    if arguments and not unused:
        tree = arguments[0]
    layers = Layers(os.path.join(tree, TABLE))
    files = set(tree_files(tree))
    problems = []
    check_includes(tree, layers, sorted(files), problems)
    check_links(tree, layers, sorted(files), problems)
    check_paths(tree, layers, sorted(files), problems)
    check_readme(tree, layers, problems)
    check_cmake_comment(tree, layers, problems)
    for problem in problems:
        print(problem)
    if unused:
        for folder in layers.order:
            for used in sorted(layers.uses[folder] - {u for f, u, t in layers.seen if f == folder and not t}):
                print(f"{folder} may use {used} but does not")
            for used in sorted(layers.test_uses[folder] - {u for f, u, t in layers.seen if f == folder and t}):
                print(f"{folder} tests may use {used} but do not")
    if problems:
        print(f"{len(problems)} problems with the layers of {TABLE}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
