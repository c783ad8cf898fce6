// The texts of the pieces one thread rewrites against the streamed pairs. A piece's text is a
// view of the batch's input until a pair changes it; then it lives in blocks the store owns,
// with a little room to grow, so that a batch's texts cost about their bytes, not an
// allocation and a header each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace okikae {

class PieceTexts {
 public:
  // Forgets every text held and takes `texts`, views that stay valid while they are used.
  void take(std::vector<std::string_view> texts);

  std::size_t size() const { return views_.size(); }
  std::string_view operator[](std::size_t i) const { return views_[i]; }
  std::span<const std::string_view> all() const { return views_; }

  // Makes `text`, which must not lie in the store, the text of piece `i`. Invalidates the
  // views of other pieces' texts only when it gathers the owned texts into one block.
  void assign(std::size_t i, std::string_view text);

  // Empties piece `i`, giving its room up.
  void release(std::size_t i);

  // Bytes of the blocks the store owns; for tests only, which check that gathering frees.
  std::size_t owned_bytes_for_tests() const { return owned_; }
  // Times the owned texts were gathered into one block since `take`.
  std::size_t gathers() const { return gathers_; }

 private:
  // Owned bytes past which the texts are gathered: twice what they use, and a block.
  bool worth_gathering() const { return owned_ > 2 * used_ + kBlockBytes; }
  // Room for `bytes` in the blocks.
  char* room_for(std::size_t bytes);
  // Copies every owned text into one block of their rooms' size and frees the others.
  void gather();

  static constexpr std::size_t kBlockBytes = std::size_t{256} * 1024;

  std::vector<std::string_view> views_;          // per piece: its text now
  std::vector<std::uint32_t> room_;              // per piece: owned bytes at its view, 0: none
  std::vector<std::unique_ptr<char[]>> blocks_;  // what the owned texts live in
  char* free_ = nullptr;                         // the unused end of the last small block
  std::size_t free_bytes_ = 0;                   // its length
  std::size_t owned_ = 0;                        // bytes of all blocks
  std::size_t used_ = 0;                         // rooms of the pieces' owned texts
  std::size_t gathers_ = 0;
};

}  // namespace okikae
