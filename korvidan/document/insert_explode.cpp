#include "korvidan/document/insert_explode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "korvidan/document/document.h"
#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/entity_geometry.h"

namespace korvidan {
namespace {

Matrix4 rotation_about_z(double angle) {
  Matrix4 r;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  r(0, 0) = c;
  r(0, 1) = -s;
  r(1, 0) = s;
  r(1, 1) = c;
  return r;
}

// The insertion matrix with a given insertion point, multiplied left to right: ((O · T) · R) · S.
Matrix4 insertion_matrix(const Insert& insert, Vector3 insertion_point) {
  // The frame the reference is drawn in: a normal without a direction stands for the world's plane.
  const Matrix4 o = drawn_frame(insert.normal).to_matrix4();
  const Matrix4 t = Matrix4::translation(insertion_point);
  const Matrix4 s = Matrix4::scaling({insert.x_scale, insert.y_scale, insert.z_scale});
  return matrix4_multiply(matrix4_multiply(matrix4_multiply(o, t), rotation_about_z(insert.rotation)), s);
}

bool emits_nothing(EntityKind kind) {
  return kind == EntityKind::Block || kind == EntityKind::BlockEnd || kind == EntityKind::AttributeDefinition;
}

// `to` becomes a copy of `from`. Records of the same kind are assigned member by member, so the
// lists of `to` keep their storage; a record of another kind is replaced whole.
template <std::size_t... I>
void assign_record(Entity& to, const Entity& from, std::index_sequence<I...>) {
  const std::size_t kind = from.index();
  static_cast<void>(((kind == I && (static_cast<void>(to.get<I>() = from.get<I>()), true)) || ...));
}

void assign_entity(Entity& to, const Entity& from) {
  if (to.index() == from.index()) {
    assign_record(to, from, std::make_index_sequence<kEntityKindCount>{});
  } else {
    to = from;
  }
}

constexpr double kLeastWidthFactor = 1e-9;

// A text whose width factor is 0 (or not a number) is drawn with its style's: the copy takes that
// factor before it is mapped, where the style has a usable one.
template <class TextLike>
void resolve_style_width(const Document& document, TextLike& text) {
  if (std::fabs(text.width_factor) > kLeastWidthFactor && std::isfinite(text.width_factor)) return;
  const TextStyle* style = document.text_style(text.style_name);
  if (style != nullptr && std::fabs(style->width_factor) > kLeastWidthFactor &&
      std::isfinite(style->width_factor))
    text.width_factor = style->width_factor;
}

void resolve_style_widths(const Document& document, Entity& entity) {
  if (Text* text = entity.get_if<kind_index(EntityKind::Text)>()) {
    resolve_style_width(document, *text);
  } else if (Attribute* attribute = entity.get_if<kind_index(EntityKind::Attribute)>()) {
    resolve_style_width(document, *attribute);
  } else if (Insert* insert = entity.get_if<kind_index(EntityKind::Insert)>()) {
    for (Attribute& a : insert->attributes) resolve_style_width(document, a);
  }
}

void inherit_from(const Insert& insert, Entity& entity) {
  EntityCommon& c = entity.common_mut();
  if (c.layer == "0") c.layer = insert.common.layer;
  if (c.color.kind == EntityColorKind::ByBlock) c.color = insert.common.color;
  if (c.line_weight.kind == LineWeightKind::ByBlock) c.line_weight = insert.common.line_weight;
}

// The cells are made one at a time in row-major order and each serves every entity of its cell, so
// neither the cells nor the copies ever exceed the limit, however large the array. `block` holds
// only entities that give a copy: a cell walks nothing it does not copy, however many definitions
// the block holds beside them.
InsertExplosion explode_block(const Insert& insert, std::span<const Entity* const> block,
                              std::size_t max_copies, const Document* styles) {
  InsertExplosion out;
  const BlockPlacement placement(insert, styles);
  const auto per_cell = static_cast<uint64_t>(block.size());
  const uint64_t rows = placement.rows();
  const uint64_t columns = placement.columns();
  if (per_cell == 0 || rows == 0 || columns == 0) return out;

  // At most 65535 x 65535 cells, so the product fits in 64 bits for any block size. The reservation
  // never exceeds the default budget, whatever budget the caller gives; growth takes over beyond it.
  const uint64_t due = rows * columns * per_cell;
  out.entities.reserve(static_cast<std::size_t>(std::min<uint64_t>({due, max_copies, kDefaultExplodeLimit})));

  for (uint64_t i = 0; i < rows; ++i) {
    for (uint64_t j = 0; j < columns; ++j) {
      const Matrix4 m = placement.cell_matrix(i, j);
      // A cell whose placement is not finite gives no copies, as the preview draws none there: no
      // entity could hold its image.
      if (!all_finite(m)) continue;
      for (const Entity* source : block) {
        if (out.entities.size() >= max_copies) {
          out.cut = true;
          return out;
        }
        static_cast<void>(placement.place(*source, m, out.entities.emplace_back()));
      }
    }
  }
  return out;
}

}  // namespace

Matrix4 insert_transform(const Insert& insert) {
  return insertion_matrix(insert, insert.insertion_point);
}

Vector3 array_cell_point(const Insert& insert, uint64_t row, uint64_t column) {
  const double dx = static_cast<double>(column) * insert.column_spacing;
  const double dy = static_cast<double>(row) * insert.row_spacing;
  const double c = std::cos(insert.rotation);
  const double s = std::sin(insert.rotation);
  const Vector3 p = insert.insertion_point;
  return {p.x + (dx * c - dy * s), p.y + (dx * s + dy * c), p.z};
}

std::size_t gather_block_entities(const Document& document, const BlockRecord& record,
                                  std::vector<const Entity*>& out, std::size_t most_skipped) {
  out.clear();
  std::size_t skipped = 0;
  for (const Handle h : record.entity_handles) {
    const Entity* e = document.entity(h);
    if (e != nullptr && !emits_nothing(e->kind())) {
      out.push_back(e);
    } else if (++skipped > most_skipped) {
      break;
    }
  }
  return skipped;
}

BlockPlacement::BlockPlacement(const Insert& insert, const Document* styles)
    : insert_(insert),
      styles_(styles),
      is_array_(insert.column_count >= 2 || insert.row_count >= 2 || insert.is_minsert),
      rows_(is_array_ ? insert.row_count : 1),
      columns_(is_array_ ? insert.column_count : 1) {}

Matrix4 BlockPlacement::cell_matrix(uint64_t row, uint64_t column) const {
  return insertion_matrix(insert_,
                          is_array_ ? array_cell_point(insert_, row, column) : insert_.insertion_point);
}

Result<void> BlockPlacement::place(const Entity& source, const Matrix4& m, Entity& copy) const {
  if (!all_finite(m)) return refused_map();
  // Every kind follows the cell's matrix by its own transform, CIRCLE and ARC included: they stay
  // what they are where the map keeps them round, with their thickness, and become the ELLIPSE of
  // their curve where it does not.
  assign_entity(copy, source);
  if (styles_ != nullptr) resolve_style_widths(*styles_, copy);
  Result<void> mapped = copy.as_ops().transform(m);
  if (!mapped) return mapped;
  inherit_from(insert_, copy);
  return {};
}

InsertExplosion explode_insert(const Document& document, const Insert& insert, std::size_t max_copies) {
  const BlockRecord* record = document.block_record(insert.block_name);
  if (record == nullptr) return {};
  std::vector<const Entity*> block;
  gather_block_entities(document, *record, block);
  return explode_block(insert, block, max_copies, &document);
}

InsertExplosion transform_block_entities(const Insert& insert, std::span<const Entity> block_entities,
                                         std::size_t max_copies) {
  std::vector<const Entity*> block;
  for (const Entity& e : block_entities) {
    if (!emits_nothing(e.kind())) block.push_back(&e);
  }
  return explode_block(insert, block, max_copies, nullptr);
}

void transform_ellipse(Ellipse& ellipse, const Matrix4& m) {
  apply_matrix(ellipse, m);
}

}  // namespace korvidan
