"""The tool's console messages as the Shift_JIS bytes it writes. "%s" stands for a file name;
every newline byte goes out as CR LF on standard output like in every file."""

PROMPT_FORMAT = bytes.fromhex(  # ファイル名を入れてください\n
    "83 74 83 40 83 43 83 8B 96 BC 82 F0 93 FC 82 EA 82 C4 82 AD 82 BE 82 B3 82 A2 0A")
NOT_FOUND_FORMAT = bytes.fromhex(  # ファイル[%s]が見つかりません\n
    "83 74 83 40 83 43 83 8B 5B 25 73 5D 82 AA 8C A9 82 C2 82 A9 82 E8 82 DC 82 B9 82 F1 0A")
TOO_LONG_FORMAT = bytes.fromhex(  # 置換後の行が長すぎます\n
    "92 75 8A B7 8C E3 82 CC 8D 73 82 AA 92 B7 82 B7 82 AC 82 DC 82 B7 0A")
SAME_FILE_FORMAT = bytes.fromhex(  # ファイル[%s]は出力先と同じファイルです\n
    "83 74 83 40 83 43 83 8B 5B 25 73 5D 82 CD 8F 6F 97 CD 90 E6 82 C6 93 AF 82 B6"
    " 83 74 83 40 83 43 83 8B 82 C5 82 B7 0A")
CANNOT_WRITE_FORMAT = bytes.fromhex(  # ファイル[%s]に書き込めません\n
    "83 74 83 40 83 43 83 8B 5B 25 73 5D 82 C9 8F 91 82 AB 8D 9E 82 DF 82 DC 82 B9 82 F1 0A")
CANNOT_READ_FORMAT = bytes.fromhex(  # ファイル[%s]が読み込めません\n
    "83 74 83 40 83 43 83 8B 5B 25 73 5D 82 AA 93 C7 82 DD 8D 9E 82 DF 82 DC 82 B9 82 F1 0A")
OUT_OF_MEMORY_FORMAT = bytes.fromhex(  # メモリが足りません\n
    "83 81 83 82 83 8A 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1 0A")


def message(fmt, name=b""):
    """The bytes the tool writes for a message format and a file name."""
    return fmt.replace(b"\n", b"\r\n").replace(b"%s", name)


PROMPT = message(PROMPT_FORMAT)
