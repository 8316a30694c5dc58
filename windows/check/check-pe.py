#!/usr/bin/env python3
"""Checks a Windows program or library file without running it, as this machine
cannot run 32-bit code:

    check-pe.py FILE --machine i386|amd64 [--version A.B.C.D] [--manifest TEXT]... [--icon ICO]

- the machine type of its file header;
- that it imports from system libraries only (not the compiler's runtime, which
  is linked in);
- with --version, that its version information says that file and product version;
- with --manifest, that it carries an application manifest holding each TEXT;
- with --icon, that its icon images are those of the icon file ICO.

Prints what it found, one line each; exit status 0 when every check holds,
1 otherwise (with the failures named), 2 when the file is not a PE file.
"""

import argparse
import struct
import sys

MACHINES = {0x14C: "i386", 0x8664: "amd64"}

# Libraries that every Windows installation has in its system folder.
SYSTEM_LIBRARIES = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "uxtheme.dll", "version.dll", "winspool.drv", "ws2_32.dll",
}

IMPORT_DIRECTORY = 1
RESOURCE_DIRECTORY = 2
RT_ICON = 3
DELAY_IMPORT_DIRECTORY = 13
RT_VERSION = 16
RT_MANIFEST = 24
VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD


class NotPE(Exception):
    pass


class PEFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise NotPE("no MZ header")
        header = struct.unpack_from("<I", data, 0x3C)[0]
        if data[header:header + 4] != b"PE\0\0":
            raise NotPE("no PE signature")
        coff = header + 4
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, coff)
        optional = coff + 20
        magic = struct.unpack_from("<H", data, optional)[0]
        if magic == 0x10B:
            directories = optional + 96
        elif magic == 0x20B:
            directories = optional + 112
        else:
            raise NotPE("unknown optional header 0x%x" % magic)
        count = struct.unpack_from("<I", data, directories - 4)[0]
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(count)]
        table = optional + optional_size
        self.sections = []
        for i in range(sections):
            _, virtual_size, address, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((address, max(virtual_size, raw_size), raw_offset))

    def offset(self, rva):
        for address, size, raw in self.sections:
            if address <= rva < address + size:
                return raw + rva - address
        raise NotPE("address 0x%x lies in no section" % rva)

    def directory(self, index):
        if index >= len(self.directories):
            return 0, 0
        return self.directories[index]

    def text(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace")

    def imports(self):
        names = []
        rva, _ = self.directory(IMPORT_DIRECTORY)
        if rva:
            at = self.offset(rva)
            while True:
                name = struct.unpack_from("<IIIII", self.data, at)[3]
                if name == 0:
                    break
                names.append(self.text(name))
                at += 20
        rva, _ = self.directory(DELAY_IMPORT_DIRECTORY)
        if rva:
            at = self.offset(rva)
            while True:
                name = struct.unpack_from("<II", self.data, at)[1]
                if name == 0:
                    break
                names.append(self.text(name))
                at += 32
        return names

    def resources(self, kind):
        """The data of every resource of type `kind`, whatever its name and language."""
        rva, _ = self.directory(RESOURCE_DIRECTORY)
        if not rva:
            return []
        root = self.offset(rva)

        def entries(table):
            named, numbered = struct.unpack_from("<HH", self.data, root + table + 12)
            for i in range(named + numbered):
                yield struct.unpack_from("<II", self.data, root + table + 16 + 8 * i)

        def leaves(target):
            if target & 0x80000000:
                for _, child in entries(target & 0x7FFFFFFF):
                    yield from leaves(child)
            else:
                data_rva, size = struct.unpack_from("<II", self.data, root + target)
                start = self.offset(data_rva)
                yield self.data[start:start + size]

        found = []
        for ident, target in entries(0):
            if not ident & 0x80000000 and ident == kind:
                found.extend(leaves(target))
        return found


def version_numbers(block):
    """File and product version of a VS_VERSIONINFO block, as dotted texts."""
    fixed = block.find(struct.pack("<I", VS_FIXEDFILEINFO_SIGNATURE))
    if fixed < 0:
        return None
    _, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", block, fixed)

    def dotted(ms, ls):
        return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    return dotted(file_ms, file_ls), dotted(product_ms, product_ls)


def icon_images(data):
    """The images of an icon file, each as the bytes an RT_ICON resource holds."""
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        raise ValueError("not an icon file")
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append(data[offset:offset + size])
    return images


def check(path, machine, version, manifest_texts, icon=None):
    failures = []
    try:
        with open(path, "rb") as f:
            pe = PEFile(f.read())
    except (OSError, NotPE, struct.error, ValueError) as error:
        print("%s: not a readable PE file (%s)" % (path, error))
        return 2
    found = MACHINES.get(pe.machine, "0x%x" % pe.machine)
    print("%s: machine %s" % (path, found))
    if found != machine:
        failures.append("machine %s, not %s" % (found, machine))

    imports = pe.imports()
    print("%s: imports %s" % (path, " ".join(sorted(imports, key=str.lower))))
    foreign = [name for name in imports if name.lower() not in SYSTEM_LIBRARIES]
    if foreign:
        failures.append("imports libraries that are not the system's: %s" % " ".join(foreign))

    if version:
        blocks = pe.resources(RT_VERSION)
        numbers = version_numbers(blocks[0]) if blocks else None
        print("%s: version %s" % (path, "file %s, product %s" % numbers if numbers else "none"))
        if numbers != (version, version):
            failures.append("version information is not %s" % version)

    if manifest_texts:
        manifests = pe.resources(RT_MANIFEST)
        text = manifests[0].decode("utf-8", "replace") if manifests else ""
        print("%s: manifest %s" % (path, "%d bytes" % len(manifests[0]) if manifests else "none"))
        for wanted in manifest_texts:
            if wanted not in text:
                failures.append("the manifest lacks %r" % wanted)

    if icon:
        with open(icon, "rb") as f:
            wanted = icon_images(f.read())
        found = pe.resources(RT_ICON)
        print("%s: %d icon images" % (path, len(found)))
        if sorted(found) != sorted(wanted):
            failures.append("its icon images are not the %d of %s" % (len(wanted), icon))

    for failure in failures:
        print("%s: FAILED: %s" % (path, failure))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("file")
    parser.add_argument("--machine", required=True, choices=sorted(MACHINES.values()))
    parser.add_argument("--version", help="file and product version, A.B.C.D")
    parser.add_argument("--manifest", action="append", default=[], metavar="TEXT",
                        help="a text the application manifest holds")
    parser.add_argument("--icon", metavar="ICO", help="an icon file whose images the file carries")
    arguments = parser.parse_args()
    return check(arguments.file, arguments.machine, arguments.version, arguments.manifest, arguments.icon)


if __name__ == "__main__":
    sys.exit(main())
