"""The two normalisation lists Japanese users run most, and the conversions that make prose
for them: Latin letters and digits typed full-width, and katakana typed half-width.

Both lists are Shift_JIS (code page 932), taken from python3's cp932 codec:

  fullwidth-62  Ａ→A … Ｚ→Z, ａ→a … ｚ→z, ０→0 … ９→9: 62 pairs, 2 bytes to 1.
  halfkana      the voiced and semi-voiced pairs first (ｶﾞ→ガ, ﾊﾟ→パ, …: 2 bytes to 2), then
                the 63 single half-width characters ｡｢｣､･ｦ…ﾝﾞﾟ (1 byte to 2).

Matching is by bytes, as in every program measured: a single half-width byte 0xA1-0xDF is
also found as the trail byte of a kanji or hiragana, so the half-width list rewrites far more
than the katakana alone.
"""

import unicodedata

CP932 = "cp932"

DIGITS = "0123456789"
UPPER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
LOWER = "abcdefghijklmnopqrstuvwxyz"


def _fullwidth(char):
    """The full-width form of an ASCII letter or digit (U+FF10-U+FF5A)."""
    return chr(ord(char) - 0x21 + 0xFF01)


def fullwidth_pairs():
    """(search, replacement) bytes: Ａ→A … Ｚ→Z, ａ→a … ｚ→z, ０→0 … ９→9."""
    return [(_fullwidth(c).encode(CP932), c.encode(CP932)) for c in UPPER + LOWER + DIGITS]


def _full_form(halfwidth):
    """The full-width katakana or punctuation that half-width text stands for. The two sound
    marks fold to combining characters, which code page 932 lacks; their spacing forms ゛ and
    ゜ are what a lone mark is written as."""
    text = unicodedata.normalize("NFKC", halfwidth)
    return {"\u3099": "\u309b", "\u309a": "\u309c"}.get(text, text)


HALFWIDTH_SINGLES = [bytes([b]).decode(CP932) for b in range(0xA1, 0xE0)]  # ｡ … ﾟ, 63
SOUND_MARKS = ("\uff9e", "\uff9f")  # ﾞ ﾟ


def _voiced_forms():
    """[(half-width base and mark, full-width character)] for the combinations that compose
    into one character of code page 932 (ｶﾞ→ガ, ﾊﾟ→パ, ｳﾞ→ヴ, …), in byte order."""
    forms = []
    for base in HALFWIDTH_SINGLES:
        for mark in SOUND_MARKS:
            full = unicodedata.normalize("NFKC", base + mark)
            if len(full) != 1:
                continue
            try:
                full.encode(CP932)
            except UnicodeEncodeError:
                continue  # ヷ and ヺ have no code in cp932
            forms.append((base + mark, full))
    return forms


def halfkana_pairs():
    """(search, replacement) bytes: the 26 voiced and semi-voiced pairs, then the 63 singles."""
    pairs = [(h.encode(CP932), f.encode(CP932)) for h, f in _voiced_forms()]
    pairs += [(h.encode(CP932), _full_form(h).encode(CP932)) for h in HALFWIDTH_SINGLES]
    for search, replacement in pairs:
        assert len(replacement) == 2, (search, replacement)
    return pairs


# Full-width katakana (and ー・) to the half-width bytes a user would have typed instead.
_TO_HALFWIDTH = {f: h for h, f in _voiced_forms()}
_TO_HALFWIDTH.update({_full_form(h): h for h in HALFWIDTH_SINGLES
                      if unicodedata.name(_full_form(h)).startswith("KATAKANA")})


def sjis_chars(text):
    """The characters of Shift_JIS bytes: a lead byte (0x81-0x9F, 0xE0-0xFC) and the byte after
    it, or one byte."""
    i = 0
    while i < len(text):
        step = 2 if (0x81 <= text[i] <= 0x9F or 0xE0 <= text[i] <= 0xFC) else 1
        yield text[i:i + step]
        i += step


def to_fullwidth_alnum(text):
    """Shift_JIS bytes with every ASCII letter and digit typed full-width."""
    out = []
    for char in sjis_chars(text):
        if len(char) == 1 and chr(char[0]).isalnum() and char[0] < 0x80:
            char = _fullwidth(chr(char[0])).encode(CP932)
        out.append(char)
    return b"".join(out)


def to_halfwidth_kana(text):
    """Shift_JIS bytes with every katakana that has a half-width form typed half-width."""
    out = []
    for char in sjis_chars(text):
        if len(char) == 2:
            half = _TO_HALFWIDTH.get(char.decode(CP932, errors="ignore"))
            if half is not None:
                char = half.encode(CP932)
        out.append(char)
    return b"".join(out)
