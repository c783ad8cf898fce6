"""okikae against a plain model of a whole run, as a process, on cases that Hypothesis makes.

A case is a working folder with an input file (and sometimes none, a folder, an old output.txt
or no reference.r), a reference.r and a typed answer (blanks and empty lines before it, words
after it, a Ctrl-Z, a zero byte, a name of a missing file or of output.txt, a long name
through folders). The tool runs on it; its standard output, exit status and output.txt must be
what the model says. A case where they differ is shrunk by Hypothesis to a small one (few
pairs, short lines) before it is reported.

The cases are drawn from a fixed seed and no example database is kept, so every run tries the
same cases. With a launcher (an emulator, a checker) names stay plain ASCII and short, so that
they mean the same on every platform.

    pytest tests/e2e/test_differential.py [--hypothesis-show-statistics]
"""

import os
import shutil
import subprocess
import tempfile

from hypothesis import HealthCheck, event, given, settings
from hypothesis import strategies as st

# --------------------------------------------------------------------------
# The model: a run as the plain algorithm does it.
# --------------------------------------------------------------------------

HEAD = b"\x83\x74\x83\x40\x83\x43\x83\x8b["  # "ファイル["
PROMPT = bytes.fromhex("837483408343838B96BC82F093FC82EA82C482AD82BE82B382A20D0A")
NOT_FOUND = bytes.fromhex("5D82AA8CA982C282A982E882DC82B982F1")  # "]が見つかりません"
SAME_FILE = bytes.fromhex("5D82CD8F6F97CD90E682C693AF82B6837483408343838B82C582B7")  # "]は出力先と…"
CANNOT_WRITE = bytes.fromhex("5D82C98F9182AB8D9E82DF82DC82B982F1")  # "]に書き込めません"
TOO_LONG = bytes.fromhex("92758AB78CE382CC8D7382AA92B782B782AC82DC82B7")  # "置換後の行が長すぎます"
PIECE, SECTION, LIMIT = 1023, 255, 64 * 1024 * 1024
WHITESPACE = b" \t\n\v\f\r"


def console(*lines):
    return b"".join(line + b"\r\n" for line in lines)


def delivered(raw):
    """What a text file delivers: the bytes before the first Ctrl-Z, CR LF as LF."""
    return raw.split(b"\x1a", 1)[0].replace(b"\r\n", b"\n")


def cut(text, capacity):
    """Reads of at most `capacity` bytes, each ending after its first newline byte."""
    parts = text.split(b"\n")
    lines = [part + b"\n" for part in parts[:-1]] + ([parts[-1]] if parts[-1] else [])
    reads = []
    for line in lines:
        while len(line) > capacity:
            reads.append(line[:capacity])
            line = line[capacity:]
        if line:
            reads.append(line)
    return reads


def pairs_of(text):
    texts = [s.rstrip(b"\n").split(b"\x00", 1)[0] for s in cut(text, SECTION)]
    return [(texts[i], texts[i + 1]) for i in range(0, len(texts) - 1, 2)]


def replace_every(piece, search, replacement):
    """None when the result would outgrow the limit."""
    if not search:
        return piece
    if len(piece) + piece.count(search) * (len(replacement) - len(search)) > LIMIT:
        return None
    return piece.replace(search, replacement)


def first_token(stdin):
    data = stdin.split(b"\x1a", 1)[0]
    for token in bytes(b if b not in WHITESPACE else 32 for b in data).split(b" "):
        if token:
            return token
    return None


def model_run(stdin, files):
    """(standard output, exit status, output.txt bytes or None for untouched) of a run in a
    directory of `files`: name -> bytes for files, None for folders."""
    name = first_token(stdin)
    if name is None:
        return PROMPT, 1, None
    path = os.path.normpath(name) if b"\x00" not in name else None
    if path not in files or files[path] is None:
        return PROMPT + console(HEAD + name + NOT_FOUND), 1, None
    if files.get(b"reference.r") is None:
        return PROMPT + console(HEAD + b"reference.r" + NOT_FOUND), 1, None
    if path == b"output.txt":
        return PROMPT + console(HEAD + name + SAME_FILE), 1, None
    if files.get(b"output.txt", b"") is None:  # a folder
        return PROMPT + console(HEAD + b"output.txt" + CANNOT_WRITE), 1, None
    pairs = pairs_of(delivered(files[b"reference.r"]))
    output = b""
    for piece in cut(delivered(files[path]), PIECE):
        for search, replacement in pairs:
            piece = replace_every(piece, search, replacement)
            if piece is None:
                return PROMPT + console(TOO_LONG), 1, output
        output += piece.replace(b"\n", b"\r\n")
    return PROMPT, 0, output


# --------------------------------------------------------------------------
# Cases. Long lines are runs of one byte around the piece and section capacities, so that a
# case stays small for Hypothesis to make and to shrink.
# --------------------------------------------------------------------------

ALPHABETS = [b"a", b"ab", b"abc", b"ab\r", b"\x83\x41\x95\x5c", b"xyz "]
SPECIAL = b"\r\x00\xff\x83\x5c\n"
LINE_ENDS = [b"\n", b"\r\n", b"", b"\r", b"\r\r\n"]
NAME_LETTERS = b"abcdefghijklmnopqrstuvwxyz0123456789._-"
# Input from more than one batch of 64 KiB, which threads share.
BATCH = 64 * 1024


def near(*lengths):
    """Lengths within two bytes of each of `lengths`."""
    return sorted({max(0, n + d) for n in lengths for d in range(-2, 3)})


def text_bytes(alphabet, max_size):
    """Short bytes, mostly of `alphabet`, now and then a CR, LF, zero byte, Shift_JIS byte or
    any byte at all."""
    usual = st.sampled_from(alphabet * 6 + SPECIAL)
    return st.lists(st.one_of(usual, st.integers(0, 255)), max_size=max_size).map(bytes)


def runs(alphabet, lengths):
    """One byte of `alphabet` repeated one of `lengths` times."""
    return st.builds(lambda b, n: bytes([b]) * n, st.sampled_from(alphabet), st.sampled_from(lengths))


@st.composite
def lines(draw, alphabet, lengths, ends, extra=()):
    """A line of short texts and long runs (and texts of `extra`), with a line end of `ends`."""
    parts = st.one_of(text_bytes(alphabet, 8), runs(alphabet, lengths), *extra)
    return b"".join(draw(st.lists(parts, max_size=4))) + draw(st.sampled_from(ends))


@st.composite
def text_files(draw, alphabet, extra=(), max_lines=8):
    """An input file: lines around the piece capacity, sometimes a Ctrl-Z in them."""
    data = b"".join(draw(st.lists(lines(alphabet, near(1022, 1023, 2046, 2047), LINE_ENDS,
                                        extra), max_size=max_lines)))
    if draw(st.integers(0, 9)) == 0:
        at = draw(st.integers(0, len(data)))
        data = data[:at] + b"\x1a" + data[at:]
    return data


@st.composite
def references(draw, alphabet):
    """A reference.r of raw lines: short texts, now and then one around the section capacity,
    the last line now and then without its line end."""
    texts = draw(st.lists(st.one_of(text_bytes(alphabet, 2),
                                    lines(alphabet, near(254, 255, 256, 510), [b""])),
                          max_size=40))
    ends = [draw(st.sampled_from([b"\n", b"\r\n"])) for _ in texts]
    if texts and draw(st.booleans()):
        ends[-1] = b""
    return b"".join(t + e for t, e in zip(texts, ends))


def names(plain):
    """The input's name: plain and short with a launcher; else also Shift_JIS and high bytes,
    or longer than 255 bytes through folders."""
    letters = st.sampled_from(NAME_LETTERS)
    plain_names = st.lists(letters, min_size=1, max_size=11).map(lambda n: bytes(n) + b".txt")
    if plain:
        return plain_names
    high = st.sampled_from(NAME_LETTERS + bytes(range(0x80, 0x100)))
    return st.one_of(
        st.lists(letters, min_size=1, max_size=19).map(bytes),
        plain_names,
        st.lists(high, min_size=1, max_size=7).map(lambda n: b"\x83\x74\x83\x40" + bytes(n)),
        st.lists(st.lists(letters, min_size=100, max_size=249).map(bytes), min_size=2,
                 max_size=4).map(b"/".join))


@st.composite
def answers(draw, name):
    """What is typed: mostly the input's name, else another one; with padding around."""
    typed = draw(st.sampled_from([name] * 16 + [b"./" + name, name + b"\x00x",
                                                b"missing-" + name.replace(b"/", b"_")[:50],
                                                b"output.txt", b"reference.r", b"sub"]))
    shape = draw(st.integers(0, 24))
    if shape == 0:
        return draw(st.sampled_from([b"", b" \n\t", b"\x1a" + typed]))
    if shape == 1:
        typed = typed[:1] + b"\x1a" + typed[1:]  # Ctrl-Z cuts the name short
    before = b"".join(draw(st.lists(st.sampled_from([b" ", b"\t", b"\n", b"\r\n", b"\v", b"\f"]),
                                    max_size=2)))
    after = draw(st.sampled_from([b"\n", b"", b" more words\n", b"\t\x1a", b"\x1aafter",
                                  b"\r\n"]))
    return before + typed + after


@st.composite
def dialogues(draw, plain):
    """(typed answer, folder: name -> bytes, or None for a folder)."""
    alphabet = draw(st.sampled_from(ALPHABETS))
    name = draw(names(plain))
    files = {name: draw(text_files(alphabet))}
    if draw(st.integers(0, 14)) != 0:
        files[b"reference.r"] = draw(references(alphabet))
    layout = draw(st.integers(0, 14))
    if layout == 0:
        files[b"output.txt"] = b"old\r\n"
    elif layout == 1:
        files[b"output.txt"] = None
    elif layout == 2:
        files[b"sub"] = None
    return draw(answers(name)), files


def pair_file(pairs, ends):
    """reference.r holding `pairs`, each line ended by the next of `ends` in turn."""
    texts = [text for pair in pairs for text in pair]
    return b"".join(t + ends[i % len(ends)] for i, t in enumerate(texts))


@st.composite
def unit_pairs(draw, alphabet):
    """Eight to twenty pairs whose search texts share a prefix and differ in a last byte or
    two, so that they can form one unit: their replacements are not empty (a deletion could
    join bytes into a later search text)."""
    prefix = draw(text_bytes(alphabet, 3))
    tails = draw(st.lists(st.binary(min_size=1, max_size=2), min_size=8, max_size=20))
    return [(prefix + tail, draw(st.binary(min_size=1, max_size=4))) for tail in tails]


@st.composite
def units_and_texts(draw):
    """(pairs, input): a unit's pairs between a few other pairs, and lines that hold their
    search texts, many of them in a row or among long runs."""
    alphabet = draw(st.sampled_from(ALPHABETS))
    others = st.lists(st.tuples(text_bytes(alphabet, 3), text_bytes(alphabet, 3)), max_size=2)
    pairs = draw(others) + draw(unit_pairs(alphabet)) + draw(others)
    occurrences = st.sampled_from([s for s, _ in pairs if s] or [b"a"])
    in_a_row = st.lists(occurrences, min_size=1, max_size=16).map(b"".join)
    return pairs, draw(text_files(alphabet, extra=[in_a_row]))


@st.composite
def threaded_texts(draw):
    """(pairs, input): short pairs, and an input of more than one batch made of a few lines
    repeated, each repetition numbered, so that no two pieces are alike."""
    alphabet = draw(st.sampled_from(ALPHABETS))
    pairs = draw(st.lists(st.tuples(text_bytes(alphabet, 3), text_bytes(alphabet, 4)),
                          min_size=1, max_size=12))
    occurrences = st.sampled_from([s for s, _ in pairs if s] or [b"a"])
    block = draw(text_files(alphabet, extra=[occurrences], max_lines=4)).replace(b"\x1a", b"")
    size = draw(st.sampled_from([BATCH + 1, 2 * BATCH + 7, 5 * BATCH]))
    repeats = size // (len(block) + 8) + 1
    text = b"".join(b"%07d " % i + block for i in range(repeats))
    return pairs, text


# --------------------------------------------------------------------------
# Running.
# --------------------------------------------------------------------------


def set_up(workdir, files):
    for name, content in files.items():
        path = os.path.join(workdir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if content is None:
            os.makedirs(path, exist_ok=True)
        else:
            with open(path, "wb") as f:
                f.write(content)


def output_of(workdir):
    path = os.path.join(workdir, b"output.txt")
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def check(argv, stdin, files, timeout, tries=2):
    workdir = os.fsencode(tempfile.mkdtemp(prefix="okikae-diff-"))
    try:
        set_up(workdir, files)
        before = output_of(workdir)
        proc = subprocess.run(argv, cwd=workdir, input=stdin, stdout=subprocess.PIPE,
                              timeout=timeout)
        stdout, status, output = model_run(stdin, files)
        expected_output = before if output is None else output
        problems = []
        if proc.stdout != stdout:
            problems.append(f"standard output {proc.stdout[:200]!r}, model {stdout[:200]!r}")
        if proc.returncode != status:
            problems.append(f"exit status {proc.returncode}, model {status}")
        got = output_of(workdir)
        if got != expected_output:
            show = (lambda b: None if b is None else (b[:200], len(b)))
            problems.append(f"output.txt {show(got)}, model {show(expected_output)}")
        # With a launcher before the tool, wine's, a run now and then ends with its status and
        # its files right and nothing at all in the pipe of its standard output, not even the
        # prompt it writes first; the same case then passes when run again. Such a run, and
        # only such a run, is tried once more, from a fresh folder.
        lost_output = (len(argv) > 1 and proc.stdout == b"" and stdout != b""
                       and len(problems) == 1)
        if lost_output and tries > 1:
            return check(argv, stdin, files, timeout, tries - 1)
        return problems, outcome(stdout, status)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def outcome(stdout, status):
    """A short name for what the model said, for the summary."""
    for word, tail in ((b"not found", NOT_FOUND), (b"same file", SAME_FILE),
                       (b"cannot write", CANNOT_WRITE), (b"too long", TOO_LONG)):
        if tail in stdout:
            return word.decode()
    return "completed" if status == 0 else "no name"



# --------------------------------------------------------------------------
# The tests. Every run tries the same cases: a fixed seed, no example database.
# --------------------------------------------------------------------------

SAME_CASES_EVERY_RUN = settings(
    derandomize=True, database=None, deadline=None, print_blob=False,
    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large,
                           HealthCheck.large_base_example])
TIMEOUT = 120  # seconds one run may take


def assert_agrees(tool, stdin, files):
    """The tool's run on `files` with `stdin` typed is the model's."""
    problems, kind = check(tool, stdin, files, TIMEOUT)
    event(kind)
    assert not problems, "\n".join(problems)


@settings(SAME_CASES_EVERY_RUN, max_examples=300)
@given(data=st.data())
def test_dialogue_and_folder(tool, launcher, data):
    """Random answers typed into random folders: every way a run can end."""
    stdin, files = data.draw(dialogues(plain=bool(launcher)), label="typed answer, folder")
    assert_agrees(tool, stdin, files)


@settings(SAME_CASES_EVERY_RUN, max_examples=150)
@given(case=units_and_texts(), ends=st.sampled_from([[b"\n"], [b"\r\n"], [b"\r\n", b"\n"]]))
def test_unit_of_pairs_sharing_a_prefix(tool, case, ends):
    """Eight pairs or more that can form one unit, on lines that hold their search texts."""
    pairs, text = case
    assert_agrees(tool, b"in.txt\n", {b"in.txt": text, b"reference.r": pair_file(pairs, ends)})


@settings(SAME_CASES_EVERY_RUN, max_examples=25)
@given(case=threaded_texts())
def test_input_of_several_batches(tool, case):
    """An input of more than one batch, which threads rewrite side by side."""
    pairs, text = case
    assert_agrees(tool, b"in.txt\n", {b"in.txt": text, b"reference.r": pair_file(pairs, [b"\r\n"])})
