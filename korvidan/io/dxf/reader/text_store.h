#pragma once

// Stable storage for the value texts that a DXF code reader has to build (decoded legacy text,
// caret escapes, the text form of binary numbers). Texts are appended to large blocks that never
// move, so a pair's view stays valid for the reader's lifetime; nothing is allocated per text
// except when a block is full.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace korvidan {

class TextStore {
 public:
  TextStore() = default;
  TextStore(TextStore&&) noexcept = default;
  TextStore& operator=(TextStore&&) noexcept = default;

  // Copies the text into the store and returns the stored copy.
  std::string_view keep(std::string_view text);

  // Bytes held in all blocks.
  std::size_t capacity() const { return total_; }

 private:
  // Blocks start small (most values are short and many files need few stored texts) and double up
  // to the largest size; a text longer than a quarter of the largest block gets a block of its own.
  static constexpr std::size_t kFirstBlockSize = 1024;
  static constexpr std::size_t kLargestBlockSize = 64 * 1024;

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* cursor_ = nullptr;
  std::size_t left_ = 0;
  std::size_t total_ = 0;
  std::size_t next_block_size_ = kFirstBlockSize;
};

}  // namespace korvidan
