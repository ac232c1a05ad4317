#!/usr/bin/env python3
"""Writes the seed inputs of the page_fragments fuzzer into this folder."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "page_fragments")


def coordinate(value):
    return struct.pack("<H", max(0, min(65535, round((value + 0.05) * 50000))))


def word(text, x, y, width, height=0.01):
    data = text.encode("utf-8")
    return b"F" + b"".join(coordinate(v) for v in (x, y, width, height)) + bytes([len(data)]) + data


def raw(text, x, y, width, height):
    data = text.encode("utf-8")
    return b"R" + struct.pack("<4d", x, y, width, height) + bytes([len(data)]) + data


def ruling(vertical, position, start, end):
    return b"L" + bytes([1 if vertical else 0]) + b"".join(coordinate(v) for v in (position, start, end))


def statement():
    out = b""
    rows = [("Date", "Description", "Debit", "Balance"),
            ("01/02", "Coffee", "3.50", "96.50"),
            ("02/02", "Rent", "850.00", "1.234,50"),
            ("03/02", "Salary", "(2,000.00)", "1,234.50 CR")]
    for r, row in enumerate(rows):
        for x, text in zip((0.05, 0.2, 0.6, 0.8), row):
            out += word(text, x, 0.1 + 0.02 * r, 0.006 * len(text))
    return out


def main():
    os.makedirs(TARGET, exist_ok=True)
    seeds = {
        "statement": statement(),
        "ruled": statement() + b"".join(ruling(True, x, 0.09, 0.19) for x in (0.15, 0.55, 0.75))
        + b"".join(ruling(False, y, 0.0, 1.0) for y in (0.115, 0.135, 0.155)),
        "damaged": statement() + raw("NaN", float("nan"), 0.5, 0.1, 0.01)
        + raw("huge", 1e300, -1e300, float("inf"), 1e-300),
        "rotated": statement() + word("CONFIDENTIALCOPY", 0.95, 0.3, 0.01, 0.2)
        + b"".join(word(c, 0.9, 0.3 + 0.04 * i, 0.02, 0.03) for i, c in enumerate("ABC")),
    }
    # Hundreds of column intervals that no row keeps apart, merged one by one.
    seeds["many_columns"] = b"".join(
        word("ab", 0.0, 0.05 + 0.0015 * r, 0.01, 0.001) + word("12", 0.05 + 0.9 * r / 300, 0.05 + 0.0015 * r, 0.0001, 0.001)
        for r in range(300))
    for name, data in seeds.items():
        with open(os.path.join(TARGET, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
