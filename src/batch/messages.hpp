// What the tool says on standard output, as Shift_JIS bytes; each ends in a newline
// byte that the console writer turns into CR LF. A message about a file is kAboutFile,
// the file's name as typed, then one of the k...File endings.
#pragma once

#include <string_view>

namespace okikae::messages {

// "ファイル名を入れてください"
inline constexpr std::string_view kPrompt =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xF0\x93\xFC\x82\xEA\x82\xC4\x82\xAD\x82\xBE"
    "\x82\xB3\x82\xA2\n";

// "置換後の行が長すぎます"
inline constexpr std::string_view kPieceTooLong =
    "\x92\x75\x8A\xB7\x8C\xE3\x82\xCC\x8D\x73\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xDC\x82\xB7\n";

// "メモリが足りません"
inline constexpr std::string_view kOutOfMemory =
    "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";

// "ファイル[": the head of every message about a file.
inline constexpr std::string_view kAboutFile = "\x83\x74\x83\x40\x83\x43\x83\x8B[";

// "]が見つかりません"
inline constexpr std::string_view kNotFoundFile =
    "]\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";

// "]は出力先と同じファイルです"
inline constexpr std::string_view kSameAsOutputFile =
    "]\x82\xCD\x8F\x6F\x97\xCD\x90\xE6\x82\xC6\x93\xAF\x82\xB6\x83\x74\x83\x40\x83\x43\x83\x8B"
    "\x82\xC5\x82\xB7\n";

// "]に書き込めません"
inline constexpr std::string_view kCannotWriteFile =
    "]\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";

// "]が読み込めません"
inline constexpr std::string_view kCannotReadFile =
    "]\x82\xAA\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";

// "終了しました。Enter キーを押すと閉じます。": the last line of a run whose console window
// waits for Enter before it closes.
inline constexpr std::string_view kPressEnterToClose =
    "\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42"
    "Enter \x83\x4C\x81\x5B\x82\xF0\x89\x9F\x82\xB7\x82\xC6\x95\xC2\x82\xB6\x82\xDC\x82\xB7"
    "\x81\x42\n";

}  // namespace okikae::messages
