#!/usr/bin/env python3
"""Checks, under wine, when okikae.exe keeps its console open after a run.

Started on a terminal of its own (wine gives it a console on which it is the only
process, as Explorer does on a double-click), it must run the example and then wait for
Enter, writing nothing more. Started from cmd on that terminal, it must end by itself.

    scripts/check-console-wait.py WINE_LOADER FOLDER

FOLDER holds okikae.exe, reference.r and sample.txt; the runs write output.txt there.
"""

import os
import pty
import select
import subprocess
import sys
import time

# Long enough for wine to start and end a process on a loaded machine; every wait ends as
# soon as what it waits for has happened.
PATIENCE = 120
# After output.txt is complete, a run that does not wait ends within this.
SETTLE = 3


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


def run_on_terminal(command, folder, expected_output):
    """Runs `command` on a fresh terminal, types the example's name, and returns whether
    it was still running once output.txt was complete, and what the terminal showed."""
    output = os.path.join(folder, "output.txt")
    if os.path.exists(output):
        os.remove(output)
    master, slave = pty.openpty()
    process = subprocess.Popen(command, cwd=folder, stdin=slave, stdout=slave,
                               stderr=slave, start_new_session=True)
    os.close(slave)
    shown = bytearray()
    try:
        read_available(master, shown, 5)
        os.write(master, b"sample.txt\r")
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            read_available(master, shown, 0.5)
            if os.path.exists(output) and open(output, "rb").read() == expected_output:
                break
        else:
            sys.exit(f"FAILED: {command}: output.txt never complete; shown: {bytes(shown)!r}")
        read_available(master, shown, SETTLE)
        waiting = process.poll() is None
        if waiting:
            shown_before_enter = len(shown)
            os.write(master, b"\r")
            process.wait(PATIENCE)
            read_available(master, shown, 1)
            if process.returncode != 0:
                sys.exit(f"FAILED: {command}: ended with {process.returncode}")
            del shown[shown_before_enter:]  # the Enter's own echo, if any, is the console's
        return waiting, bytes(shown)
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
    if expected.stdout.count(b"\r\n") != 1:
        sys.exit(f"FAILED: through a pipe okikae.exe wrote {expected.stdout!r}")

    alone_waits, shown = run_on_terminal([wine, "okikae.exe"], folder, expected_output)
    if not alone_waits:
        sys.exit("FAILED: alone on its console, okikae.exe did not wait for Enter")
    print(f"alone on its console: waited for Enter after the run; the terminal showed "
          f"{shown!r}")
    from_cmd_waits, shown = run_on_terminal([wine, "cmd", "/c", "okikae.exe"], folder,
                                            expected_output)
    if from_cmd_waits:
        sys.exit("FAILED: started from cmd, okikae.exe waited")
    print("started from cmd: ended by itself")


if __name__ == "__main__":
    main()
