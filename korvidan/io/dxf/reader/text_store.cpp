/*
 * Copies texts into heap blocks, filling the current one through cursor_ and left_ and opening
 * another when a text does not fit.
 */
#include "korvidan/io/dxf/reader/text_store.h"

#include <cstring>

namespace korvidan {

std::string_view TextStore::keep(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > left_) {
    // A long text gets a block of its own, so the current block keeps serving short ones.
    if (text.size() > kLargestBlockSize / 4) {
      auto block = std::make_unique_for_overwrite<char[]>(text.size());
      std::memcpy(block.get(), text.data(), text.size());
      const std::string_view kept(block.get(), text.size());
      total_ += text.size();
      // Only the pointer moves, not the characters, so `kept` stays valid.
      blocks_.push_back(std::move(block));
      return kept;
    }
    while (next_block_size_ < text.size()) next_block_size_ *= 2;
    // The old block's unused tail is given up. A first text of 3000 bytes gets a 4096-byte block,
    // and the next size becomes 8192.
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(next_block_size_));
    cursor_ = blocks_.back().get();
    left_ = next_block_size_;
    total_ += next_block_size_;
    if (next_block_size_ < kLargestBlockSize) next_block_size_ *= 2;
  }
  std::memcpy(cursor_, text.data(), text.size());
  const std::string_view kept(cursor_, text.size());
  cursor_ += text.size();
  left_ -= text.size();
  return kept;
}

}  // namespace korvidan
