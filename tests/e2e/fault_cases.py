#!/usr/bin/env python3
"""okikae under a cap on its address space: memory stays flat however large the input or
reference.r, runaway growth ends before memory is taken, and memory running out ends the
run with a message.

    python3 fault_cases.py --tool PATH [--launcher "CMD ARGS" [--qemu-user]]
                           [--no-memory-limits]

The cap is set in the tool's own process (RLIMIT_AS), so these cases need a POSIX host
and the tool run directly: with a launcher (an emulator, a checker with memory of its
own) or with --no-memory-limits (a sanitizer build, which reserves huge shadow memory)
they are skipped, with the reason printed. A launcher that is qemu user mode (--qemu-user)
is the exception: the cap is its option -R, the size of the guest's whole address space,
which falls on the tool alone (qemu itself reserves 4 GiB for a 32-bit guest, so a cap on
its own process stops it before the tool starts). The exit status is 1 when any case fails.
"""

import argparse
import hashlib
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading

MIB = 1024 * 1024
# In a command line, stands for the cap in bytes (qemu's -R); with none, RLIMIT_AS is set.
CAP = "{address space}"
PROMPT = bytes.fromhex("837483408343838B96BC82F093FC82EA82C482AD82BE82B382A20D0A")
TOO_LONG = bytes.fromhex("92758AB78CE382CC8D7382AA92B782B782AC82DC82B70D0A")
OUT_OF_MEMORY = bytes.fromhex("83818382838A82AA91AB82E882DC82B982F10D0A")  # メモリが足りません
# What the pairs held from reference.r and their index may take.
HELD_PAIRS_BUDGET = 64 * MIB


def limited_to(address_space):
    def set_limit():
        import resource
        resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
    return set_limit


def run(argv, workdir, stdin, address_space, timeout):
    """Standard output, exit status, standard error and peak resident memory in bytes of
    one run under the cap."""
    capped = [str(address_space) if word == CAP else word for word in argv]
    preexec = None if CAP in argv else limited_to(address_space)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(capped, cwd=workdir, stdin=subprocess.PIPE, stdout=out,
                                stderr=err, preexec_fn=preexec)
        timed_out = threading.Event()

        def kill():
            timed_out.set()
            proc.kill()

        timer = threading.Timer(timeout, kill)
        timer.start()
        try:
            try:
                proc.stdin.write(stdin)
                proc.stdin.close()
            except BrokenPipeError:
                pass
            # The child's own resource use, which subprocess does not give.
            _, wait_status, usage = os.wait4(proc.pid, 0)
        finally:
            timer.cancel()
        proc.returncode = os.waitstatus_to_exitcode(wait_status)
        if timed_out.is_set():
            raise subprocess.TimeoutExpired(argv, timeout)
        out.seek(0)
        err.seek(0)
        return out.read(), proc.returncode, err.read(), usage.ru_maxrss * 1024


def expect(problems, what, got, wanted):
    if got != wanted:
        problems.append(f"{what}: got {got!r:.300}, expected {wanted!r:.300}")


def growth_ends_run(argv, workdir, reference, address_space, message):
    """A piece of a's between two lines, rewritten by `reference` under `address_space`:
    the run ends with `message` and status 1, the line before it kept, nothing on stderr."""
    with open(os.path.join(workdir, "reference.r"), "wb") as f:
        f.write(reference)
    with open(os.path.join(workdir, "in.txt"), "wb") as f:
        f.write(b"kept\r\n" + b"a" * 1023 + b"\r\nnever\r\n")
    stdout, status, stderr, _ = run(argv, workdir, b"in.txt\n", address_space, timeout=120)
    problems = []
    expect(problems, "standard output", stdout, PROMPT + message)
    expect(problems, "exit status", status, 1)
    with open(os.path.join(workdir, "output.txt"), "rb") as f:
        expect(problems, "output.txt", f.read(), b"kept\r\n")
    if stderr:
        problems.append(f"standard error: {stderr[-500:]!r}")
    return problems


def runaway_growth(argv, workdir):
    """Five pairs each turning "a" into 254 a's, on a full piece of a's: the third pair
    would pass 64 MiB. Refused before the memory is taken, with the earlier pieces kept."""
    pair = b"a\n" + b"a" * 254 + b"\n"
    return growth_ends_run(argv, workdir, pair * 5, 1024 * MIB, TOO_LONG)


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
    stdout, status, stderr, _ = run(argv, workdir, b"in.txt\n", 64 * MIB, timeout=300)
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


def growth_past_memory(argv, workdir):
    """A piece of a's grows to 254 times, then to 240 times that, 62 MB: within the 64 MiB
    limit, but past what 48 MiB of address space can hold. The run ends with the message,
    the earlier pieces kept."""
    reference = b"a\n" + b"a" * 254 + b"\na\n" + b"a" * 240 + b"\n"
    return growth_ends_run(argv, workdir, reference, 48 * MIB, OUT_OF_MEMORY)


LARGE_PAIRS = 5_000_000
# A few pairs of the large reference.r made to chain: a held pair writes what a pair far
# past the budget finds, a pair near the end finds what a held pair wrote, and the last
# pair writes what only an earlier pair would find.
LARGE_SPECIAL = {
    1: (b"chain", b"k3000000"),
    LARGE_PAIRS - 2: (b"v0000000", b"V0"),
    LARGE_PAIRS - 1: (b"k4999999", b"k0000002"),
}
LARGE_INPUT = (b"k0000000 and k0100000, chain\r\n"
               b"k2500000 k4999999 k0000002 k4999998\r\n"
               b"k4999997 ends without a line end")


def large_pairs(first, stop):
    """Pairs number `first` to `stop`: k<number> becomes v<number>_abc, 22 bytes of
    reference.r each, but for the chaining ones."""
    for number in range(first, stop):
        yield LARGE_SPECIAL.get(number, (b"k%07d" % number, b"v%07d_abc" % number))


def large_reference(argv, workdir):
    """A reference.r of 110 MB, 5,000,000 pairs, rewritten exactly in 256 MiB of address
    space, its pairs and their index within the 64 MiB budget."""
    pieces = LARGE_INPUT.replace(b"\r\n", b"\n").splitlines(keepends=True)
    with open(os.path.join(workdir, "reference.r"), "wb") as f:
        block = 100_000
        for first in range(0, LARGE_PAIRS, block):
            pairs = list(large_pairs(first, first + block))
            f.write(b"".join(s + b"\n" + r + b"\n" for s, r in pairs))
            # The model: every pair on every piece in file order (bytes.replace replaces
            # leftmost first, never overlapping, never searching what it inserted).
            for s, r in pairs:
                for i, piece in enumerate(pieces):
                    if s in piece:
                        pieces[i] = piece.replace(s, r)
    with open(os.path.join(workdir, "in.txt"), "wb") as f:
        f.write(LARGE_INPUT)
    stdout, status, stderr, peak = run(argv, workdir, b"in.txt\n", 256 * MIB, timeout=300)
    problems = []
    expect(problems, "standard output", stdout, PROMPT)
    expect(problems, "exit status", status, 0)
    with open(os.path.join(workdir, "output.txt"), "rb") as f:
        expect(problems, "output.txt", f.read(), b"".join(pieces).replace(b"\n", b"\r\n"))
    if peak > HELD_PAIRS_BUDGET:
        problems.append(f"peak resident memory {peak / MIB:.1f} MiB, past the budget")
    if stderr:
        problems.append(f"standard error: {stderr[-500:]!r}")
    return problems


CASES = [
    ("runaway growth ends at once under a 1 GiB address space", runaway_growth),
    ("a 128 MiB line of every byte value is rewritten in a 64 MiB address space",
     huge_single_line),
    ("growth past the memory at hand ends with a message under a 48 MiB address space",
     growth_past_memory),
    ("a 110 MB reference.r of 5,000,000 pairs is applied exactly in a 256 MiB address space",
     large_reference),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--launcher", default="")
    parser.add_argument("--no-memory-limits", action="store_true",
                        help="skip every case (for sanitizer builds)")
    parser.add_argument("--qemu-user", action="store_true",
                        help="the launcher is qemu user mode: the cap is its option -R")
    args = parser.parse_args()
    cap = ["-R", CAP] if args.qemu_user else []
    argv = shlex.split(args.launcher) + cap + [os.path.abspath(args.tool)]

    skip = None
    if args.launcher and not args.qemu_user:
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
