#pragma once

// The scene of the large benchmark drawing big200k.dxf, shared by the benchmarks of the control's
// view: read by the library once and kept as a snapshot file in the temporary folder (made again
// when the benchmark program is newer), so that every later process starts from the snapshot.

#include <filesystem>
#include <memory>

struct CadTqDocument;

namespace orvane::bench {

struct SceneFree {
  void operator()(CadTqDocument* scene) const;
};
using OwnedScene = std::unique_ptr<CadTqDocument, SceneFree>;

// The snapshot of big200k.dxf's scene; empty when the drawing cannot be read.
std::filesystem::path big_scene_snapshot();
// The scene read back from that snapshot; null when there is none.
OwnedScene load_big_scene();

}  // namespace orvane::bench
