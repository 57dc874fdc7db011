#pragma once

// The control's reader of preview snapshot files. The file is untrusted input: its size, magic,
// every count and every record are checked, no list is allocated ahead of the bytes that back it,
// and the finished scene must pass the safety limits and the scene validation before it is handed
// out.
//
// preview_load_snapshot results:
//    0  success; *out holds a new CadTqDocument, released with preview_free; the last-error text is unchanged
//   -1  the output pointer is null ("Invalid output")
//   -3  the file could not be read or was refused; *out is null and the last-error text says why
//   -4  an unexpected internal failure stopped the reader ("Preview snapshot load stopped unexpectedly")

#include <stdint.h>

#include <filesystem>
#include <span>

#include "preview/scene.h"
#include "preview/text_result.h"

extern "C" int32_t preview_load_snapshot(const char16_t* path, CadTqDocument** out);

namespace orvane::preview {

// Files above 1 GiB are refused before they are opened.
inline constexpr uint64_t kMaxSnapshotBytes = 1073741824;

// Safety limits of a read scene.
inline constexpr uint64_t kMaxSnapshotSegments = 10000000;
inline constexpr uint64_t kMaxSnapshotTexts = 2000000;
inline constexpr uint64_t kMaxSnapshotFillPoints = 20000000;
inline constexpr uint64_t kMaxSnapshotRasterBytes = 134217728;

// The texts of the serialisation: a file that ends early, a read beyond the body's byte budget, a
// boolean byte that is neither 0 nor 1.
inline constexpr char kShortFileMessage[] = "failed to fill whole buffer";
inline constexpr char kBudgetMessage[] = "the size limit has been reached";
inline constexpr char kBadBoolMessage[] = "invalid boolean byte in the preview snapshot";

inline constexpr char kVersionMismatchMessage[] =
    "Preview snapshot version mismatch; replace the OCX and parser together from the same package";
inline constexpr char kSafetyLimitMessage[] = "Preview snapshot exceeds safety limits";

// A UTF-16 path argument of the control's library functions as a path: the text up to its first
// zero unit, unchanged (unpaired surrogates included). Fails with "Invalid path" for a null pointer
// and "Path is too long" when the first 32768 units hold no zero.
[[nodiscard]] TextResult<std::filesystem::path> utf16_arg_to_path(const char16_t* path);

// Reads a whole snapshot held in memory, with the same checks as preview_load_snapshot after the
// file has been opened: magic, body within a budget of the bytes after the magic, safety limits,
// validation. A count of segments, texts or fill points above `most_primitives` (by default
// kDefaultPrimitiveBudget, which no build reaches) is refused as soon as it is read, and
// so are text layouts beyond the text limit (or `most_primitives`) as soon as they arrive.
[[nodiscard]] TextResult<CadTqDocument> read_snapshot_bytes(std::span<const uint8_t> bytes,
                                                            uint64_t most_primitives = 64'000'000);

}  // namespace orvane::preview
