// The byte-level and bit-level readers of DWG section data: the handle map, and a bit reader driven
// through its primitives in an order the input chooses.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/bit_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/handle_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/modular_chars.h"
#include "korvidan/support/code_pages.h"

// Takes the first three bytes as settings and treats the rest as a bit stream that also serves as
// a program: each round reads four bits to pick a primitive, and that primitive then consumes the
// bits that follow. Results are thrown away; what counts is the state of the one reader that all
// rounds share, tested after each call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace korvidan;
  // These two calls come before the size check, so they also see empty and very short inputs, and
  // they get the three settings bytes as data.
  const std::span<const uint8_t> bytes(data, size);
  (void)read_object_map(bytes);
  (void)read_modular_short(bytes, 0);
  if (size < 3) return 0;

  // The remainder keeps the value between 1 and 8: a first byte of 10 gives 3.
  const auto version = static_cast<DwgVersion>(1 + data[0] % 8);
  const TextEncoding encoding = encoding_for_code_page_number(data[1]);
  BitReader r(std::make_shared<const std::vector<uint8_t>>(bytes.begin() + 3, bytes.end()), version,
              encoding);
  // The start runs from -1 to 2039: a byte of 0 gives -1, just before the data, and a byte of 1
  // gives 7, the last bit of the first byte.
  r.locate_string_stream(static_cast<int64_t>(data[2]) * 8 - 1);
  r.seek_bit(0);
  // The cap of 64 rounds ends the loop even when the input keeps seeking backwards, where the
  // remaining bits alone would never run out.
  for (std::size_t step = 0; step < 64 && r.bits_remaining() > 0; ++step) {
    const bool overrun_before = r.overrun();
    switch (r.read_bits(4)) {
      case 0:
        (void)r.read_bit_short();
        break;
      case 1:
        (void)r.read_bit_long();
        break;
      case 2:
        (void)r.read_bit_long_long();
        break;
      case 3:
        (void)r.read_bit_double();
        break;
      case 4:
        (void)r.read_bit_double_with_default(1.5);
        break;
      case 5:
        (void)r.read_3bd_point();
        break;
      case 6:
        (void)r.read_bit_extrusion();
        break;
      case 7:
        (void)r.read_object_type();
        break;
      case 8:
        (void)r.read_handle_reference(0x100);
        break;
      case 9:
        (void)r.read_variable_text();
        break;
      case 10:
        (void)r.read_2rd();
        break;
      case 11: {
        // The length comes from the stream, so the request may be longer than what is left.
        std::vector<uint8_t> raw(r.read_raw_char());
        r.read_raw_bytes(raw);
        break;
      }
      case 12:
        // The target is read first, then sought. It may lie behind the position or far past the
        // end, and the cast makes a negative value a huge one.
        r.seek_bit(static_cast<uint64_t>(r.read_raw_long()));
        break;
      case 13:
        (void)r.locate_string_stream(r.read_raw_short());
        break;
      case 14:
        (void)r.read_cmc_color();
        break;
      default:
        (void)r.read_entity_color();
        break;
    }
    // The position never passes the end, and a read past it is never forgotten.
    if (r.bit_position() > r.size_in_bits() || (overrun_before && !r.overrun())) __builtin_trap();
  }
  return 0;
}
