/*
 * Gives tests a list with one entity for each listed kind, so that a rule meant for all kinds can
 * be checked in one loop. Each entity goes through make_entity, which passes its arguments to the
 * constructor of the record, and is appended to a vector returned by value. Callers therefore own
 * a fresh list and may change it freely.
 */
#pragma once

// One entity of every kind, each built by its record's constructor, in kind order.

#include <vector>

#include "korvidan/entities/entity.h"

namespace korvidan::testing {

// Nothing in this function notices a kind left out, so a new kind needs its own line here, at its
// place in the order. It is inline because several test sources may include the header.
inline std::vector<Entity> one_of_each_kind() {
  const Vector3 o{0, 0, 0};
  std::vector<Entity> all;
  all.push_back(make_entity<EntityKind::Point>());
  all.push_back(make_entity<EntityKind::Line>());
  all.push_back(make_entity<EntityKind::Circle>());
  all.push_back(make_entity<EntityKind::Arc>());
  all.push_back(make_entity<EntityKind::Ellipse>());
  all.push_back(make_entity<EntityKind::Polyline>());
  all.push_back(make_entity<EntityKind::Polyline2D>());
  all.push_back(make_entity<EntityKind::Polyline3D>());
  all.push_back(make_entity<EntityKind::LwPolyline>());
  all.push_back(make_entity<EntityKind::Text>());
  all.push_back(make_entity<EntityKind::MText>());
  all.push_back(make_entity<EntityKind::Spline>());
  all.push_back(make_entity<EntityKind::Helix>());
  // This record has no kind-free form here: the dimension type has to be chosen on construction,
  // as with the surface and underlay kinds below.
  all.push_back(make_entity<EntityKind::Dimension>(kDimensionTypeLinear));
  all.push_back(make_entity<EntityKind::Hatch>());
  all.push_back(make_entity<EntityKind::Solid>(o, o, o, o));
  all.push_back(make_entity<EntityKind::Face3D>(o, o, o, o));
  all.push_back(make_entity<EntityKind::Insert>("B", o));
  all.push_back(make_entity<EntityKind::Block>("B", o));
  all.push_back(make_entity<EntityKind::BlockEnd>());
  // The second argument is a direction, so it is a unit vector and not o, which would point
  // nowhere.
  all.push_back(make_entity<EntityKind::Ray>(o, Vector3{1, 0, 0}));
  all.push_back(make_entity<EntityKind::XLine>(o, Vector3{1, 0, 0}));
  all.push_back(make_entity<EntityKind::Viewport>());
  // The definition takes a prompt between tag and value, while the attribute on the next line has
  // none; all are strings, so a swapped order would still compile.
  all.push_back(make_entity<EntityKind::AttributeDefinition>("TAG", "Prompt", "value"));
  all.push_back(make_entity<EntityKind::Attribute>("TAG", "value"));
  all.push_back(make_entity<EntityKind::Leader>());
  all.push_back(make_entity<EntityKind::MultiLeader>());
  all.push_back(make_entity<EntityKind::MLine>());
  all.push_back(make_entity<EntityKind::Mesh>());
  all.push_back(make_entity<EntityKind::RasterImage>("", o, 1.0, 1.0));
  all.push_back(make_entity<EntityKind::Solid3D>());
  all.push_back(make_entity<EntityKind::Region>());
  all.push_back(make_entity<EntityKind::Body>());
  all.push_back(make_entity<EntityKind::Surface>(SurfaceKind::Generic));
  // Built through with_size with both counts 0, which gives a table without cells.
  all.push_back(make_entity<EntityKind::Table>(Table::with_size(o, 0, 0)));
  all.push_back(make_entity<EntityKind::Tolerance>());
  all.push_back(make_entity<EntityKind::PolyfaceMesh>());
  all.push_back(make_entity<EntityKind::Wipeout>());
  all.push_back(make_entity<EntityKind::Shape>());
  all.push_back(make_entity<EntityKind::Underlay>(UnderlayKind::Pdf));
  all.push_back(make_entity<EntityKind::SequenceEnd>());
  all.push_back(make_entity<EntityKind::Ole2Frame>());
  all.push_back(make_entity<EntityKind::PolygonMesh>());
  all.push_back(make_entity<EntityKind::Light>());
  all.push_back(make_entity<EntityKind::SectionLine>());
  all.push_back(make_entity<EntityKind::DrawingView>());
  all.push_back(make_entity<EntityKind::ExtendedEntity>());
  all.push_back(make_entity<EntityKind::UnknownEntity>("ACME_WIDGET"));
  return all;
}

}  // namespace korvidan::testing
