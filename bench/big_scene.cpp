/*
 * Parses the drawing into a scene, saves that as a snapshot and loads scenes from it.
 * load_big_scene gets the path from big_scene_snapshot, which parses only when no current file
 * exists. Even then the parsed scene is freed and the result comes from the file.
 */
#include "bench/big_scene.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "preview/preview.h"
#include "preview/scene.h"
#include "preview/snapshot_reader.h"
#include "preview/utf16.h"

namespace orvane::bench {

void SceneFree::operator()(CadTqDocument* scene) const {
  preview_free(scene);
}

std::filesystem::path big_scene_snapshot() {
  namespace fs = std::filesystem;
  const fs::path drawing = ORVANE_CORPUS_DIR "/big/big200k.dxf";
  const fs::path snapshot = fs::temp_directory_path() / "orvane-bench-big200k.cadtq";
  std::error_code error;
  const auto made = fs::last_write_time(snapshot, error);
  // If the program's own time can't be read, the call returns the minimum time and the comparison
  // passes, so error is tested again afterwards.
  if (!error && made >= fs::last_write_time("/proc/self/exe", error) && !error) return snapshot;
  CadTqDocument* scene = nullptr;
  const std::u16string drawing_path = preview::utf16_from_utf8(drawing.string());
  if (preview_parse(drawing_path.c_str(), &scene) != 0 || scene == nullptr) {
    std::fprintf(stderr, "big200k.dxf could not be read into a scene\n");
    preview_free(scene);
    return {};
  }
  const std::u16string snapshot_path = preview::utf16_from_utf8(snapshot.string());
  const int32_t saved = preview_save_snapshot(scene, snapshot_path.c_str());
  preview_free(scene);
  // A failed save also gives an empty path, which load_big_scene turns into null.
  return saved == 0 ? snapshot : fs::path();
}

OwnedScene load_big_scene() {
  const std::filesystem::path snapshot = big_scene_snapshot();
  if (snapshot.empty()) return nullptr;
  CadTqDocument* scene = nullptr;
  const std::u16string path = preview::utf16_from_utf8(snapshot.string());
  if (preview_load_snapshot(path.c_str(), &scene) != 0) return nullptr;
  return OwnedScene(scene);
}

}  // namespace orvane::bench
