// Embedded images: the placement of an OLE2FRAME occurrence, the reuse of its decoded picture, the
// pixel budget, and the line of every picture that cannot be shown.
#include "preview/embedded_images.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/entities/ole2frame.h"
#include "preview/scene_validation.h"
#include "preview/tests/scene_fixture.h"
#include "preview/tests/test_support.h"

namespace orvane::preview {
namespace embedded_images_test {

using namespace orvane::preview::testing;

struct Fixture {
  korvidan::Document document;
  SceneBuilder builder;
  Fixture() { builder.document = &document; }
};

const korvidan::Ole2Frame& frame_of(const korvidan::Entity& e) {
  return *e.get_if<korvidan::kind_index(korvidan::EntityKind::Ole2Frame)>();
}

korvidan::OlePresentation raster(std::vector<uint8_t> bytes) {
  return {korvidan::OlePresentationKind::RasterFile, std::move(bytes)};
}

const PlacementCorners kCorners{{0, 10}, {5, 10}, {0, 7}};

TEST(EmbeddedImages, DecodingMessages) {
  const uint64_t all = kDocumentPixelBudget;
  struct Case {
    korvidan::OlePresentation presentation;
    uint64_t remaining;
    std::string message;  // empty: decoded
  } cases[] = {
      {{korvidan::OlePresentationKind::Emf, {1, 2, 3}},
       all,
       "EMF OLE presentations are not supported by this bitmap renderer"},
      {{korvidan::OlePresentationKind::Wmf, windows_metafile()},
       all,
       "WMF OLE presentations are not supported by this bitmap renderer"},
      {raster(read_file(fixture("wide_40000x10.png"))), all, "Image dimensions must be 1..=32768 pixels"},
      {raster(read_file(fixture("big_32768x1025.png"))), all, "Image exceeds the 33554432 pixel limit"},
      {raster(read_file(fixture("rgba_5x3.png"))), 59,
       "Embedded images exceed the 134217728 byte document budget: need 60, remaining 59"},
      {raster(read_file(fixture("rgba_5x3.png"))), 60, ""},
  };
  for (const Case& c : cases) {
    const TextResult<EmbeddedImagePixels> pixels = decode_embedded_image(c.presentation, c.remaining);
    if (c.message.empty()) {
      ASSERT_TRUE(pixels.has_value()) << pixels.error();
      EXPECT_EQ(pixels->stride, 20u);
    } else {
      ASSERT_FALSE(pixels.has_value()) << c.message;
      EXPECT_EQ(pixels.error(), c.message);
    }
  }
  const TextResult<EmbeddedImagePixels> text =
      decode_embedded_image(raster({'n', 'o', 't', ' ', 'a', 'n'}), all);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().rfind("Cannot decode embedded image: ", 0), 0u) << text.error();
  const TextResult<EmbeddedImagePixels> dib =
      decode_embedded_image({korvidan::OlePresentationKind::Dib, {7, 0}}, all);
  ASSERT_FALSE(dib.has_value());
  EXPECT_EQ(dib.error().rfind("Cannot decode embedded DIB: ", 0), 0u) << dib.error();

  // Greyscale comes out with blue = green = red and alpha 255.
  const TextResult<EmbeddedImagePixels> grey =
      decode_embedded_image(raster(read_file(fixture("gray_4x1.png"))), all);
  ASSERT_TRUE(grey.has_value());
  for (size_t i = 0; i < grey->pixels.size(); i += 4) {
    EXPECT_EQ(grey->pixels[i], grey->pixels[i + 1]);
    EXPECT_EQ(grey->pixels[i], grey->pixels[i + 2]);
    EXPECT_EQ(grey->pixels[i + 3], 255);
  }
}

TEST(EmbeddedImages, InputLimit) {
  std::vector<uint8_t> bytes(kPresentationInputLimit, 0);
  const TextResult<EmbeddedImagePixels> at_limit = decode_embedded_image(raster(bytes), kDocumentPixelBudget);
  ASSERT_FALSE(at_limit.has_value());
  EXPECT_EQ(at_limit.error().rfind("Cannot decode embedded image: ", 0), 0u) << "handed to the decoder";
  bytes.push_back(0);
  const TextResult<EmbeddedImagePixels> over =
      decode_embedded_image(raster(std::move(bytes)), kDocumentPixelBudget);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), "OLE presentation exceeds the 134217728 byte input limit");
}

// The lines of the pictures that cannot be shown, as the build keeps them for the load to write: none
// goes to the standard error stream while the scene is built.
TEST(EmbeddedImages, MessageLines) {
  const std::vector<uint8_t> png = read_file(fixture("rgba_5x3.png"));
  struct Case {
    std::vector<uint8_t> payload;
    korvidan::Handle handle;
    std::string line;
  } cases[] = {
      {{1, 2, 3}, 0x2A, "Embedded image 2A: OLE2FRAME 0x2A: No supported cached OLE presentation was found"},
      {contents_payload(windows_metafile()), 0,
       "Embedded image 0: OLE2FRAME 0x0: WMF OLE presentations are not supported by this bitmap renderer"},
      {contents_payload(read_file(fixture("wide_40000x10.png"))), 0xABC,
       "Embedded image ABC: OLE2FRAME 0xABC: Image dimensions must be 1..=32768 pixels"},
      {contents_payload(read_file(fixture("big_32768x1025.png"))), 7,
       "Embedded image 7: OLE2FRAME 0x7: Image exceeds the 33554432 pixel limit"},
  };
  for (const Case& c : cases) {
    Fixture f;
    const korvidan::Entity frame = ole_frame(c.payload, 0, 10, 5, 3, c.handle);
    ::testing::internal::CaptureStderr();
    add_embedded_image(f.builder, frame_of(frame), kCorners, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.line;
    EXPECT_EQ(f.builder.image_messages, std::vector<std::string>{c.line});
    EXPECT_EQ(f.builder.scene.images.omitted_count, 1u) << c.line;
    EXPECT_TRUE(f.builder.scene.images.placements.empty()) << c.line;
  }

  // The budget spent: the next picture is refused with what is left.
  Fixture spent;
  spent.builder.image_bytes_used = kDocumentPixelBudget;
  add_embedded_image(spent.builder, frame_of(ole_frame(contents_payload(png), 0, 10, 5, 3, 9)), kCorners, 0);
  EXPECT_EQ(
      spent.builder.image_messages,
      std::vector<std::string>{"Embedded image 9: OLE2FRAME 0x9: Embedded images exceed the 134217728 byte "
                               "document budget: need 60, remaining 0"});
}

// A record's message is said once, however many copies show it, and every copy is counted: a frame
// of handle 0x2A with a metafile, three times (decoded once), and a frame of handle 0, twice
// (decoded at each occurrence), leave five pictures out and two lines. The lines are charged as
// output: their work, and their room while the scene holds them.
TEST(EmbeddedImages, AMessageOncePerRecord) {
  Fixture f;
  const korvidan::Entity named = ole_frame(contents_payload(windows_metafile()), 0, 10, 5, 3, 0x2A);
  const korvidan::Entity unnamed = ole_frame({1, 2, 3}, 0, 10, 5, 3);
  for (int i = 0; i < 3; ++i) add_embedded_image(f.builder, frame_of(named), kCorners, 0);
  for (int i = 0; i < 2; ++i) add_embedded_image(f.builder, frame_of(unnamed), kCorners, 0);
  const std::vector<std::string> lines = {
      "Embedded image 2A: OLE2FRAME 0x2A: WMF OLE presentations are not supported by this bitmap renderer",
      "Embedded image 0: OLE2FRAME 0x0: No supported cached OLE presentation was found"};
  EXPECT_EQ(f.builder.image_messages, lines);
  EXPECT_EQ(f.builder.scene.images.omitted_count, 5u);
  const uint64_t bytes = lines[0].size() + lines[1].size();
  EXPECT_EQ(f.builder.memory, 2 * kOutputMemory.message + bytes);
  EXPECT_GE(f.builder.meter.used, 2 * kOutputWork.message + bytes);

  // A meter that does not hold the line keeps none, and the build says it was cut; the picture is
  // still counted.
  Fixture small;
  small.builder.meter.allowance = 100;
  add_embedded_image(small.builder, frame_of(named), kCorners, 0);
  EXPECT_TRUE(small.builder.image_messages.empty());
  EXPECT_TRUE(small.builder.cut);
  EXPECT_EQ(small.builder.scene.images.omitted_count, 1u);
}

// A 24-bit BMP file header that promises a picture and holds none of its pixels.
std::vector<uint8_t> bmp_without_pixels(uint32_t width, uint32_t height) {
  std::vector<uint8_t> b = {'B', 'M'};
  auto le = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  for (const uint32_t v : {54u, 0u, 54u}) le(v, 4);  // file size, reserved, where the rows begin
  le(40, 4);  // the information header: its size, the picture's size, one plane of 24 bits
  le(width, 4);
  le(height, 4);
  le(1, 2);
  le(24, 2);
  for (const uint32_t v : {0u, 0u, 2835u, 2835u, 0u, 0u}) le(v, 4);  // no compression, resolution, colours
  return b;
}

TEST(EmbeddedImages, AFailedDecodeSpendsItsOwnMeterNotThePixelBudget) {
  // 8192 x 4096 pixels need the whole pixel budget, 134217728 bytes. A picture of that size whose
  // decode fails once it has begun is charged to the meter of failed decodes (268435456 bytes), and
  // the pixel budget stays whole for the sound picture after it. A second failure, of 8192 x 4095
  // pixels (134184960 bytes), leaves 32768 bytes of the meter, and a third damaged picture is
  // refused before it is decoded.
  Fixture f;
  const std::vector<uint8_t> promise = contents_payload(bmp_without_pixels(8192, 4096));
  const std::vector<uint8_t> smaller = contents_payload(bmp_without_pixels(8192, 4095));
  const std::vector<uint8_t> sound = contents_payload(read_file(fixture("rgba_5x3.png")));
  add_embedded_image(f.builder, frame_of(ole_frame(promise, 0, 10, 5, 3, 0xA)), kCorners, 0);
  add_embedded_image(f.builder, frame_of(ole_frame(sound, 0, 10, 5, 3, 0xB)), kCorners, 0);
  add_embedded_image(f.builder, frame_of(ole_frame(smaller, 0, 10, 5, 3, 0xC)), kCorners, 0);
  add_embedded_image(f.builder, frame_of(ole_frame(smaller, 0, 10, 5, 3, 0xD)), kCorners, 0);
  std::string lines;
  for (const std::string& line : f.builder.image_messages) lines += line + "\n";
  EXPECT_EQ(f.builder.image_bytes_used, 60u);
  EXPECT_EQ(f.builder.scene.images.assets.size(), 1u);
  EXPECT_EQ(f.builder.scene.images.placements.size(), 1u);
  EXPECT_EQ(f.builder.scene.images.omitted_count, 3u);
  EXPECT_EQ(lines.rfind("Embedded image A: OLE2FRAME 0xA: ", 0), 0u) << lines;
  EXPECT_EQ(lines.find("Embedded image B"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\nEmbedded image C: OLE2FRAME 0xC: "), std::string::npos) << lines;
  EXPECT_EQ(lines.find("decoding allowance"), lines.rfind("decoding allowance")) << lines;
  EXPECT_NE(lines.find("\nEmbedded image D: OLE2FRAME 0xD: Embedded images that failed to decode used up the "
                       "268435456 byte decoding allowance: need 134184960, remaining 32768\n"),
            std::string::npos)
      << lines;
}

TEST(EmbeddedImages, PlacementChecksAndReuse) {
  const korvidan::Entity good =
      ole_frame(contents_payload(read_file(fixture("rgba_5x3.png"))), 0, 10, 5, 3, 0x40);
  struct Case {
    PlacementCorners corners;
    const char* why;
  } refused[] = {
      {{{0, 10}, {5, 10}, {5, 10}}, "the two corners share a side: no area"},
      {{{0, 10}, {std::nan(""), 10}, {0, 7}}, "a NaN corner"},
      {{{0, 0}, {1e308, 0}, {1e308, 1}}, "a fourth corner that is not finite"},
  };
  for (const Case& c : refused) {
    Fixture f;
    ::testing::internal::CaptureStderr();
    add_embedded_image(f.builder, frame_of(good), c.corners, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.why;
    EXPECT_EQ(f.builder.scene.images.omitted_count, 1u) << c.why;
  }

  // Three occurrences of one handle: three placements of one asset, decoded once.
  Fixture f;
  for (int i = 0; i < 3; ++i) add_embedded_image(f.builder, frame_of(good), kCorners, 0);
  EXPECT_EQ(f.builder.scene.images.placements.size(), 3u);
  EXPECT_EQ(f.builder.scene.images.assets.size(), 1u);
  EXPECT_EQ(f.builder.scene.images.asset_indexes, (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(f.builder.image_bytes_used, 60u);
  // A frame of handle 0 is decoded at every occurrence.
  const korvidan::Entity unnamed =
      ole_frame(contents_payload(read_file(fixture("rgba_5x3.png"))), 0, 10, 5, 3);
  add_embedded_image(f.builder, frame_of(unnamed), kCorners, 0);
  add_embedded_image(f.builder, frame_of(unnamed), kCorners, 0);
  EXPECT_EQ(f.builder.scene.images.assets.size(), 3u);
  f.builder.scene.extents = {0, 0, 1, 1};
  f.builder.scene.layers.push_back(SceneLayer{});
  EXPECT_TRUE(validate_preview_document(f.builder.scene).has_value());

  // With 100000 placements a further one is counted and not decoded.
  Fixture full;
  full.builder.scene.images.placements.resize(kMaxPlacements);
  add_embedded_image(full.builder, frame_of(good), kCorners, 0);
  EXPECT_EQ(full.builder.scene.images.omitted_count, 1u);
  EXPECT_TRUE(full.builder.image_outcomes.empty());

  // Outside the clip window: nothing decoded, nothing counted, but the drawn extents grow. Touching
  // the window's edge is inside.
  Fixture clipped;
  clipped.builder.clip_window = ClipWindow{5, -100, 100, 100};
  add_embedded_image(clipped.builder, frame_of(good), {{-10, 10}, {-5.5, 10}, {-10, 7}}, 0);
  EXPECT_TRUE(clipped.builder.image_outcomes.empty());
  EXPECT_EQ(clipped.builder.scene.images.omitted_count, 0u);
  EXPECT_EQ(clipped.builder.drawn_extents.min_x, -10.0);
  add_embedded_image(clipped.builder, frame_of(good), kCorners, 0);
  EXPECT_EQ(clipped.builder.scene.images.placements.size(), 1u);

  // omitted_count stops at its largest value.
  Fixture saturated;
  saturated.builder.scene.images.omitted_count = UINT32_MAX;
  add_embedded_image(saturated.builder, frame_of(good), refused[0].corners, 0);
  EXPECT_EQ(saturated.builder.scene.images.omitted_count, UINT32_MAX);
}

}  // namespace embedded_images_test
}  // namespace orvane::preview
