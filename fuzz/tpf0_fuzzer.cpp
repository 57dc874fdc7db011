// Feeds arbitrary bytes to the TPF0 component stream reader, from memory and through a callback
// that delivers a few bytes per call. Whatever reads must write back to exactly the bytes it was
// read from; both ways of reading must agree; damaged streams end in a message, never a crash. A
// stream that loads as a legacy state must save, with the control's own properties at their
// largest, and its save must load again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "control/component_stream.h"
#include "control/legacy_values.h"

namespace {

using orvane::control::ComponentStreamError;
using orvane::control::StreamComponent;

// Limits small enough that the depth and element checks are reached by short inputs.
constexpr orvane::control::ComponentStreamLimits kLimits{1u << 20, 24, 4096};

struct ShortReads {
  const uint8_t* data;
  size_t size;
  size_t position = 0;
  size_t calls = 0;
  static bool Read(void* user, uint8_t* buffer, uint32_t wanted, uint32_t* delivered) {
    auto* self = static_cast<ShortReads*>(user);
    // 1, 2, 3, ... 7 bytes per call at most: short reads at every alignment.
    const size_t chunk = 1 + (self->calls++ % 7);
    const size_t n = std::min({static_cast<size_t>(wanted), chunk, self->size - self->position});
    std::memcpy(buffer, self->data + self->position, n);
    self->position += n;
    *delivered = static_cast<uint32_t>(n);
    return true;
  }
};

void WritesBackTheSameBytes(const StreamComponent& root, const uint8_t* data, size_t size) {
  std::vector<uint8_t> written;
  ComponentStreamError error;
  if (!orvane::control::WriteComponentStream(root, written, error, kLimits)) std::abort();
  if (written.size() != size || std::memcmp(written.data(), data, size) != 0) std::abort();
}

// A save of a legacy state: the control's own properties set anew at the largest values a save
// writes (a value read by its type as an extended float, texts of 255 characters, PrintScale's
// longest name, the style of all four names).
void SetOwnPropertiesAtTheirLargest(StreamComponent& root) {
  std::string style(1, '\x0B');
  for (const std::string_view name : {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}) {
    style += static_cast<char>(name.size());
    style += name;
  }
  style += '\0';
  for (const orvane::control::LegacyOwnProperty& own : orvane::control::kLegacyOwnProperties) {
    orvane::control::EncodedValue value = orvane::control::EncodeExtendedValue(-1.5);
    if (own.name == "Caption" || own.name == "Font.Name")
      value = orvane::control::EncodeWideStringValue(std::u16string(255, u'W'));
    if (own.name == "PrintScale") value = orvane::control::EncodeIdentifierValue("poProportional");
    if (own.name == "Font.Style") value.assign(style.begin(), style.end());
    orvane::control::SetStreamProperty(root, own.name, std::move(value));
  }
}

// Reads a legacy state as the control loads one: whether it reads and fits.
bool LoadsAsALegacyState(const uint8_t* data, size_t size, StreamComponent& root) {
  ShortReads source{data, size};
  uint32_t consumed = 0;
  uint32_t elements = 0;
  ComponentStreamError error;
  return orvane::control::ReadComponentStream(&ShortReads::Read, &source, root, consumed, error,
                                              orvane::control::LegacyStateLimits(kLimits), &elements) &&
         orvane::control::LegacyStateFits(root, consumed, elements, kLimits);
}

void SavesAndLoadsAgain(StreamComponent root) {
  SetOwnPropertiesAtTheirLargest(root);
  std::vector<uint8_t> saved;
  ComponentStreamError error;
  if (!orvane::control::WriteComponentStream(root, saved, error, orvane::control::LegacyStateLimits(kLimits)))
    std::abort();
  StreamComponent again;
  if (!LoadsAsALegacyState(saved.data(), saved.size(), again)) std::abort();
}

void Decode(const StreamComponent& component) {
  for (const auto& property : orvane::control::DecodeComponentProperties(component)) (void)property;
  for (const auto& property : component.properties) {
    uint32_t color = 0;
    (void)orvane::control::ParseLegacyColor(property.value, color);
  }
  for (const StreamComponent& child : component.children) Decode(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StreamComponent from_memory;
  ComponentStreamError error;
  const bool parsed = orvane::control::ParseComponentStream(data, size, from_memory, error, kLimits);
  if (parsed) {
    WritesBackTheSameBytes(from_memory, data, size);
    Decode(from_memory);
  }

  ShortReads source{data, size};
  StreamComponent from_source;
  uint32_t consumed = 0;
  if (orvane::control::ReadComponentStream(&ShortReads::Read, &source, from_source, consumed, error,
                                           kLimits)) {
    if (consumed > size || source.position != consumed) std::abort();  // nothing beyond the root is taken
    WritesBackTheSameBytes(from_source, data, consumed);
    if (parsed != (consumed == size)) std::abort();  // memory reading agrees on where the root ends
  } else if (parsed) {
    std::abort();
  }

  StreamComponent state;
  if (LoadsAsALegacyState(data, size, state)) SavesAndLoadsAgain(std::move(state));
  return 0;
}
