"""okikae-preview from its command line: the report written and nothing else, the plain
report, the prompt when no file is named, and every way it fails."""

import os

import pytest

from preview_run import AMERICA, KABUSHIKI, PROMPT, read, run, write

LIST = b"A\r\nB\r\n" + KABUSHIKI + b"\r\n" + "㈱".encode("cp932") + b"\r\nzz\r\nq\r\n"
INPUT = AMERICA + b"\r\n" + KABUSHIKI + b" <script>alert(1)</script>\r\nplain\r\n"


def prepared(folder):
    write(folder, "in.txt", INPUT)
    write(folder, "reference.r", LIST)
    return folder


def test_writes_the_report_and_nothing_else(tool, run_folder):
    prepared(run_folder)
    done = run(tool, run_folder, ["in.txt"])
    assert done.returncode == 0, done.stderr
    assert done.stderr == b""
    assert sorted(os.listdir(run_folder)) == ["in.txt", "okikae-preview.html", "reference.r"]
    assert read(run_folder, "in.txt") == INPUT
    page = read(run_folder, "okikae-preview.html").decode("utf-8")
    assert '<meta charset="utf-8">' in page
    assert "Damaged characters" in page and "Pairs never applied" in page
    assert "株式会社" in page and "㈱" in page
    assert "&lt;script&gt;" in page and "<script" not in page
    assert b"okikae-preview.html" in done.stdout


def test_plain_report_in_the_terminals_encoding(tool, run_folder):
    prepared(run_folder)
    done = run(tool, run_folder, ["--text", "in.txt"])
    assert done.returncode == 0, done.stderr
    text = done.stdout.decode("utf-8")
    assert "株式会社 -> ㈱" in text
    assert "Damaged characters: 1" in text
    assert "\x1b" not in text  # a pipe is no terminal
    assert not os.path.exists(os.path.join(run_folder, "okikae-preview.html"))


def test_asks_for_the_name_as_okikae_does(tool, run_folder):
    prepared(run_folder)
    done = run(tool, run_folder, stdin=b"  in.txt\r\n")
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith(PROMPT)
    assert os.path.exists(os.path.join(run_folder, "okikae-preview.html"))
    ended = run(tool, run_folder, stdin=b" \n")
    assert ended.returncode == 1
    assert ended.stdout == PROMPT


def test_reference_report_and_lines_options(tool, run_folder):
    write(run_folder, "in.txt", b"a\nb\na\na\n")
    write(run_folder, "list.r", b"a\nx\n")
    done = run(tool, run_folder, ["--reference", "list.r", "--report=out.html", "--lines", "1",
                                  "in.txt"])
    assert done.returncode == 0, done.stderr
    page = read(run_folder, "out.html").decode("utf-8")
    assert "2 more changed lines not shown (3 in all)" in page


def test_help_and_version(tool, run_folder):
    shown = run(tool, run_folder, ["--help"])
    assert shown.returncode == 0 and b"--reference PATH" in shown.stdout
    version = run(tool, run_folder, ["--version"])
    assert version.returncode == 0 and version.stdout.startswith(b"okikae-preview ")


# What goes wrong, and the message said on standard error.
FAILURES = [
    ("missing input", ["nothere.txt"], "ファイル[nothere.txt]が見つかりません"),
    ("missing list", ["--reference", "none.r", "in.txt"], "ファイル[none.r]が見つかりません"),
    ("input a directory", ["sub"], "ファイル[sub]が見つかりません"),
    ("report unwritable", ["--report", "sub", "in.txt"], "ファイル[sub]に書き込めません"),
    ("report over the input", ["--report", "in.txt", "in.txt"], "would overwrite"),
    ("unknown option", ["--colour"], "unknown option --colour"),
    ("two files", ["a", "b"], "more than one FILE"),
]


@pytest.mark.parametrize("args,message", [(a, m) for _, a, m in FAILURES],
                         ids=[name for name, _, _ in FAILURES])
def test_failures_exit_1_with_a_message(tool, run_folder, args, message):
    prepared(run_folder)
    os.mkdir(os.path.join(run_folder, "sub"))
    done = run(tool, run_folder, args)
    assert done.returncode == 1
    assert message in done.stderr.decode("utf-8")
    assert read(run_folder, "in.txt") == INPUT
    assert not os.path.exists(os.path.join(run_folder, "okikae-preview.html"))


def test_reports_where_okikae_would_stop(tool, run_folder):
    write(run_folder, "in.txt", b"b\nxa\nc\n")
    write(run_folder, "reference.r", b"a\n" + b"a" * 254 + b"\n" * 1 + (b"a\n" + b"a" * 254 + b"\n") * 3)
    done = run(tool, run_folder, ["--text", "in.txt"])
    assert done.returncode == 0, done.stderr
    assert "okikae would stop at line 2" in done.stdout.decode("utf-8")


def test_memory_running_out_is_told(tool, run_folder, pytestconfig):
    if pytestconfig.getoption("no_memory_limits"):
        pytest.skip("runs under a cap on memory left out (--no-memory-limits)")
    # Three pairs grow the line to 16 MiB, which a 24 MiB address space cannot hold with
    # the texts it grew from; one pair that does not grow fits.
    write(run_folder, "in.txt", b"a\n")
    write(run_folder, "small.r", b"a\nb\n")
    write(run_folder, "reference.r", (b"a\n" + b"a" * 254 + b"\n") * 3)
    fits = run(tool, run_folder, ["--reference", "small.r", "in.txt"], limit=24 << 20)
    assert fits.returncode == 0, fits.stderr
    done = run(tool, run_folder, ["in.txt"], limit=24 << 20)
    assert done.returncode == 1
    assert "メモリが足りません" in done.stderr.decode("utf-8")


def test_plain_report_in_colour_on_a_terminal(tool, run_folder):
    import pty
    import subprocess
    prepared(run_folder)
    main, side = pty.openpty()
    try:
        done = subprocess.run([tool, "--text", "in.txt"], cwd=run_folder, stdout=side,
                              stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C.UTF-8"),
                              timeout=120)
        os.close(side)
        side = None
        shown = b""
        while True:
            try:
                chunk = os.read(main, 65536)
            except OSError:  # the terminal's other end is closed: all is read
                break
            if not chunk:
                break
            shown += chunk
    finally:
        os.close(main)
        if side is not None:
            os.close(side)
    assert done.returncode == 0, done.stderr
    assert b"\x1b[32m" in shown
    assert "株式会社".encode("utf-8") in shown
