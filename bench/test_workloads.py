#!/usr/bin/env python3
"""Checks that the workloads have the shapes they are named for: the benchmark measures nothing
useful if, say, the colliding keys stop colliding or the short lines hold a search text each."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import adversarial  # noqa: E402
import dense_lists  # noqa: E402
import streamed  # noqa: E402
import workloads  # noqa: E402

SIZE = 1 << 16
CRLF = b"\r\n"


def built(name, seed=1, size=SIZE):
    """(input bytes, pairs) of a named workload."""
    chunks, pair_list = workloads.WORKLOADS[name].build(size, seed)
    return b"".join(chunks), pair_list


def lines(text):
    assert text.endswith(CRLF)
    return text[:-2].split(CRLF)


def windows(text, width=4):
    return {text[i:i + width] for i in range(len(text) - width + 1)}


def slots_used(keys):
    """The distinct table slots that `keys` fall into."""
    return {adversarial.probe_start(key) for key in keys}


class OrderWorkloads(unittest.TestCase):
    def test_addresses_share_a_long_start_and_the_dense_half_cites_them(self):
        sparse_first, pair_list = built("order-url-sparse-dense")
        dense_first, _ = built("order-url-dense-sparse")
        self.assertEqual(sorted(lines(sparse_first)), sorted(lines(dense_first)))
        searches = [s for s, _ in pair_list]
        self.assertEqual(len(set(searches)), 10_000)
        self.assertEqual(len({s[:44] for s in searches}), 1)
        every = lines(sparse_first)
        first, last = every[:len(every) // 4], every[-len(every) // 4:]
        self.assertFalse(any(b"https://" in line for line in first))
        self.assertTrue(all(b"https://" in line for line in last))
        self.assertLessEqual(max(len(line) for line in every), 1022)

    def test_halves_swap_and_only_one_holds_search_texts(self):
        sparse_first, pair_list = built("order-sparse-dense")
        dense_first, _ = built("order-dense-sparse")
        self.assertEqual(sorted(lines(sparse_first)), sorted(lines(dense_first)))
        searches = [s for s, _ in pair_list]
        every = lines(sparse_first)

        def found_per_byte(part):
            found = sum(line.count(s) for line in part for s in searches)
            return found / max(1, sum(len(line) for line in part))
        # The first quarter is prose with a search text now and then (about one in 200
        # bytes), the last is full-width text where they stand close together (one in 2).
        self.assertLess(found_per_byte(every[:len(every) // 4]), 0.02)
        self.assertGreater(found_per_byte(every[-len(every) // 4:]), 0.3)


class ShortLines(unittest.TestCase):
    def test_lines_of_20_to_60_bytes_half_without_a_search_text(self):
        text, pairs = built("short-300", size=1 << 18)
        self.assertEqual(pairs, built("prose-300")[1])
        searches = [s for s, _ in pairs]
        every = lines(text)
        self.assertTrue(all(20 <= len(line) <= 60 for line in every))
        without = sum(not any(s in line for s in searches) for line in every)
        self.assertAlmostEqual(without / len(every), 0.5, delta=0.05)
        # Whole characters only: no line ends on the lead byte of a double-byte one.
        self.assertTrue(all(len(c) == 2 or c[0] < 0x80 for line in every
                            for c in [list(dense_lists.sjis_chars(line))[-1]]))
        self.assertGreater(len(set(every)), len(every) // 4)
        self.assertLessEqual(len(text), 1 << 18)
        self.assertGreater(len(text), (1 << 18) - 64)


class EveryWorkload(unittest.TestCase):
    def test_seeded_and_deterministic(self):
        for name in workloads.in_set("dense") + workloads.in_set("adversarial"):
            with self.subTest(name):
                self.assertEqual(built(name), built(name))
                self.assertNotEqual(built(name)[0], built(name, seed=2)[0])

    def test_lines_are_single_pieces_and_texts_are_clean(self):
        for name in workloads.in_set("dense") + workloads.in_set("adversarial"):
            with self.subTest(name):
                text, pairs = built(name)
                self.assertLessEqual(max(len(line) for line in lines(text)), 1022)
                self.assertNotIn(b"\x1a", text)
                self.assertNotIn(b"\0", text)
                self.assertEqual(text.count(b"\n"), text.count(CRLF))
                for search, replacement in pairs:
                    self.assertTrue(0 < len(search) <= 254 and len(replacement) <= 254)
                    self.assertFalse(set(search + replacement) & set(b"\r\n\x1a\0"))


class DenseLists(unittest.TestCase):
    def test_fullwidth_pairs(self):
        pairs = dense_lists.fullwidth_pairs()
        self.assertEqual(len(pairs), 62)
        self.assertEqual(pairs[0], ("Ａ".encode("cp932"), b"A"))
        self.assertEqual(pairs[-1], ("９".encode("cp932"), b"9"))
        self.assertTrue(all(len(s) == 2 and len(r) == 1 for s, r in pairs))

    def test_halfkana_pairs_voiced_first(self):
        pairs = [(s.decode("cp932"), r.decode("cp932")) for s, r in dense_lists.halfkana_pairs()]
        self.assertEqual(len(pairs), 26 + 63)
        self.assertIn(("ｶﾞ", "ガ"), pairs[:26])
        self.assertIn(("ﾊﾟ", "パ"), pairs[:26])
        self.assertEqual(pairs[26], ("｡", "。"))
        self.assertEqual(pairs[-2:], [("ﾞ", "゛"), ("ﾟ", "゜")])

    def test_most_lines_match_many_pairs(self):
        for name in ("fullwidth-62", "halfkana"):
            with self.subTest(name):
                text, pairs = built(name)
                matched = [sum(s in line for s, _ in pairs) for line in lines(text)]
                self.assertGreater(sum(m >= 5 for m in matched), len(matched) * 0.6)


class Adversarial(unittest.TestCase):
    def test_collision_keys_crowd_into_a_32nd_of_the_slots(self):
        text, pairs = built("adv-collide")
        colliding = [s for s, _ in pairs[:-2]]
        self.assertTrue(all(len(s) >= 5 for s in colliding))
        self.assertTrue(all(adversarial.collides(w) for s in colliding for w in windows(s)))
        # Whichever window each text is filed under, the keys share few slots.
        for pick in (0, -1):
            keys = {sorted(windows(s))[pick] for s in colliding}
            self.assertLessEqual(len(slots_used(keys)), adversarial.SLOTS // 32)
        self.assertTrue(all(s not in text for s in colliding))

    def test_collision_inserted_text_is_made_of_keys(self):
        _, pairs = built("adv-collide")
        colliding = [s for s, _ in pairs[:-2]]
        inserted = pairs[-2][1]
        self.assertEqual(len(inserted), 254)
        # Every window of it is a window of some text, in the run.
        keys = set().union(*(windows(s) for s in colliding))
        self.assertLessEqual(windows(inserted), keys)

    def test_insert254_keys_occur_in_the_inserted_text_texts_never(self):
        text, pairs = built("adv-insert254")
        search, inserted = pairs[-1]
        self.assertEqual((len(search), len(inserted)), (1, 254))
        self.assertTrue(all(set(line) == {search[0]} for line in lines(text)))
        for s, _ in pairs[:-1]:
            width = 2 if len(s) < 4 else 4
            self.assertLessEqual(windows(s, width), windows(inserted, width))
            self.assertNotIn(s, inserted + inserted)

    def test_cascade_links_every_pair_to_the_next(self):
        text, pairs = built("adv-cascade")
        self.assertEqual(len(pairs), 1000)
        self.assertTrue(all(pairs[i][1] == pairs[i + 1][0] for i in range(999)))
        # Every line but the empty ones and the headings (a word) starts with K(0).
        self.assertTrue(all(line.startswith(pairs[0][0]) for line in lines(text)
                            if len(line) > 20))
        self.assertTrue(all(s not in text for s, _ in pairs[1:]))

    def test_rotation_moves_every_printable_byte(self):
        _, pairs = built("adv-rotate")
        self.assertEqual(len(pairs), 94 * 20)
        self.assertEqual({s for s, _ in pairs}, {bytes([c]) for c in range(0x21, 0x7F)})
        self.assertTrue(all(r[0] == (s[0] - 0x21 + 1) % 94 + 0x21 for s, r in pairs))

    def test_repeat_and_flood_keys_in_every_line_texts_never(self):
        for name, count in (("adv-repeat", 500), ("adv-flood", 3000)):
            with self.subTest(name):
                text, pairs = built(name)
                self.assertEqual(len(pairs), count)
                searches = {s for s, _ in pairs}
                for line in lines(text)[:50]:
                    present = windows(line)
                    self.assertTrue(all(windows(s) <= present for s in searches))
                self.assertTrue(all(s not in text for s in searches))


class RewriteMostOfEveryPiece(unittest.TestCase):
    def test_chain_rewrites_every_text_with_one_of_the_same_length(self):
        text, pairs = built("chain-250")
        self.assertEqual(len(pairs), 250)
        self.assertTrue(all(len(s) == len(r) == 4 and r == pairs[i + 1][0]
                            for i, (s, r) in enumerate(pairs[:-1])))
        self.assertTrue(all(line and not line.replace(pairs[0][0], b"") for line in lines(text)))

    def test_binary_chain_over_full_pieces(self):
        text, pairs = built("chain-binary-250")
        self.assertEqual(len(pairs), 250)
        texts = [s for s, _ in pairs] + [pairs[-1][1]]
        self.assertEqual(len(set(texts)), 251)
        self.assertTrue(all(r == pairs[i + 1][0] for i, (_, r) in enumerate(pairs[:-1])))
        for t in texts:
            self.assertEqual(len(t), 4)
            self.assertFalse(set(t) & set(b"\x00\n\r\x1a"))
            # Found in a line of itself only where it was put.
            self.assertEqual((t * 3).find(t, 1), 4)
        # Each line is K0 alone, 1022 bytes and its line end: a full piece of 1023.
        self.assertTrue(all(line == (texts[0] * 256)[:1022] for line in lines(text)))
        # Random bytes, not printable texts: most of the 256 byte values are used.
        self.assertGreater(len(set(b"".join(texts))), 200)

    def test_rotation_moves_every_trail_byte(self):
        text, pairs = built("rotation-188")
        self.assertEqual(len(pairs), 188)
        self.assertEqual({s for s, _ in pairs}, {r for _, r in pairs})
        self.assertLessEqual(set(text) - set(CRLF), {s[0] for s, _ in pairs})

    def test_growth_units_follow_one_another_on_grown_lines(self):
        text, pairs = built("growth-units")
        (grow, inserted), rest = pairs[0], pairs[1:]
        self.assertEqual((len(grow), len(inserted)), (1, 254))
        self.assertTrue(all(line.count(grow) >= 560 for line in lines(text)))
        units = [rest[i:i + adversarial.GROWTH_UNIT_PAIRS]
                 for i in range(0, len(rest), adversarial.GROWTH_UNIT_PAIRS)]
        for unit, following in zip(units, units[1:]):
            self.assertTrue(all(len(s) == 1 for s, _ in unit))
            self.assertEqual(max(len(r) for _, r in unit), 254)
            self.assertTrue(unit[0][1].endswith(following[0][0]))

    def test_wholly_fullwidth_text_is_mostly_search_texts(self):
        text, pairs = built("fullwidth-whole")
        found = sum(len(s) * text.count(s) for s, _ in pairs)
        self.assertGreater(found, 0.8 * len(text))


class StreamedGrowth(unittest.TestCase):
    def test_growing_pairs_after_the_held_ones_and_alone(self):
        text, streamed_pairs = built("growth-streamed")
        held_text, held_pairs = built("growth-held")
        self.assertEqual(text, held_text)
        self.assertEqual(held_pairs, [(b"x", b"y" * 110), (b"y", b"zz")])
        self.assertEqual(streamed_pairs[-2:], held_pairs)
        never = streamed_pairs[:-2]
        self.assertEqual(len(never), 131_072)
        self.assertEqual(len({s for s, _ in never}), len(never))
        self.assertEqual(set(lines(text)), {b"x abcdefg"})
        # Neither the lines nor what the growing pairs make of them hold a search text of the
        # held pairs: each holds a digit, which they lack.
        grown = b"z" * 220 + b" abcdefg"
        self.assertTrue(all(set(s) & set(b"0123456789") for s, _ in never))
        self.assertFalse(set(text + grown + b"".join(r for _, r in held_pairs))
                         & set(b"0123456789"))
        self.assertEqual(streamed.MOST_HELD_PAIRS, len(never))


if __name__ == "__main__":
    unittest.main()
