"""Every benchmark workload, declared once: how its input and pairs are made, which set it
belongs to, and how much of it the slow programs get. compare.py runs them, gen_workload.py
writes one, test_workloads.py checks their shapes.

A workload's `build(size, seed)` gives (chunks of an input of about `size` bytes,
[(search, replacement)]), the same bytes for the same arguments.
"""

import os
from dataclasses import dataclass, field
from typing import Callable, Optional

import adversarial
import dense_lists
import texts

MIB = 1 << 20
SETS = ("base", "dense", "adversarial")
# The programs slower than okikae by far, which run on a cut of the input.
SLOW_PEERS = ("plain", "sed", "perl", "python")


@dataclass(frozen=True)
class Workload:
    """set: base, dense or adversarial. cut, quick_cut: MiB of input each slow peer gets at
    most in a run and in a --quick run (None: the whole input), chosen so that one run of a
    slow peer takes seconds, not hours, on a small machine; peer_cuts: {program: (cut,
    quick_cut)} for a peer slower than the others. cap: MiB of input at most (None: --size).
    cat: whether cat runs, as the floor."""

    set: str
    build: Callable
    cut: Optional[float]
    quick_cut: Optional[float]
    cap: Optional[float] = None
    cat: bool = True
    peer_cuts: dict = field(default_factory=dict)

    def cut_for(self, program, quick):
        """MiB of input `program` gets at most (None: all of it)."""
        if program not in SLOW_PEERS:
            return None
        cut, quick_cut = self.peer_cuts.get(program, (self.cut, self.quick_cut))
        return quick_cut if quick else cut


def text_with_pairs(kind, pairs):
    """A builder: text of `kind` (texts.py) with `pairs`, a count of generated pairs or a
    function that gives a fixed list."""
    def build(size, seed):
        if callable(pairs):
            return texts.generate_text(kind, size, seed), pairs()
        return texts.generate_text(kind, size, seed), texts.generate_pairs(kind, seed, pairs)
    return build


# The adversarial workloads have sizes of their own, which their cuts match: the plain
# algorithm is slow on them by design, and adv-insert254's output is 250 times its input. cat,
# the floor of a copy, means nothing there. On adv-cascade sed spends about 60 ms a line and
# 800 MB on its thousand long patterns, so it gets a cut of its own there.
WORKLOADS = {
    "prose-300": Workload("base", text_with_pairs("prose", 300), 16, None),
    "prose-3000": Workload("base", text_with_pairs("prose", 3000), 1, 0.125),
    "prose-0": Workload("base", text_with_pairs("prose", 0), None, None),
    "long-300": Workload("base", text_with_pairs("long", 300), 16, None),
    "ascii-300": Workload("base", text_with_pairs("ascii", 300), 16, None),
    "fullwidth-62": Workload("dense", text_with_pairs("fullwidth", dense_lists.fullwidth_pairs),
                             16, None),
    "halfkana": Workload("dense", text_with_pairs("halfkana", dense_lists.halfkana_pairs),
                         16, None),
    "adv-collide": Workload("adversarial", adversarial.collide, None, 0.125, cap=0.5, cat=False),
    "adv-insert254": Workload("adversarial", adversarial.insert254, None, 0.0625, cap=0.25,
                              cat=False),
    "adv-cascade": Workload("adversarial", adversarial.cascade, None, 0.125, cap=1, cat=False,
                            peer_cuts={"sed": (1 / 32, 1 / 128)}),
    "adv-rotate": Workload("adversarial", adversarial.rotate, None, 0.25, cap=1, cat=False),
    "adv-repeat": Workload("adversarial", adversarial.repeat, None, 0.5, cap=2, cat=False),
    "adv-flood": Workload("adversarial", adversarial.flood, None, 0.125, cap=0.5, cat=False),
}
assert all(w.set in SETS for w in WORKLOADS.values())

# Lists of pairs a text of any kind can be given by name (gen_workload.py --pairs NAME).
NAMED_LISTS = {
    "fullwidth-62": dense_lists.fullwidth_pairs,
    "halfkana": dense_lists.halfkana_pairs,
}


def in_set(set_name):
    """The names of the workloads of `set_name`, in declaration order."""
    return tuple(name for name, w in WORKLOADS.items() if w.set == set_name)


def write_workload(out_dir, build, size_mib, seed):
    """Writes OUT_DIR/input.txt and OUT_DIR/reference.r of `build` (a Workload's);
    returns (the input's size, the number of pairs)."""
    os.makedirs(out_dir, exist_ok=True)
    chunks, pair_list = build(int(size_mib * MIB), seed)
    tmp = os.path.join(out_dir, "input.txt.tmp")
    total = 0
    with open(tmp, "wb") as f:
        for chunk in chunks:
            f.write(chunk)
            total += len(chunk)
    os.replace(tmp, os.path.join(out_dir, "input.txt"))
    for s, r in pair_list:
        assert s and len(s) <= 254 and len(r) <= 254, (s, r)
        assert not any(b in s + r for b in b"\r\n\x1a\x00"), (s, r)
    with open(os.path.join(out_dir, "reference.r"), "wb") as f:
        f.write(b"".join(s + texts.CRLF + r + texts.CRLF for s, r in pair_list))
    return total, len(pair_list)
