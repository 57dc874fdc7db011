#pragma once

// The inside of the call interface: the path check shared by its entry points and the parse
// worker that runs one read on a thread of its own.

#include <filesystem>

#include "preview/preview.h"
#include "preview/scene.h"
#include "preview/text_result.h"

namespace orvane::preview {

// Paths carry at most 32767 units before their terminating zero.
inline constexpr size_t kMaxPathUnits = 32767;

inline constexpr char kWorkerThreadName[] = "orvanetq-zqv-2d";
inline constexpr size_t kWorkerStackBytes = 67108864;

// The path check of the call interface: "Invalid path" for null, "Path is too long" without a zero
// among the first 32768 units; otherwise the units before the zero, converted losslessly to the
// platform's path form (unpaired surrogates included).
[[nodiscard]] TextResult<std::filesystem::path> path_from_utf16(const char16_t* path);

// The read that a parse worker runs.
using InputLoader = TextResult<CadTqDocument> (*)(const std::filesystem::path& path, PreviewProgressFn progress);

// preview_parse_ex with the loader given: it checks the arguments, runs `loader` on the named
// worker thread with its 64 MiB stack, waits for it, and turns its outcome into a result code, a
// scene for the caller and the calling thread's last-error text.
int32_t parse_with_loader(const char16_t* path, CadTqDocument** out, PreviewProgressFn progress,
                          InputLoader loader) noexcept;

}  // namespace orvane::preview
