// The extended data of an entity's common data under a map. Each value follows by its kind, as the
// kinds are defined: a world position (1011) is a point, a world displacement (1012) a vector, a
// world direction (1013) a unit direction, a distance (1041) and a scale factor (1042) follow the
// scale of space; a plain point (1010), a real and every other value carry no geometry and stay.
#include <cmath>

#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/transform_rules.h"

namespace korvidan {

namespace {

template <class Edit>
void edit_values(EntityCommon& common, Edit&& edit) {
  if (common.extended_data().empty()) return;
  common.edit_extras([&](EntityCommonExtras& extras) {
    for (ExtendedDataEntry& entry : extras.extended_data)
      for (ExtendedDataValue& value : entry.values) edit(value);
  });
}

template <ExtendedDataKind K>
auto* value_of(ExtendedDataValue& value) {
  return std::get_if<extended_data_index(K)>(&value);
}

}  // namespace

void map_extended_data(EntityCommon& common, const Matrix4& m) {
  const double space = space_scale(m);
  edit_values(common, [&](ExtendedDataValue& value) {
    if (auto* p = value_of<ExtendedDataKind::WorldPosition>(value)) {
      map_point(m, *p);
    } else if (auto* v = value_of<ExtendedDataKind::WorldDisplacement>(value)) {
      *v = m.transform_direction(*v);
    } else if (auto* d = value_of<ExtendedDataKind::WorldDirection>(value)) {
      map_unit(m, *d);
    } else if (auto* distance = value_of<ExtendedDataKind::Distance>(value)) {
      *distance *= space;
    } else if (auto* factor = value_of<ExtendedDataKind::ScaleValue>(value)) {
      *factor *= space;
    }
  });
}

void move_extended_data(EntityCommon& common, Vector3 offset) {
  edit_values(common, [&](ExtendedDataValue& value) {
    if (auto* p = value_of<ExtendedDataKind::WorldPosition>(value)) *p = *p + offset;
  });
}

}  // namespace korvidan
