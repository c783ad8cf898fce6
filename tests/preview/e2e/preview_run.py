"""One run of okikae-preview in a folder: the files written there first, the run, and what it
left."""

import os
import subprocess

# 「アメリカ ABC」 and 「株式会社」 in Shift_JIS (code page 932), and okikae's prompt.
AMERICA = "アメリカ ABC".encode("cp932")
KABUSHIKI = "株式会社".encode("cp932")
PROMPT = "ファイル名を入れてください\r\n".encode("cp932")


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def run(tool, folder, args=(), stdin=b"", env=None, timeout=120, limit=None):
    """Runs the tool in `folder`; returns the CompletedProcess (bytes). `limit` caps its
    address space in bytes."""
    environment = dict(os.environ, LC_ALL="C.UTF-8")
    environment.update(env or {})

    def cap():
        if limit is not None:
            import resource
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    return subprocess.run([tool, *args], cwd=folder, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=environment, timeout=timeout,
                          preexec_fn=cap)
