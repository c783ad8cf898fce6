#!/usr/bin/env python3
"""Checks, under wine, when okikae.exe keeps its console open after a run.

Started on a terminal of its own (wine gives it a console on which it is the only
process, as Explorer does on a double-click), it must run the example, say in one last
line that it waits for Enter, and wait; after a failed run too. Started from cmd on that
terminal, or through pipes, it must end by itself and never write that line. Where FOLDER
holds okikae-preview.exe too, the same goes for it given sample.txt as a file dropped on it
is: alone on its console it writes its report, says that it waits and waits; from cmd it
ends by itself.

    scripts/check-console-wait.py WINE_LOADER FOLDER

FOLDER holds okikae.exe, reference.r and sample.txt; the runs write output.txt there (and
okikae-preview.html).
"""

import os
import pty
import re
import select
import subprocess
import sys
import time

# Long enough for wine to start and end a process on a loaded machine; every wait ends as
# soon as what it waits for has happened.
PATIENCE = 120
# After output.txt is complete, a run that does not wait ends within this.
SETTLE = 3

# The last line of a run in a console of its own, as okikae.exe writes it (code page 932).
WAITING = "終了しました。Enter キーを押すと閉じます。"
WAITING_BYTES = (WAITING + "\r\n").encode("cp932")


def lines_shown(shown):
    """The lines a terminal showed, its control sequences and carriage returns left out.
    Wine decodes the console's bytes by its code page, 437 unless the locale is Japanese,
    and shows them in UTF-8: a line that was not Japanese there is taken back to its bytes
    and read as code page 932, as a Japanese console would show it."""
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", shown.decode("utf-8", "replace"))
    lines = []
    for line in text.replace("\r", "").split("\n"):
        try:
            line = line.encode("cp437").decode("cp932")
        except UnicodeError:
            pass  # shown as Japanese already, or not from okikae.exe
        lines.append(line)
    return [line for line in lines if line]


def read_available(master, into, seconds):
    """Appends what the terminal shows within `seconds` to `into`."""
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        ready, _, _ = select.select([master], [], [], left)
        if not ready:
            break
        try:
            into.extend(os.read(master, 4096))
        except OSError:  # the terminal's last process has gone
            break


def run_on_terminal(command, folder, name, expected_output, expected_status, env=None):
    """Runs `command` on a fresh terminal and types `name` (None: nothing); waits until
    output.txt holds `expected_output` (None: until the process ends or shows the waiting
    line), and returns whether it was still running then, and the lines the terminal showed
    before Enter. A run that waits is sent Enter and must end with `expected_status`."""
    output = os.path.join(folder, "output.txt")
    if os.path.exists(output):
        os.remove(output)
    master, slave = pty.openpty()
    process = subprocess.Popen(command, cwd=folder, stdin=slave, stdout=slave,
                               stderr=slave, start_new_session=True, env=env)
    os.close(slave)
    shown = bytearray()

    def done():
        if expected_output is None:
            return process.poll() is not None or WAITING in lines_shown(shown)
        return os.path.exists(output) and open(output, "rb").read() == expected_output

    try:
        read_available(master, shown, 5)
        if name is not None:
            os.write(master, name + b"\r")
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            read_available(master, shown, 0.5)
            if done():
                break
        else:
            sys.exit(f"FAILED: {command}: given {name!r}, the run never ended; "
                     f"shown: {bytes(shown)!r}")
        read_available(master, shown, SETTLE)
        waiting = process.poll() is None
        shown_before_enter = bytes(shown)  # the Enter's own echo, if any, is the console's
        if waiting:
            os.write(master, b"\r")
            process.wait(PATIENCE)
        if process.returncode != expected_status:
            sys.exit(f"FAILED: {command}: given {name!r}, ended with {process.returncode}")
        return waiting, lines_shown(shown_before_enter)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        os.close(master)


def main():
    wine, folder = sys.argv[1:]
    expected = subprocess.run([wine, "okikae.exe"], cwd=folder, input=b"sample.txt\n",
                              capture_output=True, timeout=PATIENCE, check=True)
    expected_output = open(os.path.join(folder, "output.txt"), "rb").read()
    if expected.stdout.count(b"\r\n") != 1 or WAITING_BYTES in expected.stdout:
        sys.exit(f"FAILED: through a pipe okikae.exe wrote {expected.stdout!r}")

    # Alone on its console: the run's last line says that it waits, after a completed run
    # and after a failed one (a name that is not found, status 1).
    for name, output, status in ((b"sample.txt", expected_output, 0),
                                 (b"missing.txt", None, 1)):
        waits, shown = run_on_terminal([wine, "okikae.exe"], folder, name, output, status)
        if not waits:
            sys.exit(f"FAILED: alone on its console, okikae.exe given {name!r} did not wait "
                     f"for Enter; the terminal showed {shown!r}")
        if not shown or shown[-1] != WAITING or shown.count(WAITING) != 1:
            sys.exit(f"FAILED: alone on its console, okikae.exe given {name!r} waited, but "
                     f"its last line is not {WAITING!r}: the terminal showed {shown!r}")
        print(f"alone on its console, given {name.decode()}: said that it waits, and waited "
              f"for Enter; the terminal showed {shown!r}")
    from_cmd_waits, shown = run_on_terminal([wine, "cmd", "/c", "okikae.exe"], folder,
                                            b"sample.txt", expected_output, 0)
    if from_cmd_waits:
        sys.exit("FAILED: started from cmd, okikae.exe waited")
    if any("Enter" in line for line in shown):
        sys.exit(f"FAILED: started from cmd, okikae.exe said it waits: {shown!r}")
    print(f"started from cmd: ended by itself; the terminal showed {shown!r}")

    if os.path.exists(os.path.join(folder, "okikae-preview.exe")):
        check_preview(wine, folder)


def check_preview(wine, folder):
    """okikae-preview.exe given sample.txt as a drop gives it: alone on its console it writes
    its report and waits, saying so; from cmd it ends by itself."""
    report = os.path.join(folder, "okikae-preview.html")
    # Its default browser is not started: wine's would look for one on this machine.
    env = dict(os.environ, WINEDLLOVERRIDES="winebrowser.exe=d")
    for command, alone in (([wine, "okikae-preview.exe", "sample.txt"], True),
                           ([wine, "cmd", "/c", "okikae-preview.exe", "sample.txt"], False)):
        if os.path.exists(report):
            os.remove(report)
        waits, shown = run_on_terminal(command, folder, None, None, 0, env)
        if not os.path.exists(report) or b"kabushiki" not in open(report, "rb").read():
            sys.exit(f"FAILED: {command}: no report of sample.txt; the terminal showed {shown!r}")
        if waits != alone:
            sys.exit(f"FAILED: {command}: {'did not wait' if alone else 'waited'} for Enter; "
                     f"the terminal showed {shown!r}")
        if alone and (not shown or shown[-1] != WAITING or shown.count(WAITING) != 1):
            sys.exit(f"FAILED: {command} waited, but its last line is not {WAITING!r}: the "
                     f"terminal showed {shown!r}")
        if not alone and any("Enter" in line for line in shown):
            sys.exit(f"FAILED: {command} said it waits: {shown!r}")
        print(f"okikae-preview {'alone on its console' if alone else 'started from cmd'}, "
              f"given sample.txt: wrote its report, "
              f"{'said that it waits and waited for Enter' if alone else 'ended by itself'}; "
              f"the terminal showed {shown!r}")


if __name__ == "__main__":
    main()
