// Underlay definitions (PDFDEFINITION, DWFDEFINITION, DGNDEFINITION) and spatial filters.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/io/dxf/reader/section_reader/group_values.h"
#include "korvidan/io/dxf/reader/section_reader/layout_style_objects.h"
#include "korvidan/io/dxf/reader/section_reader/tables.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {
namespace {

// Text that does not parse as hexadecimal leaves the field unchanged.
void take_filter_handle(const CodePair& pair, Handle& field) {
  if (const std::optional<Handle> handle = parse_hex_digits(pair.value)) field = *handle;
}

// Rows 0 to 2 of a transform from twelve values, row by row; row 3 is (0, 0, 0, 1).
Matrix4 filter_transform_rows(const std::vector<double>& values, std::size_t first) {
  // The caller must make sure that twelve values exist from `first` on, since the index is not
  // checked. With first = 12 it reads values 12 to 23.
  Matrix4 m;
  for (std::size_t i = 0; i < 12; ++i) m.m[i] = values[first + i];
  m.m[12] = 0.0;
  m.m[13] = 0.0;
  m.m[14] = 0.0;
  m.m[15] = 1.0;
  return m;
}

}  // namespace

Result<UnderlayDefinition> read_underlay_definition(DxfCodeReader& reader, std::string_view record_name) {
  UnderlayDefinition definition;
  // The comparison is exact and case-sensitive, and every name other than these two, PDFDEFINITION
  // included, gives kind 0.
  definition.kind = record_name == "DWFDEFINITION" ? 1 : record_name == "DGNDEFINITION" ? 2 : 0;
  for (;;) {
    Result<std::optional<CodePair>> next = tables::next_record_pair(reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return definition;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 1:
        definition.file_name = std::string(pair.value);
        break;
      case 2:
        definition.name = std::string(pair.value);
        break;
      case 5:
        // The first nonzero handle is kept, whereas each readable 330 below replaces the owner.
        if (definition.handle == 0) take_filter_handle(pair, definition.handle);
        break;
      case 330:
        take_filter_handle(pair, definition.owner);
        break;
      default:
        break;
    }
  }
}

// Collects boundary vertices and matrix values while reading, then builds the matrices at the end,
// when the number of values is known. The order of groups matters: a 10 comes before its 20, and
// the 72 before the first 40.
Result<SpatialFilter> read_spatial_filter_object(DxfCodeReader& reader) {
  SpatialFilter filter;
  std::optional<double> pending_x;
  bool front_clip = false;
  // The 40 values that are not the front clip distance; only the first 24 are used.
  std::vector<double> transform_values;
  for (;;) {
    Result<std::optional<CodePair>> next = tables::next_record_pair(reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 10:
        if (const std::optional<double> x = pair.real_value()) pending_x = *x;
        break;
      case 20:
        // A vertex is added only when its Y completes a waiting X: 10 = 1.5 followed by 20 = 2
        // adds (1.5, 2).
        if (const std::optional<double> y = pair.real_value(); y && pending_x) {
          filter.boundary.push_back(Vector2{*pending_x, *y});
        }
        // Clearing the X keeps a second 20 without a new 10 from adding another vertex with the
        // old X.
        pending_x.reset();
        break;
      case 11:
        set_real(pair, filter.origin.x);
        break;
      case 21:
        set_real(pair, filter.origin.y);
        break;
      case 31:
        set_real(pair, filter.origin.z);
        break;
      case 210:
        set_real(pair, filter.normal.x);
        break;
      case 220:
        set_real(pair, filter.normal.y);
        break;
      case 230:
        set_real(pair, filter.normal.z);
        break;
      case 41:
        if (const std::optional<double> v = pair.real_value()) filter.back_clip_distance = *v;
        break;
      case 72: {
        const std::optional<int16_t> v = pair.int16_value();
        // This decides how the next 40 is taken, so it must be known before that group arrives. A
        // value that cannot be read counts as off.
        front_clip = v && *v != 0;
        break;
      }
      case 40: {
        const std::optional<double> v = pair.real_value();
        if (!v) break;
        // Only one 40 can be the distance, and only before any matrix value. With 72 = 1 and 25
        // values, the first is the distance and the other 24 fill the matrices; with 72 = 0, the
        // first 24 all go to the matrices.
        if (front_clip && !filter.front_clip_distance && transform_values.empty()) {
          filter.front_clip_distance = *v;
        } else if (transform_values.size() < 24) {
          transform_values.push_back(*v);
        }
        break;
      }
      case 71: {
        const std::optional<int64_t> v = pair.int64_value();
        // Only a readable 0 turns the boundary display off; any other value, even an unreadable
        // one, turns it on.
        filter.display_boundary = !(v && *v == 0);
        break;
      }
      case 5:
        if (filter.handle == 0) take_filter_handle(pair, filter.handle);
        break;
      case 330:
        take_filter_handle(pair, filter.owner);
        break;
      default:
        break;
    }
  }
  // Each matrix needs its full twelve values. With 12 to 23 of them only the inverse block
  // transform is set, and with fewer than 12 both matrices keep their start values.
  if (transform_values.size() >= 12)
    filter.inverse_block_transform = filter_transform_rows(transform_values, 0);
  if (transform_values.size() >= 24) filter.clip_transform = filter_transform_rows(transform_values, 12);
  return filter;
}

}  // namespace korvidan
