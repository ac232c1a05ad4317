#!/usr/bin/env python3
"""Writes the template folders the template registry's tests load.

loading/ holds files the folder loader must take or leave: upper- and
lower-case extensions, a text file, a hidden file, a file that is not a
template, one with a key outside the format, one that reads but fails
validation, and test templates at several depths. Run from this folder.
"""
import json
import os
import shutil


def document(identifier, country="GB"):
    return {
        "id": identifier,
        "bank": "Example Bank",
        "country": country,
        "matching": {
            "anchors": [{"text": "Example Bank", "bbox": [0.05, 0.02, 0.4, 0.06]}],
            "headerSignature": ["Date", "Description", "Amount"],
        },
        "columns": [
            {"role": "date", "name": "Date", "xRange": [0.05, 0.2]},
            {"role": "description", "name": "Description", "xRange": [0.2, 0.6]},
            {"role": "amount", "name": "Amount", "xRange": [0.6, 0.8]},
        ],
        "dateConfig": {"format": "dd/MM/yyyy", "hasYear": True},
    }


def template(identifier, country="GB", **extra):
    value = document(identifier, country)
    value.update(extra)
    return json.dumps(value, indent=2) + "\n"


FILES = {
    "loading/a.JSON": template("a_bank"),
    "loading/b.json": template("b_bank", "DE"),
    "loading/c.txt": template("c_bank"),
    "loading/.hidden.json": template("hidden_bank"),
    "loading/.hidden/inside.json": template("inside_hidden_bank"),
    "loading/broken.json": '{"id": "broken_bank", "country": 7}\n',
    "loading/not-json.json": "id: nothing\n",
    "loading/unknown-key.json": template("unknown_key_bank", colour="blue"),
    "loading/invalid.json": template("Invalid_Bank"),
    "loading/test/t.json": template("test_direct"),
    "loading/x/test/y.json": template("test_nested"),
    "loading/tests/z.json": template("z_bank"),
    "loading/dup/one.json": template("dup_bank", "FR"),
    "loading/dup/two.json": template("dup_bank", "IT"),
}

shutil.rmtree("loading", ignore_errors=True)
for path, text in FILES.items():
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)
