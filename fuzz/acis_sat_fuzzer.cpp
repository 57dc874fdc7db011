// parse_sat over arbitrary bytes; whatever parses must also survive the writer and parse again,
// and the transform record must be readable and replaceable.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "korvidan/acis/sat_reader.h"
#include "korvidan/acis/sat_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::expected<korvidan::AcisModel, korvidan::SatError> model = korvidan::parse_sat(text);
  if (!model) return 0;
  const korvidan::AcisTransform t = model->transform_record();
  model->set_transform(t.rotation, t.translation, t.scale);
  const std::string written = korvidan::write_sat(*model);
  if (!korvidan::parse_sat(korvidan::normalize_sat_text(written)))
    __builtin_trap();  // our own output must read back
  return 0;
}
