/*
 * Copies a usable picture out of an image data block. The sentinel is matched first, then the
 * directory is walked in order until an entry of a known kind fits the block. check_image_sentinel
 * needs just the block's head and gives its overall size, while read_preview works on the block
 * itself together with its file offset.
 */
#include "korvidan/io/dwg/preview.h"

#include <algorithm>
#include <array>

#include "korvidan/support/byte_cursor.h"

namespace korvidan {

namespace {

constexpr std::array<uint8_t, 16> kImageStartSentinel = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                                         0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
// The 16 sentinel bytes and a u32 size; the directory's count byte follows at offset 20.
constexpr uint64_t kHeadBytes = 20;
// An image entry: its kind code, then the u32 start (from the start of the file) and size.
constexpr uint64_t kImageEntryBytes = 9;

bool starts_with_sentinel(std::span<const uint8_t> bytes) {
  return bytes.size() >= kImageStartSentinel.size() &&
         std::equal(kImageStartSentinel.begin(), kImageStartSentinel.end(), bytes.begin());
}

std::optional<PreviewKind> kind_of_code(uint8_t code) {
  switch (code) {
    case 2:
      return PreviewKind::Bmp;
    case 3:
      return PreviewKind::Wmf;
    case 6:
      return PreviewKind::Png;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<uint32_t> check_image_sentinel(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeadBytes || !starts_with_sentinel(bytes)) return std::nullopt;
  return load_le32(bytes, 16);
}

std::optional<PreviewImage> read_preview(std::span<const uint8_t> block, uint64_t block_offset) {
  // Exactly 20 bytes are too few here, because the count byte must be present too.
  if (block.size() <= kHeadBytes || !starts_with_sentinel(block)) return std::nullopt;
  const uint8_t count = block[kHeadBytes];
  const uint64_t length = block.size();
  ByteCursor entries{block, kHeadBytes + 1};
  for (uint64_t i = 0; i < count; ++i) {
    const Result<std::span<const uint8_t>> entry = entries.take(kImageEntryBytes);
    if (!entry) return std::nullopt;
    const std::optional<PreviewKind> kind = kind_of_code((*entry)[0]);
    if (!kind) continue;
    const uint64_t start = load_le32(*entry, 1);
    const uint64_t size = load_le32(*entry, 5);
    // Tested before the subtraction, which is unsigned and would wrap.
    if (start < block_offset) return std::nullopt;
    const uint64_t offset = start - block_offset;
    // For a block of 500 bytes at file offset 1000, start 1100 gives offset 100: size 400 still
    // fits, 401 is passed over. Testing offset first keeps length - offset from wrapping.
    if (size == 0 || offset > length || size > length - offset) continue;
    PreviewImage image;
    image.kind = *kind;
    const auto first = block.begin() + static_cast<std::ptrdiff_t>(offset);
    image.bytes.assign(first, first + static_cast<std::ptrdiff_t>(size));
    return image;
  }
  return std::nullopt;
}

}  // namespace korvidan
