#!/usr/bin/env python3
"""Fails when a folder of src/ includes a header of a folder it may not use.

The folders are layers: common uses nothing else; reference and substitute use common
and not each other; batch uses all three; preview (okikae-preview) uses the run layer
and what it stands on, never the engine directly. The CMake libraries link the same way, so a
header that reaches past its layer would build today and break the layering tomorrow.
    scripts/check-layers.py [SRC_DIR]
"""

import pathlib
import re
import sys

# The folders each folder of src/ may include from, besides its own.
ALLOWED = {
    "common": set(),
    "reference": {"common"},
    "substitute": {"common"},
    "batch": {"common", "reference", "substitute"},
    "preview": {"common", "reference", "batch"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([A-Za-z_]+)/')


def faults(src):
    """Every include that crosses a layer, as 'file:line: text'."""
    found = []
    for folder, allowed in sorted(ALLOWED.items()):
        for path in sorted((src / folder).rglob("*")):
            if path.suffix not in {".cpp", ".hpp", ".c", ".h"}:
                continue
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                if target in ALLOWED and target != folder and target not in allowed:
                    found.append(f"{path}:{number}: {folder} may not include {target}: "
                                 f"{line.strip()}")
    return found


def main():
    """Prints the crossing includes and returns 1 if there are any."""
    root = pathlib.Path(__file__).resolve().parent.parent
    src = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "src"
    found = faults(src)
    for fault in found:
        print(fault, file=sys.stderr)
    if found:
        print("FAILED: an include reaches past its layer (see CODEMAP.md)", file=sys.stderr)
        return 1
    print(f"layers kept: {', '.join(sorted(ALLOWED))}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
