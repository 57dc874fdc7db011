/*
 * Converts colour numbers to EntityColor and manages the boxed, rarely filled members of
 * EntityCommon. Getters read through the box or, when it is null, from one shared empty record.
 * Setters allocate the box on demand, store the value and free the box once nothing is left in it.
 * Equality uses the same empty record, so whether a box exists never affects the result.
 */
#include "korvidan/entities/entity_common.h"

#include <cstdlib>

namespace korvidan {

EntityColor EntityColor::from_aci(int16_t number) {
  if (number == 0) return by_block();
  if (number == 256) return by_layer();
  if (number == 257) return by_entity();
  // The range test keeps the narrowing exact; unchecked, 258 would wrap to 2.
  if (number >= 1 && number <= 255) return from_index(static_cast<uint8_t>(number));
  // The special numbers have no negative form: -256 becomes index 255, not ByLayer.
  if (number < 0) {
    // Widen first: the magnitude of -32768 does not fit 16 bits.
    const int32_t magnitude = -static_cast<int32_t>(number);
    // The cap must come before the cast: -300 gives 255, where a bare cast would wrap to 44.
    return from_index(static_cast<uint8_t>(magnitude > 255 ? 255 : magnitude));
  }
  return from_index(7);  // 258..32767 name no colour
}

}  // namespace korvidan

namespace korvidan {

namespace {

// The getters return references, so the fallback must outlive the call; it is const because all
// entities share it.
const EntityCommonExtras& no_extras() {
  static const EntityCommonExtras empty;
  return empty;
}

}  // namespace

// Presence counts, not content: a stored handle 0 or an empty colour name still fills the record.
// A new member must be tested here too, or drop_empty_extras would discard its value.
bool EntityCommonExtras::empty() const {
  return !xdictionary && !color_handle && !full_visual_style && !face_visual_style && !edge_visual_style &&
         !material && !plot_style && reactors.empty() && extended_data.empty() && raw_extended_data.empty() &&
         !color_name && !graphics_data;
}

// The reference points into the box or the shared empty record. Do not keep it across a setter or
// edit_extras, which may free the box.
const std::vector<Handle>& EntityCommon::reactors() const {
  return (extras_ ? *extras_ : no_extras()).reactors;
}
const std::vector<ExtendedDataEntry>& EntityCommon::extended_data() const {
  return (extras_ ? *extras_ : no_extras()).extended_data;
}
const std::vector<ExtendedDataBlock>& EntityCommon::raw_extended_data() const {
  return (extras_ ? *extras_ : no_extras()).raw_extended_data;
}
const std::optional<std::string>& EntityCommon::color_name() const {
  return (extras_ ? *extras_ : no_extras()).color_name;
}
const std::optional<std::vector<uint8_t>>& EntityCommon::graphics_data() const {
  return (extras_ ? *extras_ : no_extras()).graphics_data;
}

// Callers must finish with drop_empty_extras, or an empty box could remain and extras() would not
// be null.
EntityCommonExtras& EntityCommon::extras_for_write() {
  if (!extras_) extras_.emplace(EntityCommonExtras{});
  return *extras_;
}

void EntityCommon::drop_empty_extras() {
  if (extras_ && extras_->empty()) extras_.reset();
}

// Each setter writes its member and drops the box when that left every member empty; an empty value
// written into a null box allocates nothing.
#define KORVIDAN_EXTRAS_SETTER(field, type)      \
  void EntityCommon::set_##field(type value) {   \
    if (!extras_) {                              \
      if (type() == value) return;               \
    }                                            \
    extras_for_write().field = std::move(value); \
    drop_empty_extras();                         \
  }
// Clearing the only filled member frees the box. An engaged but empty graphics_data differs from
// nullopt, so it allocates one and keeps it. The value is passed by value, so it may come from
// this entity's own getter.
KORVIDAN_EXTRAS_SETTER(xdictionary, std::optional<Handle>)
KORVIDAN_EXTRAS_SETTER(color_handle, std::optional<Handle>)
KORVIDAN_EXTRAS_SETTER(full_visual_style, std::optional<Handle>)
KORVIDAN_EXTRAS_SETTER(face_visual_style, std::optional<Handle>)
KORVIDAN_EXTRAS_SETTER(edge_visual_style, std::optional<Handle>)
KORVIDAN_EXTRAS_SETTER(material, std::optional<Handle>)
KORVIDAN_EXTRAS_SETTER(plot_style, std::optional<Handle>)
KORVIDAN_EXTRAS_SETTER(reactors, std::vector<Handle>)
KORVIDAN_EXTRAS_SETTER(extended_data, std::vector<ExtendedDataEntry>)
KORVIDAN_EXTRAS_SETTER(raw_extended_data, std::vector<ExtendedDataBlock>)
KORVIDAN_EXTRAS_SETTER(color_name, std::optional<std::string>)
KORVIDAN_EXTRAS_SETTER(graphics_data, std::optional<std::vector<uint8_t>>)
#undef KORVIDAN_EXTRAS_SETTER

bool operator==(const EntityCommon& a, const EntityCommon& b) {
  // Written out because the boxes must compare by content; a new field of EntityCommon has to be
  // added by hand. An absent linetype handle differs from a present handle 0.
  return a.handle == b.handle && a.owner == b.owner && a.layer == b.layer && a.linetype == b.linetype &&
         a.linetype_scale == b.linetype_scale && a.linetype_handle() == b.linetype_handle() &&
         (a.extras_ ? *a.extras_ : no_extras()) == (b.extras_ ? *b.extras_ : no_extras()) &&
         a.color == b.color && a.line_weight == b.line_weight && a.transparency == b.transparency &&
         a.invisible == b.invisible && a.entity_mode == b.entity_mode &&
         a.has_binary_data == b.has_binary_data && a.material_flags == b.material_flags &&
         a.shadow_flags == b.shadow_flags && a.plot_style_flags == b.plot_style_flags;
}

}  // namespace korvidan
