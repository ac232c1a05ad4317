#!/usr/bin/env python3
"""Writes the seed corpus of the statement template fuzzer into statement_template/."""
import os

SEEDS = {
    "identity.json": b'{"id": "first_bank", "bank": "First", "country": "GB", "version": 1}',
    "missing_country.json": b'{"id": "first_bank"}',
    "wrong_type.json": b'{"id": 7, "country": "GB"}',
    "not_object.json": b'["first_bank"]',
    "bad_utf8.json": b'{"id": "caf\xc3", "country": "FR"}',
    "deep.json": b'{"id": "a", "country": "GB", "x": ' + b"[" * 300 + b"]" * 300 + b"}",
    "truncated.json": b'{"id": "a", "coun',
}

os.makedirs("statement_template", exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join("statement_template", name), "wb") as handle:
        handle.write(data)
