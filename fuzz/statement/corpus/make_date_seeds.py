#!/usr/bin/env python3
"""Writes the seed inputs of the statement_dates fuzzer into this folder."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "statement_dates")

SEEDS = {
    "running_header": "Jane A. Doe | Current account\nJane A. Doe | Current account\n"
                      "Jane A. Doe | Current account\nSort code 12-34-56 Account number 12345678\n"
                      "Sort code 12-34-56 Account number 12345678\n"
                      "Sort code 12-34-56 Account number 12345678\n",
    "carried_dates": "Date\tDescription\tAmount\tBalance\n12/03\tCoffee\t3.50\t96.50\n"
                     "\tRent\t50.00\t46.50\n\tBalance carried forward\t\t46.50\n13/03\tSalary\t100.00\t146.50\n",
    "month_names": "Date\tDetails\tAmount\n12 Jan 2024\tCard\t1.00\nJan 13, 2024\tCard\t2.00\n"
                   "12jan\tGlued\t3.00\nStatement period 01.13.2024\n",
    "identifiers": "Routing number: 021000021\nSort code: 12-34-56\nA$10.00 NZ$4 £3\nPage 1 of 3\n- 2 -\n",
    # One row with one empty cell, which no furniture box takes text from.
    "empty": "",
}


def main():
    os.makedirs(TARGET, exist_ok=True)
    for name, text in SEEDS.items():
        with open(os.path.join(TARGET, name), "wb") as seed:
            seed.write(text.encode("utf-8"))


if __name__ == "__main__":
    main()
