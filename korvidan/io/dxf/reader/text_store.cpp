#include "korvidan/io/dxf/reader/text_store.h"

#include <cstring>

namespace korvidan {

std::string_view TextStore::keep(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > left_) {
    // A long text gets a block of its own, so the current block keeps serving short ones.
    if (text.size() > kBlockSize / 4) {
      auto block = std::make_unique<char[]>(text.size());
      std::memcpy(block.get(), text.data(), text.size());
      const std::string_view kept(block.get(), text.size());
      total_ += text.size();
      blocks_.push_back(std::move(block));
      return kept;
    }
    blocks_.push_back(std::make_unique<char[]>(kBlockSize));
    cursor_ = blocks_.back().get();
    left_ = kBlockSize;
    total_ += kBlockSize;
  }
  std::memcpy(cursor_, text.data(), text.size());
  const std::string_view kept(cursor_, text.size());
  cursor_ += text.size();
  left_ -= text.size();
  return kept;
}

}  // namespace korvidan
