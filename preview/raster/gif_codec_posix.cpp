// GIF through giflib: the first picture of the file, on its own frame size, with the transparent
// colour of the graphics control block that precedes it.

#include <gif_lib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "preview/raster/codecs_posix.h"

namespace orvane::preview::codecs {
namespace {

int read_from_file(GifFileType* gif, GifByteType* buffer, int length) {
  auto* file = static_cast<std::FILE*>(gif->UserData);
  return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), file));
}

std::string gif_error_text(int code) {
  const char* text = GifErrorString(code);
  return text != nullptr ? text : "GIF error " + std::to_string(code);
}

}  // namespace

CodecResult decode_gif(std::FILE* file, const DecoderLimits& limits, const ImageSizeCheck& check) {
  int error = 0;
  GifFileType* gif = DGifOpen(file, read_from_file, &error);
  if (gif == nullptr) return std::unexpected(decoder_failure(gif_error_text(error)));
  struct Cleanup {
    GifFileType* gif;
    ~Cleanup() {
      int ignored = 0;
      DGifCloseFile(gif, &ignored);
    }
  } cleanup{gif};
  auto failure = [&] { return std::unexpected(decoder_failure(gif_error_text(gif->Error))); };

  int transparent = -1;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return failure();
    if (record == TERMINATE_RECORD_TYPE) return std::unexpected(decoder_failure("the GIF file holds no picture"));
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return failure();
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        transparent = (block[1] & 0x01) != 0 ? block[4] : -1;
      }
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return failure();
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(gif) == GIF_ERROR) return failure();
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0) return std::unexpected(decoder_failure("the GIF picture has no size"));
    const auto width = static_cast<uint32_t>(desc.Width);
    const auto height = static_cast<uint32_t>(desc.Height);
    if (std::optional<DecodeFailure> refused = check_picture_size(width, height, uint64_t{width} * height, limits, check)) {
      return std::unexpected(std::move(*refused));
    }
    const ColorMapObject* colors = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (colors == nullptr) return std::unexpected(decoder_failure("the GIF picture has no colour table"));

    // Rows are kept in the order they arrive and the picture is made once all are there, so a
    // header that promises a large picture costs no memory unless its data really holds it.
    std::vector<GifPixelType> indexes;
    std::vector<uint32_t> row_of_arrival;
    auto read_row = [&](uint32_t y) {
      const size_t at = indexes.size();
      indexes.resize(at + width);
      row_of_arrival.push_back(y);
      return DGifGetLine(gif, indexes.data() + at, static_cast<int>(width)) != GIF_ERROR;
    };
    if (desc.Interlace) {
      static constexpr uint32_t kStart[] = {0, 4, 2, 1};
      static constexpr uint32_t kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (uint32_t y = kStart[pass]; y < height; y += kStep[pass]) {
          if (!read_row(y)) return failure();
        }
      }
    } else {
      for (uint32_t y = 0; y < height; ++y) {
        if (!read_row(y)) return failure();
      }
    }

    DecodedRgba out;
    out.width = width;
    out.height = height;
    out.rgba.resize(indexes.size() * 4);
    for (size_t arrival = 0; arrival < row_of_arrival.size(); ++arrival) {
      const GifPixelType* row = indexes.data() + arrival * width;
      uint8_t* px = out.rgba.data() + size_t{row_of_arrival[arrival]} * width * 4;
      for (uint32_t x = 0; x < width; ++x, px += 4) {
        const int index = row[x];
        if (index < colors->ColorCount) {
          px[0] = colors->Colors[index].Red;
          px[1] = colors->Colors[index].Green;
          px[2] = colors->Colors[index].Blue;
        } else {
          px[0] = px[1] = px[2] = 0;  // an index beyond the colour table
        }
        // The transparent colour keeps its red, green and blue, as the Windows decoder does.
        px[3] = index == transparent ? 0 : 255;
      }
    }
    return out;
  }
}

}  // namespace orvane::preview::codecs
