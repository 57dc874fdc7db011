/*
 * Builds SOLID and 3DFACE records from four corners in the order given, leaving the other members
 * at their defaults.
 */
#include "korvidan/entities/solids.h"

namespace korvidan {

Solid::Solid(Vector3 first, Vector3 second, Vector3 third, Vector3 fourth)
    : first_corner(first), second_corner(second), third_corner(third), fourth_corner(fourth) {}

Face3D::Face3D(Vector3 first, Vector3 second, Vector3 third, Vector3 fourth)
    : first_corner(first), second_corner(second), third_corner(third), fourth_corner(fourth) {}

}  // namespace korvidan
