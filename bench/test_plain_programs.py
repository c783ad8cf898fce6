#!/usr/bin/env python3
"""Checks that the two plain programs of the benchmark, okikae_plain and okikae_memmem, give
okikae's bytes on small files that hold the text rules' corners: overlapping and chained
search texts, the 255-byte texts of reference.r, Ctrl-Z, CR LF across the end of a
1023-byte piece, a line longer than a piece, and a piece that grows to the 64 MiB limit.

Usage: test_plain_programs.py --okikae PATH --plain PATH --memmem PATH [unittest options]
"""

import argparse
import hashlib
import os
import subprocess
import sys
import tempfile
import unittest

PROGRAMS = {}
CRLF = b"\r\n"
LIMIT = 64 << 20  # the bytes a rewritten piece may reach, its line end counted


def reference(*texts):
    """reference.r of `texts`, each on a line of its own."""
    return b"".join(t + CRLF for t in texts)


# (name, input bytes, reference.r bytes)
CASES = [
    ("overlapping occurrences, left to right", b"aaaaa aaa\r\n", reference(b"aa", b"b")),
    ("a replacement is not searched again by its own pair", b"abc a\r\n",
     reference(b"a", b"aa")),
    ("later pairs see what earlier ones wrote", b"abc\r\ncab\r\n",
     reference(b"a", b"b", b"b", b"c", b"cc", b"D")),
    ("a pair that deletes", b"xaxbx\r\n", reference(b"x", b"")),
    ("an empty search text is skipped", b"abc\r\n", reference(b"", b"Q", b"b", b"B")),
    ("a lone last text is no pair", b"abc\r\n", reference(b"a", b"A", b"c")),
    ("a reference line of 255 bytes is a text and then an empty one",
     b"colour xx\r\n" + b"x" * 255 + CRLF,
     reference(b"x" * 255, b"A", b"colour", b"color", b"y")),
    ("a reference line of 300 bytes takes two texts", b"y" + b"z" * 45 + CRLF,
     reference(b"Y" * 255 + b"z" * 45, b"y")),
    ("a Ctrl-Z ends the input", b"abc\r\nab\x1acd\r\nab\r\n", reference(b"b", b"B")),
    ("a Ctrl-Z ends reference.r", b"abc\r\n", reference(b"a", b"A") + b"\x1ab\r\nB\r\n"),
    ("a lone CR and a bare LF", b"a\rb\na\r\n", reference(b"a", b"A")),
    ("a line of 1022 bytes and CR LF is one piece", b"a" * 1021 + b"b" + CRLF + b"b\r\n",
     reference(b"b", b"BB")),
    ("a line of 1023 bytes and CR LF is a piece and its line end", b"a" * 1023 + CRLF,
     reference(b"a\n", b"X", b"a", b"b")),
    ("a text across the end of a piece is not found", b"a" * 1022 + b"bc" + CRLF,
     reference(b"bc", b"X", b"ab", b"Y")),
    ("a CR ending a piece and its LF in the next read", b"a" * 1022 + b"\r\r\n",
     reference(b"\r", b"R")),
]


def run(program, folder, data, refs):
    """(exit status, output bytes or None) of `program` on `data` with `refs` in `folder`;
    outputs past 64 KiB as their length and digest, which a failing check prints quickly."""
    for name, content in (("in.txt", data), ("reference.r", refs)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
    output = os.path.join(folder, "output.txt")
    if os.path.exists(output):
        os.remove(output)
    if program == "okikae":
        argv, given = [PROGRAMS[program]], b"in.txt\n"
    else:
        argv, given = [PROGRAMS[program], "in.txt"], b""
    done = subprocess.run(argv, cwd=folder, input=given, capture_output=True, timeout=120)
    if done.returncode != 0 or not os.path.exists(output):
        return done.returncode, None
    with open(output, "rb") as f:
        data = f.read()
    if len(data) > 1 << 16:
        return done.returncode, (len(data), hashlib.sha256(data).hexdigest())
    return done.returncode, data


class PlainProgramsGiveOkikaesBytes(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def outputs(self, data, refs, programs=("okikae", "plain", "memmem")):
        return {p: run(p, self.folder.name, data, refs) for p in programs}

    def test_corners_of_the_text_rules(self):
        for name, data, refs in CASES:
            with self.subTest(name):
                outputs = self.outputs(data, refs)
                status, expected = outputs["okikae"]
                self.assertEqual(status, 0)
                self.assertIsNotNone(expected)
                for program in ("plain", "memmem"):
                    self.assertEqual(outputs[program], (0, expected), program)

    def test_memmem_grows_a_piece_to_the_limit_and_stops_past_it(self):
        # 526 a, each 254 * 251 * 2 bytes at last, and 385 y of 103 bytes: with the line end
        # exactly the limit; one byte more is too long. (okikae_plain shifts the tail of a
        # 64 MiB piece per occurrence, hours of work: it is left out here.)
        refs = reference(b"a", b"b" * 254, b"b", b"c" * 251, b"c", b"dd", b"y", b"z" * 103)
        piece = b"a" * 526 + b"y" * 385
        self.assertEqual(526 * 254 * 251 * 2 + 385 * 103 + 1, LIMIT)
        for extra, fits in ((b"", True), (b"x", False)):
            with self.subTest(fits=fits):
                data = piece + extra + CRLF + b"y\r\n"
                outputs = self.outputs(data, refs, ("okikae", "memmem"))
                if fits:
                    # The line end gains its CR; the next line is 103 z.
                    self.assertEqual(outputs["okikae"][1][0], LIMIT + 1 + 103 + 2)
                    self.assertEqual(outputs["memmem"], outputs["okikae"])
                else:
                    self.assertNotEqual(outputs["okikae"][0], 0)
                    self.assertEqual(outputs["memmem"], (2, None))


def main():
    parser = argparse.ArgumentParser(add_help=False)
    for program in ("okikae", "plain", "memmem"):
        parser.add_argument(f"--{program}", required=True)
    args, rest = parser.parse_known_args()
    PROGRAMS.update(okikae=os.path.abspath(args.okikae), plain=os.path.abspath(args.plain),
                    memmem=os.path.abspath(args.memmem))
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
