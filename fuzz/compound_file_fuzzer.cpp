// A buffer as an OLE compound file: parsed, written, parsed again; the rewrite of a rewrite changes
// nothing, a buffer kept raw comes back byte for byte, and the presentation search runs over the
// same bytes and over the OLE2FRAME payload rebuilt from them. Nothing may crash, memory stays in
// proportion to the input, and VBA decompression makes no more than the file's budget for decoded
// text (1 MiB and 16 bytes a byte), however many storages name its streams.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/compound_file/ole_presentation.h"
#include "korvidan/entities/ole2frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> input(data, size);
  korvidan::CompoundReadCost cost;
  const korvidan::CompoundFile first = korvidan::CompoundFile::parse(input, cost);
  if (cost.bytes_decoded > (uint64_t{1} << 20) + 16 * uint64_t{size}) std::abort();
  const std::vector<uint8_t> written = first.to_bytes();
  if (!first.contents && written != std::vector<uint8_t>(input.begin(), input.end())) std::abort();

  const korvidan::CompoundFile second = korvidan::CompoundFile::parse(written);
  if (first.contents && !second.contents) std::abort();  // a rewrite is always a sound file
  const std::vector<uint8_t> rewritten = second.to_bytes();
  if (korvidan::CompoundFile::parse(rewritten) != second) std::abort();

  (void)korvidan::parse_ole_presentation(input);
  korvidan::Ole2Frame frame;
  frame.payload = korvidan::Ole2FrameData::parse(input);
  (void)frame.presentation();
  return 0;
}
