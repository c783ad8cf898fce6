#!/usr/bin/env python3
"""Writes a benchmark workload for okikae: an input text and a reference.r.

A named workload (--workload, one of workloads.py) fixes the text and the pairs; else a text
kind of texts.py (--text) and a pair count or a named list (--pairs). Seeded: the same
arguments always give the same bytes.

Usage: gen_workload.py OUT_DIR [--workload NAME | --text KIND --pairs N|LIST] [--size MiB]
                       [--seed S]
Writes OUT_DIR/input.txt and OUT_DIR/reference.r.
"""

import argparse
import sys

import texts
import workloads


def pair_count_or_list(value):
    return value if value in workloads.NAMED_LISTS else int(value)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out_dir")
    parser.add_argument("--workload", choices=tuple(workloads.WORKLOADS),
                        help="a named workload: its text and pairs (overrides --text, --pairs)")
    parser.add_argument("--text", choices=texts.KINDS, default="prose")
    parser.add_argument("--pairs", type=pair_count_or_list, default=300,
                        help="a count, or one of: " + ", ".join(workloads.NAMED_LISTS))
    parser.add_argument("--size", type=float, default=64, help="input size in MiB (default 64)")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args(argv)
    if args.workload:
        label, build = args.workload, workloads.WORKLOADS[args.workload].build
    else:
        pairs = workloads.NAMED_LISTS.get(args.pairs, args.pairs)
        label, build = f"{args.text} text", workloads.text_with_pairs(args.text, pairs)
    size, count = workloads.write_workload(args.out_dir, build, args.size, args.seed)
    print(f"{args.out_dir}: {label}, {size} bytes, {count} pairs", file=sys.stderr)


if __name__ == "__main__":
    main()
