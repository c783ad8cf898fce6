"""Options and fixtures of the end-to-end tests: which executable they run, through which
launcher, and a fresh run folder per test.

    pytest tests/e2e [--tool PATH] [--launcher "CMD ARGS" [--qemu-user]] [--no-build]
                     [--timeout S] [--no-memory-limits]

The tool is build/okikae by default. A tool that sits at the top of a CMake build tree is
brought up to date first (`cmake --build TREE --target okikae`), so a run never tests a stale
build; --no-build skips that, for callers that have built it already (CTest does, once, before
its end-to-end tests). A non-empty launcher is split like a shell command line and put in
front of the tool (an emulator, a checker). --qemu-user says that launcher is qemu user mode,
which runs the tool as a process of this host: the cases that need the host's files,
descriptors and terminal run anyway, and the memory caps become qemu's option -R.
"""

import os
import shlex
import shutil
import subprocess
import tempfile

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def pytest_addoption(parser):
    group = parser.getgroup("okikae", "the executable the end-to-end tests run")
    group.addoption("--tool", default=os.path.join(ROOT, "build", "okikae"),
                    help="the okikae executable (default: build/okikae)")
    group.addoption("--launcher", default="",
                    help="command put in front of the tool (split like a shell line)")
    group.addoption("--no-build", action="store_true",
                    help="run the tool as it is, without bringing its build tree up to date")
    group.addoption("--timeout", type=float, default=60.0,
                    help="seconds one run of the tool may take unless a case says otherwise")
    group.addoption("--no-memory-limits", action="store_true",
                    help="skip the cases that cap the tool's memory (sanitizer builds)")
    group.addoption("--qemu-user", action="store_true",
                    help="the launcher is qemu user mode: the cases that need the host run, "
                         "and the memory caps are its option -R")


def pytest_configure(config):
    if config.getoption("qemu_user") and not config.getoption("launcher"):
        raise pytest.UsageError("--qemu-user needs --launcher (the qemu user mode command)")


def _bring_up_to_date(tool):
    """Builds the tool in its CMake build tree, when it sits at the top of one; stops the
    session when that fails, so that no test runs an old executable."""
    tree = os.path.dirname(tool)
    if not os.path.exists(os.path.join(tree, "CMakeCache.txt")):
        return
    built = subprocess.run(["cmake", "--build", tree, "--target", "okikae"],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if built.returncode != 0:
        pytest.exit(f"building {tool} failed:\n{built.stdout.decode(errors='replace')}",
                    returncode=1)


@pytest.fixture(scope="session")
def launcher(pytestconfig):
    """The launcher command line, "" when the tool runs directly."""
    return pytestconfig.getoption("launcher")


@pytest.fixture(scope="session")
def qemu_user(pytestconfig):
    """Whether the launcher is qemu user mode (the tool a process of this host)."""
    return pytestconfig.getoption("qemu_user")


@pytest.fixture(scope="session")
def tool(pytestconfig, launcher):
    """The command that runs okikae: the launcher's words, then the executable's path."""
    path = os.path.abspath(pytestconfig.getoption("tool"))
    if not pytestconfig.getoption("no_build"):
        _bring_up_to_date(path)
    if not launcher and not os.access(path, os.X_OK):
        pytest.exit(f"not an executable: {path}", returncode=1)
    return shlex.split(launcher) + [path]


@pytest.fixture(scope="session")
def case_timeout(pytestconfig):
    """Seconds one run may take when its case does not say."""
    return pytestconfig.getoption("timeout")


@pytest.fixture
def run_folder():
    """A fresh empty folder for one test, removed afterwards even when a test left it
    read-only."""
    folder = tempfile.mkdtemp(prefix="okikae-e2e-")
    yield folder
    os.chmod(folder, 0o755)
    shutil.rmtree(folder, ignore_errors=True)
