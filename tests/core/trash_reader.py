#!/usr/bin/python3
"""Lists a freedesktop trash folder the way a file manager reads it: one line per
.trashinfo whose file is present, "NAME<TAB>ORIGINAL PATH<TAB>DELETION DATE", with the
original path percent-decoded (as bytes, shown with surrogate escapes)."""
import configparser
import os
import sys
import urllib.parse

trash = sys.argv[1]
info_folder = os.path.join(trash, "info")
for entry in sorted(os.listdir(info_folder)):
    if not entry.endswith(".trashinfo"):
        continue
    name = entry[: -len(".trashinfo")]
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    with open(os.path.join(info_folder, entry), encoding="utf-8") as f:
        parser.read_file(f)
    section = parser["Trash Info"]
    path = urllib.parse.unquote_to_bytes(section["Path"]).decode("utf-8", "surrogateescape")
    if not os.path.isfile(os.path.join(trash, "files", name)):
        print(f"{name}\tMISSING FILE", flush=True)
        continue
    print(f"{name}\t{path}\t{section['DeletionDate']}")
