#include "batch/piece_texts.hpp"

#include <cstring>
#include <utility>

namespace okikae {
namespace {

// Room given to a text moved into the store: its length and a quarter, so that a text that
// keeps growing by a few bytes moves a few times, not at every change.
std::size_t room_for_text(std::size_t length) { return length + length / 4 + 8; }

}  // namespace

void PieceTexts::take(std::vector<std::string_view> texts) {
  views_ = std::move(texts);
  room_.assign(views_.size(), 0);
  blocks_.clear();
  free_ = nullptr;
  free_bytes_ = owned_ = used_ = gathers_ = 0;
}

void PieceTexts::assign(std::size_t i, std::string_view text) {
  if (text.empty()) {  // kept where it is: no byte to write, and no room needed
    views_[i] = std::string_view(views_[i].data(), 0);
    return;
  }
  if (text.size() > room_[i]) {
    if (worth_gathering()) gather();
    const std::size_t room = room_for_text(text.size());
    char* at = room_for(room);  // before the old room is given up, in case it is refused
    release(i);
    room_[i] = static_cast<std::uint32_t>(room);
    used_ += room;
    views_[i] = std::string_view(at, 0);
  }
  // The view's bytes are the store's own, allocated writable.
  char* at = const_cast<char*>(views_[i].data());
  std::memcpy(at, text.data(), text.size());
  views_[i] = std::string_view(at, text.size());
}

void PieceTexts::release(std::size_t i) {
  used_ -= room_[i];
  room_[i] = 0;
  views_[i] = {};
}

char* PieceTexts::room_for(std::size_t bytes) {
  if (bytes > kBlockBytes / 4) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    owned_ += bytes;
    return blocks_.back().get();
  }
  if (bytes > free_bytes_) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
    owned_ += kBlockBytes;
    free_ = blocks_.back().get();
    free_bytes_ = kBlockBytes;
  }
  char* at = free_;
  free_ += bytes;
  free_bytes_ -= bytes;
  return at;
}

void PieceTexts::gather() {
  // Taken before anything changes, so that a refused allocation leaves the store as it was.
  auto block = std::make_unique_for_overwrite<char[]>(used_);
  char* next = block.get();
  for (std::size_t i = 0; i < views_.size(); ++i) {
    if (room_[i] == 0) continue;
    std::memcpy(next, views_[i].data(), views_[i].size());
    views_[i] = std::string_view(next, views_[i].size());
    next += room_[i];
  }
  blocks_.clear();
  blocks_.push_back(std::move(block));
  owned_ = used_;
  free_ = nullptr;
  free_bytes_ = 0;
  ++gathers_;
}

}  // namespace okikae
