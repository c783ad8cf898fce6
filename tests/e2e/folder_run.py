"""One run of okikae in a folder of its own, set up from a case and checked against it.

A case names the files of the run folder, the standard input (a pipe, a closed descriptor, a
terminal, or an answer given only once the prompt has arrived), and the exact standard output,
output.txt (or that it is absent or untouched) and exit status expected. `run_case` returns the
problems found; `why_not_here` tells when a case needs what this host or launcher cannot give.
"""

import os
import queue
import stat
import subprocess
import threading
import time
from dataclasses import dataclass

from messages import PROMPT

# --------------------------------------------------------------------------
# What a case puts into its run folder.
# --------------------------------------------------------------------------


class Dir:
    """A directory."""


@dataclass
class Symlink:
    target: str


@dataclass
class HardLink:
    target: str  # a path in the working directory, created before the link


@dataclass
class ReadOnly:
    content: bytes


class Mark:
    def __init__(self, name):
        self.name = name

    def __repr__(self):
        return self.name


# Expected state of output.txt besides exact bytes.
ABSENT = Mark("ABSENT")  # no output.txt after the run
UNCHANGED = Mark("UNCHANGED")  # output.txt as set up (content, inode, link or directory)
ANY = Mark("ANY")  # not checked

# Standard input that is not a pipe of bytes; CLOSED is also a standard output.
CLOSED = Mark("CLOSED")  # the descriptor closed in the tool's process

# Standard output that no one reads, besides CLOSED: nothing on it is checked.
READER_GONE = Mark("READER_GONE")  # a pipe whose reading end was closed before the start
DEV_FULL = Mark("DEV_FULL")  # /dev/full: every write fails


@dataclass
class Interactive:
    """Drive the tool through pipes: wait for the prompt, only then answer."""
    answer: bytes


@dataclass
class Terminal:
    """Standard input a terminal: what is typed arrives line by line through a
    pseudo-terminal whose signal keys are off, so that a Ctrl-Z is a byte like any
    other. Standard output stays a pipe."""
    typed: bytes


@dataclass
class Case:
    name: str
    files: dict
    stdin: object
    stdout: object  # bytes, or CLOSED, READER_GONE or DEV_FULL
    output: object  # bytes (or a function that builds them), ABSENT, UNCHANGED or ANY
    status: int
    intact: tuple = ()  # further paths that must be exactly as set up
    needs: tuple = ()  # host features, see why_not_here
    timeout: float = None  # seconds; None takes the --timeout option
    lock_workdir: bool = False  # working directory made read-only after set-up


# --------------------------------------------------------------------------
# Host features some cases need.
# --------------------------------------------------------------------------


def _can_open_pty():
    try:
        for fd in os.openpty():
            os.close(fd)
        return True
    except (AttributeError, OSError):
        return False


def why_not_here(need, launcher):
    """Why a case that needs "posix" (byte file names, long paths, links, a closed
    descriptor), "devfull", "procmem", "nonroot" or "pty" cannot run here, or None."""
    if launcher and need == "pty":
        return "needs the host's terminal on the tool's own standard input; a launcher is in use"
    if launcher:
        return "needs the host's POSIX file system semantics; a launcher is in use"
    if os.name != "posix":
        return "needs a POSIX host"
    if need == "pty" and not _can_open_pty():
        return "no pseudo-terminals on this host"
    if need == "devfull" and not os.path.exists("/dev/full"):
        return "no /dev/full on this host"
    if need == "procmem" and not os.path.exists("/proc/self/mem"):
        return "no /proc/self/mem on this host"
    if need == "nonroot" and os.geteuid() == 0:
        return "running as root: permission bits do not stop root from writing"
    return None


# --------------------------------------------------------------------------
# Running one case.
# --------------------------------------------------------------------------


def _set_up(workdir, files):
    for rel, entry in files.items():  # names are str, or bytes for names that are no text
        path = os.path.join(os.fsencode(workdir), os.fsencode(rel))
        parent = os.path.dirname(path)
        if parent and not os.path.isdir(parent):
            os.makedirs(parent)
        if isinstance(entry, (bytes, bytearray)):
            with open(path, "wb") as f:
                f.write(entry)
        elif entry is Dir:
            os.mkdir(path)
        elif isinstance(entry, Symlink):
            os.symlink(entry.target, path)
        elif isinstance(entry, HardLink):
            os.link(os.path.join(os.fsencode(workdir), os.fsencode(entry.target)), path)
        elif isinstance(entry, ReadOnly):
            with open(path, "wb") as f:
                f.write(entry.content)
            os.chmod(path, 0o444)
        else:
            raise TypeError(f"unknown fixture for {rel}: {entry!r}")


def _snapshot(path):
    """What a path is: so a test can tell that the tool left it alone."""
    try:
        st = os.lstat(path)
    except FileNotFoundError:
        return ("absent",)
    if stat.S_ISLNK(st.st_mode):
        return ("symlink", os.readlink(path))
    if stat.S_ISDIR(st.st_mode):
        return ("dir", tuple(sorted(os.listdir(path))))
    with open(path, "rb") as f:
        return ("file", st.st_ino, f.read())


def _read_all(stream, chunks):
    while True:
        data = os.read(stream.fileno(), 65536)
        chunks.put(data)
        if not data:
            return


def _run_interactive(argv, cwd, answer, timeout):
    """The prompt must arrive while the tool still waits for the name."""
    proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    chunks = queue.Queue()
    reader = threading.Thread(target=_read_all, args=(proc.stdout, chunks), daemon=True)
    reader.start()
    got = b""
    problems = []
    deadline = time.monotonic() + timeout
    try:
        while len(got) < len(PROMPT):
            data = chunks.get(timeout=max(0.0, deadline - time.monotonic()))
            if not data:
                break
            got += data
    except queue.Empty:
        pass
    if not got.startswith(PROMPT):
        problems.append(f"before the name was written, standard output held {_show(got)}, "
                        "not the prompt: it is not flushed before the name is read")
    try:
        proc.stdin.write(answer)
        proc.stdin.close()
    except BrokenPipeError:
        pass
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        problems.append(f"did not end within {timeout:g} s after the name was written")
    reader.join(timeout=5)
    while True:
        try:
            data = chunks.get_nowait()
        except queue.Empty:
            break
        got += data
    proc.stdout.close()
    return got, proc.returncode, problems


def _run_terminal(argv, cwd, typed, timeout):
    """Standard input a pseudo-terminal in line mode with signals and echo off."""
    import termios
    controller, terminal = os.openpty()
    try:
        attributes = termios.tcgetattr(terminal)
        attributes[3] &= ~(termios.ISIG | termios.ECHO)  # local modes
        termios.tcsetattr(terminal, termios.TCSANOW, attributes)
        proc = subprocess.Popen(argv, cwd=cwd, stdin=terminal, stdout=subprocess.PIPE)
        os.close(terminal)
        terminal = None
        os.write(controller, typed)
        problems = []
        try:
            out, _ = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, _ = proc.communicate()
            problems.append(f"did not end within {timeout:g} s (killed)")
        return out, proc.returncode, problems
    finally:
        os.close(controller)
        if terminal is not None:
            os.close(terminal)


def _run(argv, cwd, stdin, stdout, timeout):
    """Runs the tool; its standard output is returned when `stdout` is bytes to expect,
    else it goes where the mark says and b"" is returned."""
    problems = []
    closed = []  # descriptors to close in the tool's process
    kwargs = dict(cwd=cwd, stdout=subprocess.PIPE)
    if stdin is CLOSED:
        kwargs.update(stdin=subprocess.DEVNULL)
        closed.append(0)
        data = None
    else:
        kwargs.update(stdin=subprocess.PIPE)
        data = stdin
    unread = None  # a write end held here, or a file, to close after the start
    if stdout is CLOSED:
        kwargs.update(stdout=subprocess.DEVNULL)
        closed.append(1)
    elif stdout is DEV_FULL:
        unread = open("/dev/full", "wb")
        kwargs.update(stdout=unread)
    elif stdout is READER_GONE:
        reading_end, writing_end = os.pipe()
        os.close(reading_end)
        unread = os.fdopen(writing_end, "wb")
        kwargs.update(stdout=unread)
    if closed:
        kwargs.update(preexec_fn=lambda: [os.close(fd) for fd in closed])
    try:
        proc = subprocess.Popen(argv, **kwargs)
    finally:
        if unread:
            unread.close()
    try:
        out, _ = proc.communicate(data, timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, _ = proc.communicate()
        problems.append(f"did not end within {timeout:g} s (killed)")
    return out or b"", proc.returncode, problems


def _show(data, limit=120):
    if len(data) <= limit:
        return repr(bytes(data))
    return f"{bytes(data[:limit])!r}... ({len(data)} bytes)"


def _compare(what, expected, got):
    if expected == got:
        return None
    at = next((i for i, (a, b) in enumerate(zip(expected, got)) if a != b),
              min(len(expected), len(got)))
    lo = max(0, at - 20)
    return (f"{what}: expected {len(expected)} bytes, got {len(got)}; first difference at "
            f"byte {at}: expected ...{_show(expected[lo:at + 40], 80)}, "
            f"got ...{_show(got[lo:at + 40], 80)}")


def run_case(case, argv, workdir, timeout):
    """Runs `case` in the empty folder `workdir`; returns a list of problems, empty when the
    case passed. The folder may be left read-only (lock_workdir)."""
    _set_up(workdir, case.files)
    if case.lock_workdir:
        os.chmod(workdir, 0o555)
    out_path = os.path.join(workdir, "output.txt")
    before = {p: _snapshot(os.path.join(workdir, p)) for p in case.intact}
    output_before = _snapshot(out_path)
    limit = case.timeout or timeout
    if isinstance(case.stdin, Interactive):
        out, status, problems = _run_interactive(argv, workdir, case.stdin.answer, limit)
    elif isinstance(case.stdin, Terminal):
        out, status, problems = _run_terminal(argv, workdir, case.stdin.typed, limit)
    else:
        out, status, problems = _run(argv, workdir, case.stdin, case.stdout, limit)

    if isinstance(case.stdout, (bytes, bytearray)):
        diff = _compare("standard output", case.stdout, out)
        if diff:
            problems.append(diff)
    if status != case.status:
        problems.append(f"exit status: expected {case.status}, got {status}")
    output_after = _snapshot(out_path)
    if case.output is ABSENT:
        if output_after != ("absent",):
            problems.append(f"output.txt: expected none, found {output_after[0]}")
    elif case.output is UNCHANGED:
        if output_after != output_before:
            problems.append("output.txt: expected untouched, but it changed: "
                            f"{_show(repr(output_before).encode())} -> "
                            f"{_show(repr(output_after).encode())}")
    elif case.output is not ANY:
        if output_after[0] != "file":
            problems.append(f"output.txt: expected a file, found {output_after[0]}")
        else:
            expected = case.output() if callable(case.output) else case.output
            diff = _compare("output.txt", expected, output_after[2])
            if diff:
                problems.append(diff)
    for rel, snap in before.items():
        if _snapshot(os.path.join(workdir, rel)) != snap:
            problems.append(f"{rel}: expected untouched, but it changed")
    return problems


def shown_stdin(case):
    """The standard input of `case` as a failure report shows it."""
    stdin = case.stdin
    if isinstance(stdin, Interactive):
        stdin = stdin.answer
    elif isinstance(stdin, Terminal):
        stdin = stdin.typed
    return "CLOSED" if stdin is CLOSED else _show(stdin)
