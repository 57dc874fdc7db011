// Reads arbitrary bytes as a DXF drawing: the code readers alone (peeking and pushing back on the
// way) over the bytes as text and, behind the binary sentinel, as binary with both code widths; then
// for a quarter of the inputs one whole read, strict or tolerant, of one of these forms (the first byte
// chooses, so that the fixed run stays short: a new document is the costly part). A whole read goes
// through every section reader, the BLOCKS and ENTITIES readers with their entity records included; the
// seeds of text drawings begin with a form feed or a carriage return, white space before the first group
// code that selects the text form. Nothing may crash, and memory stays in proportion to the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"

namespace {

// The location is taken as the readers take it: the offset for each malformed pair, the whole
// location (which copies the record type, however long) once. Taking it for every pair would make an
// input with a long record name quadratic.
void drain(korvidan::DxfCodeReader& reader) {
  for (int step = 0; step < 1'000'000; ++step) {
    if (step % 7 == 3) (void)reader.peek_code();
    auto next = reader.next_pair();
    if (!next) {
      (void)reader.byte_offset();
      continue;  // a malformed pair leaves the reader usable
    }
    if (!*next) break;
    if (step % 5 == 1) {
      reader.push_back(**next);
      (void)reader.next_pair();
    }
    (void)(*next)->handle_value();
  }
  (void)reader.location();
}

void read_whole(korvidan::DxfCodeReader reader, bool tolerant) {
  korvidan::Result<korvidan::DxfReadOutcome> outcome =
      korvidan::read_dxf(korvidan::DxfReadRequest{std::nullopt, tolerant, std::move(reader), 16});
  if (outcome) (void)outcome->document.layers.size();
}

korvidan::DxfCodeReader binary_reader(const std::vector<uint8_t>& bytes) {
  korvidan::Result<korvidan::DxfCodeReader> reader = korvidan::DxfCodeReader::open(bytes);
  if (!reader) std::abort();  // the sentinel and two more bytes are always there
  return std::move(*reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> input(data, size);
  const bool tolerant = size > 0 && (data[0] & 2) != 0;
  {
    korvidan::DxfCodeReader text = korvidan::DxfCodeReader::text(input);
    if (size > 0 && (data[0] & 1) != 0) text.set_encoding(korvidan::TextEncoding{});
    drain(text);
  }
  const int whole_form = size > 0 && (data[0] & 0x30) != 0 ? -1 : (size > 0 ? (data[0] >> 2) % 3 : 0);
  if (whole_form == 0) read_whole(korvidan::DxfCodeReader::text(input), tolerant);
  int form = 0;
  for (const uint8_t width : {uint8_t{0}, uint8_t{0x41}}) {
    ++form;
    std::vector<uint8_t> binary = {'A', 'u', 't', 'o', 'C', 'A', 'D', ' ',  'B',  'i',  'n',
                                   'a', 'r', 'y', ' ', 'D', 'X', 'F', 0x0D, 0x0A, 0x1A, 0x00};
    // The two bytes after the sentinel decide the code width; try both.
    binary.push_back(0);
    binary.push_back(width);
    binary.insert(binary.end(), data, data + size);
    korvidan::DxfCodeReader reader = binary_reader(binary);
    drain(reader);
    if (whole_form == form) read_whole(binary_reader(binary), tolerant);
  }
  return 0;
}
