#!/usr/bin/env python3
"""Peer for the okikae benchmark: rewrites standard input to standard output, line by line, by
an ordered list of literal pairs, every pair applied with bytes.replace. The pair file holds
one pair a line: search text and replacement text in hexadecimal, separated by a colon."""

import sys


def main():
    with open(sys.argv[1], "r", encoding="ascii") as f:
        pairs = [tuple(bytes.fromhex(h) for h in entry.rstrip("\n").split(":")) for entry in f]
    out = sys.stdout.buffer
    for line in sys.stdin.buffer:
        for search, replacement in pairs:
            line = line.replace(search, replacement)
        out.write(line)


if __name__ == "__main__":
    main()
