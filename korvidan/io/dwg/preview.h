#pragma once

// The preview picture of a DWG file: the image data block at the file header's preview address,
// with its directory of pictures.

#include <cstdint>
#include <optional>
#include <span>

#include "korvidan/document/document.h"

namespace korvidan {

// The overall size of an image data block whose 20-byte head is `bytes`: present when there are
// at least 20 bytes and the first 16 are the start sentinel.
std::optional<uint32_t> check_image_sentinel(std::span<const uint8_t> bytes);

// The first BMP (code 2), WMF (3) or PNG (6) picture of the block's directory that lies inside the
// block; `block_offset` is the block's file offset (entry starts are file offsets). None when the
// block is too short or not a block, the directory is empty or runs out of the block first, or a
// picture entry starts before the block; empty pictures and pictures past the block are passed
// over. Nothing is reported.
std::optional<PreviewImage> read_preview(std::span<const uint8_t> block, uint64_t block_offset);

}  // namespace korvidan
