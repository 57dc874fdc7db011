#pragma once

// The reference figures of the drawing corpus (its README): blocks and model-space entities by
// DXF type of each drawing, as an independent DXF reader found them, shared by the DXF and DWG
// corpus tests.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::testing {

struct ModelSpaceReference {
  std::size_t blocks;
  std::size_t entities;
  std::string_view by_type;  // "ARC:1, LINE:2"
};

// The README's row of a DXF drawing, by its file name without the extension ("example_2000").
std::optional<ModelSpaceReference> dxf_model_space_reference(std::string_view stem);

// The model space of a DWG drawing whose DXF twin is in the README: the twin's row, except for
// example_r13 and example_r14, whose twins were written by a program that changed entity kinds;
// their rows are the DWG files' own, counted from the drawings themselves.
std::optional<ModelSpaceReference> dwg_model_space_reference(std::string_view stem);

// The README's $ACADVER and layer count of a DXF drawing, by stem ("example_2000_binary" too, whose
// figures were counted the same way). Its reader adds a layer "Defpoints" to a drawing without one,
// so the count is one more than the LAYER records of such a file. The version is the one the
// library reports: R13 and R14 files keep the version their HEADER names, older ones "UNKNOWN".
struct TablesReference {
  std::string_view version;
  std::size_t layers;
};
std::optional<TablesReference> dxf_tables_reference(std::string_view stem);

// The block records a drawing defines: the README's figure, except for example_r13, example_r14 and
// sample_r14, whose reference reader upgraded the drawings on load and added records of its own.
std::optional<std::size_t> own_block_count(std::string_view stem);

// "ARC:1, LINE:2" as {{"ARC", 1}, {"LINE", 2}}.
std::map<std::string, std::size_t> counts_by_type(std::string_view by_type);

}  // namespace orvane::testing
