// Feeds arbitrary bytes to the picture decoders (BMP, GIF, PNG, JPEG and TIFF) through the entry
// the preview decodes embedded pictures with, once as a picture file and once as a packed bitmap,
// under the document's whole pixel budget. Every damaged file must end in a message, never in a
// crash or an out-of-range read. A valid picture may take a great deal of memory from a few bytes
// (arithmetic-coded data spends a fraction of a bit on a flat block), so what a decode may allocate
// is held to the decoder's stated limit and the picture it hands back, not to a multiple of the
// input: the amplification check (amplification.h) runs under that bound, and catches a decoder
// that takes more than its limit, or a header whose buffers come before the limit is checked.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/amplification.h"
#include "korvidan/compound_file/ole_presentation.h"
#include "preview/embedded_images.h"
#include "preview/raster/raster.h"

namespace {

// Per decode, in memory: the decoder's allocation limit, the largest picture it hands back (four
// bytes a pixel of the raster limit), and the constant of every target; in time, the figures of
// every target (under the sanitizers a flat colour picture of the largest size decodes from 215
// bytes in 1.4 s of CPU, progressive in 2.3 s).
const orvane::fuzz::CostBound kDecodeBound = {
    orvane::fuzz::kCostBound.bytes_per_input_byte,
    orvane::preview::kDecoderMaxBytes + 4 * orvane::preview::kRasterMaxPixels +
        orvane::fuzz::kCostBound.constant_bytes,
    orvane::fuzz::kCostBound.cpu_seconds_per_input_byte,
    orvane::fuzz::kCostBound.constant_cpu_seconds,
};

void decode_as(korvidan::OlePresentationKind kind, const uint8_t* data, size_t size) {
  using namespace orvane::preview;
  korvidan::OlePresentation presentation{kind, std::vector<uint8_t>(data, data + size)};
  const TextResult<EmbeddedImagePixels> pixels = decode_embedded_image(presentation, kDocumentPixelBudget);
  // A picture that comes out is whole: four bytes a pixel, rows without gaps.
  if (pixels && (pixels->stride != pixels->width * 4 ||
                 pixels->pixels.size() != size_t{pixels->stride} * pixels->height)) {
    std::abort();
  }
}

}  // namespace

// Each input is decoded twice, as a file and as a packed bitmap; the bound holds for each.
extern "C" uint64_t orvane_fuzz_reads_per_input() {
  return 2;
}

extern "C" const orvane::fuzz::CostBound* orvane_fuzz_cost_bound() {
  return &kDecodeBound;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  decode_as(korvidan::OlePresentationKind::RasterFile, data, size);
  decode_as(korvidan::OlePresentationKind::Dib, data, size);
  return 0;
}
