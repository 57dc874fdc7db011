#include "korvidan/entities/entity_common.h"

#include <cstdlib>

namespace korvidan {

EntityColor EntityColor::from_aci(int16_t number) {
  if (number == 0) return by_block();
  if (number == 256) return by_layer();
  if (number == 257) return by_entity();
  if (number >= 1 && number <= 255) return from_index(static_cast<uint8_t>(number));
  if (number < 0) {
    // Widen first: the magnitude of -32768 does not fit 16 bits.
    const int32_t magnitude = -static_cast<int32_t>(number);
    return from_index(static_cast<uint8_t>(magnitude > 255 ? 255 : magnitude));
  }
  return from_index(7);  // 258..32767 name no colour
}

}  // namespace korvidan
