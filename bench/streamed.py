"""Workloads of pairs past those okikae holds (131,072 at most), which it reads again for every
batch of the input, beside the same pairs held.

  growth-streamed  131,072 pairs that never occur, so that okikae holds them and streams the
                   rest, then x→110 bytes of y and y→zz, on lines of "x abcdefg": every line
                   grows from 9 bytes to 229.
  growth-held      the same two growing pairs alone, all held, on the same lines: the output
                   is the same, and the time the streamed run is measured against.
"""

import gen_workload

# The pairs okikae holds before it streams the rest (kMostHeldPairs).
MOST_HELD_PAIRS = 1 << 17

GROWING_PAIRS = [(b"x", b"y" * 110), (b"y", b"zz")]
LINE = b"x abcdefg" + gen_workload.CRLF


def never_occurring(count):
    """`count` distinct pairs whose texts hold a digit, which neither the lines nor what the
    growing pairs make of them hold."""
    return [(b"Q%07d" % i, b"-") for i in range(count)]


def lines(size):
    """Yields the lines of about `size` bytes."""
    yield LINE * (size // len(LINE))


def growth_streamed(size, seed):
    return lines(size), never_occurring(MOST_HELD_PAIRS) + GROWING_PAIRS


def growth_held(size, seed):
    return lines(size), list(GROWING_PAIRS)
