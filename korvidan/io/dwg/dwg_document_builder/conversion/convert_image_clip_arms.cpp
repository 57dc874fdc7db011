// The arms of the object path for image definitions, raster variables and spatial filters (the
// clip boundaries of block references).

#include <array>
#include <string>
#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/object_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// A 3-by-4 matrix of a spatial filter, row by row, as a 4-by-4 matrix whose fourth row is
// (0, 0, 0, 1).
Matrix4 matrix_of_three_rows(const std::array<double, 12>& rows) {
  // Only the first twelve elements are written, so the fourth row comes from the default state of
  // Matrix4. Element i belongs to row i / 4 and column i % 4; for example, element 7 is the last
  // one of the second row.
  Matrix4 matrix;
  for (std::size_t i = 0; i < rows.size(); ++i) matrix.m[i] = rows[i];
  return matrix;
}

}  // namespace

// Returns an empty optional for a foreign code before anything is read, so the record can still go
// to another arm. Otherwise the handle comes from the conversion, the owner from the common object
// data, and the rest from the record.
std::optional<ObjectArmResult> convert_image_clip_arm(RecordConversion& c, const ObjectCommonData& data) {
  switch (c.code) {
    case type_code::kImageDef: {
      rd::ImageDefData read = rd::read_image_def(c.record);
      ImageDefinition definition;
      definition.handle = c.handle;
      definition.owner = data.owner;
      definition.file_name = std::move(read.file_path);
      definition.loaded = read.loaded;
      definition.class_version = read.class_version;
      // pixel_size is the size of one pixel, while image_size below is the number of pixels across
      // and down. The record holds the latter as a vector, so it goes through image_pixel_count.
      definition.pixel_width = read.pixel_size.x;
      definition.pixel_height = read.pixel_size.y;
      definition.width = image_pixel_count(read.image_size.x);
      definition.height = image_pixel_count(read.image_size.y);
      // Centimetres (2) and inches (5) are the only units an image definition names.
      definition.resolution_units =
          read.resolution_units == 2 || read.resolution_units == 5 ? read.resolution_units : 0;
      return ObjectArmResult{Object(std::move(definition))};
    }
    case type_code::kRasterVariables: {
      rd::RasterVariablesData read = rd::read_raster_variables(c.record);
      RasterVariables variables;
      variables.handle = c.handle;
      variables.owner = data.owner;
      variables.class_version = read.class_version;
      variables.display_frame = read.display_frame;
      variables.display_quality = read.display_quality;
      variables.units = read.units;
      return ObjectArmResult{Object(std::move(variables))};
    }
    case type_code::kSpatialFilter: {
      rd::SpatialFilterData read = rd::read_spatial_filter(c.record);
      SpatialFilter filter;
      filter.handle = c.handle;
      filter.owner = data.owner;
      // The boundary is moved out of the record data, which is why that data is not const.
      filter.boundary = std::move(read.boundary);
      filter.normal = read.extrusion;
      filter.origin = read.origin;
      filter.display_boundary = read.display_boundary;
      filter.front_clip_distance = read.front_clip;
      filter.back_clip_distance = read.back_clip;
      // Both matrices are stored without their constant last row, so they are completed in the
      // same way.
      filter.inverse_block_transform = matrix_of_three_rows(read.inverse_block_transform);
      filter.clip_transform = matrix_of_three_rows(read.clip_transform);
      return ObjectArmResult{Object(std::move(filter))};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace korvidan
