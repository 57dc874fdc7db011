#pragma once

// The data every entity record begins with (EntityCommon) and its colour and line-weight types.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/entities/box.h"
#include "korvidan/entities/extended_data.h"
#include "korvidan/entities/name.h"
#include "korvidan/support/error.h"

namespace korvidan {

enum class EntityColorKind : uint8_t {
  ByLayer = 0,
  ByEntity = 1,
  ByBlock = 2,
  Index = 3,
  Rgb = 4,
};

// A colour as a kind and a payload: `index` for Index (1 to 255 from files, any value accepted),
// `r`, `g`, `b` for Rgb; the payload of the other kinds is zero. Layers use the same type.
struct EntityColor {
  EntityColorKind kind = EntityColorKind::ByLayer;
  uint8_t index = 0;
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;

  static constexpr EntityColor by_layer() { return {}; }
  static constexpr EntityColor by_entity() { return {EntityColorKind::ByEntity}; }
  static constexpr EntityColor by_block() { return {EntityColorKind::ByBlock}; }
  static constexpr EntityColor from_index(uint8_t i) { return {EntityColorKind::Index, i}; }
  static constexpr EntityColor from_rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return {EntityColorKind::Rgb, 0, red, green, blue};
  }

  // The colour that an indexed colour number gives (DXF 62 and the DWG colour numbers): 0 ByBlock,
  // 256 ByLayer, 257 ByEntity, 1..255 that index, a negative number (a layer switched off) the index
  // of its magnitude capped at 255, and any other number index 7.
  static EntityColor from_aci(int16_t number);

  friend constexpr bool operator==(const EntityColor&, const EntityColor&) = default;
};

enum class LineWeightKind : uint16_t {
  ByLayer = 0,
  ByBlock = 1,
  Default = 2,
  Value = 3,
};

// A line weight; `value` (hundredths of a millimetre) means something for kind Value only.
struct LineWeight {
  LineWeightKind kind = LineWeightKind::ByLayer;
  uint16_t value = 0;

  static constexpr LineWeight by_layer() { return {}; }
  static constexpr LineWeight by_block() { return {LineWeightKind::ByBlock}; }
  static constexpr LineWeight default_weight() { return {LineWeightKind::Default}; }
  static constexpr LineWeight of_value(uint16_t hundredths_mm) {
    return {LineWeightKind::Value, hundredths_mm};
  }

  friend constexpr bool operator==(const LineWeight&, const LineWeight&) = default;
};

// The members of the common data that almost every entity leaves empty. EntityCommon keeps them in
// one boxed record, allocated only while one of them holds something.
struct EntityCommonExtras {
  std::optional<Handle> xdictionary;
  std::optional<Handle> color_handle;
  std::optional<Handle> full_visual_style;
  std::optional<Handle> face_visual_style;
  std::optional<Handle> edge_visual_style;
  std::optional<Handle> material;
  std::optional<Handle> plot_style;
  std::vector<Handle> reactors;
  std::vector<ExtendedDataEntry> extended_data;
  std::vector<ExtendedDataBlock> raw_extended_data;
  std::optional<std::string> color_name;
  std::optional<std::vector<uint8_t>> graphics_data;  // proxy graphics of a DWG record

  bool empty() const;

  friend bool operator==(const EntityCommonExtras&, const EntityCommonExtras&) = default;
};

// The common part of every entity record. The defaults are those of a freshly made record of any
// kind; readers overwrite what the file holds.
//
// What nearly every entity has is kept in line: handle, owner, layer, linetype, linetype scale,
// colour, line weight, transparency, the flags and the linetype handle. The members that are empty
// in almost every entity (extension dictionary, reactors, extended data and its raw blocks, colour
// name, proxy graphics, the colour-book, visual-style, material and plot-style handles) are reached
// through the accessors below, named after the fields; they live in a box that stays null while all
// of them are empty, so an ordinary entity pays one pointer for them.
struct EntityCommon {
  Handle handle = 0;  // 0: not yet assigned
  Handle owner = 0;   // 0: none
  Name layer = "0";
  Name linetype;  // empty: by layer
  double linetype_scale = 1.0;

 private:
  Handle linetype_handle_ = 0;
  Box<EntityCommonExtras> extras_;

 public:
  EntityColor color;
  LineWeight line_weight;
  uint8_t transparency = 0;  // 0 opaque .. 255
  bool invisible = false;
  // The space of the entity: 0 owner given, 1 paper space, 2 model space; none when a DXF record
  // did not say.
  std::optional<uint8_t> entity_mode;
  bool has_binary_data = false;  // the ACIS data lies in the drawing's data-storage section
  uint8_t material_flags = 0;
  uint8_t shadow_flags = 0;  // stored unchanged; nothing in the library gives it a meaning
  uint8_t plot_style_flags = 0;

 private:
  bool has_linetype_handle_ = false;

 public:
  // DWG: the LTYPE record's handle when the linetype flags say so.
  std::optional<Handle> linetype_handle() const {
    return has_linetype_handle_ ? std::optional<Handle>(linetype_handle_) : std::nullopt;
  }
  void set_linetype_handle(std::optional<Handle> handle) {
    has_linetype_handle_ = handle.has_value();
    linetype_handle_ = handle.value_or(0);
  }

  // The rarely filled members. Each getter gives the field's value (none or empty while the box is
  // null); each setter stores it, and the box is dropped again once every member is empty.
  std::optional<Handle> xdictionary() const { return extras_ ? extras_->xdictionary : std::nullopt; }
  std::optional<Handle> color_handle() const { return extras_ ? extras_->color_handle : std::nullopt; }
  std::optional<Handle> full_visual_style() const {
    return extras_ ? extras_->full_visual_style : std::nullopt;
  }
  std::optional<Handle> face_visual_style() const {
    return extras_ ? extras_->face_visual_style : std::nullopt;
  }
  std::optional<Handle> edge_visual_style() const {
    return extras_ ? extras_->edge_visual_style : std::nullopt;
  }
  std::optional<Handle> material() const { return extras_ ? extras_->material : std::nullopt; }
  std::optional<Handle> plot_style() const { return extras_ ? extras_->plot_style : std::nullopt; }
  const std::vector<Handle>& reactors() const;
  const std::vector<ExtendedDataEntry>& extended_data() const;
  const std::vector<ExtendedDataBlock>& raw_extended_data() const;
  const std::optional<std::string>& color_name() const;
  const std::optional<std::vector<uint8_t>>& graphics_data() const;

  void set_xdictionary(std::optional<Handle> value);
  void set_color_handle(std::optional<Handle> value);
  void set_full_visual_style(std::optional<Handle> value);
  void set_face_visual_style(std::optional<Handle> value);
  void set_edge_visual_style(std::optional<Handle> value);
  void set_material(std::optional<Handle> value);
  void set_plot_style(std::optional<Handle> value);
  void set_reactors(std::vector<Handle> value);
  void set_extended_data(std::vector<ExtendedDataEntry> value);
  void set_raw_extended_data(std::vector<ExtendedDataBlock> value);
  void set_color_name(std::optional<std::string> value);
  void set_graphics_data(std::optional<std::vector<uint8_t>> value);

  // In-place change of the rarely filled members (handle renumbering, appending): `edit` gets the
  // whole record, allocated when it was null, and the box is dropped afterwards if all is empty.
  template <class Edit>
  void edit_extras(Edit&& edit) {
    if (!extras_) extras_.emplace(EntityCommonExtras{});
    edit(*extras_);
    drop_empty_extras();
  }
  // The boxed record, or null while every member in it is empty.
  const EntityCommonExtras* extras() const { return extras_.get(); }

  // Every field compares, the boxed ones by value (a null box equals one whose members are empty).
  friend bool operator==(const EntityCommon& a, const EntityCommon& b);

 private:
  EntityCommonExtras& extras_for_write();
  void drop_empty_extras();
};

}  // namespace korvidan
