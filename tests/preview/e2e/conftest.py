"""Options and fixtures of okikae-preview's end-to-end tests: the executable they run and a
fresh run folder per test.

    pytest tests/preview/e2e [--tool PATH] [--no-build] [--browser PATH] [--no-memory-limits]

The tool is build/okikae-preview by default, brought up to date first when it sits at the
top of a CMake build tree (--no-build skips that). The browser cases run Chromium
(`chromium` by default) and are skipped when it is missing.
"""

import os
import shutil
import subprocess
import tempfile

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def pytest_addoption(parser):
    group = parser.getgroup("okikae-preview", "the executable the tests run")
    group.addoption("--tool", default=os.path.join(ROOT, "build", "okikae-preview"),
                    help="the okikae-preview executable (default: build/okikae-preview)")
    group.addoption("--no-build", action="store_true",
                    help="run the tool as it is, without bringing its build tree up to date")
    group.addoption("--browser", default="chromium", help="the Chromium executable")
    group.addoption("--no-memory-limits", action="store_true",
                    help="leave out the runs under a cap on memory (a sanitizer build cannot "
                         "start under one)")


@pytest.fixture(scope="session")
def tool(pytestconfig):
    """The path of okikae-preview, built first when it sits at the top of a build tree."""
    path = os.path.abspath(pytestconfig.getoption("tool"))
    tree = os.path.dirname(path)
    if not pytestconfig.getoption("no_build") and os.path.exists(os.path.join(tree, "CMakeCache.txt")):
        built = subprocess.run(["cmake", "--build", tree, "--target", "okikae-preview"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if built.returncode != 0:
            pytest.exit(f"building {path} failed:\n{built.stdout.decode(errors='replace')}",
                        returncode=1)
    if not os.access(path, os.X_OK):
        pytest.exit(f"not an executable: {path}", returncode=1)
    return path


@pytest.fixture(scope="session")
def browser(pytestconfig):
    """The Chromium executable; the test is skipped when there is none."""
    found = shutil.which(pytestconfig.getoption("browser"))
    if not found:
        pytest.skip("no Chromium: scripts/install-deps.sh installs chromium and fonts-noto-cjk")
    return found


@pytest.fixture
def run_folder():
    """A fresh empty folder for one test, removed afterwards even when a test left it
    read-only."""
    folder = tempfile.mkdtemp(prefix="okikae-preview-e2e-")
    yield folder
    os.chmod(folder, 0o755)
    shutil.rmtree(folder, ignore_errors=True)
