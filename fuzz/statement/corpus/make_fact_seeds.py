#!/usr/bin/env python3
"""Writes the seed inputs of the statement_facts fuzzer into this folder."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "statement_facts")

SEEDS = {
    "summary_box": "Account summary\nOpening balance\t2,500.00\nTotal paid in\t1,200.00\n"
                   "Total paid out\t3,000.50\nClosing balance 699.50\n",
    "card_summary": "Previous balance $1,000.00 Payments and credits $500.00 Purchases $750.00\n"
                    "Interest on purchases 12.34\nNew balance £ 2.345,67\nTotal debits 2.50% p.a.\n",
    "label_cells": "Account Holder\t\tMS JANE DOE\nAccount number: 12345678\tSort code\t12-34-56\n"
                   "Statement period\t01/03/2024 to 31/03/2024\nABA\t021000021\nAccount No: -\t87654321\n",
    "section_headings": "Payments and Credits\nDate\tDescription\tAmount\n03/01\tRefund\t25.00\n"
                        "Fees charged\nTotal fees 25.00\n03/02\tLate fee\t1,001.92 CR\n",
    "repeated_header": "Date\tDetails\tAmount\tBalance\n01/03\tRent\t-900.00\t1,100.00\n"
                       "Date\tDetails\tAmount\tBalance\n",
}


def main():
    os.makedirs(TARGET, exist_ok=True)
    for name, text in SEEDS.items():
        with open(os.path.join(TARGET, name), "wb") as seed:
            seed.write(text.encode("utf-8"))


if __name__ == "__main__":
    main()
