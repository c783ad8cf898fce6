#include "substitute/replace_all.hpp"

#include <cassert>

#include "substitute/find_substring.hpp"
#include "substitute/same_bytes.hpp"

namespace okikae {
namespace {

constexpr std::size_t npos = std::string_view::npos;

}  // namespace

void give_back_if_large(std::string& buffer) {
  constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;
  if (buffer.capacity() > kKeptCapacity) std::string().swap(buffer);
}

ReplaceResult replace_all(std::string_view piece, std::string_view search,
                          std::string_view replacement, std::string& out, std::size_t limit,
                          ReplacementObserver* observer, FindBy by) {
  // An empty search text would be found everywhere forever; an identical pair changes nothing.
  if (search.empty() || search == replacement) return ReplaceResult::kUnchanged;
  SubstringFinder finder(search, by);
  std::size_t at = finder.find(piece);
  if (at == npos) return ReplaceResult::kUnchanged;

  std::size_t size = piece.size();  // an upper bound of the result's size
  if (replacement.size() > search.size()) {
    const std::size_t growth = replacement.size() - search.size();
    if (piece.size() > limit) return ReplaceResult::kTooLong;
    // Only when a piece full of occurrences could pass the limit are they counted first, so
    // that a result over the limit is refused before memory is taken.
    if (piece.size() / search.size() > (limit - piece.size()) / growth) {
      std::size_t count = 0;
      for (std::size_t next = at; next != npos; next = finder.find(piece, next + search.size()))
        ++count;
      if (count > (limit - piece.size()) / growth) return ReplaceResult::kTooLong;
      size += count * growth;
    } else {
      size += piece.size() / search.size() * growth;
    }
  }

  out.clear();
  out.reserve(size);
  std::size_t done = 0;  // bytes of `piece` already copied or replaced
  for (; at != npos; at = finder.find(piece, done)) {
    out.append(piece.substr(done, at - done));
    if (observer != nullptr) observer->replaced_at(out.size(), replacement.size());
    out.append(replacement);
    done = at + search.size();
  }
  out.append(piece.substr(done));
  return ReplaceResult::kReplaced;
}

ReplaceResult replace_in_place(std::string& text, std::string_view search,
                               std::string_view replacement, ReplacementObserver* observer,
                               FindBy by) {
  assert(search.size() == replacement.size());
  if (search.empty() || search == replacement) return ReplaceResult::kUnchanged;
  SubstringFinder finder(search, by);
  std::size_t at = finder.find(text);
  if (at == npos) return ReplaceResult::kUnchanged;
  for (; at != npos; at = finder.find(text, at + search.size())) {
    if (observer != nullptr) observer->replaced_at(at, replacement.size());
    put_bytes(text.data() + at, replacement.data(), replacement.size());
  }
  return ReplaceResult::kReplaced;
}

}  // namespace okikae
