#pragma once

// Entity records of the block structure: INSERT (and MINSERT), BLOCK, ENDBLK and SEQEND.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/entities/texts.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// INSERT and MINSERT. The insertion point lies in the OCS of `normal`; no scale is ever zero
// (readers store magnitudes below 1e-12 as 1e-12).
struct Insert {
  EntityCommon common;
  std::optional<Handle> view_rep_handle;  // of an AcDbViewRepBlockReference
  std::optional<Handle> spare_handle;  // the SEQEND record that ends the attributes
  Name block_name;
  std::vector<Attribute> attributes;  // in file order
  Vector3 insertion_point;
  double x_scale = 1.0;
  double y_scale = 1.0;
  double z_scale = 1.0;
  double rotation = 0.0;  // radians about `normal`
  Vector3 normal{0, 0, 1};
  double column_spacing = 0.0;
  double row_spacing = 0.0;
  uint16_t column_count = 1;
  uint16_t row_count = 1;
  bool is_minsert = false;  // the record came from a DWG MINSERT record

  Insert(std::string block_name, Vector3 insertion_point);
};

// BLOCK.
struct Block {
  EntityCommon common;
  std::string name;
  std::string description;
  std::string xref_path;
  Vector3 base_point;

  Block(std::string name, Vector3 base_point);
};

// ENDBLK.
struct BlockEnd {
  EntityCommon common;
};

// SEQEND.
struct SequenceEnd {
  EntityCommon common;
};

}  // namespace korvidan
