#pragma once

// Records that only a DWG read keeps beside the drawing: the links of complex-linetype definitions
// and components, and the drawing-level settings of a section view style. The DWG document builder
// fills them; the document holds them in maps by handle.

#include <cstdint>
#include <string>
#include <vector>

#include "korvidan/support/error.h"

namespace korvidan {

// A complex-linetype definition object: its name and one value of its record, as stored.
struct LinetypeDefinitionLink {
  std::string name;
  uint32_t value = 0;

  friend bool operator==(const LinetypeDefinitionLink&, const LinetypeDefinitionLink&) = default;
};

// A complex-linetype component object that refers to other records: those handles in record order,
// its name and one value of its record.
struct LinetypeComponentLink {
  std::vector<Handle> handles;
  std::string name;
  uint32_t value = 0;

  friend bool operator==(const LinetypeComponentLink&, const LinetypeComponentLink&) = default;
};

// What is kept of a section view style object, its values named by their place in the record's read
// order: reals R8, R13, R15 (finite), R21, R33, R35 (0 when not finite), handles H10 and H11, the
// unsigned longs L32 and L34, three bits of the long L6 and whether both handles are 0.
struct SectionViewStyleData {
  double r8 = 0.0;
  double r13 = 0.0;
  double r15 = 0.0;
  double r21 = 0.0;
  double r33 = 0.0;
  double r35 = 0.0;
  Handle h10 = 0;
  Handle h11 = 0;
  uint32_t l32 = 0;
  uint32_t l34 = 0;
  bool l6_bit2 = false;   // bit value 2 of L6
  bool l6_bit8 = false;   // bit value 8
  bool l6_bit32 = false;  // bit value 32
  bool no_handles = true;

  friend bool operator==(const SectionViewStyleData&, const SectionViewStyleData&) = default;
};

}  // namespace korvidan
