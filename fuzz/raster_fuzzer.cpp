// Feeds arbitrary bytes to the picture decoders (BMP, GIF, PNG, JPEG and TIFF) through the entry
// the preview decodes embedded pictures with, once as a picture file and once as a packed bitmap,
// under the document's whole pixel budget. Every damaged file must end in a message, never in a
// crash, an out-of-range read, or memory that the file's bytes do not back: the amplification
// check (amplification.h) catches a header that sizes a picture before its data is there.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "korvidan/compound_file/ole_presentation.h"
#include "preview/embedded_images.h"

namespace {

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  decode_as(korvidan::OlePresentationKind::RasterFile, data, size);
  decode_as(korvidan::OlePresentationKind::Dib, data, size);
  return 0;
}
