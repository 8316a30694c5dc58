#!/usr/bin/python3
"""The Windows libraries of vemra.oxt, taken out to be signed and put back:

    oxt-libraries.py take OXT FOLDER           FOLDER/windows-x64/vemra.dll, ...
    oxt-libraries.py put OXT FOLDER NEW_OXT    OXT with FOLDER's libraries in their places

Every other entry of the extension, and every entry's time, stays as it was.
"""
import os
import sys
import zipfile

PREFIX = "lib/windows-"


def libraries(oxt):
    return [entry for entry in oxt.infolist() if entry.filename.startswith(PREFIX)]


def take(oxt_path, folder):
    with zipfile.ZipFile(oxt_path) as oxt:
        found = libraries(oxt)
        if not found:
            sys.exit(f"{oxt_path} holds no Windows library")
        for entry in found:
            path = os.path.join(folder, entry.filename[len("lib/"):])
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(oxt.read(entry))


def put(oxt_path, folder, new_path):
    with zipfile.ZipFile(oxt_path) as oxt, zipfile.ZipFile(new_path + ".part", "w", zipfile.ZIP_DEFLATED) as new:
        for entry in oxt.infolist():
            data = oxt.read(entry)
            if entry.filename.startswith(PREFIX):
                with open(os.path.join(folder, entry.filename[len("lib/"):]), "rb") as signed:
                    data = signed.read()
            new.writestr(entry, data)
    os.replace(new_path + ".part", new_path)


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    {"take": take, "put": put}[command](*arguments)
