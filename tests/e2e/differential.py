#!/usr/bin/env python3
"""okikae against a plain model of a whole run, as a process, on seeded random cases.

Each case makes a working directory with a random input file (and sometimes none, a
folder, an old output.txt or no reference.r), a random reference.r and a random typed
answer (blanks and empty lines before it, words after it, a Ctrl-Z, a zero byte, a name
of a missing file or of output.txt, a long name through folders), runs the tool on it and
compares its standard output, its exit status and output.txt with what the model says.

    python3 differential.py --tool PATH [--launcher "CMD ARGS"] [--cases N] [--seed S]

With a launcher (an emulator, a checker) names stay plain ASCII and short, so that they
mean the same on every platform.
"""

import argparse
import os
import random
import shlex
import shutil
import subprocess
import sys
import tempfile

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
# Random cases.
# --------------------------------------------------------------------------


def random_bytes(rng, alphabet, n):
    special = b"\r\x00\xff\x83\x5c"
    out = bytearray()
    for _ in range(n):
        roll = rng.randrange(12)
        if roll == 0:
            out.append(10 if rng.randrange(40) == 0 else rng.choice(special))
        elif roll == 1:
            out.append(rng.randrange(256))
        else:
            out.append(rng.choice(alphabet))
    return bytes(out)


def random_file(rng, alphabet, lines, cuts):
    data = b""
    for _ in range(lines):
        near = max(0, rng.choice(cuts) + rng.randrange(5) - 2)
        n = rng.randrange(8) if rng.randrange(3) == 0 else near
        end = rng.choice([b"\n", b"\r\n", b"", b"\r", b"\r\r\n"])
        data += random_bytes(rng, alphabet, n) + end
    if rng.randrange(10) == 0:
        at = rng.randrange(len(data) + 1)
        data = data[:at] + b"\x1a" + data[at:]
    return data


def random_reference(rng, alphabet):
    lines = rng.randrange(40) if rng.randrange(4) == 0 else rng.randrange(10)
    data = b""
    for i in range(lines):
        n = max(0, rng.choice([254, 255, 256, 510]) + rng.randrange(5) - 2) \
            if rng.randrange(6) == 0 else rng.randrange(3)
        end = b"" if i + 1 == lines and rng.randrange(3) == 0 else rng.choice([b"\n", b"\r\n"])
        data += random_bytes(rng, alphabet, n) + end
    return data


def random_name(rng, plain):
    letters = b"abcdefghijklmnopqrstuvwxyz0123456789._-"
    if plain:
        return bytes(rng.choice(letters) for _ in range(rng.randrange(1, 12))) + b".txt"
    choice = rng.randrange(4)
    if choice == 0:  # Shift_JIS and high bytes
        return b"\x83\x74\x83\x40" + bytes(rng.choice(letters + bytes(range(0x80, 0x100)))
                                           for _ in range(rng.randrange(1, 8)))
    if choice == 1:  # longer than 255 bytes, through folders
        parts = [bytes(rng.choice(letters) for _ in range(rng.randrange(100, 250)))
                 for _ in range(rng.randrange(2, 5))]
        return b"/".join(parts)
    return bytes(rng.choice(letters) for _ in range(rng.randrange(1, 20)))


def random_answer(rng, name, others):
    """What is typed: mostly the input's name, else another one; with padding around."""
    roll = rng.randrange(20)
    if roll == 0:
        typed = rng.choice(others)
    elif roll == 1:
        typed = b"./" + name
    elif roll == 2:
        typed = name + b"\x00x"
    elif roll == 3:
        typed = b"missing-" + name.replace(b"/", b"_")[:50]
    else:
        typed = name
    before = b"".join(rng.choice([b" ", b"\t", b"\n", b"\r\n", b"\v", b"\f"])
                      for _ in range(rng.randrange(3)))
    after = rng.choice([b"\n", b"", b" more words\n", b"\t\x1a", b"\x1aafter", b"\r\n"])
    if rng.randrange(25) == 0:
        return rng.choice([b"", b" \n\t", b"\x1a" + typed])
    if rng.randrange(25) == 0:
        typed = typed[:1] + b"\x1a" + typed[1:]  # Ctrl-Z cuts the name short
    return before + typed + after


def make_case(rng, plain):
    alphabet = rng.choice([b"a", b"ab", b"abc", b"ab\r", b"\x83\x41\x95\x5c", b"xyz "])
    name = random_name(rng, plain)
    files = {name: random_file(rng, alphabet, rng.randrange(8), [1022, 1023, 1024, 2046, 2047])}
    if rng.randrange(15) != 0:
        files[b"reference.r"] = random_reference(rng, alphabet)
    roll = rng.randrange(15)
    if roll == 0:
        files[b"output.txt"] = b"old\r\n"
    elif roll == 1:
        files[b"output.txt"] = None  # a folder
    elif roll == 2:
        files[b"sub"] = None
    others = [b"output.txt", b"reference.r", b"sub"]
    return random_answer(rng, name, others), files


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


def check(argv, stdin, files, timeout):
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--launcher", default="")
    parser.add_argument("--cases", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=120.0)
    args = parser.parse_args()
    argv = shlex.split(args.launcher) + [os.path.abspath(args.tool)]
    plain = bool(args.launcher)

    failed = 0
    outcomes = {}
    for seed in range(args.seed, args.seed + args.cases):
        stdin, files = make_case(random.Random(seed), plain)
        problems, kind = check(argv, stdin, files, args.timeout)
        outcomes[kind] = outcomes.get(kind, 0) + 1
        if problems:
            failed += 1
            print(f"FAIL seed {seed}: stdin {stdin[:80]!r}")
            for p in problems:
                print(f"     {p}")
    print(f"{args.cases - failed} of {args.cases} cases agree with the model "
          f"({', '.join(f'{n} {k}' for k, n in sorted(outcomes.items()))})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
