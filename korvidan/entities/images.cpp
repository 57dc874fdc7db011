/*
 * Sets up image and underlay records; members not named in an initialiser list keep their defaults
 * from the class.
 */
#include "korvidan/entities/images.h"

namespace korvidan {

// A 640 x 480 image gets corners (-0.5, -0.5) and (639.5, 479.5).
RasterImage::RasterImage(std::string_view name, Vector3 insertion, double pixel_width, double pixel_height)
    : clip_boundary{{-0.5, -0.5}, {pixel_width - 0.5, pixel_height - 0.5}},
      image_name(name),
      insertion_point(insertion),
      width(pixel_width),
      height(pixel_height) {}

Underlay::Underlay(UnderlayKind underlay_kind) : kind(underlay_kind) {}

}  // namespace korvidan
