// The arms of the entity path for images, wipeouts and underlays, and for OLE frames of both
// generations.

#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/images.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// The fields IMAGE and WIPEOUT share.
template <class R>
void fill_image(R& image, rd::RasterImageData& data) {
  image.u_vector = data.u_vector;
  image.v_vector = data.v_vector;
  image.class_version = static_cast<uint32_t>(data.class_version);
  image.brightness = data.brightness;
  image.contrast = data.contrast;
  image.fade = data.fade;
  image.clipping_on = data.clipping;
  image.clip_mode_inside = data.clip_mode;
  // Keeps the lowest four bits, so 0x13 becomes 3.
  image.display_flags = data.display_flags & 0xF;
  // The result is 1 for a rectangle or 2 for a polygon. Another value, such as 0, counts as a
  // polygon.
  image.clip_boundary_type = data.boundary_type == 1 ? 1 : 2;
  image.clip_boundary = std::move(data.boundary_points);
  image.image_def_handle = nonzero_handle(data.image_definition);
  image.image_def_reactor_handle = nonzero_handle(data.image_definition_reactor);
}

}  // namespace

// Takes the record data by value so that the payload can be moved into the frame instead of
// copied.
Ole2Frame ole2frame_from_record(object_reader::Ole2FrameEntityData data, EntityCommon common) {
  Ole2Frame frame;
  frame.common = std::move(common);
  // Narrowed to 1, 2 or 3, with 2 for an unknown value, while ole_version keeps the number as
  // read. A version of 7 gives object type 2 and ole_version 7.
  frame.object_type = data.version == 1 || data.version == 3 ? data.version : 2;
  frame.ole_version = data.version;
  frame.mode = data.mode;
  frame.paper_space = data.mode == 1;
  frame.trailing_byte = data.trailing_byte;
  // The corners are copied out of the payload before the payload itself is moved, so the frame has
  // them in both places.
  frame.upper_left = data.payload.upper_left;
  frame.lower_right = data.payload.lower_right;
  frame.payload = std::move(data.payload);
  return frame;
}

// Tests the code before it reads or moves anything, so on false the record and common are still
// intact for the arms that follow.
bool convert_image_ole_arm(RecordConversion& c, EntityCommon& common) {
  switch (c.code) {
    case type_code::kImage: {
      rd::RasterImageData data = rd::read_raster_image(c.record, c.format_class());
      // The size given here is image_size, the number of pixels. The extent in the drawing also
      // needs the u and v vectors, which fill_image sets.
      RasterImage image("", data.insertion_point, data.image_size.x, data.image_size.y);
      image.common = std::move(common);
      fill_image(image, data);
      push_converted_entity(c.out.entities, Entity(std::move(image)));
      return true;
    }
    case type_code::kWipeout: {  // an image without an image
      // A wipeout has the same record layout as an image, so the same reader serves both.
      rd::RasterImageData data = rd::read_raster_image(c.record, c.format_class());
      Wipeout wipeout;
      wipeout.common = std::move(common);
      wipeout.insertion_point = data.insertion_point;
      fill_image(wipeout, data);
      push_converted_entity(c.out.entities, Entity(std::move(wipeout)));
      return true;
    }
    case type_code::kDgnUnderlay:
    case type_code::kDwfUnderlay:
    case type_code::kPdfUnderlay: {
      rd::UnderlayData data = rd::read_underlay(c.record);
      // The three kinds share one record and one entity type, and only the code tells them apart.
      // The last branch is reached only for DGN, as the case labels admit no other code.
      const UnderlayKind kind = c.code == type_code::kPdfUnderlay   ? UnderlayKind::Pdf
                                : c.code == type_code::kDwfUnderlay ? UnderlayKind::Dwf
                                                                    : UnderlayKind::Dgn;
      Underlay underlay(kind);
      underlay.common = std::move(common);
      underlay.insertion_point = data.insertion_point;
      underlay.x_scale = data.scale.x;
      underlay.y_scale = data.scale.y;
      underlay.z_scale = data.scale.z;
      underlay.rotation = data.rotation;
      underlay.normal = data.normal;
      underlay.contrast = data.contrast;
      underlay.fade = data.fade;
      underlay.clip_boundary = std::move(data.clip_points);
      // Keeps the lowest five bits. The bit worth 16 stays in flags and is also given as
      // clip_inverted: 49 (32 + 16 + 1) becomes 17 with the clip inverted.
      underlay.flags = data.flags & 0x1F;
      underlay.clip_inverted = (data.flags & 16) != 0;
      underlay.definition_handle = data.definition;
      push_converted_entity(c.out.entities, Entity(std::move(underlay)));
      return true;
    }
    case type_code::kOle2Frame:
      // Reading the record and moving common do not depend on each other, so the order in which
      // the two arguments are evaluated does not matter.
      push_converted_entity(
          c.out.entities,
          Entity(ole2frame_from_record(rd::read_ole2frame(c.record, c.format_class()), std::move(common))));
      return true;
    case type_code::kOleFrame: {  // the compound file with the version and mode (DXF groups 70 and 71)
      rd::OleFrameData data = rd::read_ole_frame(c.record, c.format_class());
      // The older OLE frame has no entity type of its own here. It is held as an extended entity,
      // so kind and the type stored in data must agree.
      ExtendedEntity entity;
      entity.common = std::move(common);
      entity.kind = ExtendedEntityKind::OleFrame;
      entity.data = OleFrameData{std::move(data.compound_file), static_cast<int16_t>(data.version),
                                 static_cast<int16_t>(data.mode)};
      push_converted_entity(c.out.entities, Entity(std::move(entity)));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace korvidan
