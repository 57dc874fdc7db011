/*
 * Makes the "Standard" style by value from DimStyle's default member initializers.
 */
#include "korvidan/document/dim_style.h"

namespace korvidan {

DimStyle DimStyle::standard() {
  return DimStyle{};
}

}  // namespace korvidan
