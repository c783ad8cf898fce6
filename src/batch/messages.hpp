// What the tool says on standard output, as Shift_JIS bytes; each ends in a newline
// byte that the console writer turns into CR LF.
#pragma once

#include <string>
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

// "ファイル[name]が見つかりません"
std::string not_found(std::string_view name);
// "ファイル[name]は出力先と同じファイルです"
std::string same_as_output(std::string_view name);
// "ファイル[name]に書き込めません"
std::string cannot_write(std::string_view name);
// "ファイル[name]が読み込めません"
std::string cannot_read(std::string_view name);

}  // namespace okikae::messages
