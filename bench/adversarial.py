"""Adversarial workloads: pair lists shaped against an index of search-text keys and against a
fast substring search, each on a text of its own. Everything is drawn from seeded generators;
every input line is one piece (at most 1022 bytes before CR LF) and no text holds CR, LF,
Ctrl-Z or a zero byte, so okikae, okikae_plain, sed, perl and python must give the same bytes.

  adv-collide    about 3000 search texts of 5-8 bytes whose every 4-byte window falls into the
                 first 32nd of the key table's slots (see `collides`), then a pair that inserts
                 254 bytes made of such windows after every character of the prose, then one
                 pair whose text never occurs, so that the inserted text is looked up.
  adv-insert254  600 pairs whose every key window occurs in a 254-byte text and whose texts
                 never do, then a pair that inserts that text at every byte of lines made of
                 its one-byte search text.
  adv-cascade    1000 pairs, pair i turning K(i) into K(i+1), terms of 80-254 bytes; every
                 sentence of the prose starts with K(0).
  adv-rotate     the 94 one-byte rotations of printable ASCII (~→!, }→~, …, !→"), 20 rounds,
                 on ASCII prose: every byte moves on once a round (~ twice).
  adv-repeat     one pair 500 times over; every line holds each 4-byte window of its search
                 text, never the text, and is full of the text's last byte.
  adv-flood      3000 pairs whose windows all occur in every line and whose texts never do,
                 on lines of 120 words of a and b.
  chain-250      250 pairs K0→K1, K1→K2, … of 4-byte texts over lines made of K0 alone: every
                 pair rewrites every text of every line, in place, with the same length.
  chain-binary-250  the same with random 4-byte texts of any bytes but 00, 0A, 0D and 1A,
                 over lines of K0 alone, each a full piece of 1023 bytes.
  rotation-188   the 188 one-byte rotations of the Shift_JIS trail bytes 0x40-0xFC (0x7F left
                 out), one round, over lines of those bytes: every pair changes most lines.
  growth-units   a pair that turns one byte into 254, on lines of 560-700 such bytes (pieces
                 grown to 140-180 KB) and one of each of 36 marks, then 30 units of nine
                 one-byte pairs of those marks, each of which matches a few times in a line
                 and one of which grows by 253 bytes: every unit occurs in every line, so
                 each is applied to the whole grown piece.
"""

import random

import dense_lists
import gen_workload

# Bytes 0x98-0xFF: two of them in a row never occur in the prose text, where such a byte is
# always the trail byte of a character, after a lead byte of 0x81-0x97.
HIGH = bytes(range(0x98, 0x100))

# ---------------------------------------------------------------------------------------------
# The key table under attack: the index files a search text of 4 bytes or more under one of
# its 4-byte windows (which one depends on a sample of the input), read as a little-endian
# number and hashed to a 16-bit slot. A filter bit per slot says whether any key lies there;
# the keys of a slot are kept sorted and found by halving. Texts whose every window falls
# into the first 32nd of the slots make every window of the inserted text pass the filter and
# pile the keys into few slots: the most a list can do against the table.

SLOT_MULTIPLIER = 0x9E3779B1
SLOTS = 1 << 16


def probe_start(window, table_slots=SLOTS):
    """The slot of the key that the 4-byte `window` loads as."""
    key = int.from_bytes(window, "little")
    return ((key * SLOT_MULTIPLIER) % (1 << 32)) >> 16


def table_slots_for(keys):
    """The slots of the table, however many keys it holds."""
    return SLOTS


def collides(window, table_slots=SLOTS):
    """True when `window`'s key falls into the first 32nd of the table's slots."""
    return probe_start(window, table_slots) < table_slots // 32


# ---------------------------------------------------------------------------------------------
# Building blocks

def prose(size, seed, decorate):
    """Prose lines of about `size` bytes in all, each sentence passed through `decorate`."""
    return gen_workload.generate_text("prose", size, seed, decorate)


def lines_of(rng, size, make_line):
    """Yields one chunk of CR LF lines made by `make_line(rng)`, `size` bytes at most."""
    out, total = [], 0
    while True:
        line = make_line(rng) + gen_workload.CRLF
        assert len(line) <= 1024
        if total + len(line) > size:
            break
        out.append(line)
        total += len(line)
    yield b"".join(out)


def distinct(make, count):
    """`count` distinct values of `make()`, in the order made."""
    found, seen = [], set()
    while len(found) < count:
        value = make()
        if value not in seen:
            seen.add(value)
            found.append(value)
    return found


def absent_walks(fragments, width, lengths, count, rng, absent_from):
    """Up to `count` distinct texts whose every `width`-byte window occurs in `fragments` and
    that occur in none of `absent_from`: random walks over the fragments' windows."""
    following, windows = {}, []
    for fragment in fragments:
        for i in range(len(fragment) - width + 1):
            window = fragment[i:i + width]
            windows.append(window)
            following.setdefault(window[:-1], set()).add(window[-1])
    following = {context: sorted(b) for context, b in following.items()}
    found, seen = [], set()
    for _ in range(count * 50):
        if len(found) == count:
            break
        text, target = rng.choice(windows), rng.choice(lengths)
        while len(text) < target and text[len(text) - width + 1:] in following:
            text += bytes([rng.choice(following[text[len(text) - width + 1:]])])
        if len(text) == target and text not in seen and not any(text in a for a in absent_from):
            seen.add(text)
            found.append(text)
    return found


# ---------------------------------------------------------------------------------------------
# Workloads

def colliding_chain(rng, length, slots):
    """`length` bytes of HIGH whose 4-byte windows are distinct and all collide."""
    def extend(chain, used):
        if len(chain) == length:
            return chain
        for b in rng.sample(HIGH, len(HIGH)):
            window = chain[-3:] + bytes([b])
            if window not in used and collides(window, slots):
                done = extend(chain + bytes([b]), used | {window})
                if done:
                    return done
        return None

    while True:
        start = bytes(rng.choices(HIGH, k=4))
        if collides(start, slots) and (chain := extend(start, {start})):
            return chain


def colliding_text(rng, slots, chain):
    """5 bytes of HIGH whose two windows collide, found nowhere in `chain` repeated."""
    while True:
        first = bytes(rng.choices(HIGH, k=4))
        if collides(first, slots):
            for b in rng.sample(HIGH, len(HIGH)):
                text = first + bytes([b])
                if collides(text[1:], slots) and text not in chain + chain:
                    return text


def collide(size, seed):
    rng = random.Random(f"adv/collide/{seed}")
    # Every text of 5-8 bytes of the chain, so that each window of the chain is a key whichever
    # window each text is filed under, and 2048 more texts that make the run long. All of them
    # are of HIGH bytes, two in a row, so none occurs in the prose.
    inside = [(length, at) for length in range(5, 9) for at in range(254 - length + 1)]
    slots = table_slots_for(len(inside) + 2048)
    chain = colliding_chain(rng, 254, slots)
    searches = [chain[at:at + length] for length, at in inside]
    searches += distinct(lambda: colliding_text(rng, slots, chain), 2048)
    rng.shuffle(searches)
    trigger = gen_workload.sjis("記号")
    pairs = [(s, b"x") for s in searches]
    # The last pair's text holds DEL, which no other text holds: it is never found.
    pairs += [(trigger, chain), (b"\x7fnone", b"x")]

    def after_every_character(sentence):
        return b"".join(c + trigger for c in dense_lists.sjis_chars(sentence))

    return prose(size, seed, after_every_character), pairs


def insert254(size, seed):
    rng = random.Random(f"adv/insert254/{seed}")
    words = [b"".join(rng.choices(gen_workload.KATAKANA, k=rng.randint(2, 3))) for _ in range(10)]
    text = b""
    while len(text) < 254:
        text += rng.choice(words)
    text = text[:254]
    stream = text + text  # what a line of the search byte becomes
    keyed = absent_walks([text], 2, [3], 200, rng, [stream])
    keyed += absent_walks([text], 4, [5, 6, 7, 8, 10, 12], 400, rng, [stream])
    rng.shuffle(keyed)
    pairs = [(k, b"?") for k in keyed] + [(b"-", text)]
    # Short lines keep the plain algorithm's cost, the square of the grown line, low.
    return lines_of(rng, size, lambda r: b"-" * r.randint(1, 200)), pairs


def cascade(size, seed):
    rng = random.Random(f"adv/cascade/{seed}")

    def term():  # 40-127 kanji, one of them one the prose never holds
        chars = rng.choices(gen_workload.KANJI, k=rng.randint(40, 127))
        chars[rng.randrange(len(chars))] = rng.choice(gen_workload.RESERVED_KANJI)
        return b"".join(chars)

    terms = distinct(term, 1001)
    pairs = [(terms[i], terms[i + 1]) for i in range(1000)]
    return prose(size, seed, lambda s: terms[0] + s), pairs


def rotate(size, seed):
    printable = range(0x21, 0x7F)
    one_round = [(bytes([c]), bytes([c + 1 if c < 0x7E else 0x21])) for c in reversed(printable)]
    return gen_workload.generate_text("ascii", size, seed), one_round * 20


def repeat(size, seed):
    rng = random.Random(f"adv/repeat/{seed}")
    # "baaaa": its windows "baaa" and "aaaa" stand in every line, the text never; the line is
    # full of its last byte, the one a search may look for first.
    return lines_of(rng, size, lambda r: b"baaa-" + b"a" * r.randint(20, 150)), [
        (b"baaaa", b"X")] * 500


def flood(size, seed):
    rng = random.Random(f"adv/flood/{seed}")
    tokens = sorted(distinct(lambda: bytes(rng.choices(b"ab", k=7)), 120))
    searches = absent_walks(tokens, 4, list(range(5, 13)), 3000, rng, tokens)
    assert len(searches) == 3000
    # Every line holds every token: every key, and no search text, which is longer than a
    # token or found in none.
    return lines_of(rng, size, lambda r: b" ".join(r.sample(tokens, len(tokens)))), [
        (s, b"Z") for s in searches]


def chain(size, seed):
    rng = random.Random(f"adv/chain/{seed}")
    # "k" starts every text and no text holds it elsewhere: a text is found only where one
    # was put, never across two.
    texts = [b"k%03d" % i for i in range(251)]
    pairs = [(texts[i], texts[i + 1]) for i in range(250)]
    return lines_of(rng, size, lambda r: texts[0] * r.randint(5, 255)), pairs


def binary_text(rng):
    """4 random bytes, none of 00, 0A, 0D, 1A, that equal none of their own rotations: in a
    line of them repeated, the text is found only where one was put."""
    allowed = bytes(b for b in range(256) if b not in b"\x00\n\r\x1a")
    while True:
        text = bytes(rng.choices(allowed, k=4))
        if all(text[k:] + text[:k] != text for k in (1, 2, 3)):
            return text


def chain_binary(size, seed):
    rng = random.Random(f"adv/chain-binary/{seed}")
    texts = distinct(lambda: binary_text(rng), 251)
    pairs = [(texts[i], texts[i + 1]) for i in range(250)]
    # 1022 bytes and the line end: every line a full piece of 1023 bytes.
    line = (texts[0] * 256)[:1022]
    return lines_of(rng, size, lambda r: line), pairs


def rotation(size, seed):
    rng = random.Random(f"adv/rotation/{seed}")
    trails = gen_workload.TRAILS
    # Last byte first, so that each byte moves on once (the last one twice).
    pairs = [(bytes([trails[i]]), bytes([trails[(i + 1) % len(trails)]]))
             for i in reversed(range(len(trails)))]
    return lines_of(rng, size, lambda r: bytes(r.choices(trails, k=r.randint(20, 1000)))), pairs


GROWTH_UNITS = 30
GROWTH_UNIT_PAIRS = 9


def growth_units(size, seed):
    rng = random.Random(f"adv/growth-units/{seed}")
    lower = b"abcdefghijklmnopqrstuvwxyz"
    inserted = bytes(rng.choices(lower, k=254))
    marks = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"  # never in an inserted text
    pairs = [(b"-", inserted)]
    for unit in range(GROWTH_UNITS):
        searches = [marks[(GROWTH_UNIT_PAIRS * unit + k) % len(marks)]
                    for k in range(GROWTH_UNIT_PAIRS)]
        following = marks[GROWTH_UNIT_PAIRS * (unit + 1) % len(marks)]
        # The first pair hands the line's one mark on to the next unit (so that the units
        # stay apart), the last may grow by 253 bytes, the others change a byte for a byte.
        pairs.append((bytes([searches[0]]), bytes(rng.choices(lower, k=8)) + bytes([following])))
        pairs += [(bytes([b]), bytes([rng.choice(lower)])) for b in searches[1:-1]]
        pairs.append((bytes([searches[-1]]), bytes(rng.choices(lower, k=254))))
    # The plain algorithm's cost per line is the grown line times the pairs: a few lines do.
    return lines_of(rng, size,
                    lambda r: b"-" * r.randint(560, 700) + bytes(r.sample(marks, len(marks)))), pairs
