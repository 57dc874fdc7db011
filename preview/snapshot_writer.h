#pragma once

// The preview snapshot writer: preview_save_snapshot (declared in preview.h) validates the scene and
// streams it to the file through one 1 MiB buffer, field by field, without a copy of the scene: the
// records are packed straight into the buffer, which stays in the processor's cache until the system
// copies it out (a larger buffer, tried at 2 to 16 MiB, made the write of a large scene slower), and
// pixel data of a buffer's length or more goes out in one write from where it lies.

#include <filesystem>

#include "preview/scene.h"
#include "preview/text_result.h"

namespace orvane::preview {

inline constexpr size_t kSnapshotBufferBytes = 1 << 20;

// Writes the magic and the body of an already validated scene to a new (or truncated) file.
// Failures: the system's description when the file cannot be created or the last part of the
// buffer cannot be written, "io error: " and the description when a write fails on the way. A file
// left behind by a failed write is not removed.
[[nodiscard]] TextResult<void> write_snapshot_file(const CadTqDocument& scene, const std::filesystem::path& path);

}  // namespace orvane::preview
