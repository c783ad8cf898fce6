"""A report as its user meets it: opened in headless Chromium, offline, with a Japanese font
installed. The rendered text and a screenshot are checked: the Shift_JIS list's 「株式会社」
in the table of pairs, the damaged-character warning for A → B on 「アメリカ」.

    pytest -m browser tests/preview/e2e [--browser chromium]
"""

import os
import re
import shutil
import struct
import subprocess
import tempfile

import pytest

from preview_run import AMERICA, KABUSHIKI, run, write

pytestmark = pytest.mark.browser

# Chromium with nothing of its own going to the network, each run in a fresh profile.
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--hide-scrollbars"]


def chromium(browser, *args):
    profile = tempfile.mkdtemp(prefix="okikae-preview-chromium-")
    try:
        return subprocess.run([browser, *FLAGS, f"--user-data-dir={profile}", *args],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=180)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", head[16:24])


@pytest.fixture
def report(tool, run_folder):
    write(run_folder, "sample.txt",
          AMERICA + b"\r\n" + KABUSHIKI + "の①と㈱".encode("cp932") + b"\r\n")
    write(run_folder, "reference.r",
          b"A\r\nB\r\n" + KABUSHIKI + b"\r\n" + "㈱".encode("cp932") + b"\r\n")
    done = run(tool, run_folder, ["sample.txt"])
    assert done.returncode == 0, done.stderr
    return os.path.join(run_folder, "okikae-preview.html")


def test_a_japanese_font_is_installed():
    listed = subprocess.run(["fc-list", ":lang=ja", "family"], stdout=subprocess.PIPE)
    assert listed.stdout.strip(), "no Japanese font: install fonts-noto-cjk"


def test_rendered_text_shows_the_pairs_and_the_damage(browser, report):
    shown = chromium(browser, "--dump-dom", "file://" + report)
    assert shown.returncode == 0, shown.stderr.decode(errors="replace")
    dom = shown.stdout.decode("utf-8")
    pairs = dom[dom.index('id="pairs"'):dom.index('id="changes"')]
    assert "株式会社" in pairs and "㈱" in pairs
    warnings = dom[dom.index('id="warnings"'):dom.index('id="pairs"')]
    assert "Damaged characters" in warnings
    assert re.search(r"#1 \(reference\.r line 1\): A → B", warnings)
    changes = dom[dom.index('id="changes"'):dom.index('id="summary"')]
    assert "メリカ" in changes and "①" in changes


def test_screenshot_is_taken(browser, report, run_folder):
    shot = os.path.join(run_folder, "report.png")
    taken = chromium(browser, f"--screenshot={shot}", "--window-size=1000,1200",
                     "file://" + report)
    assert taken.returncode == 0, taken.stderr.decode(errors="replace")
    assert png_size(shot) == (1000, 1200)
    # A page of text in glyphs compresses far less than an empty one.
    assert os.path.getsize(shot) > 30000
    kept = os.environ.get("OKIKAE_PREVIEW_SCREENSHOT")
    if kept:
        shutil.copyfile(shot, kept)
