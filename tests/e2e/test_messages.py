"""The console texts of src/batch/messages.hpp: each constant's bytes are the code page 932
encoding of the text its comment quotes, so what the console shows is what the source says
and the guide quotes."""

import os
import re

import pytest

from conftest import ROOT

MESSAGES = os.path.join(ROOT, "src", "batch", "messages.hpp")

# A constant with the quoted text of the comment just above it, and its string literals.
CONSTANT = re.compile(
    r'^// "(?P<text>[^"]+)"[^\n]*\n(?://[^\n]*\n)*'
    r'inline constexpr std::string_view (?P<name>k\w+) =\s*(?P<literals>(?:"(?:[^"\\]|\\.)*"\s*)+);',
    re.M)


def literal_bytes(literals):
    """The bytes of adjacent C++ string literals that use only \\xHH, \\n and plain ASCII."""
    out = bytearray()
    for body in re.findall(r'"((?:[^"\\]|\\.)*)"', literals):
        for escape, plain in re.findall(r'(\\x[0-9A-Fa-f]{2}|\\n)|([^\\])', body):
            if escape == "\\n":
                out += b"\n"
            elif escape:
                out.append(int(escape[2:], 16))
            else:
                out += plain.encode("ascii")
    return bytes(out)


def constants():
    source = open(MESSAGES, encoding="utf-8").read()
    return {m["name"]: (m["text"], literal_bytes(m["literals"])) for m in CONSTANT.finditer(source)}


def test_every_constant_is_read():
    # Every constant of the file is seen by the pattern, so the check below misses none.
    source = open(MESSAGES, encoding="utf-8").read()
    declared = re.findall(r"inline constexpr std::string_view (k\w+)", source)
    assert sorted(declared) == sorted(constants())


@pytest.mark.parametrize("name", sorted(constants()))
def test_bytes_are_the_quoted_text_in_code_page_932(name):
    text, data = constants()[name]
    assert data.removesuffix(b"\n") == text.encode("cp932")
    assert b"\n" not in data.removesuffix(b"\n")


def test_the_waiting_line():
    assert constants()["kPressEnterToClose"] == (
        "終了しました。Enter キーを押すと閉じます。",
        "終了しました。Enter キーを押すと閉じます。\n".encode("cp932"))
