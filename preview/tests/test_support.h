#pragma once

// Helpers of the preview tests: fixture paths, scratch folders, UTF-16 paths for the call
// interface, the last-error text as UTF-8, and a bitwise comparison of scenes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "preview/scene.h"

namespace orvane::preview::testing {

std::filesystem::path fixture(const std::string& name);

// A fresh, empty folder for one test; removed when the object goes away.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }

 private:
  std::filesystem::path dir_;
};

std::u16string u16(const std::filesystem::path& path);
std::string last_error();

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_file(const std::filesystem::path& path);

// Equal field by field, doubles compared bit for bit (NaN separators included).
bool same_scene(const CadTqDocument& a, const CadTqDocument& b);

// The glyph vectors a scene text stands for, from the text and its layout: one text height along
// its glyph baseline (width factor and mirror included) and one up its glyphs (slant included).
struct GlyphVectors {
  double along_x, along_y, up_x, up_y;
};
GlyphVectors glyph_vectors(const CadTqDocument& scene, const CadTqText& text);

// The empty drawing scene: layer "0", extents (0, 0, 1, 1).
CadTqDocument empty_drawing_scene();

// A valid scene with something in every list: two layers, segments, texts with layouts, a fill of
// two rings, a raster and one placed picture.
CadTqDocument sample_scene();

}  // namespace orvane::preview::testing
