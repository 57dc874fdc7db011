// IMAGE, WIPEOUT, the PDF, DWF and DGN underlays, and OLE2FRAME records.
#include <algorithm>

#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/text_trim.h"

namespace korvidan {

using entity_groups::read_entity_groups;
using entity_groups::take_style_group;

namespace {

// A clip boundary vertex group: X appends a vertex (X, 0), Y sets the Y of the last vertex.
void take_clip_vertex(const CodePair& pair, bool is_x, std::vector<Vector2>& boundary) {
  // A value that is not a real drops the whole group: a bad X adds no vertex, and the Y after it
  // then overwrites the Y of the vertex before.
  const std::optional<double> v = pair.real_value();
  if (!v) return;
  if (is_x) {
    // The vertex exists with Y 0 from its X on, so X 5, Y 7, X 9 gives (5, 7) and (9, 0).
    boundary.push_back(Vector2{*v, 0.0});
  } else if (!boundary.empty()) {
    // A Y that comes before the first X has no vertex to go to and is ignored.
    boundary.back().y = *v;
  }
}

// The frame that IMAGE and WIPEOUT share: insertion point, U and V vectors, clip boundary.
struct ImageFrameGroups {
  PointAccumulator insertion;
  PointAccumulator u;
  PointAccumulator v;

  // True means the group is used up, even when its value could not be read; false leaves it to the
  // caller. Both callers ask here first, so these codes never reach their own handling.
  bool take(const CodePair& pair, std::vector<Vector2>& boundary, uint16_t& boundary_type) {
    switch (pair.code) {
      case 10:
      case 20:
      case 30:
        pair.point_component(insertion);
        return true;
      case 11:
      case 21:
      case 31:
        pair.point_component(u);
        return true;
      case 12:
      case 22:
      case 32:
        pair.point_component(v);
        return true;
      case 14:
      case 24:
        take_clip_vertex(pair, pair.code == 14, boundary);
        return true;
      case 71:
        // Only 2 stays 2; any other 16-bit integer, such as 0 or 7, becomes 1. A value that does
        // not parse leaves the type as it was.
        if (const std::optional<int16_t> value = pair.int16_value()) boundary_type = *value == 2 ? 2 : 1;
        return true;
      case 91:
        // The value itself is not used: the group starts the boundary afresh, so vertices read
        // before it are lost and a second 91 discards the first list.
        boundary.clear();
        return true;
      default:
        return false;
    }
  }

  // Call this once the record has been read to its end, since the components of a point arrive as
  // separate groups.
  void finish(Vector3& insertion_point, Vector3& u_vector, Vector3& v_vector) const {
    take_point(insertion, insertion_point);
    take_point(u, u_vector);
    take_point(v, v_vector);
  }
};

// Wraps rather than clamps: 300 gives 44 and -1 gives 255.
uint8_t low_byte_of(int16_t value) {
  return static_cast<uint8_t>(static_cast<uint16_t>(value) & 0xFF);
}

}  // namespace

Result<RasterImage> read_image(DxfCodeReader& reader) {
  RasterImage image("", Vector3{}, 1.0, 1.0);
  ImageFrameGroups frame;
  // The callback returns true for a group it has dealt with and false for one that
  // read_entity_groups should handle itself.
  Result<void> read = read_entity_groups(reader, image.common, [&](const CodePair& pair) {
    if (frame.take(pair, image.clip_boundary, image.clip_boundary_type)) return true;
    switch (pair.code) {
      // 13 and 23 are numbered like the X and Y of a point, but each fills its own length.
      case 13:
        set_real(pair, image.width);
        return true;
      case 23:
        set_real(pair, image.height);
        return true;
      case 70:
        // Only the low four bits are kept, so 23 is stored as 7.
        if (const std::optional<int16_t> v = pair.int16_value())
          image.display_flags = static_cast<uint16_t>(*v & 15);
        return true;
      case 280:
        if (const std::optional<int16_t> v = pair.int16_value()) image.clipping_on = *v != 0;
        return true;
      case 281:
      case 282:
      case 283:
        // The conditional yields a reference to one of three fields, so a single assignment serves
        // all three codes.
        if (const std::optional<int16_t> v = pair.int16_value()) {
          (pair.code == 281   ? image.brightness
           : pair.code == 282 ? image.contrast
                              : image.fade) = low_byte_of(*v);
        }
        return true;
      case 290:
        if (const std::optional<bool> v = pair.boolean_value()) image.clip_mode_inside = *v;
        return true;
      case 340:
        // Text that is not a hexadecimal number leaves the handle unchanged.
        if (const std::optional<Handle> h = parse_hex_digits(pair.value)) image.image_def_handle = *h;
        return true;
      case 360:
        if (const std::optional<Handle> h = parse_hex_digits(pair.value)) image.image_def_reactor_handle = *h;
        return true;
      case 8:
      case 62:
        return take_style_group(reader, pair, image.common);
      default:
        return false;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  frame.finish(image.insertion_point, image.u_vector, image.v_vector);
  return image;
}

Result<Wipeout> read_wipeout(DxfCodeReader& reader) {
  Wipeout wipeout;
  ImageFrameGroups frame;
  // Apart from the frame, only layer and colour are taken here; the size, display and definition
  // groups that read_image stores are answered with false.
  Result<void> read = read_entity_groups(reader, wipeout.common, [&](const CodePair& pair) {
    if (frame.take(pair, wipeout.clip_boundary, wipeout.clip_boundary_type)) return true;
    if (pair.code == 8 || pair.code == 62) return take_style_group(reader, pair, wipeout.common);
    return false;
  });
  if (!read) return std::unexpected(std::move(read.error()));
  frame.finish(wipeout.insertion_point, wipeout.u_vector, wipeout.v_vector);
  return wipeout;
}

Result<Underlay> read_underlay(DxfCodeReader& reader, std::string_view name) {
  // The name is compared exactly, and every name other than these two gives a PDF underlay,
  // without an error.
  Underlay underlay(name == "DWFUNDERLAY"   ? UnderlayKind::Dwf
                    : name == "DGNUNDERLAY" ? UnderlayKind::Dgn
                                            : UnderlayKind::Pdf);
  PointAccumulator insertion;
  PointAccumulator normal;
  Result<void> read = read_entity_groups(reader, underlay.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 10:
      case 20:
      case 30:
        pair.point_component(insertion);
        return true;
      // Here 11 and 21 are clip vertices, whereas in an image frame they belong to the U vector.
      // No group clears this list, so vertices simply add up in file order.
      case 11:
      case 21:
        take_clip_vertex(pair, pair.code == 11, underlay.clip_boundary);
        return true;
      case 41:
        set_real(pair, underlay.x_scale);
        return true;
      case 42:
        set_real(pair, underlay.y_scale);
        return true;
      case 43:
        set_real(pair, underlay.z_scale);
        return true;
      case 50:  // degrees in the file, radians in the record (as a DWG gives it)
        set_radians(pair, underlay.rotation);
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      case 280:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          // The low five bits are kept, and bit 16 is also stored on its own: 50 gives flags 18
          // and an inverted clip.
          underlay.flags = static_cast<uint8_t>(*v & 31);
          underlay.clip_inverted = (*v & 16) != 0;
        }
        return true;
      case 281:
        if (const std::optional<int16_t> v = pair.int16_value()) underlay.contrast = low_byte_of(*v);
        return true;
      case 282:
        if (const std::optional<int16_t> v = pair.int16_value()) underlay.fade = low_byte_of(*v);
        return true;
      case 340:
        if (const std::optional<Handle> h = parse_hex_digits(pair.value)) underlay.definition_handle = *h;
        return true;
      default:
        return take_style_group(reader, pair, underlay.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  take_point(insertion, underlay.insertion_point);
  take_point(normal, underlay.normal);
  return underlay;
}

Result<Ole2Frame> read_ole2frame(DxfCodeReader& reader) {
  Ole2Frame frame;
  std::vector<uint8_t> payload;
  // Stays false until a 310 group is accepted; without one, nothing is parsed and the frame keeps
  // its initial payload.
  bool has_payload = false;
  std::vector<uint8_t> chunk;
  Result<void> read = read_entity_groups(reader, frame.common, [&](const CodePair& pair) {
    switch (pair.code) {
      // Taken and discarded, so that the common code does not see these groups.
      case 1:
      case 90:
        return true;
      case 3:
        frame.description = std::string(pair.value);
        return true;
      // The corners are written component by component straight into the frame, so a missing group
      // leaves just that component at its initial value.
      case 10:
        set_real(pair, frame.upper_left.x);
        return true;
      case 20:
        set_real(pair, frame.upper_left.y);
        return true;
      case 30:
        set_real(pair, frame.upper_left.z);
        return true;
      case 11:
        set_real(pair, frame.lower_right.x);
        return true;
      case 21:
        set_real(pair, frame.lower_right.y);
        return true;
      case 31:
        set_real(pair, frame.lower_right.z);
        return true;
      case 62:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          // A colour index never replaces an RGB colour that is already stored.
          if (frame.common.color.kind != EntityColorKind::Rgb) frame.common.color = EntityColor::from_aci(*v);
        }
        return true;
      case 70:
        if (const std::optional<int16_t> v = pair.int16_value())
          frame.ole_version = static_cast<uint16_t>(*v);
        return true;
      case 71:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          // Only 1 and 3 are kept as read; everything else, such as 0 or 4, becomes 2.
          frame.object_type = static_cast<uint16_t>(*v == 1 || *v == 3 ? *v : 2);
        }
        return true;
      case 72:
        if (const std::optional<int16_t> v = pair.int16_value()) frame.paper_space = *v != 0;
        return true;
      case 73:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          // Clamped, unlike low_byte_of: 300 gives 255 and -5 gives 0.
          frame.trailing_byte = static_cast<uint8_t>(std::clamp<int16_t>(*v, 0, 255));
        }
        return true;
      case 310: {
        // A chunk counts only when every pair of its digits is valid.
        HexByteSequence digits(trim_whitespace(pair.value));
        // The buffer is shared by all 310 groups, so the bytes of the previous one must go first.
        chunk.clear();
        while (const std::optional<uint8_t> byte = next_hex_byte(digits)) chunk.push_back(*byte);
        // Bytes reach the payload only after the whole text has been decoded, so a bad digit near
        // the end leaves no partial chunk behind; the chunks around it are still joined in file
        // order.
        if (!digits.failed) {
          payload.insert(payload.end(), chunk.begin(), chunk.end());
          has_payload = true;
        }
        return true;
      }
      default:
        return take_style_group(reader, pair, frame.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // Parsing waits for the last group because each 310 group carries only a piece of the data.
  if (has_payload) frame.payload = Ole2FrameData::parse(payload);
  return frame;
}

}  // namespace korvidan
