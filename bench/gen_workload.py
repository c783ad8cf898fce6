"""The generated texts and pair lists of the benchmark workloads (workloads.py declares them),
and the building blocks the adversarial ones use (adversarial.py).

Everything is drawn from one seeded generator, so the same arguments always give the same
bytes. Texts (`generate_text`):

  prose  Shift_JIS Japanese-like prose (hiragana, katakana, kanji, full-width and ASCII
         punctuation, ASCII words and numbers); lines mostly 20-200 bytes, all of them short
         enough to be one piece (at most 1022 bytes before the line end).
  long   the same words in lines of 3-9 KB, which okikae rewrites in pieces of 1023 bytes.
  ascii  English-like ASCII prose, lines mostly 20-200 bytes.
  fullwidth  Japanese technical prose (lines as in prose) rich in Latin terms, numbers and
         units, its Latin letters and digits typed full-width.
  halfkana   prose whose katakana (and ー・) were typed half-width.

`short_lines` makes prose in lines of 20-60 bytes, half of them without a search text.

Every line ends with CR LF. Pair lists (`generate_pairs`) of a count: 0 (an empty
reference.r), 300 (search texts taken from the words and phrases the text is made of, so
nearly all occur) or 3000 (300 of those, shuffled among 2700 terms of the same kind built so
that they never occur), or any other count with the same one-in-ten mix as 3000. Replacement
texts are words of the same kind, some shorter and some longer than their search texts. No
text holds CR, LF, Ctrl-Z or a zero byte, and none is longer than 254 bytes.
"""

import bisect
import random
import re

import dense_lists

KINDS = ("prose", "long", "ascii", "fullwidth", "halfkana")
CRLF = b"\r\n"

# ---------------------------------------------------------------------------------------------
# Shift_JIS building blocks

# Trail bytes of a double-byte character: 0x40-0x7E and 0x80-0xFC.
TRAILS = [t for t in range(0x40, 0xFD) if t != 0x7F]

# Hiragana ぁ-ん: lead 0x82, trail 0x9F-0xF1.
HIRAGANA = [bytes([0x82, t]) for t in range(0x9F, 0xF2)]
# Katakana ァ-ヶ: lead 0x83, trail 0x40-0x96 without 0x7F.
KATAKANA = [bytes([0x83, t]) for t in range(0x40, 0x97) if t != 0x7F]
# Level-1 kanji with leads 0x89-0x97, every trail assigned. The text uses only these.
KANJI = [bytes([lead, t]) for lead in range(0x89, 0x98) for t in TRAILS]
# Level-2 kanji with leads 0xE0-0xE9 and trails 0xA0-0xFC, kept out of the text. A byte of
# 0xE0-0xE9 followed by a byte of 0xA0-0xFC never appears in the text (there its bytes
# 0xE0-0xE9 are trails, and every byte that may follow a character is a lead of 0x81-0x97 or
# ASCII), so a term that holds one of these kanji never occurs in it.
RESERVED_KANJI = [bytes([lead, t]) for lead in range(0xE0, 0xEA) for t in range(0xA0, 0xFD)]

def sjis(text):
    return text.encode("shift_jis")

PARTICLES = [sjis(p) for p in "は が を に の で と も へ から まで より や か ね よ".split()]
ENDINGS = [sjis(e) for e in (
    "です ます でした ました している していた される となる である だった "
    "ではない できる になった とする られる").split()]
FULLWIDTH_PUNCT = [sjis(p) for p in "、 、 、 ・ ー".split()]
SENTENCE_END = [sjis("。")] * 6 + [sjis("！"), sjis("？"), b".", b"!"]
QUOTES = [(sjis("「"), sjis("」")), (sjis("（"), sjis("）")), (b"(", b")"), (b"\"", b"\"")]
FULLWIDTH_DIGITS = [bytes([0x82, t]) for t in range(0x4F, 0x59)]

# ---------------------------------------------------------------------------------------------
# ASCII building blocks: words are made of these syllables only, so any term holding q, x, j or
# z never occurs in ASCII text.
ONSETS = "b c d f g h k l m n p r s t v w y th ch sh st tr pl gr br".split()
VOWELS = "a e i o u ea ou io ai".split()
CODAS = ["", "", "", "n", "r", "s", "t", "l", "nd", "st", "ng", "m"]
RARE_LETTERS = "qxjz"


class Vocabulary:
    """Words with Zipf-like weights, drawn by a seeded generator."""

    def __init__(self, rng, words):
        self.rng = rng
        self.words = words
        cumulative, total = [], 0.0
        for rank in range(len(words)):
            total += 1.0 / (rank + 8) ** 0.95
            cumulative.append(total)
        self.cumulative = cumulative
        self.total = total

    def pick(self):
        x = self.rng.random() * self.total
        return self.words[min(bisect.bisect_left(self.cumulative, x), len(self.words) - 1)]


def japanese_words(rng, count):
    """Distinct nouns: kanji compounds (2-4), katakana words (3-6), a few hiragana words."""
    words, seen = [], set()
    while len(words) < count:
        kind = rng.random()
        if kind < 0.62:
            word = b"".join(rng.choice(KANJI) for _ in range(rng.choice((2, 2, 2, 3, 4))))
        elif kind < 0.9:
            word = b"".join(rng.choice(KATAKANA) for _ in range(rng.randint(3, 6)))
        else:
            word = b"".join(rng.choice(HIRAGANA) for _ in range(rng.randint(2, 4)))
        if word not in seen:
            seen.add(word)
            words.append(word)
    return words


def ascii_words(rng, count, letters_ok=lambda w: True):
    words, seen = [], set()
    while len(words) < count:
        word = "".join(rng.choice(ONSETS) + rng.choice(VOWELS) for _ in range(rng.randint(1, 3)))
        word += rng.choice(CODAS)
        if 2 <= len(word) <= 12 and word not in seen and letters_ok(word):
            seen.add(word)
            words.append(word.encode("ascii"))
    return words


UNITS = [b"MB", b"GB", b"KB", b"ms", b"GHz", b"MHz", b"V", b"mm", b"kg", b"dpi", b"bps", b"px"]


def technical_terms(rng, count):
    """Latin terms of technical prose: acronyms, product-like names, identifiers, versions."""
    words = ascii_words(rng, count)
    terms = []
    for word in words:
        kind = rng.random()
        if kind < 0.35:
            terms.append(bytes(rng.choice(b"ABCDEFGHIJKLMNOPRSTUVWXYZ")
                               for _ in range(rng.randint(2, 5))))
        elif kind < 0.6:
            terms.append(word[:1].upper() + word[1:])
        elif kind < 0.8:
            terms.append(word)
        elif kind < 0.9:
            terms.append(word[:1].upper() + word[1:] + str(rng.randint(1, 99)).encode("ascii"))
        else:
            terms.append(b"Ver" + f"{rng.randint(1, 12)}.{rng.randint(0, 9)}".encode("ascii"))
    return terms


class TextModel:
    """Sentence and line shapes of one kind of text."""

    def __init__(self, rng, kind):
        self.rng = rng
        self.kind = kind
        if kind == "ascii":
            self.nouns = Vocabulary(rng, ascii_words(rng, 6000))
        else:
            self.nouns = Vocabulary(rng, japanese_words(rng, 8000))
            self.latin = Vocabulary(rng, ascii_words(rng, 400))
        # A phrase is a Latin word below the first bound of a draw, a number below the second,
        # a quoted noun below the third.
        if kind == "fullwidth":
            # Technical prose: a Latin term or a number in about half the phrases.
            self.latin = Vocabulary(rng, technical_terms(rng, 600))
            self.phrase_bounds = (0.34, 0.5, 0.54)
        else:
            self.phrase_bounds = (0.08, 0.12, 0.16)

    # -- sentences ---------------------------------------------------------------------------
    def japanese_sentence(self):
        rng, parts = self.rng, []
        latin_below, number_below, quote_below = self.phrase_bounds
        for _ in range(rng.randint(1, 4)):
            r = rng.random()
            if r < latin_below:
                parts.append(self.latin.pick())
                parts.append(b" " if rng.random() < 0.3 else b"")
            elif r < number_below:
                number = str(rng.randint(1, 2030))
                if self.kind == "fullwidth":
                    parts.append(number.encode("ascii") + rng.choice(UNITS + [b""] * 4))
                elif rng.random() < 0.5:
                    parts.append(number.encode("ascii"))
                else:
                    parts.append(b"".join(FULLWIDTH_DIGITS[int(d)] for d in number))
            elif r < quote_below:
                left, right = rng.choice(QUOTES)
                parts.append(left + self.nouns.pick() + right)
            else:
                parts.append(self.nouns.pick())
            parts.append(rng.choice(PARTICLES))
            if rng.random() < 0.25:
                parts.append(rng.choice(FULLWIDTH_PUNCT))
        parts.append(self.nouns.pick())
        parts.append(rng.choice(ENDINGS))
        parts.append(rng.choice(SENTENCE_END))
        return b"".join(parts)

    def ascii_sentence(self):
        rng = self.rng
        words = [self.nouns.pick() for _ in range(rng.randint(3, 14))]
        words[0] = words[0][:1].upper() + words[0][1:]
        out = []
        for i, word in enumerate(words):
            out.append(word)
            if i + 1 < len(words):
                r = rng.random()
                out.append(b", " if r < 0.08 else b"; " if r < 0.1 else b" ")
        if rng.random() < 0.05:
            out.append(b" " + str(rng.randint(1, 9999)).encode("ascii"))
        out.append(rng.choice((b".", b".", b".", b"!", b"?", b":")))
        return b"".join(out)

    def sentence(self):
        if self.kind == "ascii":
            return self.ascii_sentence()
        return self.typed(self.japanese_sentence())

    def typed(self, text):
        """`text` as this kind of text types it: full-width Latin letters and digits, or
        half-width katakana."""
        if self.kind == "fullwidth":
            return dense_lists.to_fullwidth_alnum(text)
        if self.kind == "halfkana":
            return dense_lists.to_halfwidth_kana(text)
        return text

    # -- lines --------------------------------------------------------------------------------
    def line_length(self):
        rng = self.rng
        if self.kind == "long":
            return rng.randint(3 * 1024, 9 * 1024)
        r = rng.random()
        if r < 0.04:
            return 0                       # an empty line now and then
        if r < 0.07:
            return rng.randint(1, 19)      # a heading
        if r < 0.97:
            return int(min(200, max(20, rng.lognormvariate(4.6, 0.5))))
        return rng.randint(200, 600)       # the odd long paragraph


def generate_text(kind, size, seed, decorate=None):
    """Yields chunks of the text; all of it is `size` bytes or a little less, cut at a line end.
    `decorate`, when given, turns each sentence of the pool into the one the text uses."""
    rng = random.Random(f"text/{kind}/{seed}")
    model = TextModel(rng, kind)
    # Lines are made of sentences from a pool, large enough for variety and no larger than a
    # small input needs.
    pool = [model.sentence() for _ in range(min(60000, max(2000, size // 64)))]
    if decorate is not None:
        pool = [decorate(s) for s in pool]
    separator = b" " if kind == "ascii" else b""
    # Prose lines stay one piece: at most 1022 bytes before the line end.
    cap = None if kind == "long" else 1022
    written, chunk = 0, []
    while True:
        target = model.line_length()
        line, length = [], 0
        while length < target:
            s = rng.choice(pool)
            if line and length + len(separator) + len(s) > target:
                break
            if line:
                line.append(separator)
                length += len(separator)
            line.append(s)
            length += len(s)
        text = b"".join(line)
        if target == 0:
            text = b""
        elif target < 20:
            text = model.typed(rng.choice(model.nouns.words[:200]))
        if cap is not None and len(text) > cap:
            text = text[:cap]
            # Never leave half a double-byte character at the end.
            text = trim_partial(text)
        line_bytes = text + CRLF
        if written + len(line_bytes) > size:
            break
        chunk.append(line_bytes)
        written += len(line_bytes)
        if len(chunk) >= 4096:
            yield b"".join(chunk)
            chunk = []
    if chunk:
        yield b"".join(chunk)


SHORT_LINE_BYTES = (20, 60)


def short_lines(size, seed, searches):
    """Yields chunks of prose in short lines, as manual pages and logs have them: 20-60 bytes
    before CR LF, half of them holding no text of `searches`, the other half at least one.
    About `size` bytes; the words are those of the prose text of the same seed."""
    rng = random.Random(f"text/prose/{seed}")
    model = TextModel(rng, "prose")  # the vocabulary generate_pairs("prose", seed) draws from
    shortest, longest = SHORT_LINE_BYTES
    # Two pools of lines, each large enough for variety and no larger than a small input needs.
    wanted = min(40000, max(1000, size // 256))
    pools = ([], [])  # without a search text, with one
    assert searches, "a line without a search text needs search texts"
    holds_one = re.compile(b"|".join(re.escape(s) for s in searches))
    while min(len(pool) for pool in pools) < wanted:
        target, line = rng.randint(shortest, longest), b""
        while len(line) < target:
            line += model.japanese_sentence()
        line = trim_partial(line[:target])
        if len(line) < shortest:
            continue
        pool = pools[holds_one.search(line) is not None]
        if len(pool) < wanted:
            pool.append(line)
    written, chunk = 0, []
    while True:
        line = rng.choice(pools[rng.random() < 0.5]) + CRLF
        if written + len(line) > size:
            break
        chunk.append(line)
        written += len(line)
        if len(chunk) >= 4096:
            yield b"".join(chunk)
            chunk = []
    if chunk:
        yield b"".join(chunk)


def wholly_fullwidth_text(size, seed):
    """Yields chunks of ASCII technical prose typed wholly full-width: every Latin letter and
    digit a double-byte character, so that most bytes belong to a search text of the
    full-width list. About `size` bytes, lines of at most 1022 bytes before CR LF."""
    written, out = 0, []
    for chunk in generate_text("ascii", size, seed):
        for line in chunk.split(CRLF)[:-1]:
            typed = trim_partial(dense_lists.to_fullwidth_alnum(line)[:1022]) + CRLF
            if written + len(typed) > size:
                yield b"".join(out)
                return
            out.append(typed)
            written += len(typed)
    yield b"".join(out)


# A list of links moved to a new site: every old address shares its first 44 bytes.
URL_PREFIX = b"https://docs.example.co.jp/manual/version-2/"
URL_COUNT = 10_000


def url_pairs():
    """URL_COUNT pairs, each an address under URL_PREFIX and its new address."""
    assert len(URL_PREFIX) == 44
    return [(URL_PREFIX + b"p%05d.html" % i, b"https://manual.example.jp/v3/p%05d.html" % i)
            for i in range(URL_COUNT)]


def url_lines(size, seed):
    """Yields chunks of Japanese lines each citing one or two addresses of url_pairs(), about
    `size` bytes."""
    rng = random.Random(seed)
    addresses = [s for s, _ in url_pairs()]
    words = japanese_words(rng, 200)
    written, out = 0, []
    while True:
        parts = [rng.choice(words) for _ in range(rng.randint(2, 6))]
        for _ in range(rng.randint(1, 2)):
            parts.insert(rng.randrange(len(parts) + 1), b" " + rng.choice(addresses) + b" ")
        line = b"".join(parts) + sjis("を参照。") + CRLF
        if written + len(line) > size:
            yield b"".join(out)
            return
        out.append(line)
        written += len(line)


def trim_partial(text):
    """`text` without a lead byte left alone at its end."""
    i = 0
    while i < len(text):
        b = text[i]
        if 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC:
            if i + 1 >= len(text):
                return text[:i]
            i += 2
        else:
            i += 1
    return text


# ---------------------------------------------------------------------------------------------
# Pair lists

def occurring_terms(kind, seed, count):
    """Search texts that the text generator uses (2-6 characters), frequent ones first."""
    rng = random.Random(f"text/{kind}/{seed}")
    model = TextModel(rng, kind)  # the same vocabulary the text was written from
    pick = random.Random(f"pairs/{kind}/{seed}")
    words = model.nouns.words
    terms, seen = [], set()
    rank = 0
    while len(terms) < count:
        word = words[rank % len(words)]
        rank += 1 if pick.random() < 0.7 else pick.randint(1, 6)
        if kind == "ascii":
            chars = len(word)
            if pick.random() < 0.15:
                word = word + b" " + words[pick.randint(0, 99)]   # a two-word phrase
            elif chars > 6:
                word = word[:pick.randint(2, 6)]
        else:
            chars = len(word) // 2
            if pick.random() < 0.25 and chars <= 5:
                word = word + pick.choice(PARTICLES)              # a phrase: noun and particle
        if word not in seen and len(word) >= 2:
            seen.add(word)
            terms.append(word)
    return terms


def absent_term(kind, rng):
    if kind == "ascii":
        word = ascii_words(rng, 1)[0]
        at = rng.randint(0, len(word))
        return word[:at] + rng.choice(RARE_LETTERS).encode("ascii") + word[at:]
    n = rng.randint(2, 6)
    chars = [rng.choice(KANJI + KATAKANA[:40]) for _ in range(n)]
    chars[rng.randrange(n)] = rng.choice(RESERVED_KANJI)
    return b"".join(chars)


def replacement_for(kind, search, rng, vocabulary):
    r = rng.random()
    if r < 0.3:                       # shorter: an abbreviation
        if kind == "ascii":
            return search[: max(1, len(search) // 2)]
        return search[: max(2, (len(search) // 4) * 2)]
    if r < 0.6:                       # longer: the term with a word in front
        return rng.choice(vocabulary) + search
    if r < 0.95:                      # another word
        return rng.choice(vocabulary)
    return b""                        # deleted


def generate_pairs(kind, seed, count):
    if count == 0:
        return []
    rng = random.Random(f"replacements/{kind}/{seed}/{count}")
    occurring = count if count <= 300 else max(1, count // 10)
    terms = occurring_terms(kind, seed, occurring)
    absent, seen = [], set(terms)
    while len(absent) < count - occurring:
        t = absent_term(kind, rng)
        if t not in seen:
            seen.add(t)
            absent.append(t)
    searches = terms + absent
    rng.shuffle(searches)
    vocabulary = TextModel(random.Random(f"text/{kind}/{seed}"), kind).nouns.words[:3000]
    pairs = []
    for s in searches:
        r = replacement_for(kind, s, rng, vocabulary)
        if r == s:
            r = s + s[:2]
        pairs.append((s[:254], r[:254]))
    return pairs
