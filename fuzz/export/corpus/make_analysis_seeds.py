#!/usr/bin/env python3
"""Writes the seed inputs of the statement_analysis fuzzer into this folder."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "statement_analysis")

SEEDS = {
    "card_statement": "Previous balance 100.00 Payments 50.00 Purchases 30.00 New balance 80.00\n"
                      "Minimum payment due 5.00 Payment due date 28 Jan 2024\n"
                      "Date\tDescription\tAmount\n03 Jan 2024\tBOOKSHOP\t20.00\n"
                      "05 Jan 2024\tGROCER\t10.00\n07 Jan 2024\tPAYMENT THANK YOU\t-50.00\n",
    "current_account": "Opening balance 1,000.00\nClosing balance 1,074.50\n"
                       "Date\tDescription\tAmount\tBalance\n01/03/2024\tCoffee, \"large\"\t-25.50\t974.50\n"
                       "02/03/2024\tSalary\t100.00\t1,074.50\n",
    "summary_box": "Account summary\nOpening balance 500.00\nPayments and credits 120.00\n"
                   "Fees charged 5.00\nTotal fees for this period 5.00\nInterest 19.99%\n"
                   "Closing balance \u2212 437,50\nTrans date Description Amount\n",
    "exported_json": "[{\"amount\": -3.2, \"balance\": 996.8, \"date\": \"01/03/2024\", "
                     "\"description\": \"Coffee\", \"flags\": [\"balanceBreak\"], \"page\": 2},"
                     " {\"amount\": 1500, \"description\": \"Salary\", \"flags\": []}]",
    # The JSON reading stops at the NUL byte and sees the number 0, not an array: refused as a
    # decoding error like any other malformed export.
    "number_before_nul": "0\n\0text",
}


def main():
    os.makedirs(TARGET, exist_ok=True)
    for name, text in SEEDS.items():
        with open(os.path.join(TARGET, name), "wb") as seed:
            seed.write(text.encode("utf-8"))


if __name__ == "__main__":
    main()
