#pragma once

// The body of the parse worker: chooses the reader by the file name's extension and turns the file
// into a scene, or into a failure message. The content of a file never changes its kind; only the
// raster decoders look at content, to pick the image format.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "preview/preview.h"
#include "preview/scene.h"
#include "preview/text_result.h"

namespace korvidan {
class Document;
}

namespace orvane::preview {

enum class InputKind { Raster, Psd, Dwg, Dxf, Unsupported };

// The part of the final path component after its last dot, ASCII lower-cased; empty when there is
// none, when the component's only dot is its first character, or when it is not valid Unicode.
std::string lower_extension(const std::filesystem::path& path);

InputKind input_kind_for_extension(std::string_view lower_ext);

// Reads the file named by `path` into a scene. Progress: (1, 4294967295) once the worker has begun;
// for images (4, 4294967295) before the file is opened and (5, 1000) after decoding.
[[nodiscard]] TextResult<CadTqDocument> load_input(const std::filesystem::path& path, PreviewProgressFn progress);

// How a DXF file is to be read, decided from its size and first bytes.
struct DxfReadPlan {
  uint64_t capacity_hint = 16;      // one handle-table entry per 300 bytes of file, at least 16
  bool binary = false;              // the file starts with the binary sentinel
  bool one_byte_group_codes = false;  // binary files whose group codes are one byte wide
};

// The capacity hint for a DXF file of `size` bytes.
uint64_t dxf_capacity_hint(uint64_t size);

// Opens a DXF file and decides how to read it. Failures: "IO error: " and the system's text, or
// "Parse error: Invalid binary DXF sentinel" for a binary file whose 22-byte sentinel is damaged.
[[nodiscard]] TextResult<DxfReadPlan> plan_dxf_read(const std::filesystem::path& path);

// Reads a DXF file into a document: text or binary by its first bytes (see plan_dxf_read), strictly
// (a drawing that ends before its EOF marker fails). Failure: the display text of the error.
[[nodiscard]] TextResult<korvidan::Document> read_dxf_document(const std::filesystem::path& path);

// Appends "core stage=<stage> ms=<whole milliseconds> pid=<process id>" and a line feed to the file
// named by ORVANETQ_PERF_LOG; nothing when the variable is unset or the file cannot be written.
void perf_log_stage(std::string_view stage, std::chrono::nanoseconds elapsed);

}  // namespace orvane::preview
