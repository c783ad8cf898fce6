"""Dictionary workloads: a kanji→kana style list of many pairs on Japanese prose that holds a
few percent of them. Search texts are 2–16 bytes of Shift_JIS: three in a hundred are taken
from the prose itself (a run of 1–8 kanji and katakana of a line, so they occur), the others are
compounds of 2–8 of the kanji and katakana the prose is written in, which mostly do not occur.
Replacement texts are 1–8 hiragana, which no search text holds. A search text may come more than once, as a word with two
readings does; the first pair wins. The pairs are shuffled, so the ones that occur lie before
and past the held-pairs budget alike.
"""

import random

import gen_workload

# Pair counts of the named workloads.
DICTIONARIES = {"dictionary-100k": 100_000, "dictionary-300k": 300_000,
                "dictionary-1m": 1_000_000, "dictionary-5m": 5_000_000}

# One search text in this many is taken from the prose.
OCCURRING_ONE_IN = 33


def char_starts(line):
    """Offsets of the characters of a Shift_JIS line."""
    starts, i = [], 0
    while i < len(line):
        starts.append(i)
        b = line[i]
        i += 2 if (0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC) and i + 1 < len(line) else 1
    starts.append(len(line))
    return starts


def headword(term):
    """Whether `term` is kanji and katakana only, as a headword is."""
    return all(term[i] >= 0x83 and term[i] <= 0x97 for i in range(0, len(term), 2)) and \
        len(term) % 2 == 0


def taken_from(lines, rng, count):
    """`count` runs of 1–8 kanji and katakana (2–16 bytes) of the lines."""
    terms = []
    while len(terms) < count:
        line = rng.choice(lines)
        starts = char_starts(line)
        for _ in range(8):
            if len(starts) < 3:
                break
            first = rng.randrange(len(starts) - 1)
            last = min(len(starts) - 1, first + rng.randint(1, 8))
            term = line[starts[first]:starts[last]]
            while len(term) > 16:
                last -= 1
                term = line[starts[first]:starts[last]]
            if len(term) >= 2 and headword(term):
                terms.append(term)
    return terms[:count]


def compound(rng):
    """2–8 kanji, now and then katakana, as a dictionary's headwords are."""
    n = rng.choice((2, 2, 2, 2, 3, 3, 3, 4, 4, 5, 6, 7, 8))
    pool = gen_workload.KANJI if rng.random() < 0.85 else gen_workload.KATAKANA
    return b"".join(rng.choice(pool) for _ in range(n))


def reading(rng, search):
    """1–8 hiragana, about one and a half per character of `search`."""
    n = max(1, min(8, (len(search) // 2) * 3 // 2 + rng.randint(-1, 1)))
    return b"".join(rng.choice(gen_workload.HIRAGANA) for _ in range(n))


def build(name, size, seed):
    """(chunks of the prose of about `size` bytes, [(search, replacement)]) for `name`."""
    count = DICTIONARIES[name]
    text = b"".join(gen_workload.generate_text("prose", size, seed))
    lines = [line for line in text.split(b"\r\n") if len(line) >= 4]
    rng = random.Random(f"dictionary/{name}/{seed}")
    occurring = taken_from(lines, rng, count // OCCURRING_ONE_IN)
    searches = occurring + [compound(rng) for _ in range(count - len(occurring))]
    rng.shuffle(searches)
    return [text], [(s, reading(rng, s)) for s in searches]


def builder(name):
    """The `build(size, seed)` of the named dictionary workload."""
    return lambda size, seed: build(name, size, seed)
