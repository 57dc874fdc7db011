/*
 * Recovers two kinds of data that a drawing keeps beside its entities: the background of an MText,
 * packed in its extended data, and the gradient of a solid hatch, split between its extended data
 * and a record reached through its extension dictionary. Each pass first walks the registered
 * entities without changing them and collects its findings by handle, then looks each handle up
 * again for writing. Extended data, dictionaries and xrecords must therefore be in the document
 * before the passes run. Entities that already have a background or gradient keep it.
 */
#include "korvidan/document/roundtrip_passes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "korvidan/document/document.h"
#include "korvidan/objects/dictionary.h"
#include "korvidan/support/keyed_hash.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {
namespace {

// The name is matched without regard to ASCII case. The result points into `data`, so it holds
// only while that list is unchanged; null means that no block has the name.
const ExtendedDataEntry* find_application(const std::vector<ExtendedDataEntry>& data, std::string_view name) {
  // Only the first block of that name counts; later ones are not looked at.
  for (const ExtendedDataEntry& entry : data) {
    if (ascii_iequal(entry.application_name, name)) return &entry;
  }
  return nullptr;
}

// Null when the value holds another kind, so callers test the kind and fetch the value in one
// step.
template <ExtendedDataKind kind>
const auto* value_of(const ExtendedDataValue& value) {
  return std::get_if<extended_data_index(kind)>(&value);
}

// The background colour packed in a 1071 value: the top byte says the kind.
EntityColor background_color_from(uint32_t value) {
  // For example, 0xC3000005 has top byte 0xC3 and gives colour index 5, while 0xC2FF8000 falls to
  // the default and gives red 255, green 128, blue 0. Any top byte not listed is read as RGB too.
  switch (value >> 24) {
    case 0xC0:
      return EntityColor::by_layer();
    case 0xC1:
      return EntityColor::by_block();
    case 0xC3: {
      const auto index = static_cast<uint8_t>(value & 0xFF);
      return index == 0 ? EntityColor::by_block() : EntityColor::from_index(index);
    }
    default:
      return EntityColor::from_rgb(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                                   static_cast<uint8_t>(value));
  }
}

// Flags of 0 stand for no background. The handle is filled in by the pass, not by the function
// that decodes the values.
struct MTextBackground {
  Handle handle = 0;
  double scale = 1.0;
  EntityColor color;
  uint32_t flags = 0;
  uint32_t transparency = 0;
};

// The background kept between the "ACAD_MTEXT_BBRT" marker and "ACAD_MTEXT_BERT": pairs of a
// 1070 group code and the value of that group.
std::optional<MTextBackground> mtext_background_from(const std::vector<ExtendedDataEntry>& data) {
  const ExtendedDataEntry* acad = find_application(data, "ACAD");
  if (acad == nullptr) return std::nullopt;
  const std::vector<ExtendedDataValue>& values = acad->values;
  std::size_t at = 0;
  for (; at < values.size(); ++at) {
    const std::string* text = value_of<ExtendedDataKind::String>(values[at]);
    if (text != nullptr && *text == "ACAD_MTEXT_BBRT") break;
  }
  // The marker needs at least one pair after it: with 6 values and the marker at index 4, 6 - 4 =
  // 2 and nothing is read. The first test also keeps the subtraction from being taken without a
  // marker.
  if (at >= values.size() || values.size() - at < 3) return std::nullopt;

  MTextBackground background;
  // A value is looked at only while another follows it.
  for (std::size_t i = at + 1; i + 1 < values.size();) {
    if (const std::string* text = value_of<ExtendedDataKind::String>(values[i])) {
      if (*text == "ACAD_MTEXT_BERT") break;
      ++i;
      continue;
    }
    const int16_t* code = value_of<ExtendedDataKind::Integer16>(values[i]);
    // A value that is no group code is stepped over singly, so that reading picks up again at the
    // next 1070 value.
    if (code == nullptr) {
      ++i;
      continue;
    }
    const ExtendedDataValue& next = values[i + 1];
    const double* real = value_of<ExtendedDataKind::Real>(next);
    const int32_t* integer = value_of<ExtendedDataKind::Integer32>(next);
    // A value of the wrong type leaves the field at its default.
    if (*code == 46 && real != nullptr) background.scale = *real;
    if (*code == 64 && integer != nullptr)
      background.color = background_color_from(static_cast<uint32_t>(*integer));
    if (*code == 91 && integer != nullptr) background.flags = static_cast<uint32_t>(*integer);
    if (*code == 442 && integer != nullptr) background.transparency = static_cast<uint32_t>(*integer);
    // The pair is consumed even when its code is unknown, so that a value which is itself a 1070
    // is not taken for the next code.
    i += 2;
  }
  if (background.flags == 0) return std::nullopt;
  return background;
}

// The low 8 bits of the first 1070 value of the named application's block.
std::optional<uint8_t> gradient_aci(const std::vector<ExtendedDataEntry>& data, std::string_view name) {
  const ExtendedDataEntry* entry = find_application(data, name);
  if (entry == nullptr) return std::nullopt;
  for (const ExtendedDataValue& value : entry->values) {
    if (const int16_t* number = value_of<ExtendedDataKind::Integer16>(value)) {
      // The number wraps to its low byte: 257 gives 1 and -1 gives 255.
      return static_cast<uint8_t>(static_cast<uint16_t>(*number) & 0xFF);
    }
  }
  return std::nullopt;
}

// The gradient name that an xrecord's data spells, or that its first four bytes number.
std::optional<std::string> gradient_name_from(const std::vector<uint8_t>& data) {
  // Bytes outside printable ASCII stay spaces, so a name is found among binary data only where its
  // letters are adjacent; upper-casing makes the search ignore case.
  std::string text(data.size(), ' ');
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] >= 0x20 && data[i] <= 0x7E) text[i] = ascii_upper(static_cast<char>(data[i]));
  }
  // Longest first, so that "INVCYLINDER" is not found as "CYLINDER".
  static constexpr std::array<std::string_view, 9> kByLength = {
      "INVHEMISPHERICAL", "HEMISPHERICAL", "INVSPHERICAL", "INVCYLINDER", "SPHERICAL",
      "INVCURVED",        "CYLINDER",      "CURVED",       "LINEAR"};
  for (std::string_view name : kByLength) {
    if (text.find(name) != std::string::npos) return std::string(name);
  }
  // Guards the four byte reads below.
  if (data.size() < 4) return std::nullopt;
  // Least significant byte first: 7D 00 00 00 is 125, which picks entry 125 - 123 = 2,
  // "INVCYLINDER".
  const uint32_t code = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                        static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
  static constexpr std::array<std::string_view, 9> kByCode = {
      "LINEAR", "CYLINDER",     "INVCYLINDER",      "SPHERICAL", "HEMISPHERICAL",
      "CURVED", "INVSPHERICAL", "INVHEMISPHERICAL", "INVCURVED"};
  if (code >= 123 && code <= 131) return std::string(kByCode[code - 123]);
  return std::nullopt;
}

struct HatchGradient {
  Handle handle = 0;
  uint8_t aci1 = 0;
  uint8_t aci2 = 0;
  std::string name;
};

EntityColor gradient_color(uint8_t aci) {
  return aci == 0 ? EntityColor::by_block() : EntityColor::from_index(aci);
}

// The gradient names of the round-trip records met so far, by handle: hatches that share one record
// search its bytes once.
using GradientNames = KeyedHashMap<Handle, std::optional<std::string>>;

// Both colours and a round-trip entry are required; without any of them the hatch stays solid. The
// name alone is optional.
std::optional<HatchGradient> hatch_gradient_from(const Document& document, const Hatch& hatch,
                                                 GradientNames& names, ReadWork& work) {
  const std::vector<ExtendedDataEntry>& data = hatch.common.extended_data();
  const std::optional<uint8_t> aci1 = gradient_aci(data, "GradientColor1ACI");
  const std::optional<uint8_t> aci2 = gradient_aci(data, "GradientColor2ACI");
  if (!aci1 || !aci2 || !hatch.common.xdictionary()) return std::nullopt;

  const Object* object = document.object(*hatch.common.xdictionary());
  const auto* dictionary = object != nullptr ? std::get_if<Dictionary>(object) : nullptr;
  if (dictionary == nullptr) return std::nullopt;
  constexpr std::string_view kPrefix = "ACAD_XREC_ROUNDTRIP";
  const DictionaryEntry* roundtrip = nullptr;
  for (const DictionaryEntry& entry : dictionary->entries) {
    // Only the prefix must match, so an entry name may carry a suffix; the first match in
    // dictionary order is used.
    if (entry.name.size() >= kPrefix.size() &&
        ascii_iequal(std::string_view(entry.name).substr(0, kPrefix.size()), kPrefix)) {
      roundtrip = &entry;
      break;
    }
  }
  if (roundtrip == nullptr) return std::nullopt;

  // A new handle starts with an empty name, which stays if the target is no xrecord or spells no
  // known gradient. That failure is remembered as well, so later hatches sharing the handle do not
  // repeat the work.
  auto [known, added] = names.try_emplace(roundtrip->handle);
  if (added) {
    const Object* target = document.object(roundtrip->handle);
    if (const auto* xrecord = target != nullptr ? std::get_if<XRecord>(target) : nullptr) {
      ++work.roundtrip_records_searched;
      known->second = gradient_name_from(xrecord->binary_data);
    }
  }
  return HatchGradient{hatch.common.handle, *aci1, *aci2, known->second.value_or("LINEAR")};
}

}  // namespace

void apply_mtext_roundtrip_xdata(Document& document) {
  std::vector<MTextBackground> found;
  for (const SharedEntity& shared : document.register_entities()) {
    const auto* mtext = shared->get_if<MText>();
    if (mtext == nullptr || mtext->background_flags != 0) continue;
    if (std::optional<MTextBackground> background = mtext_background_from(mtext->common.extended_data())) {
      background->handle = mtext->common.handle;
      found.push_back(*background);
    }
  }
  for (const MTextBackground& background : found) {
    Entity* entity = document.entity_mut(background.handle);
    auto* mtext = entity != nullptr ? entity->get_if<MText>() : nullptr;
    // The lookup by handle is separate from the walk, so both a missing entity and one of another
    // kind are passed over.
    if (mtext == nullptr) continue;
    mtext->background_scale = background.scale;
    mtext->background_color = background.color;
    mtext->background_flags = background.flags;
    mtext->background_transparency = background.transparency;
  }
}

void apply_roundtrip_xrecords(Document& document) {
  std::vector<HatchGradient> found;
  GradientNames names;
  for (const SharedEntity& shared : document.register_entities()) {
    const auto* hatch = shared->get_if<Hatch>();
    // These cheap tests come before the dictionary lookup and leave pattern hatches and existing
    // gradients alone.
    if (hatch == nullptr || !hatch->solid_fill || hatch->is_gradient ||
        hatch->common.extended_data().empty()) {
      continue;
    }
    if (std::optional<HatchGradient> gradient = hatch_gradient_from(document, *hatch, names, document.work)) {
      found.push_back(std::move(*gradient));
    }
  }
  for (HatchGradient& gradient : found) {
    Entity* entity = document.entity_mut(gradient.handle);
    auto* hatch = entity != nullptr ? entity->get_if<Hatch>() : nullptr;
    if (hatch == nullptr) continue;
    hatch->is_gradient = true;
    // Equal indices, such as 5 and 5, mark a single-colour gradient, yet both stops are still
    // written, at 0 and 1.
    hatch->single_color_gradient = gradient.aci1 == gradient.aci2;
    hatch->gradient_colors = {{0.0, gradient_color(gradient.aci1)}, {1.0, gradient_color(gradient.aci2)}};
    hatch->gradient_name = std::move(gradient.name);
  }
}

}  // namespace korvidan
