#!/usr/bin/python3
"""Writes the generated UK statements the whole-process benchmark times beside
the text layer's own reader: A4, a balance on every row, about 10, 50 and 200
pages.

    /usr/bin/python3 bench/tools/uk-statements.py GENERATOR_DIR OUT_DIR
    VX_BENCH_PDFS=$(ls OUT_DIR/*.pdf | paste -sd:) build/release/bench/tools/vx_extract_process_bench

GENERATOR_DIR holds gen_statements.py (it needs python3-reportlab). The same
seed gives byte-identical files.
"""
import os
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    generator, out = sys.argv[1], sys.argv[2]
    sys.path.insert(0, generator)
    import gen_statements as g

    os.makedirs(out, exist_ok=True)
    # Transaction counts that fill about 10, 50 and 200 pages.
    for name, pages, count in (("uk_a4_10p", 10, None), ("uk_a4_50p", 50, None),
                               ("uk_a4_200p", 200, 7400)):
        extra = {"n_txn": count} if count else {}
        truth = g.build_document(name, "uk", 1001, out, page_size="A4", font="helvetica",
                                 balance_mode="every", pages_target=pages, **extra)
        os.remove(os.path.join(out, name + ".truth.json"))
        print(f"{name}.pdf: {truth['pages']} pages, {len(truth['transactions'])} rows")


if __name__ == "__main__":
    main()
