// snapshot_png: draws the segments of a preview snapshot into a PNG file, to look at what a drawing
// became (a development aid of tools/run.sh, not part of the product). The snapshot is read through
// the library's own reader; the picture is the scene's extents fitted into the given size, segments
// in their colours on a dark background.
//
//   snapshot_png <snapshot> <png> [longest side in pixels, default 1024]
//
// Prints the number of segments and the extents the picture is fitted to.
// Exit codes: 0 written; 2 bad arguments; 3 the snapshot holds no segment (written all the same);
// 4 the snapshot cannot be read; 5 the PNG cannot be written.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "preview/preview.h"
#include "preview/scene.h"
#include "preview/snapshot_reader.h"
#include "preview/utf16.h"

namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  void plot(int x, int y, uint32_t color) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = static_cast<uint8_t>(color);
    p[1] = static_cast<uint8_t>(color >> 8);
    p[2] = static_cast<uint8_t>(color >> 16);
  }

  // A line by Bresenham's steps between two pixel positions (clamped far outside the picture).
  void line(double x0, double y0, double x1, double y1, uint32_t color) {
    auto clamp = [](double v) { return static_cast<long>(std::clamp(v, -1e6, 1e6)); };
    long ax = clamp(x0), ay = clamp(y0), bx = clamp(x1), by = clamp(y1);
    const long dx = std::labs(bx - ax), dy = -std::labs(by - ay);
    const long sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    long err = dx + dy;
    for (long steps = 0; steps < 4'000'000; ++steps) {
      plot(static_cast<int>(ax), static_cast<int>(ay), color);
      if (ax == bx && ay == by) break;
      const long e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        ax += sx;
      }
      if (e2 <= dx) {
        err += dx;
        ay += sy;
      }
    }
  }
};

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  put_u32(out, static_cast<uint32_t>(crc));
}

bool write_png(const Image& image, const std::filesystem::path& path) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(image.height) * (1 + image.width * 3));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // no filter
    const auto row = image.rgb.begin() + static_cast<std::ptrdiff_t>(y) * image.width * 3;
    raw.insert(raw.end(), row, row + image.width * 3);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    return false;
  packed.resize(packed_size);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put_u32(header, static_cast<uint32_t>(image.width));
  put_u32(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: snapshot_png <snapshot> <png> [longest side in pixels]\n");
    return 2;
  }
  const int longest = argc == 4 ? std::atoi(argv[3]) : 1024;
  if (longest < 16 || longest > 16384) {
    std::fprintf(stderr, "snapshot_png: the size must lie between 16 and 16384 pixels\n");
    return 2;
  }
  const std::u16string path = orvane::preview::utf16_from_utf8(argv[1]);
  CadTqDocument* scene = nullptr;
  if (preview_load_snapshot(path.c_str(), &scene) != 0) {
    std::fprintf(stderr, "snapshot_png: cannot read %s\n", argv[1]);
    return 4;
  }
  const SceneExtents e = scene->extents;
  const double w = std::max(e.max_x - e.min_x, 1e-9);
  const double h = std::max(e.max_y - e.min_y, 1e-9);
  const double scale = (longest - 8) / std::max(w, h);
  Image image;
  image.width = std::max(16, static_cast<int>(std::ceil(w * scale)) + 8);
  image.height = std::max(16, static_cast<int>(std::ceil(h * scale)) + 8);
  image.rgb.assign(static_cast<size_t>(image.width) * image.height * 3, 24);
  auto px = [&](double x) { return (x - e.min_x) * scale + 4; };
  auto py = [&](double y) { return (e.max_y - y) * scale + 4; };  // rows run downwards
  for (const CadTqSegment& s : scene->segments) image.line(px(s.x1), py(s.y1), px(s.x2), py(s.y2), s.color);
  const size_t segments = scene->segments.size();
  preview_free(scene);
  if (!write_png(image, std::filesystem::path(argv[2]))) {
    std::fprintf(stderr, "snapshot_png: cannot write %s\n", argv[2]);
    return 5;
  }
  std::printf("segments: %zu\n", segments);
  std::printf("extents: %g,%g to %g,%g\n", e.min_x, e.min_y, e.max_x, e.max_y);
  return segments == 0 ? 3 : 0;
}
