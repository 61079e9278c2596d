#!/usr/bin/python3
"""Writes an Excel 97-2003 workbook with one worksheet "Sheet1".

Usage: make-xls.py OUTPUT.xls ROWS_JSON
ROWS_JSON is a list of rows, each a list of cells: strings become text cells, numbers
number cells, null an empty cell. Used by the build (the event-list template) and tests.
"""
import json
import sys

import xlwt


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rows = json.loads(sys.argv[2])
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value is not None:
                sheet.write(r, c, value)
    book.save(sys.argv[1])


if __name__ == "__main__":
    main()
