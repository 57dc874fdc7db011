#pragma once

// INSERT and MINSERT: the matrix of one insertion and the explosion of a block reference into
// world-placed copies of its block's entities, one set per cell of a MINSERT array. The explosion is
// made of two parts that a caller walking many cells uses alone: the block's entities that give a
// copy, gathered once per reference, and a block placement that copies one of them into one cell.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "korvidan/entities/entity.h"
#include "korvidan/geometry/matrix.h"
#include "korvidan/support/error.h"

namespace korvidan {

class Document;
struct BlockRecord;

// The most copies one explosion makes unless the caller gives a smaller budget; the preview's
// limit on the entities it visits.
inline constexpr std::size_t kDefaultExplodeLimit = 1'000'000;

// The copies of an explosion, for every cell in turn the block's entities in block order. `cut` is
// set when more copies were due than the limit allowed; the copies then stop at the limit.
struct InsertExplosion {
  std::vector<Entity> entities;
  bool cut = false;
};

// O · T · R · S: the normal's object coordinate system, the insertion point, the rotation about Z and
// the three scales. A block point p maps to O (insertion_point + R (S p)); no base point is
// subtracted, because the document passes have moved each block's base point to the origin.
Matrix4 insert_transform(const Insert& insert);

// The insertion point, in the insert's OCS, of the cell in row `row` and column `column` of an array
// insert: the column and row spacings run along the insert's x and y axes turned by its rotation, so
// the array turns with the block's contents; the spacings are not scaled.
Vector3 array_cell_point(const Insert& insert, uint64_t row, uint64_t column);

// World-placed copies of the entities of the insert's block (found by name without regard to case)
// for every cell, making at most `max_copies`. A missing block gives nothing; handles that name no
// entity are passed over. Nested INSERTs are copied, not exploded: the caller limits the depth.
InsertExplosion explode_insert(const Document& document, const Insert& insert,
                               std::size_t max_copies = kDefaultExplodeLimit);

// The per-cell work behind explode_insert. BLOCK, ENDBLK and ATTDEF give nothing; every other kind
// is moved by its own transform (a CIRCLE or ARC stays one where the cell's matrix keeps it round,
// and becomes the ELLIPSE of its curve where it does not). A cell whose matrix is not finite gives
// nothing. Each copy then takes the insert's layer when on layer "0", and its colour and line
// weight where they are ByBlock.
InsertExplosion transform_block_entities(const Insert& insert, std::span<const Entity> block_entities,
                                         std::size_t max_copies = kDefaultExplodeLimit);

// The entities of the block that give a copy, in block order, into `out` (emptied first): every
// entity that a handle of the record names, but BLOCK, ENDBLK and ATTDEF. Returns how many handles
// give no copy (those kinds, and handles that name no entity). The walk stops once more than
// `most_skipped` of them are met: the result is then above `most_skipped` and `out` incomplete.
std::size_t gather_block_entities(const Document& document, const BlockRecord& record,
                                  std::vector<const Entity*>& out, std::size_t most_skipped = SIZE_MAX);

// The placement of a block by one reference: its cells (one, or the rows and columns of an array),
// the matrix of each, and the copy of a block entity into a cell. The insert must outlive it, and so
// must `styles`, the document whose text styles give a text of width factor 0 (the style's) its
// style's factor before it is mapped: a map that stretches a text gives it a width factor of its
// own, which must start from the one it was drawn with. Without it such a factor counts as 1.
class BlockPlacement {
 public:
  explicit BlockPlacement(const Insert& insert, const Document* styles = nullptr);

  uint64_t rows() const { return rows_; }
  uint64_t columns() const { return columns_; }
  // The matrix of the cell: insert_transform with the insertion point of the cell.
  Matrix4 cell_matrix(uint64_t row, uint64_t column) const;
  // Makes `copy` the copy of a block entity (not BLOCK, ENDBLK or ATTDEF) for the cell of that matrix,
  // as transform_block_entities makes it. Where `copy` already holds a record of the kind it becomes,
  // that record is overwritten, so its lists keep their storage: copying the same block entity into
  // cell after cell allocates nothing once the first copy is made. A matrix that is not finite is
  // refused, and `copy` left as it was.
  [[nodiscard]] Result<void> place(const Entity& source, const Matrix4& cell, Entity& copy) const;

 private:
  const Insert& insert_;
  const Document* styles_;
  bool is_array_;
  uint64_t rows_;
  uint64_t columns_;
};

// Maps an ellipse through a matrix as its kind's transform does: the record's axes become the
// principal axes of the image (the major the longer one, the parameters moved by the turn between
// them and the images of the old axes), the normal a unit vector on the side of the mapped normal,
// and under a reflection an open ellipse's parameters negated and swapped.
void transform_ellipse(Ellipse& ellipse, const Matrix4& m);

}  // namespace korvidan
