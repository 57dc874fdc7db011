#pragma once

// The body of the parse worker: chooses the reader by the file name's extension and turns the file
// into a scene, or into a failure message. The content of a file never changes its kind; only the
// raster decoders look at content, to pick the image format.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "preview/preview.h"
#include "preview/scene.h"
#include "preview/scene_builder.h"
#include "preview/text_result.h"

namespace orvane::preview {

enum class InputKind { Raster, Psd, Dwg, Dxf, Unsupported };

// The part of the final path component after its last dot, ASCII lower-cased; empty when there is
// none, when the component's only dot is its first character, or when it is not valid Unicode.
std::string lower_extension(const std::filesystem::path& path);

InputKind input_kind_for_extension(std::string_view lower_ext);

// Reads the file named by `path` into a scene. Progress: (1, 4294967295) once the worker has begun;
// for images (4, 4294967295) before the file is opened and (5, 1000) after decoding; for drawings
// the DWG reader's per-mille reports as stage 1 (first read) and 2 (fail-safe read), then
// (4, 4294967295) once the drawing is read and (5, 1000) once its scene is built. A DWG read that
// lost the drawing's objects fails when its scene draws nothing (objects_lost_failure); a drawing
// that is merely empty loads.
[[nodiscard]] TextResult<CadTqDocument> load_input(const std::filesystem::path& path,
                                                   PreviewProgressFn progress);

// How a DXF file is to be read, decided from its size and first bytes.
struct DxfReadPlan {
  uint64_t capacity_hint = 16;        // one handle-table entry per 300 bytes of file, at least 16
  bool binary = false;                // the file starts with the binary sentinel
};

// The capacity hint for a DXF file of `size` bytes.
uint64_t dxf_capacity_hint(uint64_t size);

// Opens a DXF file and decides how to read it. Failures: "IO error: " and the system's text, or
// "Parse error: Invalid binary DXF sentinel" for a binary file whose 22-byte sentinel is damaged.
[[nodiscard]] TextResult<DxfReadPlan> plan_dxf_read(const std::filesystem::path& path);

// Reads a DXF file into a document: text or binary by its first bytes (see plan_dxf_read), strictly
// (a drawing that ends before its EOF marker fails). Failure: the display text of the error.
[[nodiscard]] TextResult<korvidan::Document> read_dxf_document(const std::filesystem::path& path);

// One read of a DWG file by the read driver over a read-only mapping of the whole file, held for the
// read only. Each per-mille report of the driver reaches `progress` as stage 1 (normal read) or 2
// (fail-safe read). Failure to open or map the file: an Error of kind Io.
[[nodiscard]] korvidan::Result<korvidan::DwgReadResult> read_dwg_mapped(const std::filesystem::path& path,
                                                                        PreviewProgressFn progress,
                                                                        bool fail_safe);

// How the DWG branch reads: read_dwg_mapped, or a stand-in in tests.
using DwgMappedRead = std::function<korvidan::Result<korvidan::DwgReadResult>(
    const std::filesystem::path& path, PreviewProgressFn progress, bool fail_safe)>;

// A DWG drawing as the read driver left it: the document, and the reader's warning when the read
// lost the drawing's objects: the handles or objects section could not be extracted or decoded
// (and the fail-safe read did no better, so that the document holds its default tables at most),
// or the fail-safe read stands in for a normal read that failed or lost them (its text), so that
// the document holds what could be saved.
struct DwgDrawing {
  korvidan::Document document;
  std::optional<std::string> objects_lost;
  // The read spent its allowance (read_input.h) and holds only the part of the drawing read before.
  bool read_cut = false;
};

// Reads a DWG file: the file must start with "AC" and four digits; then a normal read, and when
// that fails (or loses its objects section) a fail-safe read, by the read driver's retry rule.
// Failure: the display text of the error ("Invalid file header: ...", "IO error: ...",
// "Parse error: initial read failed: ...").
[[nodiscard]] TextResult<DwgDrawing> read_dwg_drawing(const std::filesystem::path& path,
                                                      PreviewProgressFn progress,
                                                      const DwgMappedRead& read = read_dwg_mapped);

// The document of read_dwg_drawing, whatever the read lost.
[[nodiscard]] TextResult<korvidan::Document> read_dwg_document(const std::filesystem::path& path,
                                                               PreviewProgressFn progress,
                                                               const DwgMappedRead& read = read_dwg_mapped);

// The failure of a DWG read that lost the drawing's objects and whose scene draws nothing: the
// file is damaged, and saying so beats a blank window. "Parse error: The drawing's objects could
// not be read: " followed by the reader's warning.
std::string objects_lost_failure(std::string_view warning);

// The scene of a drawing read into its document (`started`: when the read began): progress (4,
// 4294967295), blocks moved to their base points, the scene built by the clip rules with the work
// meter's allowance of the scene budget (scene_allowance), the kept scene's
// lines of the pictures it left out (BuiltScene::image_messages) written to the standard error
// stream, one per record, then (5, 1000).
// A read that lost the drawing's objects (`objects_lost`, the reader's warning) fails with
// objects_lost_failure when its scene draws nothing (no segment, text, fill, picture or raster); a
// drawing that is merely empty gives its empty scene. The scene of a read cut by its allowance
// (`read_cut`) holds less than the drawing draws and says so as a scene cut by its own budget does
// (budget_cut, and one more in its pictures' omitted_count). The stages "read", "retain_model" and
// "build_preview" are logged for a scene that is kept, never for a failure.
[[nodiscard]] TextResult<CadTqDocument> drawing_scene(korvidan::Document document,
                                                      const std::optional<std::string>& objects_lost,
                                                      bool read_cut,
                                                      std::chrono::steady_clock::time_point started,
                                                      PreviewProgressFn progress);

// The scene of a read drawing with the clip windows taken from its header extents: built once with
// the extents grown by 3 % on every side, again with a window that gives up the margin on the sides
// where the drawing reaches far beyond its extents, and once more without a window when the clipped
// scene is empty but the model space drew something. A drawing without usable extents is built once
// without a window. The builds share one work meter of the limits' allowance (the result's
// work_used is their work together and the kept scene's room); once a build has spent it, no other
// is made and that build's scene is kept. The first scene is dropped before the second build
// begins, so that its room is the second's to use.
BuiltScene build_scene_with_clip_rules(const korvidan::Document& document, const BuildLimits& limits = {});

// Appends "core stage=<stage> ms=<whole milliseconds> pid=<process id>" and a line feed to the file
// named by ORVANETQ_PERF_LOG; nothing when the variable is unset or the file cannot be written.
void perf_log_stage(std::string_view stage, std::chrono::nanoseconds elapsed);

}  // namespace orvane::preview
