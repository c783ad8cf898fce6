#!/usr/bin/env python3
"""Times okikae against the tools people use instead, on the same generated workloads.

Programs, run in one go and round robin (every repetition runs each of them once, the starting
program turning from one repetition to the next):

  okikae   the tool, given the input's name on standard input, in a folder with reference.r
  okikae-core0, okikae-core1  the same, pinned to one core (taskset -c 0, taskset -c 1), on
           ONE_CORE_WORKLOADS only: what its threads gain (the host slows one core at times)
  dd       the floor: dd if=IN of=OUT bs=256K status=none reads and writes every byte, as
           okikae must (cat copies in the kernel, without the bytes reaching it)
  plain    okikae_plain, the straightforward algorithm (bench/plain/)
  memmem   okikae_memmem, the same algorithm as a careful user's own program: the pairs read
           once, each searched with the C library's memmem (bench/plain/)
  sed      GNU sed -f with one escaped s/.../.../g line per pair, LC_ALL=C
  perl     precompiled \\Q...\\E patterns applied in order to every line (bench/peers/)
  python   bytes.replace applied in order to every line (bench/peers/)
  preview  okikae-preview INPUT --reference reference.r --report out.html, on
           PREVIEW_WORKLOADS only; its rows are left out, with a line that says so, when the
           executable is not there

Workloads come in sets (--set, workloads.py). Peers too slow for the whole input run on a cut:
its first N MiB, ended at a line end. okikae runs on every cut used too, and a ratio is always
taken between runs on the same bytes. The ratios to dd (FLOOR_WORKLOADS) are medians of at
least --floor-reps runs of okikae, dd and okikae on one core, taken in turn. Every run is
stopped after --timeout seconds (or the workload's own timeout), and reported as stopped.

Outputs are compared with okikae's output on the same bytes. sed, perl and python rewrite whole
LF-ended lines (the CR stays in front of the LF and is written back), okikae rewrites pieces of
at most 1023 bytes; on CR LF text whose lines are one piece each, and pairs without CR, the
results are the same bytes, and there a difference fails the run. On longer lines a difference
is by design and only reported, but sed, perl and python must agree with each other there.
okikae_plain and okikae_memmem must always give okikae's bytes, and dd must when there are no
pairs.

Prints a Markdown table: median wall time, MiB/s, the ratio of each program's time to
okikae's on the same input, and the peak resident memory of each program; then the targets,
each with its figure and whether it is met. --readme puts the same into bench/README.md.
"""

import argparse
import datetime
import functools
import hashlib
import json
import os
import platform
import select
import shutil
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import workloads  # noqa: E402
from workloads import MIB, SETS, WORKLOADS  # noqa: E402

GNU_TIME = "/usr/bin/time"

PROGRAMS = ("okikae", "okikae-core0", "okikae-core1", "dd", "plain", "memmem", "sed", "perl",
            "python", "preview")
ONE_CORE = {"okikae-core0": "0", "okikae-core1": "1"}
# Where okikae also runs pinned to one core, so that the gain of its threads shows.
ONE_CORE_WORKLOADS = ("prose-300", "fullwidth-62", "short-300")
# Where okikae is measured against dd: the medians of at least --floor-reps runs each.
FLOOR_WORKLOADS = ("short-300", "prose-300", "prose-0")
# Where okikae-preview runs, on the whole input.
PREVIEW_WORKLOADS = ("prose-300", "dictionary-1m")
WHOLE_LINE_PEERS = ("sed", "perl", "python")
README = os.path.join(HERE, "README.md")
README_START = "<!-- compare.py --readme writes from here -->"
README_END = "<!-- to here -->"


# ---------------------------------------------------------------------------------------------
# reference.r read by okikae's rules, for the peers

def read_pairs(data):
    """The pairs okikae takes from the bytes of a reference file, empty search texts left out."""
    mark = data.find(b"\x1a")
    if mark >= 0:
        data = data[:mark]
    data = data.replace(b"\r\n", b"\n")
    texts = []
    for line in split_lf(data):
        ended = line.endswith(b"\n")
        text = line[:-1] if ended else line
        if ended:
            while len(text) >= 255:
                texts.append(text[:255])
                text = text[255:]
        else:
            while len(text) > 255:
                texts.append(text[:255])
                text = text[255:]
        texts.append(text)
    texts = [t.split(b"\0", 1)[0] for t in texts]
    pairs = list(zip(texts[0::2], texts[1::2]))
    return [(s, r) for s, r in pairs if s]


def split_lf(data):
    lines = data.split(b"\n")
    out = [line + b"\n" for line in lines[:-1]]
    if lines[-1]:
        out.append(lines[-1])
    return out


def sed_escape(text, replacement=False):
    special = b"\\/&" if replacement else b"\\/.*[]^$"
    out = bytearray()
    for b in text:
        if b in special:
            out += b"\\"
        out.append(b)
    return bytes(out)


def write_peer_scripts(pairs, folder):
    with open(os.path.join(folder, "pairs.sed"), "wb") as f:
        for s, r in pairs:
            f.write(b"s/" + sed_escape(s) + b"/" + sed_escape(r, True) + b"/g\n")
    with open(os.path.join(folder, "pairs.hex"), "w", encoding="ascii") as f:
        for s, r in pairs:
            f.write(f"{s.hex()}:{r.hex()}\n")


# ---------------------------------------------------------------------------------------------
# Workloads and cuts

def prepare_workload(work_dir, name, size_mib, seed):
    cap = WORKLOADS[name].cap
    size_mib = size_mib if cap is None else min(size_mib, cap)
    folder = os.path.join(work_dir, f"{name}-{size_mib:g}MiB-seed{seed}")
    stamp = os.path.join(folder, "workload.json")
    params = {"workload": name, "size_mib": size_mib, "seed": seed,
              "generator": [file_digest(os.path.join(HERE, f"{module}.py"))
                            for module in ("workloads", "gen_workload", "dense_lists",
                                           "adversarial", "dictionary", "streamed")]}
    if os.path.exists(stamp):
        with open(stamp) as f:
            if json.load(f) == params:
                return folder
    shutil.rmtree(folder, ignore_errors=True)
    print(f"generating {name} ({size_mib:g} MiB)", file=sys.stderr)
    workloads.write_workload(folder, WORKLOADS[name].build, size_mib, seed)
    with open(os.path.join(folder, "reference.r"), "rb") as f:
        write_peer_scripts(read_pairs(f.read()), folder)
    with open(stamp, "w") as f:
        json.dump(params, f)
    return folder


def cut_input(folder, mib):
    """The input, or its first `mib` MiB ended at a line end; returns (path, size)."""
    full = os.path.join(folder, "input.txt")
    size = os.path.getsize(full)
    if mib is None or mib * MIB >= size:
        return full, size
    path = os.path.join(folder, f"cut-{mib:g}MiB.txt")
    if not os.path.exists(path):
        with open(full, "rb") as f:
            data = f.read(int(mib * MIB))
        data = data[: data.rfind(b"\n") + 1]
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)
    return path, os.path.getsize(path)


def same_bytes_as_whole_lines(path, pairs):
    """True when rewriting whole LF lines gives okikae's bytes: CR LF text without Ctrl-Z or
    zero bytes, every line one piece, and no pair holding a CR."""
    if any(b"\r" in s or b"\r" in r for s, r in pairs):
        return False
    return short_crlf_text(path)


@functools.lru_cache(maxsize=None)
def short_crlf_text(path):
    with open(path, "rb") as f:
        data = f.read()
    if b"\x1a" in data or b"\0" in data or data.count(b"\n") != data.count(b"\r\n"):
        return False
    return max((len(line) for line in data.split(b"\n")), default=0) <= 1023  # 1022 and CR


def file_digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


# ---------------------------------------------------------------------------------------------
# Running

class Job:
    def __init__(self, program, workload, folder, input_path, input_size, scratch):
        self.program = program
        self.workload = workload
        self.folder = folder
        self.input_path = input_path
        self.input_size = input_size
        self.scratch = scratch
        self.times = []
        self.max_rss_kib = 0
        self.digest = None
        self.error = None
        self.stopped_after = None  # the timeout, when a run was stopped at it
        # Whether it runs in the rounds past --reps that the ratios to dd take.
        self.floor_rounds = False

    @property
    def key(self):
        return (self.workload, self.input_size)


def exits_within(pid, seconds):
    """Waits for the child `pid` to end, at most `seconds`; True when it has (not yet reaped,
    so that its process group stays its own until then)."""
    fd = os.pidfd_open(pid)
    try:
        waiter = select.poll()
        waiter.register(fd, select.POLLIN)
        return bool(waiter.poll(seconds * 1000))
    finally:
        os.close(fd)


def command(job, args):
    """(argv, bytes for standard input or None, whether the program writes to standard output)
    of one run of `job` in its folder, where in.txt and reference.r are."""
    if job.program == "okikae":
        return [args.tool], b"in.txt\n", False
    if job.program in ONE_CORE:
        return ["taskset", "-c", ONE_CORE[job.program], args.tool], b"in.txt\n", False
    if job.program == "plain":
        return [args.plain, "in.txt"], None, False
    if job.program == "memmem":
        return [args.memmem, "in.txt"], None, False
    if job.program == "preview":
        return [args.preview, "in.txt", "--reference", "reference.r", "--report", "out.html"], \
            None, False
    if job.program == "dd":
        return ["dd", "if=in.txt", "of=output.txt", "bs=256K", "status=none"], None, False
    return {
        "sed": ["sed", "-f", os.path.join(job.folder, "pairs.sed")],
        "perl": ["perl", os.path.join(HERE, "peers", "pairs_replace.pl"),
                 os.path.join(job.folder, "pairs.hex")],
        "python": [sys.executable, os.path.join(HERE, "peers", "pairs_replace.py"),
                   os.path.join(job.folder, "pairs.hex")],
    }[job.program], None, True


def run_once(job, args):
    run_dir = job.scratch
    os.makedirs(run_dir, exist_ok=True)
    output = os.path.join(run_dir, "output.txt")
    for link, target in (("reference.r", os.path.join(job.folder, "reference.r")),
                         ("in.txt", job.input_path)):
        path = os.path.join(run_dir, link)
        if os.path.lexists(path):
            os.remove(path)
        os.symlink(os.path.abspath(target), path)
    # Every program starts without an output file, so none pays for emptying the last run's
    # inside its timing (a shell redirection, like the peers' below, empties it beforehand).
    for stale in (output, os.path.join(run_dir, "out.html")):
        if os.path.lexists(stale):
            os.remove(stale)
    env = dict(os.environ, LC_ALL="C")
    argv, stdin_data, filters = command(job, args)
    if filters:
        stdin, stdout = open(job.input_path, "rb"), open(output, "wb")
    else:
        stdin = subprocess.PIPE if stdin_data is not None else subprocess.DEVNULL
        stdout = subprocess.DEVNULL
    limit = WORKLOADS[job.workload].timeout or args.timeout
    # The peak memory is taken by GNU time, a small process: a child that Python starts itself
    # inherits Python's own peak in its accounts.
    rss_path = os.path.join(run_dir, "rss.txt")
    if os.path.exists(rss_path):
        os.remove(rss_path)
    if os.access(GNU_TIME, os.X_OK):
        argv = [GNU_TIME, "-q", "-f", "%M", "-o", rss_path] + argv
    errors_path = os.path.join(run_dir, "errors.txt")
    errors_file = open(errors_path, "wb")
    try:
        start = time.perf_counter()
        # A session of its own, so that a run stopped at its timeout is stopped with every
        # process it started (GNU time and the program under it), and nothing else.
        process = subprocess.Popen(argv, cwd=run_dir, env=env, stdin=stdin, stdout=stdout,
                                   stderr=errors_file, start_new_session=True)
        if stdin_data is not None:
            process.stdin.write(stdin_data)
            process.stdin.close()
        if not exits_within(process.pid, limit):
            os.killpg(process.pid, signal.SIGKILL)
            os.wait4(process.pid, 0)
            process.returncode = -signal.SIGKILL
            job.stopped_after = limit
            job.error = f"stopped after {limit:g} s"
            return
        _, status, _ = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
    finally:
        for stream in (stdin, stdout, errors_file):
            if hasattr(stream, "close"):
                stream.close()
    if process.returncode != 0:
        with open(errors_path, "rb") as f:
            errors = f.read(2000).decode(errors="replace").strip()
        job.error = f"exit {process.returncode}: {errors}"
        return
    job.times.append(elapsed)
    if os.path.exists(rss_path):
        with open(rss_path) as f:
            job.max_rss_kib = max(job.max_rss_kib, int(f.read().split()[-1]))
    if job.digest is None and job.program != "preview":
        job.digest = file_digest(output)
    if job.program == "preview" and not os.path.exists(os.path.join(run_dir, "out.html")):
        job.error = "exit 0 without writing its report"


def runs_on(program, name, args):
    """Whether `program` runs on the workload `name`."""
    plan = WORKLOADS[name]
    if program == "okikae" or (program == "dd" and not plan.floor):
        return False
    if plan.only and program not in plan.only:
        return False
    if program in ONE_CORE and name not in ONE_CORE_WORKLOADS:
        return False
    if program == "preview" and name not in PREVIEW_WORKLOADS:
        return False
    # The preview writes no output to check.
    return not (args.outputs_only and program == "preview")


def build_jobs(args, folders):
    jobs = []
    for name, folder in folders.items():
        plan = WORKLOADS[name]
        sizes = set()
        for program in args.programs:
            if not runs_on(program, name, args):
                continue
            mib = None if args.full else plan.cut_for(program, args.quick)
            path, size = cut_input(folder, mib)
            sizes.add((path, size))
            jobs.append(Job(program, name, folder, path, size,
                            os.path.join(folder, "run", f"{program}-{size}")))
        # Checking outputs needs okikae only on the bytes a peer got.
        if not (args.outputs_only and sizes) or plan.same_output_as or any(
                WORKLOADS[w].same_output_as == name for w in folders):
            sizes.add(cut_input(folder, None))
        for path, size in sorted(sizes, key=lambda p: -p[1]):
            jobs.append(Job("okikae", name, folder, path, size,
                            os.path.join(folder, "run", f"okikae-{size}")))
        whole = os.path.getsize(os.path.join(folder, "input.txt"))
        for job in jobs:
            job.floor_rounds |= (job.workload == name and name in FLOOR_WORKLOADS
                                 and job.input_size == whole
                                 and job.program in ("okikae", "dd", *ONE_CORE))
    return jobs


# ---------------------------------------------------------------------------------------------
# Report

def check_outputs(jobs, folders, args):
    """Sets job.verdict; returns False when an output that must match okikae's does not, or a
    program fails. A run stopped at its timeout is reported as such, and fails only a run that
    checks outputs alone (in a timed run its target shows it)."""
    tool = {j.key: j for j in jobs if j.program == "okikae"}
    ok = True
    for job in jobs:
        if job.stopped_after is not None:
            job.verdict = f"STOPPED after {job.stopped_after:g} s"
            ok &= not args.outputs_only
            continue
        if job.program == "okikae":
            job.verdict = "reference" if job.error is None else "FAILED: " + job.error
            ok &= job.error is None
            twin = WORKLOADS[job.workload].same_output_as
            other = tool.get((twin, job.input_size))
            if job.error is None and other is not None and other.digest is not None:
                if job.digest == other.digest:
                    job.verdict = f"identical to {twin}'s"
                else:
                    job.verdict = f"MISMATCH with {twin}'s"
                    ok = False
            continue
        if job.error is not None:
            job.verdict = "FAILED: " + job.error
            ok = False
            continue
        if job.program == "preview":
            job.verdict = "report written"
            continue
        reference = tool[job.key]
        if reference.digest is None:
            job.verdict = "not compared (okikae gave no output)"
            continue
        with open(os.path.join(folders[job.workload], "reference.r"), "rb") as f:
            pairs = read_pairs(f.read())
        identical = reference.digest is not None and job.digest == reference.digest
        if job.program in ("plain", "memmem", *ONE_CORE):
            must = True
        elif job.program == "dd":
            must = not pairs and same_bytes_as_whole_lines(job.input_path, pairs)
            if not must:
                job.verdict = "not compared (copies)"
                continue
        else:
            must = same_bytes_as_whole_lines(job.input_path, pairs)
        if identical:
            job.verdict = "identical"
        elif must:
            job.verdict = "MISMATCH"
            ok = False
        else:
            # By design; the peers that rewrite whole lines must still agree with each other.
            others = [j for j in jobs if j.key == job.key and j.program in WHOLE_LINE_PEERS
                      and j.digest is not None]
            if others and all(j.digest == others[0].digest for j in others):
                job.verdict = "differs by design (whole lines, not 1023-byte pieces); peers agree"
            else:
                job.verdict = "differs; whole-line peers DISAGREE"
                ok = False
    return ok


def outputs_report(jobs, args):
    """The table of an --outputs-only run: what each program gave, no times."""
    lines = ["| Workload | Program | Input MiB | Output |", "|---|---|--:|---|"]
    for name in args.workloads:
        rows = sorted((j for j in jobs if j.workload == name),
                      key=lambda j: (PROGRAMS.index(j.program), -j.input_size))
        lines += [f"| {name} | {j.program} | {j.input_size / MIB:.2f} | {j.verdict} |"
                  for j in rows]
    return "\n".join(lines)


def report(jobs, args):
    tool = {j.key: j for j in jobs if j.program == "okikae"}
    lines = [
        "| Workload | Program | Input MiB | Median s | MiB/s | Time ÷ okikae's | Max RSS MiB | Output |",
        "|---|---|--:|--:|--:|--:|--:|---|",
    ]
    for name in args.workloads:
        rows = [j for j in jobs if j.workload == name]
        rows.sort(key=lambda j: (PROGRAMS.index(j.program), -j.input_size))
        for job in rows:
            mib = job.input_size / MIB
            if job.times:
                median = statistics.median(job.times)
                speed = f"{mib / median:.1f}" if median > 0 else "-"
                base = tool[job.key].times
                ratio = f"{median / statistics.median(base):.1f}" if base else "-"
                time_text = f"{median:.3f}"
            else:
                time_text = speed = ratio = "-"
            rss = f"{job.max_rss_kib / 1024:.1f}" if job.max_rss_kib else "-"
            lines.append(f"| {name} | {job.program} | {mib:.2f} | {time_text} | {speed} | "
                         f"{ratio} | {rss} | {job.verdict} |")
    return "\n".join(lines)


def median_of(jobs, workload, program, size=None):
    """(median seconds, input bytes) of `program` on `workload`, on `size` bytes or its largest
    input; None when it did not run."""
    runs = [j for j in jobs if j.workload == workload and j.program == program and j.times
            and (size is None or j.input_size == size)]
    if not runs:
        return None
    job = max(runs, key=lambda j: j.input_size)
    return statistics.median(job.times), job.input_size


def goals(jobs):
    """The targets okikae is built to meet, each with the figure from this run."""
    out = []

    def ratio(workload, peer, size=None):
        p = median_of(jobs, workload, peer, size)
        t = p and median_of(jobs, workload, "okikae", p[1])
        return p[0] / t[0] if p and t and t[0] > 0 else None

    def line(text, value, target, higher=True, note=""):
        if value is None:
            return
        met, sign = (value >= target, "≥") if higher else (value <= target, "≤")
        out.append(f"- {text}: {value:.1f} (target {sign} {target:g}) "
                   f"{'met' if met else 'NOT met'}{note}")

    def stopped(workload, program, text):
        """A line for a run stopped at its timeout, which has no figure; True when there is."""
        runs = [j for j in jobs if j.workload == workload and j.program == program
                and j.stopped_after is not None]
        if runs:
            out.append(f"- {text}: stopped after {runs[0].stopped_after:g} s NOT met")
        return bool(runs)

    def beside_plain(workload):
        """The memmem program's ratio, printed beside the plain one's."""
        m = ratio(workload, "memmem")
        return f" (memmem time ÷ okikae's: {m:.1f})" if m is not None else ""

    line("prose-300, sed time ÷ okikae's", ratio("prose-300", "sed"), 25)
    line("prose-300, plain time ÷ okikae's", ratio("prose-300", "plain"), 60,
         note=beside_plain("prose-300"))
    line("prose-3000, sed time ÷ okikae's", ratio("prose-3000", "sed"), 300)
    a, b = median_of(jobs, "prose-3000", "okikae"), median_of(jobs, "prose-300", "okikae")
    if a and b:
        line("okikae MiB/s with 3000 pairs ÷ with 300 pairs",
             (a[1] / a[0]) / (b[1] / b[0]), 0.5)
    line("long-300, sed time ÷ okikae's", ratio("long-300", "sed"), 10)
    speed = median_of(jobs, "ascii-300", "okikae")
    line("ascii-300, okikae MiB/s", speed and speed[1] / MIB / speed[0], 60)
    for name, most in (("short-300", 4), ("prose-300", 4), ("prose-0", 1.1)):
        r = ratio(name, "dd")
        runs = len(next((j.times for j in jobs if j.workload == name and j.program == "dd"), []))
        line(f"{name}, okikae time ÷ dd's (medians of {runs})", 1 / r if r else None, most,
             higher=False)
    for name in ("prose-300", "fullwidth-62"):
        line(f"{name}, okikae's time on one core (taskset -c 0) ÷ on every core",
             ratio(name, "okikae-core0"), 1.7)
    cores = [ratio("short-300", p) for p in ONE_CORE]
    if all(cores):
        line("short-300, okikae's time on the faster single core (taskset -c 0: "
             f"{cores[0]:.2f}, -c 1: {cores[1]:.2f}) ÷ on every core", min(cores), 1.6)
    rss = [j.max_rss_kib for j in jobs if j.program == "okikae" and j.max_rss_kib
           and WORKLOADS[j.workload].set in ("base", "dense")]
    line("okikae max RSS (base and dense workloads), MiB", max(rss) / 1024 if rss else None,
         16, higher=False)
    for name in (n for n in WORKLOADS if WORKLOADS[n].set == "dense"):
        line(f"{name}, plain time ÷ okikae's", ratio(name, "plain"), 30, note=beside_plain(name))
        line(f"{name}, sed time ÷ okikae's", ratio(name, "sed"), 20)
    for label, names in (("full-width list", ("order-sparse-dense", "order-dense-sparse")),
                         ("moved addresses", ("order-url-sparse-dense", "order-url-dense-sparse"))):
        orders = [median_of(jobs, n, "okikae") for n in names]
        if all(orders):
            line(f"{label} on sparse and dense halves, slower order ÷ faster",
                 max(t for t, _ in orders) / min(t for t, _ in orders), 1.5, higher=False)
    for name in (n for n in WORKLOADS if WORKLOADS[n].set == "adversarial"):
        line(f"{name}, plain time ÷ okikae's", ratio(name, "plain"), 2, note=beside_plain(name))
    # Dictionaries: the whole run on 8 MiB within a time and a peak memory, and the speed at
    # each size, so that a cliff at the held-pairs budget would show.
    for name, seconds, mib in (("dictionary-1m", 3, 96), ("dictionary-5m", 20, 128)):
        whole = median_of(jobs, name, "okikae")
        line(f"{name}, okikae seconds on {whole[1] / MIB:.3g} MiB" if whole else name,
             whole and whole[0], seconds, higher=False)
        rss = [j.max_rss_kib for j in jobs if j.workload == name and j.program == "okikae"
               and j.max_rss_kib]
        line(f"{name}, okikae max RSS, MiB", max(rss) / 1024 if rss else None, mib, higher=False)
    speeds = []
    for name in (n for n in WORKLOADS if WORKLOADS[n].set == "dictionary"):
        whole = median_of(jobs, name, "okikae")
        if whole and whole[0] > 0:
            speeds.append(f"{name.split('-')[1]} pairs {whole[1] / MIB / whole[0]:.1f} MiB/s")
    if speeds:
        out.append("- okikae on the dictionaries: " + ", ".join(speeds))
    # Growing pairs streamed, against the same pairs held, on the same input.
    held = median_of(jobs, "growth-held", "okikae")
    text = "growth-streamed, okikae time ÷ growth-held's"
    if not stopped("growth-streamed", "okikae", text) and held:
        streamed_run = median_of(jobs, "growth-streamed", "okikae", held[1])
        line(text, streamed_run and streamed_run[0] / held[0], 2, higher=False)
    # The preview: near okikae's time on prose, and a million pairs finished within bounds.
    if not stopped("prose-300", "preview", "prose-300, okikae-preview time ÷ okikae's"):
        line("prose-300, okikae-preview time ÷ okikae's", ratio("prose-300", "preview"), 3,
             higher=False)
    if not stopped("dictionary-1m", "preview", "dictionary-1m, okikae-preview finishes"):
        run = median_of(jobs, "dictionary-1m", "preview")
        if run:
            out.append(f"- dictionary-1m, okikae-preview finishes: {run[0]:.1f} s on "
                       f"{run[1] / MIB:.3g} MiB met")
        rss = {p: [j.max_rss_kib for j in jobs if j.workload == "dictionary-1m"
                   and j.program == p and j.max_rss_kib] for p in ("preview", "okikae")}
        if rss["preview"]:
            note = f" (okikae's: {max(rss['okikae']) / 1024:.1f})" if rss["okikae"] else ""
            line("dictionary-1m, okikae-preview max RSS, MiB, within okikae's bound",
                 max(rss["preview"]) / 1024, 96, higher=False, note=note)
    return "\n".join(out)


def versions():
    def first_line(argv):
        try:
            out = subprocess.run(argv, capture_output=True, text=True, timeout=10).stdout
            return next((l for l in out.splitlines() if l.strip()), "?").strip()
        except OSError:
            return "missing"
    cpu = "?"
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "?")
    except OSError:
        pass
    return (f"{cpu}, {os.cpu_count()} cores, {platform.system()} {platform.release()}; "
            f"{first_line(['dd', '--version'])}; {first_line(['sed', '--version'])}; "
            f"perl {first_line(['perl', '-e', 'print $^V'])}; "
            f"Python {platform.python_version()}")


def default_program(*candidates):
    for c in candidates:
        if os.path.exists(c):
            return c
    return candidates[0]


def argument_parser():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--size", type=float, help="input MiB (default 64; 1 with --quick)")
    parser.add_argument("--reps", type=int, help="runs per program (default 3; 1 with --quick)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--tool", default=default_program(
        os.path.join(ROOT, "build-bench", "okikae"), os.path.join(ROOT, "build", "okikae")))
    parser.add_argument("--plain", default=os.path.join(ROOT, "build-bench", "okikae_plain"))
    parser.add_argument("--memmem", help="okikae_memmem (default: beside --plain, its rows "
                        "left out when it is not there)")
    parser.add_argument("--preview", help="okikae-preview (default: beside --tool, its rows "
                        "left out when it is not there)")
    parser.add_argument("--set", default=",".join(SETS),
                        help="comma-separated sets of workloads: " + ", ".join(SETS))
    parser.add_argument("--workloads", help="comma-separated workloads (instead of --set): "
                        + ", ".join(WORKLOADS))
    parser.add_argument("--programs", default=",".join(PROGRAMS),
                        help="comma-separated subset of: " + ", ".join(PROGRAMS))
    parser.add_argument("--full", action="store_true", help="every peer on the whole input")
    parser.add_argument("--quick", action="store_true",
                        help="smoke run: 1 MiB, one run each, short cuts")
    parser.add_argument("--outputs-only", action="store_true",
                        help="one run each; report only whether the outputs agree, no times")
    parser.add_argument("--work-dir", default=os.path.join(ROOT, "build-bench", "workloads"))
    parser.add_argument("--timeout", type=float, default=600,
                        help="seconds a run may take before it is stopped (default 600)")
    parser.add_argument("--floor-reps", type=int, default=11,
                        help="runs of okikae, dd and okikae on one core on the workloads "
                        "measured against dd, at least (default 11; --reps with --quick)")
    parser.add_argument("--markdown", help="also write the table to this file")
    parser.add_argument("--readme", action="store_true",
                        help="also put the table into bench/README.md, as its current figures")
    parser.add_argument("--note", help="a sentence for the header: how quiet the machine was")
    return parser


def parse_args(argv):
    """The options, defaults filled in and lists split; stops with a message on a bad one."""
    parser = argument_parser()
    args = parser.parse_args(argv)
    if args.size is None:
        args.size = 1 if args.quick else 64
    if args.reps is None or args.outputs_only:
        args.reps = 1 if args.quick or args.outputs_only else 3
    sets = [s for s in args.set.split(",") if s]
    for s in sets:
        if s not in SETS:
            parser.error(f"unknown set {s}")
    if args.workloads is None:
        args.workloads = ",".join(w for w in WORKLOADS if WORKLOADS[w].set in sets)
    args.workloads = [w for w in args.workloads.split(",") if w]
    args.programs = [p for p in args.programs.split(",") if p]
    for w in args.workloads:
        if w not in WORKLOADS:
            parser.error(f"unknown workload {w}")
    for p in args.programs:
        if p not in PROGRAMS:
            parser.error(f"unknown program {p}")
    if "okikae" not in args.programs:
        args.programs.insert(0, "okikae")
    args.tool = os.path.abspath(args.tool)
    args.plain = os.path.abspath(args.plain)
    named = [args.tool] + [path for path, program in ((args.plain, "plain"),
                                                      (args.memmem, "memmem"),
                                                      (args.preview, "preview"))
                           if path and program in args.programs]
    for path in named:
        if not os.access(path, os.X_OK):
            parser.error(f"{path} is not an executable (build with -DOKIKAE_BENCH=ON)")
    args.memmem = os.path.abspath(args.memmem or os.path.join(os.path.dirname(args.plain),
                                                              "okikae_memmem"))
    args.preview = os.path.abspath(args.preview or os.path.join(os.path.dirname(args.tool),
                                                                "okikae-preview"))
    # Programs that may be missing: their rows are left out, and the report says so.
    args.skipped = []
    for program, path, why in (
            ("memmem", args.memmem, "the C library has no memmem, or it was not built"),
            ("preview", args.preview, "okikae-preview is not built on this branch")):
        if program in args.programs and not os.access(path, os.X_OK):
            args.programs.remove(program)
            args.skipped.append(f"{program} rows skipped: no executable {path} ({why}).")
    for program, core in ONE_CORE.items():
        if program in args.programs and int(core) not in os.sched_getaffinity(0):
            args.programs.remove(program)
            args.skipped.append(f"{program} rows skipped: this process may not run on "
                                f"core {core}.")
    if args.reps < 1:
        parser.error("--reps must be at least 1")
    if args.quick or args.outputs_only:
        args.floor_reps = args.reps
    return args


def run_rounds(jobs, args):
    """Every repetition runs every program once per workload, round robin; past --reps, up to
    --floor-reps, the runs the ratios to dd take go on in turn."""
    rounds = max(args.reps, args.floor_reps) if any(j.floor_rounds for j in jobs) else args.reps
    for rep in range(rounds):
        print(f"repetition {rep + 1} of {rounds}", file=sys.stderr)
        for name in args.workloads:
            # Every program once, the first one turning with the repetition; okikae's runs
            # come first in the first repetition, so that its outputs are there to compare.
            group = [j for j in jobs
                     if j.workload == name and (rep < args.reps or j.floor_rounds)]
            if not group:
                continue
            if rep > 0:
                shift = rep % len(group)
                group = group[shift:] + group[:shift]
            else:
                group.sort(key=lambda j: j.program != "okikae")
            for job in group:
                if job.error is None:
                    run_once(job, args)


def write_report(jobs, args):
    """Prints the header and the table (times and targets, or the output verdicts alone), and
    writes them to --markdown when given."""
    kind = "outputs check" if args.outputs_only else "smoke run" if args.quick else "run"
    floor = (f", {args.floor_reps} in turn for the ratios to dd"
             if args.floor_reps > args.reps else "")
    header = (f"okikae benchmark {kind}, {datetime.date.today()}: {args.size:g} MiB inputs "
              f"(some workloads capped; seed {args.seed}), median of {args.reps} round-robin "
              f"run(s){floor}; {versions()}." + (f" {args.note}" if args.note else ""))
    if args.outputs_only:
        table = outputs_report(jobs, args)
    else:
        table = report(jobs, args)
        summary = goals(jobs)
        if summary:
            table += "\n\nTargets:\n\n" + summary
    if args.skipped:
        table += "\n\n" + "\n".join(args.skipped)
    print(header + "\n\n" + table)
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as f:
            f.write(header + "\n\n" + table + "\n")
    if args.readme:
        put_into_readme(header + "\n\n" + table)


def put_into_readme(text):
    """Replaces the figures of bench/README.md, between its two marks, with `text`."""
    with open(README, encoding="utf-8") as f:
        readme = f.read()
    start, end = readme.index(README_START) + len(README_START), readme.index(README_END)
    with open(README, "w", encoding="utf-8") as f:
        f.write(readme[:start] + "\n\n" + text + "\n\n" + readme[end:])


def main(argv=None):
    args = parse_args(argv)
    os.makedirs(args.work_dir, exist_ok=True)
    folders = {w: prepare_workload(args.work_dir, w, args.size, args.seed) for w in args.workloads}
    jobs = build_jobs(args, folders)
    run_rounds(jobs, args)
    ok = check_outputs(jobs, folders, args)
    for folder in folders.values():
        shutil.rmtree(os.path.join(folder, "run"), ignore_errors=True)
    write_report(jobs, args)
    if not ok:
        print("\nSome outputs differ from okikae's where they must not.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
