#!/usr/bin/env python3
"""Writes the template folders the template registry's tests load.

loading/ holds files the folder loader must take or leave: upper- and
lower-case extensions, a text file, a hidden file, a file that is not a
template, and test templates at several depths. Run from this folder.
"""
import json
import os


def template(identifier, country="GB"):
    return json.dumps({"id": identifier, "bank": "Example Bank", "country": country}, indent=2) + "\n"


FILES = {
    "loading/a.JSON": template("a_bank"),
    "loading/b.json": template("b_bank", "de"),
    "loading/c.txt": template("c_bank"),
    "loading/.hidden.json": template("hidden_bank"),
    "loading/.hidden/inside.json": template("inside_hidden_bank"),
    "loading/broken.json": '{"id": "broken_bank", "country": 7}\n',
    "loading/not-json.json": "id: nothing\n",
    "loading/test/t.json": template("test_direct"),
    "loading/x/test/y.json": template("test_nested"),
    "loading/tests/z.json": template("z_bank"),
    "loading/dup/one.json": template("dup_bank", "FR"),
    "loading/dup/two.json": template("dup_bank", "IT"),
}

for path, text in FILES.items():
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)
