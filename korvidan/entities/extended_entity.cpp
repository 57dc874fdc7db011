/*
 * Turns an entity class name into its extended entity kind by upper-casing a copy of the name and
 * searching a constant table for an exact match.
 */
#include "korvidan/entities/extended_entity.h"

#include <string>

namespace korvidan {

namespace {

struct KindName {
  std::string_view name;
  ExtendedEntityKind kind;
};

// Entries must be spelled in capitals, because the lookup compares them with an upper-cased name;
// a lower-case letter here would never match.
constexpr KindName kParameterAndGripNames[] = {
    {"ALIGNMENTPARAMETERENTITY", ExtendedEntityKind::AlignmentParameterEntity},
    {"BASEPOINTPARAMETERENTITY", ExtendedEntityKind::BasePointParameterEntity},
    {"FLIPPARAMETERENTITY", ExtendedEntityKind::FlipParameterEntity},
    {"LINEARPARAMETERENTITY", ExtendedEntityKind::LinearParameterEntity},
    {"POINTPARAMETERENTITY", ExtendedEntityKind::PointParameterEntity},
    {"ROTATIONPARAMETERENTITY", ExtendedEntityKind::RotationParameterEntity},
    {"VISIBILITYPARAMETERENTITY", ExtendedEntityKind::VisibilityParameterEntity},
    {"XYPARAMETERENTITY", ExtendedEntityKind::XyParameterEntity},
    {"FLIPGRIPENTITY", ExtendedEntityKind::FlipGripEntity},
    {"LINEARGRIPENTITY", ExtendedEntityKind::LinearGripEntity},
    {"POLARGRIPENTITY", ExtendedEntityKind::PolarGripEntity},
    {"ROTATIONGRIPENTITY", ExtendedEntityKind::RotationGripEntity},
    {"VISIBILITYGRIPENTITY", ExtendedEntityKind::VisibilityGripEntity},
    {"XYGRIPENTITY", ExtendedEntityKind::XyGripEntity},
};

}  // namespace

std::optional<ExtendedEntityKind> extended_entity_kind(std::string_view name) {
  if (name.empty()) return std::nullopt;
  // The view's characters are read-only, so the folding works on a copy and the caller's text
  // stays unchanged.
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');  // ASCII only; other bytes stay
  }
  // The names are distinct, so table order does not affect the result: "FlipGripEntity" becomes
  // "FLIPGRIPENTITY" and yields FlipGripEntity (66).
  for (const KindName& entry : kParameterAndGripNames) {
    if (entry.name == upper) return entry.kind;
  }
  return std::nullopt;
}

}  // namespace korvidan
