#!/usr/bin/env python3
"""Reads a workbook back the way other programs do, sharing nothing with the
writer: every XML part of the zip through a strict XML parser (expat, which
refuses a character XML does not allow), then, with --openpyxl, the cells
of the first sheet through openpyxl.

Prints one JSON object:
  {"parts": {name: "" or the parser's error},
   "openpyxl": "" or why it refused the workbook,                (--openpyxl)
   "cells": {"A1": [data_type, value, number_format], ...}}      (--openpyxl)
A string's value is read as spreadsheets read it: the _xHHHH_ escapes of
the Office Open format give their characters ("_x005F_" an underscore);
openpyxl 3.0 leaves those of inline strings as they stand.
"""
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ElementTree

ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")


def unescape(text):
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)


def main():
    args = sys.argv[1:]
    with_openpyxl = "--openpyxl" in args
    path = [a for a in args if not a.startswith("--")][0]
    out = {"parts": {}}
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if not (name.endswith(".xml") or name.endswith(".rels")):
                continue
            try:
                ElementTree.fromstring(z.read(name))
                out["parts"][name] = ""
            except ElementTree.ParseError as e:
                out["parts"][name] = str(e)
    if with_openpyxl:
        import openpyxl
        try:
            sheet = openpyxl.load_workbook(path).worksheets[0]
        except Exception as e:  # what openpyxl refuses, it refuses whole
            out["openpyxl"] = "%s: %s" % (type(e).__name__, e)
            out["cells"] = {}
            json.dump(out, sys.stdout)
            return
        out["openpyxl"] = ""
        cells = {}
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                value = cell.value
                if isinstance(value, str):
                    value = unescape(value)
                cells[cell.coordinate] = [cell.data_type, value, cell.number_format]
        out["cells"] = cells
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
