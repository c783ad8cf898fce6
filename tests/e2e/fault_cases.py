#!/usr/bin/env python3
"""okikae under a cap on its address space: memory stays flat however large the input,
and runaway growth ends before memory is taken.

    python3 fault_cases.py --tool PATH [--launcher "CMD ARGS"] [--no-memory-limits]

The cap is set in the tool's own process (RLIMIT_AS), so these cases need a POSIX host
and the tool run directly: with a launcher (an emulator, a checker with memory of its
own) or with --no-memory-limits (a sanitizer build, which reserves huge shadow memory)
they are skipped, with the reason printed. The exit status is 1 when any case fails.
"""

import argparse
import hashlib
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

MIB = 1024 * 1024
PROMPT = bytes.fromhex("837483408343838B96BC82F093FC82EA82C482AD82BE82B382A20D0A")
TOO_LONG = bytes.fromhex("92758AB78CE382CC8D7382AA92B782B782AC82DC82B70D0A")


def limited_to(address_space):
    def set_limit():
        import resource
        resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
    return set_limit


def run(argv, workdir, stdin, address_space, timeout):
    proc = subprocess.run(argv, cwd=workdir, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout,
                          preexec_fn=limited_to(address_space))
    return proc.stdout, proc.returncode, proc.stderr


def expect(problems, what, got, wanted):
    if got != wanted:
        problems.append(f"{what}: got {got!r:.300}, expected {wanted!r:.300}")


def runaway_growth(argv, workdir):
    """Five pairs each turning "a" into 254 a's, on a full piece of a's: the third pair
    would pass 64 MiB. Refused before the memory is taken, with the earlier pieces kept."""
    pair = b"a\n" + b"a" * 254 + b"\n"
    with open(os.path.join(workdir, "reference.r"), "wb") as f:
        f.write(pair * 5)
    with open(os.path.join(workdir, "in.txt"), "wb") as f:
        f.write(b"kept\r\n" + b"a" * 1023 + b"\r\nnever\r\n")
    stdout, status, stderr = run(argv, workdir, b"in.txt\n", 1024 * MIB, timeout=120)
    problems = []
    expect(problems, "standard output", stdout, PROMPT + TOO_LONG)
    expect(problems, "exit status", status, 1)
    with open(os.path.join(workdir, "output.txt"), "rb") as f:
        expect(problems, "output.txt", f.read(), b"kept\r\n")
    if stderr:
        problems.append(f"standard error: {stderr[-500:]!r}")
    return problems


# Every byte value but the newline byte (a line end) and Ctrl-Z (the end of the data): a
# lone CR, zero bytes and 0xFF among them.
ALPHABET = bytes(b for b in range(256) if b not in (0x0A, 0x1A))
INPUT_BYTES = 128 * MIB
# 0xFF bytes deleted, CR 0x0E spelled out, "A" becomes a Shift_JIS pair, zero bytes kept as
# data. With no line end the pieces are the input's 1023-byte slices, and a CR 0x0E that
# one of them cuts stays.
PAIRS = [(b"\xff", b""), (b"\r\x0e", b"<CR>"), (b"A", b"\x82\xa0")]
PIECE = 1023


def input_blocks():
    """The input in blocks of whole pieces."""
    cycle = ALPHABET * (PIECE * 1024 // len(ALPHABET) + 2)
    at = 0
    left = INPUT_BYTES
    while left:
        size = min(left, PIECE * 1024)
        yield cycle[at:at + size]
        at = (at + size) % len(ALPHABET)
        left -= size


def huge_single_line(argv, workdir):
    """128 MiB without any line end, rewritten in 64 MiB of address space."""
    with open(os.path.join(workdir, "reference.r"), "wb") as f:
        f.write(b"".join(s + b"\n" + r + b"\n" for s, r in PAIRS))
    expected = hashlib.sha256()
    expected_size = 0
    with open(os.path.join(workdir, "in.txt"), "wb") as f:
        for block in input_blocks():
            f.write(block)
            for start in range(0, len(block), PIECE):
                piece = block[start:start + PIECE]
                for search, replacement in PAIRS:
                    piece = piece.replace(search, replacement)
                expected.update(piece)
                expected_size += len(piece)
    stdout, status, stderr = run(argv, workdir, b"in.txt\n", 64 * MIB, timeout=300)
    problems = []
    expect(problems, "standard output", stdout, PROMPT)
    expect(problems, "exit status", status, 0)
    got = hashlib.sha256()
    size = 0
    with open(os.path.join(workdir, "output.txt"), "rb") as f:
        while chunk := f.read(MIB):
            got.update(chunk)
            size += len(chunk)
    expect(problems, "output.txt size", size, expected_size)
    expect(problems, "output.txt SHA-256", got.hexdigest(), expected.hexdigest())
    if stderr:
        problems.append(f"standard error: {stderr[-500:]!r}")
    return problems


CASES = [
    ("runaway growth ends at once under a 1 GiB address space", runaway_growth),
    ("a 128 MiB line of every byte value is rewritten in a 64 MiB address space",
     huge_single_line),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--launcher", default="")
    parser.add_argument("--no-memory-limits", action="store_true",
                        help="skip every case (for sanitizer builds)")
    args = parser.parse_args()
    argv = shlex.split(args.launcher) + [os.path.abspath(args.tool)]

    skip = None
    if args.launcher:
        skip = "a launcher is in use: the cap would fall on it, not on the tool"
    elif args.no_memory_limits:
        skip = "the build cannot run under an address-space cap (sanitizers)"
    elif os.name != "posix":
        skip = "needs a POSIX host"

    failed = 0
    for name, case in CASES:
        if skip:
            print(f"SKIP {name}: {skip}")
            continue
        workdir = tempfile.mkdtemp(prefix="okikae-fault-")
        try:
            problems = case(argv, workdir)
        except subprocess.TimeoutExpired as e:
            problems = [f"did not end within {e.timeout:g} s"]
        finally:
            shutil.rmtree(workdir, ignore_errors=True)
        print(f"{'FAIL' if problems else 'ok  '} {name}")
        for p in problems:
            print(f"     {p}")
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
