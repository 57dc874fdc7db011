// Feeds arbitrary bytes to the TPF0 component stream reader, from memory and through a callback
// that delivers a few bytes per call. Whatever reads must write back to exactly the bytes it was
// read from; both ways of reading must agree; damaged streams end in a message, never a crash.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
  if (orvane::control::ReadComponentStream(&ShortReads::Read, &source, from_source, consumed, error, kLimits)) {
    if (consumed > size || source.position != consumed) std::abort();  // nothing beyond the root is taken
    WritesBackTheSameBytes(from_source, data, consumed);
    if (parsed != (consumed == size)) std::abort();  // memory reading agrees on where the root ends
  } else if (parsed) {
    std::abort();
  }
  return 0;
}
