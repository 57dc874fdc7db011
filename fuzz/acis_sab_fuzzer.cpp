// parse_sab over arbitrary bytes; a model that parses is written as SAT text, which must read back.
#include <cstddef>
#include <cstdint>
#include <span>

#include "korvidan/acis/sab_reader.h"
#include "korvidan/acis/sat_reader.h"
#include "korvidan/acis/sat_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto parsed = korvidan::parse_sab(std::span<const uint8_t>(data, size));
  if (!parsed) return 0;
  if (parsed->consumed > size) __builtin_trap();
  const std::string written = korvidan::write_sat(parsed->model);
  if (!korvidan::parse_sat(written)) __builtin_trap();
  return 0;
}
