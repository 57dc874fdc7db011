/*
 * Builds a surface whose parameters match its kind: the constructor picks the default-built
 * alternative for the kind number and stores the kind, both falling back to the generic surface
 * for an unknown number.
 */
#include "korvidan/entities/surface.h"

namespace korvidan {

namespace {

SurfaceParameters default_parameters(SurfaceKind kind) {
  switch (kind) {
    case SurfaceKind::Generic:
      return std::monostate{};
    case SurfaceKind::Plane:
      return PlaneSurfaceData{};
    case SurfaceKind::Extruded:
      return ExtrudedSurfaceData{};
    case SurfaceKind::Lofted:
      return LoftedSurfaceData{};
    case SurfaceKind::Revolved:
      return RevolvedSurfaceData{};
    case SurfaceKind::Swept:
      return SweptSurfaceData{};
    case SurfaceKind::Nurbs:
      return NurbSurfaceData{};
  }
  // Reached by a number without an enumerator, such as 9 cast to SurfaceKind.
  return std::monostate{};
}

bool is_known(SurfaceKind kind) {
  return static_cast<uint8_t>(kind) <= static_cast<uint8_t>(SurfaceKind::Nurbs);
}

}  // namespace

Surface::Surface(SurfaceKind surface_kind)
    : parameters(default_parameters(surface_kind)),
      kind(is_known(surface_kind) ? surface_kind : SurfaceKind::Generic) {}

}  // namespace korvidan
