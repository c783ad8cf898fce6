#!/usr/bin/env python3
"""Runs the tool with its n-th allocation failing, for every n up to the number of
allocations a run makes, on a plain run, a threaded one (several batches, three workers)
and a streamed one (pairs past the held budget), with the failure once or from n onward.

Every run must end completed with the exact output, or with the out-of-memory message,
exit status 1, nothing on standard error and output.txt holding whole lines of the exact
output; never an abort, a signal or a hang. Where only the allocations of the workers fail
(the kinds "threaded-workers" and "streamed-workers"), the run must complete exactly: the
workers are stopped and the thread that reads goes on alone."""
import argparse
import os
import subprocess
import sys
import tempfile

PROMPT = "ファイル名を入れてください\n".encode("cp932").replace(b"\n", b"\r\n")
OUT_OF_MEMORY = "メモリが足りません\n".encode("cp932").replace(b"\n", b"\r\n")
HANG_SECONDS = 30


def units_reference():
    """Pairs that chain, a unit of twelve pairs sharing their first bytes, one that grows."""
    pairs = [(b"abc", b"xyz"), (b"xyz d", b"X")]
    pairs += [(b"gh" + bytes([c]) + b"z", b"%d" % i) for i, c in enumerate(b"ijklmnopqrst")]
    pairs += [(b"\x83\x41", b"\x83\x41\x83\x41"), (b"e", b"")]
    return b"".join(s + b"\r\n" + r + b"\r\n" for s, r in pairs)


def text(lines):
    words = [b"abc", b"def", b"ghiz", b"ghtz", b"\x83\x41", b"ghi", b"e"]
    out = []
    for i in range(lines):
        out.append(b" ".join(words[(i + k) % len(words)] for k in range(i % 9 + 1)) + b"\r\n")
    return b"".join(out)


# name: (input bytes, environment of the run)
KINDS = {
    "plain": (text(40), {"OKIKAE_THREADS": "1"}),
    "threaded": (text(3000), {"OKIKAE_THREADS": "3", "OKIKAE_BATCH_BYTES": "4096"}),
    "streamed": (text(600), {"OKIKAE_HELD_BUDGET": "1", "OKIKAE_THREADS": "3",
                             "OKIKAE_STREAM_BATCH_BYTES": "4096"}),
}
# The same runs with only the workers' allocations failing.
for _kind in ("threaded", "streamed"):
    KINDS[_kind + "-workers"] = (KINDS[_kind][0], dict(KINDS[_kind][1], OKIKAE_FAIL_IN_WORKERS="1"))


def run(tool, folder, env_extra, fail_at, onward):
    env = dict(os.environ, **env_extra)
    env["OKIKAE_ALLOCATION_COUNT"] = os.path.join(folder, "count")
    env["OKIKAE_FAIL_ALLOCATION"] = str(fail_at)
    env["OKIKAE_FAIL_ONWARD"] = "1" if onward else "0"
    for name in ("count", "output.txt"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    done = subprocess.run([tool], input=b"in.txt\n", cwd=folder, env=env,
                          capture_output=True, timeout=HANG_SECONDS)
    output = None
    if os.path.exists(os.path.join(folder, "output.txt")):
        with open(os.path.join(folder, "output.txt"), "rb") as f:
            output = f.read()
    count = None
    if os.path.exists(os.path.join(folder, "count")):
        with open(os.path.join(folder, "count")) as f:
            made, by_workers = (int(n) for n in f.read().split())
        count = by_workers if env_extra.get("OKIKAE_FAIL_IN_WORKERS") == "1" else made
    return done, output, count


def check(done, output, expected, must_complete):
    """What is wrong with a run under a failing allocation, or None."""
    if done.stderr:
        return "standard error: %r" % done.stderr[:300]
    if must_complete and done.returncode != 0:
        return "exit status %d, standard output %r" % (done.returncode, done.stdout)
    if done.returncode == 0:
        if done.stdout != PROMPT:
            return "completed with standard output %r" % done.stdout
        if output != expected:
            return "completed with output.txt differing from the exact output"
        return None
    if done.returncode != 1:
        return "exit status %d" % done.returncode
    # Memory may run out before the prompt's own buffer is made: then the message alone.
    if done.stdout not in (PROMPT + OUT_OF_MEMORY, OUT_OF_MEMORY):
        return "standard output %r" % done.stdout
    if done.stdout == OUT_OF_MEMORY and output is not None:
        return "the prompt never came, but output.txt was made"
    written = output or b""
    if not expected.startswith(written) or (written and not written.endswith(b"\r\n")):
        return "output.txt is not whole lines of the exact output (%d bytes)" % len(written)
    return None


def sweep(tool, kind, onward):
    data, env = KINDS[kind]
    # In the folder the sweep runs in (a build tree), where no cleaning of /tmp can reach.
    with tempfile.TemporaryDirectory(prefix="alloc-sweep-", dir=os.getcwd()) as folder:
        with open(os.path.join(folder, "in.txt"), "wb") as f:
            f.write(data)
        with open(os.path.join(folder, "reference.r"), "wb") as f:
            f.write(units_reference())
        done, expected, total = run(tool, folder, env, 0, False)
        if done.returncode != 0 or expected is None or total is None:
            return ["the run without failures did not complete: %r" % done]
        faults, endings, n = [], {0: 0, 1: 0}, 0
        while True:
            n += 1
            try:
                done, output, count = run(tool, folder, env, n, onward)
            except subprocess.TimeoutExpired:
                faults.append("allocation %d: no end within %d s" % (n, HANG_SECONDS))
                continue
            fault = check(done, output, expected, "OKIKAE_FAIL_IN_WORKERS" in env)
            if fault:
                faults.append("allocation %d: %s" % (n, fault))
            endings[done.returncode] = endings.get(done.returncode, 0) + 1
            # Threads make the count vary; the sweep ends at the first run that never
            # came to the failing allocation.
            if count is not None and count < n:
                break
            if n > 100 * total:
                faults.append("the sweep found no end")
                break
        mode = "onward" if onward else "once"
        print("%-9s %-6s %5d allocations: %d completed, %d out of memory, %d faults"
              % (kind, mode, n - 1, endings[0], endings[1], len(faults)), flush=True)
        return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--kind", choices=sorted(KINDS), action="append")
    args = parser.parse_args()
    args.tool = os.path.abspath(args.tool)
    faults = []
    for kind in args.kind or KINDS:
        for onward in (False, True):
            faults += ["%s: %s" % (kind, f) for f in sweep(args.tool, kind, onward)]
    for fault in faults[:40]:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
