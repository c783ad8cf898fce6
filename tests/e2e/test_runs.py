"""The end-to-end cases: okikae run as a process in a fresh folder per case, its standard
output, output.txt and exit status checked byte for byte (folder_run.py runs a case).

    pytest tests/e2e/test_runs.py [-k WORDS] [--tool PATH] [--launcher "CMD ARGS" [--qemu-user]]

Cases that need POSIX things of the host (symbolic links, /dev/full, /proc, permission bits,
pseudo-terminals) are skipped where the host or a launcher cannot give them, with the reason;
qemu user mode (--qemu-user) gives them, since it runs the tool as a process of this host.
"""

import pytest

from folder_run import (ABSENT, ANY, CLOSED, DEV_FULL, READER_GONE, UNCHANGED, Case, Dir,
                        HardLink, Interactive, ReadOnly, Symlink, Terminal, run_case,
                        shown_stdin, why_not_here)
from messages import (CANNOT_READ_FORMAT, CANNOT_WRITE_FORMAT, NOT_FOUND_FORMAT, PROMPT,
                      SAME_FILE_FORMAT, TOO_LONG_FORMAT, message)


def not_found(name):
    return PROMPT + message(NOT_FOUND_FORMAT, name)


def same_file(name):
    return PROMPT + message(SAME_FILE_FORMAT, name)


def cannot_write(name=b"output.txt"):
    return PROMPT + message(CANNOT_WRITE_FORMAT, name)


def cannot_read(name):
    return PROMPT + message(CANNOT_READ_FORMAT, name)


TOO_LONG = PROMPT + message(TOO_LONG_FORMAT)

MIB_64 = 64 * 1024 * 1024

# --------------------------------------------------------------------------
# The cases.
# --------------------------------------------------------------------------

IN = b"in.txt\n"


def rewrite(name, input_bytes, reference, expected, **extra):
    """A completed run: in.txt rewritten by reference.r into output.txt, status 0."""
    return Case(name, {"in.txt": input_bytes, "reference.r": reference}, IN,
                PROMPT, expected, 0, **extra)


def pairs(*texts):
    """reference.r of the given texts, one line each, LF ends."""
    return b"".join(t + b"\n" for t in texts)


def crs_at(offsets, filler=b"x"):
    """Lines starting with "ab" whose CR LF begins exactly at each given offset,
    so that a CR LF falls across the usual read-block sizes."""
    data = b""
    for at in offsets:
        data += b"ab" + filler * (at - len(data) - 2) + b"\r\n"
    return data


def reference_with_key_cr_at(offset):
    """reference.r of CR LF lines: non-matching pairs, then the pair (ab, X) whose
    search text's CR stands at the given offset, where a read block may end."""
    before = offset - 2  # bytes ahead of "ab"
    count = 2 * (before // 400 + 1)  # an even number of filler lines, under 255 bytes each
    base, extra = divmod(before - 2 * count, count)
    filler = b"".join(b"z" * (base + (i < extra)) + b"\r\n" for i in range(count))
    return filler + b"ab\r\nX\r\n"


def _piece_boundaries_line():
    # A 2500-byte line: pieces are bytes 0-1022, 1023-2045 and 2046-2499 with the LF.
    # "ab" at 1022 and at 2045 spans two pieces and must stay; the others are replaced.
    at = [10, 1022, 1500, 2045, 2400]
    line, expected, pos = b"", b"", 0
    for a in at:
        line += b"x" * (a - pos) + b"ab"
        expected += b"x" * (a - pos) + (b"ab" if a in (1022, 2045) else b"Z")
        pos = a + 2
    line += b"x" * (2500 - pos)
    expected += b"x" * (2500 - pos)
    assert len(line) == 2500
    return line + b"\n", expected + b"\r\n"


LONG_LINE, LONG_LINE_OUT = _piece_boundaries_line()
BLOCK_CRS = crs_at([511, 1023, 4095, 8191, 16383, 65535, 65540, 262143, 1048575])
GROW_TO_64MIB = pairs(b"a", b"a" * 128, b"a", b"a" * 128, b"a", b"a" * 128, b"a", b"a" * 8)
# Besides: b grows 254 * 254 times and c 254 times, so "aaa", 260 b, 12 c and 7 d become
# 3 * 2**24 + 260 * 64516 + 12 * 254 + 7 = 64 MiB - 1 bytes.
GROW_NEAR_64MIB = GROW_TO_64MIB + pairs(b"b", b"b" * 254, b"b", b"b" * 254, b"c", b"c" * 254)
JUST_UNDER_64MIB = b"aaa" + b"b" * 260 + b"c" * 12 + b"d" * 7


def just_under_64mib_out():
    """What JUST_UNDER_64MIB becomes: built only when a case runs, like every expected output
    of 64 MiB, so that listing the cases stays cheap."""
    out = b"a" * (3 << 24) + b"b" * (260 * 64516) + b"c" * (12 * 254) + b"d" * 7
    assert len(out) == MIB_64 - 1
    return out


RUNAWAY = pairs(*[b"a", b"a" * 254] * 5)
SJIS_NAME = b"\x83\x74\x83\x40\x83\x43\x83\x8b.txt"  # ファイル.txt
LONG_NAME = b"d" * 200 + b"/" + b"f" * 200
AB_X = pairs(b"ab", b"X")

CASES = [
    # ---- main paths -------------------------------------------------------
    rewrite("typical run: cat->dog then dog->bird",
            b"cat and dog\r\n", b"cat\r\ndog\r\ndog\r\nbird\r\n", b"bird and bird\r\n"),
    rewrite("chained pairs act in file order: a->b, b->c",
            b"a\n", pairs(b"a", b"b", b"b", b"c"), b"c\r\n"),
    rewrite("chained pairs act in file order: b->c, a->b",
            b"a\n", pairs(b"b", b"c", b"a", b"b"), b"b\r\n"),
    rewrite("a pair that stands twice is applied twice",
            b"a\n", pairs(b"a", b"aa", b"a", b"aa"), b"aaaa\r\n"),
    rewrite("empty reference.r: input copied, line ends as CR LF",
            b"one\ntwo\r\n\nthree\n", b"", b"one\r\ntwo\r\n\r\nthree\r\n"),
    rewrite("a single reference line is no pair",
            b"abc\n", b"a\n", b"abc\r\n"),
    rewrite("every line meets every pair, also after an odd last reference line",
            b"ab\nba\nxx\n", pairs(b"a", b"X", b"b"), b"Xb\r\nbX\r\nxx\r\n"),
    rewrite("line ends: LF, CR LF, lone CR, CR CR LF, none at the end",
            b"lf\ncrlf\r\nlone\rcr\r\r\nend", b"", b"lf\r\ncrlf\r\nlone\rcr\r\r\nend"),
    rewrite("a lone CR is data that a pair can match, CR LF is one line end",
            b"a\rb\r\nc\r\r\nd\re\n\r", b"\r\r\nX\n", b"aXb\r\ncX\r\ndXe\r\nX"),
    rewrite("last line without newline is rewritten and stays without one",
            b"ab\nab", AB_X, b"X\r\nX"),
    rewrite("Ctrl-Z ends the input",
            b"ab\nab\x1aab\nmore\n", AB_X, b"X\r\nX"),
    rewrite("Ctrl-Z as the first input byte: empty output",
            b"\x1aab\n", AB_X, b""),
    rewrite("Ctrl-Z ends reference.r",
            b"ab\n", b"a\nX\x1aZ\nb\nY\n", b"Xb\r\n"),
    rewrite("empty input: empty output.txt, status 0",
            b"", AB_X, b""),
    rewrite("bytes 0x80-0xFF pass through, matches may split Shift_JIS characters",
            b"\x83AB\n\x95\\\n\xff\xfe\x80\n", pairs(b"AB", b"xy", b"\\", b"/"),
            b"\x83xy\r\n\x95/\r\n\xff\xfe\x80\r\n"),
    rewrite("zero bytes in the input are data: kept, and text behind them rewritten",
            b"a\x00b\n\x00\nc\x00", pairs(b"b", b"B", b"c", b"C"), b"a\x00B\r\n\x00\r\nC\x00"),
    rewrite("reference.r with CR LF across read-block boundaries",
            b"ab\nzab\n", reference_with_key_cr_at(65535), b"X\r\nzX\r\n"),
    rewrite("many lines with CR LF across read-block boundaries",
            BLOCK_CRS + b"ab\r\n" * 3000, AB_X,
            (BLOCK_CRS + b"ab\r\n" * 3000).replace(b"ab", b"X")),

    # ---- search and replace -----------------------------------------------
    rewrite("occurrences do not overlap", b"aaa\n", pairs(b"aa", b"b"), b"ba\r\n"),
    rewrite("inserted text is not searched again", b"aXa\n", pairs(b"a", b"aa"), b"aaXaa\r\n"),
    rewrite("empty replacement deletes", b"a-b-c\n", pairs(b"-", b""), b"abc\r\n"),
    rewrite("a deletion creates no new match", b"aabb\n", pairs(b"ab", b""), b"ab\r\n"),
    rewrite("replacement end + following text is no match", b"abb\n", pairs(b"ab", b"xa"),
            b"xab\r\n"),
    rewrite("search equal to replacement leaves the line", b"abab\n", pairs(b"ab", b"ab"),
            b"abab\r\n"),
    rewrite("the text behind an occurrence is not cut at 255 bytes",
            b"a" + b"b" * 600 + b"a\n", pairs(b"a", b"X"), b"X" + b"b" * 600 + b"X\r\n"),
    rewrite("a piece grows past 1023 bytes without loss",
            b"a" * 1000 + b"\n", pairs(b"a", b"bb", b"b", b"cc"), b"c" * 4000 + b"\r\n"),

    # ---- pieces of long lines -----------------------------------------------
    rewrite("1022 bytes and CR LF are one piece",
            b"x" * 1020 + b"ab\r\n", AB_X, b"x" * 1020 + b"X\r\n"),
    rewrite("1023 bytes and CR LF: the line, then the newline alone",
            b"x" * 1021 + b"ab\r\n", AB_X, b"x" * 1021 + b"X\r\n"),
    rewrite("an occurrence on bytes 1023/1024 of a line is not replaced",
            b"ab" + b"x" * 1020 + b"ab\n", AB_X, b"X" + b"x" * 1020 + b"ab\r\n"),
    rewrite("2500-byte line: three pieces, occurrences across their boundaries stay",
            LONG_LINE, pairs(b"ab", b"Z"), LONG_LINE_OUT),

    # ---- reference.r format -------------------------------------------------
    rewrite("blanks and tabs belong to the texts",
            b"a a\ta \n", pairs(b"a ", b"[ ]\t"), b"[ ]\ta\t[ ]\t\r\n"),
    rewrite("no byte-order mark handling: it belongs to the first search text",
            b"a\xef\xbb\xbfa\n", pairs(b"\xef\xbb\xbfa", b"X"), b"aX\r\n"),
    rewrite("an odd last line is ignored",
            b"ab\n", b"a\nb\nb", b"bb\r\n"),
    rewrite("a last line without newline is taken whole",
            b"ab\n", b"a\nX", b"Xb\r\n"),
    rewrite("254-byte line stays one text",
            b"a" * 255 + b"\n", pairs(b"a" * 254, b"X"), b"Xa\r\n"),
    rewrite("255-byte line + LF: 255-byte text, then an empty text, later lines move on",
            b"a" * 255 + b"Xb\n", pairs(b"a" * 255, b"X", b"b", b"Y"), b"bb\r\n"),
    rewrite("300-byte line: 255 bytes, then 45 bytes, as the next text",
            b"c" * 255 + b"R\n", pairs(b"c" * 255 + b"d" * 45, b"R", b"S2", b"R2"),
            b"d" * 45 + b"S2\r\n"),
    rewrite("last line of 255 bytes without newline stays whole",
            b"q\n", b"q\n" + b"z" * 255, b"z" * 255 + b"\r\n"),
    rewrite("last line of 256 bytes without newline: 255 bytes, then 1",
            b"qy\n", b"q\n" + b"z" * 255 + b"y", b"z" * 255 + b"y\r\n"),
    rewrite("a zero byte ends the text of its line",
            b"abcd ab\x00cd\n", pairs(b"ab\x00cd", b"X"), b"Xcd X\x00cd\r\n"),
    rewrite("a zero byte ends only its 255-byte section, the next section is the next text",
            b"f" * 10 + b"\n", pairs(b"f" * 10 + b"\x00" + b"g" * 244 + b"h" * 20, b"Z"),
            b"h" * 20 + b"\r\n"),
    rewrite("CR CR LF in reference.r: the text keeps one CR",
            b"a\rb\na\n", b"a\r\r\nX\r\n", b"Xb\r\na\r\n"),

    # ---- 1: empty search text -----------------------------------------------
    rewrite("empty search text: the pair is skipped",
            b"a\n\n", pairs(b"", b"X", b"a", b"b"), b"b\r\n\r\n"),
    rewrite("two blank lines after the last pair are skipped",
            b"ab\n", pairs(b"a", b"b", b"", b""), b"bb\r\n"),

    # ---- 2: growth up to 64 MiB -----------------------------------------------
    rewrite("a piece may grow to exactly 64 MiB",
            b"aaaa", GROW_TO_64MIB, lambda: b"a" * MIB_64, timeout=120),
    Case("one byte over 64 MiB: too-long message, nothing written",
         {"in.txt": b"aaaab", "reference.r": GROW_TO_64MIB}, IN, TOO_LONG, b"", 1, timeout=120),
    # A piece's newline byte counts: 64 MiB of text and a line end are one byte too many.
    *[Case(f"64 MiB of text and its {label} line end: too long, earlier lines kept",
           {"in.txt": b"kept" + end + b"aaaa" + end, "reference.r": GROW_NEAR_64MIB}, IN,
           TOO_LONG, b"kept\r\n", 1, timeout=120)
      for label, end in (("LF", b"\n"), ("CR LF", b"\r\n"))],
    *[Case(f"64 MiB - 1 of text and its {label} line end: written",
           {"in.txt": b"kept" + end + JUST_UNDER_64MIB + end, "reference.r": GROW_NEAR_64MIB},
           IN, PROMPT, lambda: b"kept\r\n" + just_under_64mib_out() + b"\r\n", 0, timeout=120)
      for label, end in (("LF", b"\n"), ("CR LF", b"\r\n"))],
    Case("runaway growth (five a -> 254 a pairs) ends fast, earlier pieces kept",
         {"in.txt": b"x1\na\nx2\n", "reference.r": RUNAWAY}, IN, TOO_LONG, b"x1\r\n", 1,
         timeout=60),
    Case("runaway growth in a line's second piece: its first piece is kept",
         {"in.txt": b"x" * 1023 + b"a\nx2\n", "reference.r": RUNAWAY}, IN, TOO_LONG,
         b"x" * 1023, 1, timeout=60),

    # ---- the file name and standard input ---------------------------------------
    *[Case(f"name token read: {label}",
           {"in.txt": b"ab\n", "other.txt": b"zz\n", "reference.r": AB_X},
           stdin, PROMPT, b"X\r\n", 0)
      for label, stdin in (("blanks and empty lines before it", b"  \t\n\n\r\n  in.txt\n"),
                           ("a blank ends it", b"in.txt other.txt\n"),
                           ("a tab ends it", b"in.txt\tother.txt\n"),
                           ("vertical tab and form feed around it",
                            b"\x0b\x0cin.txt\x0bother.txt"),
                           ("lone CRs around it", b"\rin.txt\rother.txt\n"),
                           ("no line end after it", b"in.txt"),
                           ("a Ctrl-Z ends it", b"in.txt\x1a.bak\n"))],
    Case("Shift_JIS bytes in the name are part of it",
         {SJIS_NAME: b"ab\n", "reference.r": AB_X},
         SJIS_NAME + b"\n", PROMPT, b"X\r\n", 0, needs=("posix",)),
    Case("a name over 255 bytes is used whole",
         {LONG_NAME.decode(): b"ab\n", LONG_NAME[:255].decode(): b"wrong\n",
          "reference.r": AB_X},
         LONG_NAME + b"\n", PROMPT, b"X\r\n", 0, needs=("posix",)),
    Case("not found: a name over 255 bytes appears whole in the message",
         {"reference.r": AB_X}, b"n" * 300 + b"\n", not_found(b"n" * 300), ABSENT, 1),
    Case("a name holding a zero byte names no file",
         {"in.txt": b"ab\n", "reference.r": AB_X}, b"in.txt\x00x\n",
         not_found(b"in.txt\x00x"), ABSENT, 1),
    *[Case(f"standard input ends before a name: {label}",
           {"in.txt": b"ab\n", "reference.r": AB_X, "output.txt": b"old\n"},
           stdin, PROMPT, UNCHANGED, 1)
      for label, stdin in (("empty", b""), ("only whitespace", b" \t\r\n\n\x0b"),
                           ("Ctrl-Z first", b"\x1ain.txt\n"))],
    # Whatever becomes of standard output, the run goes on; only the console text is lost.
    *[Case(f"standard output {label}: the run completes",
           {"in.txt": b"ab\n", "reference.r": AB_X}, IN, stdout, b"X\r\n", 0, needs=needs)
      for label, stdout, needs in (("a pipe whose reader has gone", READER_GONE, ()),
                                   ("closed", CLOSED, ("posix",)),
                                   ("/dev/full", DEV_FULL, ("devfull",)))],
    Case("standard output a pipe whose reader has gone: a missing input still fails",
         {"reference.r": AB_X}, b"nofile.txt\n", READER_GONE, ABSENT, 1),
    Case("standard input closed",
         {"in.txt": b"ab\n", "reference.r": AB_X, "output.txt": b"old\n"},
         CLOSED, PROMPT, UNCHANGED, 1, needs=("posix",)),
    Case("the prompt reaches a pipe before the name is read",
         {"in.txt": b"ab\n", "reference.r": AB_X}, Interactive(IN), PROMPT, b"X\r\n", 0),
    # On a console a Ctrl-Z ends the data of its line, and all input when it comes first
    # in a line; in a pipe the first Ctrl-Z ends all input.
    *[Case(f"Ctrl-Z typed on a terminal: {label}",
           {"in.txt": b"ab\n", "other.txt": b"zz\n", "reference.r": AB_X,
            "output.txt": b"old\n"},
           Terminal(typed), PROMPT, output, status, needs=("pty",))
      for label, typed, output, status in (
          ("after blanks, the name comes on the next line",
           b"  \x1a\nin.txt\n", b"X\r\n", 0),
          ("the rest of its line is dropped", b"\t\x1aother.txt\nin.txt\n", b"X\r\n", 0),
          ("it ends the name", b"in.txt\x1aother.txt\n", b"X\r\n", 0),
          ("first in the line, it ends the input", b"\x1ain.txt\n", UNCHANGED, 1),
          ("first in a later line, it ends the input", b" \x1a\n\x1ain.txt\n", UNCHANGED, 1))],
    Case("Ctrl-Z after blanks in a pipe ends the input",
         {"in.txt": b"ab\n", "reference.r": AB_X, "output.txt": b"old\n"},
         b"  \x1a\nin.txt\n", PROMPT, UNCHANGED, 1),

    # ---- files that cannot be opened ------------------------------------------
    Case("missing input: not-found with the typed name, output.txt untouched",
         {"reference.r": AB_X, "output.txt": b"old\n"}, b"nofile.txt\n",
         not_found(b"nofile.txt"), UNCHANGED, 1),
    Case("missing input: no output.txt created",
         {"reference.r": AB_X}, b"nofile.txt\n", not_found(b"nofile.txt"), ABSENT, 1),
    Case("missing reference.r: not-found, output.txt untouched",
         {"in.txt": b"ab\n", "output.txt": b"old\n"}, IN,
         not_found(b"reference.r"), UNCHANGED, 1),
    Case("input is a directory: not-found",
         {"indir": Dir, "reference.r": AB_X, "output.txt": b"old\n"}, b"indir\n",
         not_found(b"indir"), UNCHANGED, 1),
    Case("reference.r is a directory: not-found",
         {"in.txt": b"ab\n", "reference.r": Dir, "output.txt": b"old\n"}, IN,
         not_found(b"reference.r"), UNCHANGED, 1),
    Case("an existing output.txt is emptied by an empty input",
         {"in.txt": b"", "reference.r": AB_X, "output.txt": b"old\n"}, IN, PROMPT, b"", 0),

    # ---- 7: output.txt is the input or reference.r ------------------------------
    Case("output.txt typed as the input: refused, untouched",
         {"reference.r": AB_X, "output.txt": b"ab\n"}, b"output.txt\n",
         same_file(b"output.txt"), UNCHANGED, 1),
    Case("./output.txt typed as the input: refused, untouched",
         {"reference.r": AB_X, "output.txt": b"ab\n"}, b"./output.txt\n",
         same_file(b"./output.txt"), UNCHANGED, 1),
    Case("output.txt a symlink to the input: refused",
         {"in.txt": b"ab\n", "reference.r": AB_X, "output.txt": Symlink("in.txt")}, IN,
         same_file(b"in.txt"), UNCHANGED, 1, intact=("in.txt",), needs=("posix",)),
    Case("output.txt a hard link to the input: refused",
         {"in.txt": b"ab\n", "reference.r": AB_X, "output.txt": HardLink("in.txt")}, IN,
         same_file(b"in.txt"), UNCHANGED, 1, intact=("in.txt",), needs=("posix",)),
    Case("output.txt a symlink to reference.r: refused",
         {"in.txt": b"ab\n", "reference.r": AB_X, "output.txt": Symlink("reference.r")}, IN,
         same_file(b"reference.r"), UNCHANGED, 1, intact=("reference.r",), needs=("posix",)),
    Case("output.txt a hard link to reference.r: refused",
         {"in.txt": b"ab\n", "reference.r": AB_X, "output.txt": HardLink("reference.r")}, IN,
         same_file(b"reference.r"), UNCHANGED, 1, intact=("reference.r",), needs=("posix",)),
    Case("an input named output.txt in another directory is a different file",
         {"sub/output.txt": b"ab\n", "reference.r": AB_X, "output.txt": b"old\n"},
         b"sub/output.txt\n", PROMPT, b"X\r\n", 0, intact=("sub/output.txt",)),

    # ---- 8: output.txt cannot be written ----------------------------------------
    Case("output.txt is a directory: cannot-write",
         {"in.txt": b"ab\n", "reference.r": AB_X, "output.txt": Dir}, IN,
         cannot_write(), UNCHANGED, 1),
    Case("disk full on close: cannot-write",
         {"in.txt": b"ab\n", "reference.r": AB_X, "output.txt": Symlink("/dev/full")}, IN,
         cannot_write(), UNCHANGED, 1, needs=("devfull",)),
    Case("disk full while writing a large output: cannot-write, once",
         {"in.txt": b"ab\n" * 100000, "reference.r": AB_X,
          "output.txt": Symlink("/dev/full")}, IN,
         cannot_write(), UNCHANGED, 1, needs=("devfull",)),
    Case("output.txt read-only: cannot-write, untouched",
         {"in.txt": b"ab\n", "reference.r": AB_X, "output.txt": ReadOnly(b"old\n")}, IN,
         cannot_write(), UNCHANGED, 1, needs=("nonroot",)),
    Case("working directory not writable: cannot-write, no output.txt",
         {"in.txt": b"ab\n", "reference.r": AB_X}, IN, cannot_write(), ABSENT, 1,
         needs=("nonroot",), lock_workdir=True),

    # ---- 9: read failures -------------------------------------------------------
    # Reading /proc/self/mem from offset 0 fails (EIO) although it opens as a file.
    Case("input read fails: cannot-read with the typed name",
         {"reference.r": AB_X}, b"/proc/self/mem\n",
         cannot_read(b"/proc/self/mem"), ANY, 1, needs=("procmem",)),
    Case("reference.r read fails: cannot-read",
         {"in.txt": b"ab\n", "reference.r": Symlink("/proc/self/mem")}, IN,
         cannot_read(b"reference.r"), ANY, 1, needs=("procmem",)),
]


# A case's name is its test's id, which CTest lists too: plain printable ASCII without the
# characters that test lists and selections give a meaning of their own.
UNSAFE_IN_NAMES = set('[]\\;"#$`{}')
for case in CASES:
    assert case.name.isascii() and case.name.isprintable(), case.name
    assert not UNSAFE_IN_NAMES & set(case.name) and "::" not in case.name, case.name
assert len({case.name for case in CASES}) == len(CASES), "case names must be unique"


@pytest.mark.parametrize("case", CASES, ids=[case.name for case in CASES])
def test_run(case, tool, launcher, qemu_user, run_folder, case_timeout):
    """The tool run on the case's folder and standard input gives exactly what it expects."""
    # qemu user mode gives the tool this host's files, descriptors and terminal.
    foreign_launcher = "" if qemu_user else launcher
    for need in case.needs:
        reason = why_not_here(need, foreign_launcher)
        if reason:
            pytest.skip(reason)
    problems = run_case(case, tool, run_folder, case_timeout)
    assert not problems, "\n".join([f"stdin: {shown_stdin(case)}"] + problems)
