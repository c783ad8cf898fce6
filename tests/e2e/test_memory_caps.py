"""okikae under a cap on its address space: memory stays flat however large the input or
reference.r, runaway growth ends before memory is taken, and memory running out ends the
run with a message.

The cap is set in the tool's own process (RLIMIT_AS), so these cases need a POSIX host
and the tool run directly: with a launcher (an emulator, a checker with memory of its
own) or with --no-memory-limits (a sanitizer build, which reserves huge shadow memory)
they are skipped, with the reason. A launcher that is qemu user mode (--qemu-user) is the
exception: the cap is its option -R, the size of the guest's whole address space, which falls
on the tool alone (qemu itself reserves 4 GiB for a 32-bit guest, so a cap on its own process
stops it before the tool starts).
"""

import hashlib
import math
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import threading

import pytest

from messages import OUT_OF_MEMORY_FORMAT, PROMPT, TOO_LONG_FORMAT, message

MIB = 1024 * 1024
TOO_LONG = message(TOO_LONG_FORMAT)
OUT_OF_MEMORY = message(OUT_OF_MEMORY_FORMAT)
# In a command line, stands for the cap in bytes (qemu's -R); with none, RLIMIT_AS is set.
CAP = "{address space}"


def held_pairs_budget():
    """What the pairs held from reference.r and their index may take: kHeldPairsBudget,
    read from src/common/limits.hpp (a product of integers, such as `std::size_t{64} * 1024
    * 1024`), so that the test follows the tool."""
    path = os.path.join(os.path.dirname(__file__), "..", "..", "src", "common", "limits.hpp")
    with open(path, encoding="utf-8") as f:
        found = re.search(r"kHeldPairsBudget\s*=\s*([^;]+);", f.read())
    assert found, f"no kHeldPairsBudget in {path}"
    product = found.group(1)
    assert re.fullmatch(r"\s*(?:std::size_t\{\d+\}|\d+)(?:\s*\*\s*\d+)*\s*", product), product
    return math.prod(int(factor) for factor in re.findall(r"\d+", product))


HELD_PAIRS_BUDGET = held_pairs_budget()


# Starts the tool under the cap from a fresh Python process and writes the tool's peak resident
# memory to a file (no cap is set when it is 0). A process started straight from the test would count the test's own memory
# in its peak: on Linux a child's peak starts from what it shared with its parent at the fork.
CAPPED_START = """
import os, resource, sys
cap, peak_file, argv = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
pid = os.fork()
if pid == 0:
    if cap:
        resource.setrlimit(resource.RLIMIT_AS, (cap, cap))
    os.execvp(argv[0], argv)  # a launcher is found on the PATH
_, status, usage = os.wait4(pid, 0)
with open(peak_file, "w") as f:
    f.write(str(usage.ru_maxrss * 1024))
sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)
"""


def run(argv, workdir, stdin, address_space, timeout):
    """Standard output, exit status, standard error and peak resident memory in bytes of
    one run under the cap."""
    peak_file = os.path.join(workdir, "..", os.path.basename(workdir) + "-peak")
    rlimit = 0 if CAP in argv else address_space
    capped = [str(address_space) if word == CAP else word for word in argv]
    starter = [sys.executable, "-c", CAPPED_START, str(rlimit), peak_file]
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(starter + capped, cwd=workdir, stdin=subprocess.PIPE, stdout=out,
                                stderr=err, start_new_session=True)
        timed_out = threading.Event()

        def kill():
            timed_out.set()
            os.killpg(proc.pid, signal.SIGKILL)  # the starter and the tool

        timer = threading.Timer(timeout, kill)
        timer.start()
        try:
            try:
                proc.stdin.write(stdin)
                proc.stdin.close()
            except BrokenPipeError:
                pass
            proc.wait()
        finally:
            timer.cancel()
        if timed_out.is_set():
            raise subprocess.TimeoutExpired(argv, timeout)
        with open(peak_file) as f:
            peak = int(f.read())
        os.remove(peak_file)
        out.seek(0)
        err.seek(0)
        return out.read(), proc.returncode, err.read(), peak


def expect(problems, what, got, wanted):
    if got != wanted:
        problems.append(f"{what}: got {got!r:.300}, expected {wanted!r:.300}")


def growth_ends_run(argv, workdir, reference, address_space, said):
    """A piece of a's between two lines, rewritten by `reference` under `address_space`: the
    run ends with `said` on the console and status 1, the line before it kept, nothing on
    standard error."""
    with open(os.path.join(workdir, "reference.r"), "wb") as f:
        f.write(reference)
    with open(os.path.join(workdir, "in.txt"), "wb") as f:
        f.write(b"kept\r\n" + b"a" * 1023 + b"\r\nnever\r\n")
    stdout, status, stderr, _ = run(argv, workdir, b"in.txt\n", address_space, timeout=120)
    problems = []
    expect(problems, "standard output", stdout, PROMPT + said)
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


@pytest.mark.parametrize("check", [check for _, check in CASES],
                         ids=[name for name, _ in CASES])
def test_memory_cap(check, tool, launcher, qemu_user, run_folder, pytestconfig):
    """The tool stays within, or ends cleanly at, the address-space cap the case sets."""
    if launcher and not qemu_user:
        pytest.skip("a launcher is in use: the cap would fall on it, not on the tool")
    if pytestconfig.getoption("no_memory_limits"):
        pytest.skip("the build cannot run under an address-space cap (sanitizers)")
    if os.name != "posix":
        pytest.skip("needs a POSIX host")
    try:
        # The tool's path is the last word; qemu's options go before it.
        argv = tool[:-1] + ["-R", CAP] + tool[-1:] if qemu_user else tool
        problems = check(argv, run_folder)
    except subprocess.TimeoutExpired as e:
        problems = [f"did not end within {e.timeout:g} s"]
    assert not problems, "\n".join(problems)


# Half-width katakana spelled full-width, two bytes each, on lines of them mixed with ASCII:
# dense one-byte pairs, so that every batch keeps the workers busy.
KANA_PAIRS = [(bytes([b]), bytes([0x83, 0x40 + b - 0xA1])) for b in range(0xA1, 0xE0)]
# 131,072 pairs that never occur are held; the eight growing pairs after them are read again
# for every batch, and make the texts of a batch outgrow their bound.
NEVER_FOUND_PAIRS = [(b"#%06d" % i, b"-") for i in range(131_072)]
GROWING_PAIRS = [(bytes([c]), bytes([c]) * 8) for c in b"abcdefgh"]


def random_lines(size, letters, seed):
    """About `size` bytes of lines of `letters`, the same bytes on every call."""
    rng = random.Random(seed)
    lines, total = [], 0
    while total < size:
        lines.append(bytes(rng.choices(letters, k=rng.randrange(20, 160))))
        total += len(lines[-1]) + 2
    return lines


# name: (pairs of reference.r, the pairs that can occur, input lines, caps in MiB)
CAP_SWEEPS = {
    "held": (KANA_PAIRS, KANA_PAIRS,
             random_lines(3 * MIB, bytes(range(0xA1, 0xE0)) + b"abcdefghij    ", 7),
             range(4, 33)),
    "streamed": (NEVER_FOUND_PAIRS + GROWING_PAIRS, GROWING_PAIRS,
                 random_lines(MIB, b"abcdefghijklmnop ", 3), range(33, 121, 3)),
}


@pytest.mark.parametrize("kind", sorted(CAP_SWEEPS))
def test_more_memory_never_ends_a_run(kind, tool, launcher, run_folder, pytestconfig):
    """A run that completes under one cap on the address space completes under every larger
    one, with the same output: memory a stopped worker held is given back, so a cap that lets
    workers start but not finish still lets the run finish on one thread; held pairs, and
    pairs read again for every batch."""
    if launcher:
        pytest.skip("a launcher is in use: the cap would fall on it, not on the tool")
    if pytestconfig.getoption("no_memory_limits"):
        pytest.skip("the build cannot run under an address-space cap (sanitizers)")
    if os.name != "posix":
        pytest.skip("needs a POSIX host")
    pairs, occurring, lines, caps = CAP_SWEEPS[kind]
    with open(os.path.join(run_folder, "reference.r"), "wb") as f:
        f.write(b"".join(s + b"\r\n" + r + b"\r\n" for s, r in pairs))
    with open(os.path.join(run_folder, "in.txt"), "wb") as f:
        f.write(b"\r\n".join(lines) + b"\r\n")
    expected = []
    for line in lines:
        for search, replacement in occurring:
            line = line.replace(search, replacement)
        expected.append(line)
    expected = b"\r\n".join(expected) + b"\r\n"
    problems, completed = [], None
    for cap in caps:
        stdout, status, stderr, _ = run(tool, run_folder, b"in.txt\n", cap * MIB, timeout=60)
        if status == 0:
            completed = completed or cap
            with open(os.path.join(run_folder, "output.txt"), "rb") as f:
                if f.read() != expected:
                    problems.append(f"{cap} MiB: output.txt differs from the model's")
        elif completed:
            problems.append(f"{cap} MiB: status {status}, though {completed} MiB completed")
        # Below the first cap that completes, the program may not even be loaded (a build
        # linked to shared libraries): how such a run ends is not this case's concern.
        if completed and stderr:
            problems.append(f"{cap} MiB: standard error {stderr[-300:]!r}")
    if completed is None:
        problems.append(f"no cap up to {caps[-1]} MiB completed")
    assert not problems, "\n".join(problems)
