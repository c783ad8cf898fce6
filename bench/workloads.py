#!/usr/bin/env python3
"""Every benchmark workload, declared once: how its input and pairs are made, which set it
belongs to, and how much of it the slow programs get. compare.py runs them, test_workloads.py
checks their shapes; run as a program, this writes one.

A workload's `build(size, seed)` gives (chunks of an input of about `size` bytes,
[(search, replacement)]), the same bytes for the same arguments: texts and pair lists of
gen_workload.py, the dense lists of dense_lists.py, the adversarial sets of adversarial.py.

Usage: workloads.py OUT_DIR [--workload NAME | --text KIND --pairs N|LIST] [--size MiB]
                    [--seed S]
Writes OUT_DIR/input.txt and OUT_DIR/reference.r of a named workload, or of a text kind of
gen_workload.py with a pair count or a named list.
"""

import argparse
import itertools
import os
import sys
from dataclasses import dataclass, field
from typing import Callable, Optional

import adversarial
import dense_lists
import dictionary
import gen_workload
import streamed

MIB = 1 << 20
SETS = ("base", "dense", "adversarial", "dictionary", "order", "streamed")
# The programs slower than okikae by far, which run on a cut of the input.
SLOW_PEERS = ("plain", "memmem", "sed", "perl", "python")


@dataclass(frozen=True)
class Workload:
    """set: one of SETS. cut, quick_cut: MiB of input each slow peer gets at most in a run and
    in a --quick run (None: the whole input), chosen so that one run of a slow peer takes
    seconds, not hours, on a small machine; peer_cuts: {program: (cut, quick_cut)} for a peer
    slower than the others. cap: MiB of input at most (None: --size). floor: whether dd runs,
    as the floor. only: the programs that run, when not all. timeout: seconds a run may take
    before it is stopped and reported (None: compare.py's --timeout). same_output_as: a
    workload of the same input whose okikae output this one's must equal."""

    set: str
    build: Callable
    cut: Optional[float]
    quick_cut: Optional[float]
    cap: Optional[float] = None
    floor: bool = True
    peer_cuts: dict = field(default_factory=dict)
    only: Optional[tuple] = None
    timeout: Optional[float] = None
    same_output_as: Optional[str] = None

    def cut_for(self, program, quick):
        """MiB of input `program` gets at most (None: all of it)."""
        if program not in SLOW_PEERS:
            return None
        cut, quick_cut = self.peer_cuts.get(program, (self.cut, self.quick_cut))
        return quick_cut if quick else cut


def text_with_pairs(kind, pairs):
    """A builder: text of `kind` (gen_workload.py) with `pairs`, a count of generated pairs or a
    function that gives a fixed list."""
    def build(size, seed):
        if callable(pairs):
            return gen_workload.generate_text(kind, size, seed), pairs()
        return gen_workload.generate_text(kind, size, seed), gen_workload.generate_pairs(kind, seed, pairs)
    return build


def short_lines_with_pairs(pairs):
    """A builder: prose in short lines (gen_workload.short_lines) with the `pairs` generated
    pairs of prose, half of the lines holding none of their search texts."""
    def build(size, seed):
        pair_list = gen_workload.generate_pairs("prose", seed, pairs)
        return gen_workload.short_lines(size, seed, [s for s, _ in pair_list]), pair_list
    return build


def in_order(first, second, dense="fullwidth"):
    """A builder: half prose, where the list finds little, and half text dense with its search
    texts, in the order given. `dense`: "fullwidth", the full-width list on text typed wholly
    full-width, where most bytes are a search text; "url", 10,000 moved addresses sharing
    their first 44 bytes on lines citing them."""
    dense_text, pair_list = {
        "fullwidth": (gen_workload.wholly_fullwidth_text, dense_lists.fullwidth_pairs),
        "url": (gen_workload.url_lines, gen_workload.url_pairs)}[dense]

    def build(size, seed):
        part = {"sparse": lambda n: gen_workload.generate_text("prose", n, seed),
                "dense": lambda n: dense_text(n, seed)}
        return (itertools.chain(part[first](size // 2), part[second](size - size // 2)),
                pair_list())
    return build


# The adversarial workloads have sizes of their own, which their cuts match: the plain
# algorithm is slow on them by design, and adv-insert254's output is 250 times its input. dd,
# the floor of a copy, means nothing there. On adv-cascade sed spends about 60 ms a line and
# 800 MB on its thousand long patterns, so it gets a cut of its own there.
WORKLOADS = {
    "prose-300": Workload("base", text_with_pairs("prose", 300), 16, None),
    "prose-3000": Workload("base", text_with_pairs("prose", 3000), 1, 0.125),
    "prose-0": Workload("base", text_with_pairs("prose", 0), None, None),
    "short-300": Workload("base", short_lines_with_pairs(300), 4, None),
    "long-300": Workload("base", text_with_pairs("long", 300), 16, None),
    "ascii-300": Workload("base", text_with_pairs("ascii", 300), 16, None),
    "fullwidth-62": Workload("dense", text_with_pairs("fullwidth", dense_lists.fullwidth_pairs),
                             16, None),
    "halfkana": Workload("dense", text_with_pairs("halfkana", dense_lists.halfkana_pairs),
                         16, None),
    "fullwidth-whole": Workload("dense", lambda size, seed: (
        gen_workload.wholly_fullwidth_text(size, seed), dense_lists.fullwidth_pairs()), 16, None),
    "adv-collide": Workload("adversarial", adversarial.collide, None, 0.125, cap=0.5,
                            floor=False),
    "adv-insert254": Workload("adversarial", adversarial.insert254, None, 0.0625, cap=0.25,
                              floor=False),
    "adv-cascade": Workload("adversarial", adversarial.cascade, None, 0.125, cap=1, floor=False,
                            peer_cuts={"sed": (1 / 32, 1 / 128)}),
    "adv-rotate": Workload("adversarial", adversarial.rotate, None, 0.25, cap=1, floor=False),
    "adv-repeat": Workload("adversarial", adversarial.repeat, None, 0.5, cap=2, floor=False),
    "adv-flood": Workload("adversarial", adversarial.flood, None, 0.125, cap=0.5, floor=False),
    "chain-250": Workload("adversarial", adversarial.chain, None, 0.25, cap=1, floor=False),
    "chain-binary-250": Workload("adversarial", adversarial.chain_binary, None, 1 / 16,
                                 cap=0.5, floor=False),
    "rotation-188": Workload("adversarial", adversarial.rotation, None, 0.25, cap=1,
                             floor=False),
    "growth-units": Workload("adversarial", adversarial.growth_units, None, 1 / 64, cap=1 / 16,
                             floor=False),
    # Dictionaries of many pairs on 8 MiB of prose (dictionary.py). Only okikae, the plain
    # programs and the preview run: the plain one reads all of reference.r again for every
    # line and the memmem one tries every pair on every line, so they get a few hundred
    # lines; sed, perl and python would spend minutes compiling the list.
    **{name: Workload("dictionary", dictionary.builder(name), cut, quick_cut, cap=8,
                      only=("okikae", "plain", "memmem", "preview"))
       for name, cut, quick_cut in (("dictionary-100k", 1 / 16, 1 / 64),
                                    ("dictionary-300k", 1 / 32, 1 / 128),
                                    ("dictionary-1m", 1 / 64, 1 / 256),
                                    ("dictionary-5m", 1 / 256, 1 / 1024))},
    # The same bytes in two orders: however the input begins, the engine's choices must not
    # leave it much slower on the rest. Only okikae runs: the targets compare it with itself.
    "order-sparse-dense": Workload("order", in_order("sparse", "dense"), None, None,
                                   floor=False, only=("okikae",)),
    "order-dense-sparse": Workload("order", in_order("dense", "sparse"), None, None,
                                   floor=False, only=("okikae",)),
    "order-url-sparse-dense": Workload("order", in_order("sparse", "dense", "url"), None, None,
                                       floor=False, only=("okikae",)),
    "order-url-dense-sparse": Workload("order", in_order("dense", "sparse", "url"), None, None,
                                       floor=False, only=("okikae",)),
    # Growing pairs past the held ones, against the same pairs held (streamed.py). Only okikae
    # runs; a streamed run that redoes its pieces over and over is stopped after a minute.
    "growth-streamed": Workload("streamed", streamed.growth_streamed, None, None, cap=2,
                                floor=False, only=("okikae",), timeout=60,
                                same_output_as="growth-held"),
    "growth-held": Workload("streamed", streamed.growth_held, None, None, cap=2, floor=False,
                            only=("okikae",), timeout=60),
}
assert all(w.set in SETS for w in WORKLOADS.values())

# Lists of pairs a text of any kind can be given by name (--pairs NAME).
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
        f.write(b"".join(s + gen_workload.CRLF + r + gen_workload.CRLF for s, r in pair_list))
    return total, len(pair_list)


def pair_count_or_list(value):
    return value if value in NAMED_LISTS else int(value)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Writes a benchmark workload for okikae: "
                                     "an input text and a reference.r.")
    parser.add_argument("out_dir")
    parser.add_argument("--workload", choices=tuple(WORKLOADS),
                        help="a named workload: its text and pairs (overrides --text, --pairs)")
    parser.add_argument("--text", choices=gen_workload.KINDS, default="prose")
    parser.add_argument("--pairs", type=pair_count_or_list, default=300,
                        help="a count, or one of: " + ", ".join(NAMED_LISTS))
    parser.add_argument("--size", type=float, default=64, help="input size in MiB (default 64)")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args(argv)
    if args.workload:
        label, build = args.workload, WORKLOADS[args.workload].build
    else:
        pairs = NAMED_LISTS.get(args.pairs, args.pairs)
        label, build = f"{args.text} text", text_with_pairs(args.text, pairs)
    size, count = write_workload(args.out_dir, build, args.size, args.seed)
    print(f"{args.out_dir}: {label}, {size} bytes, {count} pairs", file=sys.stderr)


if __name__ == "__main__":
    main()
