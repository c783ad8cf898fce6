#!/usr/bin/env python3
"""Times okikae against the tools people use instead, on the same generated workloads.

Programs, run in one go and round robin (every repetition runs each of them once, the starting
program turning from one repetition to the next):

  okikae   the tool, given the input's name on standard input, in a folder with reference.r
  okikae-1core  the same, pinned to one core (taskset -c 0), on ONE_CORE_WORKLOADS only: what
           its threads gain
  cat      the floor: copies the input
  plain    okikae_plain, the straightforward algorithm (bench/plain/)
  sed      GNU sed -f with one escaped s/.../.../g line per pair, LC_ALL=C
  perl     precompiled \\Q...\\E patterns applied in order to every line (bench/peers/)
  python   bytes.replace applied in order to every line (bench/peers/)

Workloads come in three sets (--set): base (prose and ASCII text with ordinary pair lists),
dense (the full-width and half-width normalisation lists) and adversarial (lists shaped against
okikae's index and search, each with a size of its own). Peers too slow for the whole input run
on a cut: its first N MiB, ended at a line end. okikae runs on every cut used too, and a ratio
is always taken between runs on the same bytes.

Outputs are compared with okikae's output on the same bytes. sed, perl and python rewrite whole
LF-ended lines (the CR stays in front of the LF and is written back), okikae rewrites pieces of
at most 1023 bytes; on CR LF text whose lines are one piece each, and pairs without CR, the
results are the same bytes, and there a difference fails the run. On longer lines a difference
is by design and only reported, but sed, perl and python must agree with each other there.
okikae_plain must always give okikae's bytes, and cat must when there are no pairs.

Prints a Markdown table: median wall time, MiB/s, the ratio of each program's time to
okikae's on the same input, and the peak resident memory of each program.
"""

import argparse
import datetime
import functools
import hashlib
import json
import os
import platform
import shutil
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

PROGRAMS = ("okikae", "okikae-1core", "cat", "plain", "sed", "perl", "python")
# Where okikae also runs pinned to one core, so that the gain of its threads shows.
ONE_CORE_WORKLOADS = ("prose-300", "fullwidth-62")
WHOLE_LINE_PEERS = ("sed", "perl", "python")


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
                            for module in ("workloads", "gen_workload", "dense_lists", "adversarial",
                                           "dictionary")]}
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

    @property
    def key(self):
        return (self.workload, self.input_size)


def run_once(job, tool, plain):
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
    if os.path.lexists(output):
        os.remove(output)
    env = dict(os.environ, LC_ALL="C")
    stdin_data = None
    if job.program in ("okikae", "okikae-1core"):
        argv, stdin, stdout = [tool], subprocess.PIPE, subprocess.DEVNULL
        if job.program == "okikae-1core":
            argv = ["taskset", "-c", "0"] + argv
        stdin_data = b"in.txt\n"
    elif job.program == "plain":
        argv, stdin, stdout = [plain, "in.txt"], subprocess.DEVNULL, subprocess.DEVNULL
    else:
        argv = {
            "cat": ["cat"],
            "sed": ["sed", "-f", os.path.join(job.folder, "pairs.sed")],
            "perl": ["perl", os.path.join(HERE, "peers", "pairs_replace.pl"),
                     os.path.join(job.folder, "pairs.hex")],
            "python": [sys.executable, os.path.join(HERE, "peers", "pairs_replace.py"),
                       os.path.join(job.folder, "pairs.hex")],
        }[job.program]
        stdin = open(job.input_path, "rb")
        stdout = open(output, "wb")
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
        process = subprocess.Popen(argv, cwd=run_dir, env=env, stdin=stdin, stdout=stdout,
                                   stderr=errors_file)
        if stdin_data is not None:
            process.stdin.write(stdin_data)
            process.stdin.close()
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
    if job.digest is None:
        job.digest = file_digest(output)


def build_jobs(args, folders):
    jobs = []
    for name, folder in folders.items():
        plan = WORKLOADS[name]
        sizes = set()
        for program in args.programs:
            if program == "okikae" or (program == "cat" and not plan.cat):
                continue
            if plan.only and program not in plan.only:
                continue
            if program == "okikae-1core" and name not in ONE_CORE_WORKLOADS:
                continue
            mib = None if args.full else plan.cut_for(program, args.quick)
            path, size = cut_input(folder, mib)
            sizes.add((path, size))
            jobs.append(Job(program, name, folder, path, size,
                            os.path.join(folder, "run", f"{program}-{size}")))
        # Checking outputs needs okikae only on the bytes a peer got.
        if not (args.outputs_only and sizes):
            sizes.add(cut_input(folder, None))
        for path, size in sorted(sizes, key=lambda p: -p[1]):
            jobs.append(Job("okikae", name, folder, path, size,
                            os.path.join(folder, "run", f"okikae-{size}")))
    return jobs


# ---------------------------------------------------------------------------------------------
# Report

def check_outputs(jobs, folders):
    """Sets job.verdict; returns False when an output that must match okikae's does not."""
    tool = {j.key: j for j in jobs if j.program == "okikae"}
    ok = True
    for job in jobs:
        if job.program == "okikae":
            job.verdict = "reference" if job.error is None else "FAILED: " + job.error
            ok &= job.error is None
            continue
        if job.error is not None:
            job.verdict = "FAILED: " + job.error
            ok = False
            continue
        reference = tool[job.key]
        with open(os.path.join(folders[job.workload], "reference.r"), "rb") as f:
            pairs = read_pairs(f.read())
        identical = reference.digest is not None and job.digest == reference.digest
        if job.program in ("plain", "okikae-1core"):
            must = True
        elif job.program == "cat":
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

    def ratio(workload, peer):
        p = median_of(jobs, workload, peer)
        t = p and median_of(jobs, workload, "okikae", p[1])
        return p[0] / t[0] if p and t and t[0] > 0 else None

    def line(text, value, target, higher=True, strictly=False):
        if value is None:
            return
        if higher:
            met, sign = (value > target, ">") if strictly else (value >= target, "≥")
        else:
            met, sign = value <= target, "≤"
        out.append(f"- {text}: {value:.1f} (target {sign} {target:g}) "
                   f"{'met' if met else 'NOT met'}")

    line("prose-300, sed time ÷ okikae's", ratio("prose-300", "sed"), 25)
    line("prose-300, plain time ÷ okikae's", ratio("prose-300", "plain"), 60)
    line("prose-3000, sed time ÷ okikae's", ratio("prose-3000", "sed"), 300)
    a, b = median_of(jobs, "prose-3000", "okikae"), median_of(jobs, "prose-300", "okikae")
    if a and b:
        line("okikae MiB/s with 3000 pairs ÷ with 300 pairs",
             (a[1] / a[0]) / (b[1] / b[0]), 0.5)
    line("long-300, sed time ÷ okikae's", ratio("long-300", "sed"), 10)
    speed = median_of(jobs, "ascii-300", "okikae")
    line("ascii-300, okikae MiB/s", speed and speed[1] / MIB / speed[0], 150)
    for name, most in (("prose-300", 2.5), ("prose-0", 1.2)):
        r = ratio(name, "cat")
        line(f"{name}, okikae time ÷ cat's", 1 / r if r else None, most, higher=False)
    for name in ONE_CORE_WORKLOADS:
        line(f"{name}, okikae's time on one core ÷ on every core", ratio(name, "okikae-1core"), 1.7)
    rss = [j.max_rss_kib for j in jobs if j.program == "okikae" and j.max_rss_kib
           and WORKLOADS[j.workload].set in ("base", "dense")]
    line("okikae max RSS (base and dense workloads), MiB", max(rss) / 1024 if rss else None,
         16, higher=False)
    for name in (n for n in WORKLOADS if WORKLOADS[n].set == "dense"):
        line(f"{name}, plain time ÷ okikae's", ratio(name, "plain"), 30)
        line(f"{name}, sed time ÷ okikae's", ratio(name, "sed"), 20)
    for label, names in (("full-width list", ("order-sparse-dense", "order-dense-sparse")),
                         ("moved addresses", ("order-url-sparse-dense", "order-url-dense-sparse"))):
        orders = [median_of(jobs, n, "okikae") for n in names]
        if all(orders):
            line(f"{label} on sparse and dense halves, slower order ÷ faster",
                 max(t for t, _ in orders) / min(t for t, _ in orders), 1.5, higher=False)
    for name in (n for n in WORKLOADS if WORKLOADS[n].set == "adversarial"):
        line(f"{name}, plain time ÷ okikae's", ratio(name, "plain"), 1.5)
    # Dictionaries: the whole run on 8 MiB within a time and a peak memory, and the speed at
    # each size, so that a cliff at the held-pairs budget would show.
    for name, seconds, mib in (("dictionary-1m", 3, 96), ("dictionary-5m", 20, 128)):
        whole = median_of(jobs, name, "okikae")
        line(f"{name}, okikae seconds on {whole[1] / MIB:.0f} MiB" if whole else name,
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
            f"{first_line(['sed', '--version'])}; perl {first_line(['perl', '-e', 'print $^V'])}; "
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
    parser.add_argument("--markdown", help="also write the table to this file")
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
    for path in [args.tool] + ([args.plain] if "plain" in args.programs else []):
        if not os.access(path, os.X_OK):
            parser.error(f"{path} is not an executable (build with -DOKIKAE_BENCH=ON)")
    if args.reps < 1:
        parser.error("--reps must be at least 1")
    return args


def run_rounds(jobs, args):
    """Every repetition runs every program once per workload, round robin."""
    for rep in range(args.reps):
        print(f"repetition {rep + 1} of {args.reps}", file=sys.stderr)
        for name in args.workloads:
            # Every program once, the first one turning with the repetition; okikae's runs
            # come first in the first repetition, so that its outputs are there to compare.
            group = [j for j in jobs if j.workload == name]
            if rep > 0:
                shift = rep % len(group)
                group = group[shift:] + group[:shift]
            else:
                group.sort(key=lambda j: j.program != "okikae")
            for job in group:
                if job.error is None:
                    run_once(job, args.tool, args.plain)


def write_report(jobs, args):
    """Prints the header and the table (times and targets, or the output verdicts alone), and
    writes them to --markdown when given."""
    kind = "outputs check" if args.outputs_only else "smoke run" if args.quick else "run"
    header = (f"okikae benchmark {kind}, {datetime.date.today()}: {args.size:g} MiB inputs "
              f"(adversarial ones capped; seed {args.seed}), median of {args.reps} round-robin "
              f"run(s); {versions()}.")
    if args.outputs_only:
        table = outputs_report(jobs, args)
    else:
        table = report(jobs, args)
        summary = goals(jobs)
        if summary:
            table += "\n\nTargets:\n\n" + summary
    print(header + "\n\n" + table)
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as f:
            f.write(header + "\n\n" + table + "\n")


def main(argv=None):
    args = parse_args(argv)
    os.makedirs(args.work_dir, exist_ok=True)
    folders = {w: prepare_workload(args.work_dir, w, args.size, args.seed) for w in args.workloads}
    jobs = build_jobs(args, folders)
    run_rounds(jobs, args)
    ok = check_outputs(jobs, folders)
    for folder in folders.values():
        shutil.rmtree(os.path.join(folder, "run"), ignore_errors=True)
    write_report(jobs, args)
    if not ok:
        print("\nSome outputs differ from okikae's where they must not.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
