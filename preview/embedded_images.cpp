#include "preview/embedded_images.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "korvidan/entities/ole2frame.h"
#include "preview/raster/image_decoder.h"
#include "preview/raster/raster.h"

namespace orvane::preview {
namespace {

std::string hex_upper(uint64_t value) {
  char digits[17];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, 16);
  std::string out(digits, end);
  for (char& c : out) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void count_omitted(SceneBuilder& b) {
  if (b.scene.images.omitted_count != UINT32_MAX) ++b.scene.images.omitted_count;
}

bool finite(korvidan::Vector2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// Decodes a frame's presentation into a new asset; the outcome is its index or a prefixed message.
ImageOutcome decode_frame(SceneBuilder& b, const korvidan::Ole2Frame& frame, uint64_t handle) {
  auto failed = [&](const std::string& message) {
    return ImageOutcome{std::nullopt, "OLE2FRAME 0x" + hex_upper(handle) + ": " + message};
  };
  const std::optional<korvidan::OlePresentation> presentation = frame.presentation();
  if (!presentation) return failed("No supported cached OLE presentation was found");
  const uint64_t remaining =
      b.image_bytes_used >= kDocumentPixelBudget ? 0 : kDocumentPixelBudget - b.image_bytes_used;
  const uint64_t decode_remaining = b.image_decode_bytes_failed >= kFailedDecodeAllowance
                                        ? 0
                                        : kFailedDecodeAllowance - b.image_decode_bytes_failed;
  uint64_t granted = 0;
  TextResult<EmbeddedImagePixels> pixels = decode_embedded_image(*presentation, remaining, decode_remaining, &granted);
  if (!pixels) {
    // A picture that fails once its decoding has begun cost that work all the same: its own meter
    // takes it, so damaged pictures cannot decode without end, and the pixel budget stays whole
    // for the sound pictures after them; the build's meter takes the work too.
    b.image_decode_bytes_failed += granted;
    b.charge_work(granted / kOutputWork.pixel_bytes_per_step);
    return failed(pixels.error());
  }
  const std::size_t index = b.scene.images.assets.size();
  if (index > UINT32_MAX) return failed("Too many embedded image assets");
  const uint64_t bytes = pixels->pixels.size();
  if (bytes > UINT64_MAX - b.image_bytes_used) return failed("Embedded image byte count overflow");
  // The pixels enter the scene here: their decoding and their room are charged to the meter. A
  // picture it does not hold is left out with the rest of the cut build, which says so once.
  if (!b.take_pixel_bytes(bytes)) return ImageOutcome{};
  b.scene.images.assets.push_back(std::move(*pixels));
  return ImageOutcome{static_cast<uint32_t>(index), {}};
}

// Keeps the line "Embedded image {handle}: {message}" among the build's messages, charged as output
// is: the work of making it and the room it takes while the scene holds it. A line the meter does
// not hold is not kept, and the build, stopped there, says it was cut.
void say(SceneBuilder& b, uint64_t handle, const std::string& message) {
  std::string line = "Embedded image " + hex_upper(handle) + ": " + message;
  const uint64_t memory = kOutputMemory.message + line.size();
  if (!b.charge_growth(b.image_messages, 1, sizeof(std::string), b.growth.messages) ||
      !b.take_output(kOutputWork.message + kOutputWork.message_byte * line.size(), 0, memory))
    return;
  b.message_memory += memory;
  b.image_messages.push_back(std::move(line));
}

}  // namespace

void add_embedded_image(SceneBuilder& b, const korvidan::Ole2Frame& frame, const PlacementCorners& corners,
                        uint32_t layer) {
  const korvidan::Vector2 o = corners.origin;
  const korvidan::Vector2 u = corners.u_corner;
  const korvidan::Vector2 v = corners.v_corner;
  const korvidan::Vector2 fourth{u.x + v.x - o.x, u.y + v.y - o.y};
  const double cross = (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
  if (!finite(o) || !finite(u) || !finite(v) || !finite(fourth) || !std::isfinite(cross) ||
      !(std::fabs(cross) > 1e-12) || b.scene.images.placements.size() >= kMaxPlacements) {
    count_omitted(b);
    return;
  }
  for (const korvidan::Vector2 p : {o, u, v, fourth}) b.drawn_extents.widen(p.x, p.y);
  if (b.clip_window) {
    const ClipWindow& w = *b.clip_window;
    const double lo_x = std::min({o.x, u.x, v.x, fourth.x});
    const double hi_x = std::max({o.x, u.x, v.x, fourth.x});
    const double lo_y = std::min({o.y, u.y, v.y, fourth.y});
    const double hi_y = std::max({o.y, u.y, v.y, fourth.y});
    if (!(w.min_x <= hi_x && w.min_y <= hi_y && w.max_x >= lo_x && w.max_y >= lo_y)) return;
  }

  // The outcome of the handle, decoded at its first occurrence and reused, not copied, by every later
  // one; a frame of handle 0 is decoded at each.
  const uint64_t handle = frame.common.handle;
  ImageOutcome unnamed;
  ImageOutcome* outcome = &unnamed;
  if (handle != 0) {
    const auto [at, added] = b.image_outcomes.try_emplace(handle);
    if (added) at->second = decode_frame(b, frame, handle);
    outcome = &at->second;
  } else {
    unnamed = decode_frame(b, frame, handle);
  }
  if (!outcome->asset) {
    if (outcome->message.empty()) return;  // the build was cut
    count_omitted(b);
    // Every occurrence is counted; the message is said once per record, however many copies show it.
    const bool first =
        handle != 0 ? !std::exchange(outcome->said, true) : b.unnamed_frames_said.insert(&frame).second;
    if (first) say(b, handle, outcome->message);
    return;
  }
  const uint32_t index = *outcome->asset;
  const EmbeddedImagePixels& asset = b.scene.images.assets[index];
  // The placement's room is taken from the meter as any output's is.
  if (!b.take_bytes(0, kOutputMemory.placement)) return;
  for (const korvidan::Vector2 p : {o, u, v, fourth}) b.kept_extents.widen(p.x, p.y);
  b.scene.images.placements.push_back(
      CadTqImage{o.x, o.y, u.x, u.y, v.x, v.y, asset.width, asset.height, asset.stride, layer});
  b.scene.images.asset_indexes.push_back(index);
}

void emit_image_entity(SceneBuilder& b, const Placement& p, const korvidan::Ole2Frame& frame) {
  const korvidan::Vector3 a = frame.upper_left;
  const korvidan::Vector3 c = frame.lower_right;
  // The top row runs at the height of the upper-left corner, the left column down to the lower
  // right's.
  const PlacementCorners corners{p.point(a), p.point({c.x, a.y, a.z}), p.point({a.x, c.y, c.z})};
  add_embedded_image(b, frame, corners, b.pen.pen_layer);
}

TextResult<EmbeddedImagePixels> decode_embedded_image(const korvidan::OlePresentation& presentation,
                                                      uint64_t remaining, uint64_t decode_remaining,
                                                      uint64_t* granted) {
  if (granted != nullptr) *granted = 0;
  using korvidan::OlePresentationKind;
  if (presentation.kind == OlePresentationKind::Emf) {
    return std::unexpected("EMF OLE presentations are not supported by this bitmap renderer");
  }
  if (presentation.kind == OlePresentationKind::Wmf) {
    return std::unexpected("WMF OLE presentations are not supported by this bitmap renderer");
  }
  if (presentation.bytes.size() > kPresentationInputLimit) {
    return std::unexpected("OLE presentation exceeds the 134217728 byte input limit");
  }
  const bool dib = presentation.kind == OlePresentationKind::Dib;
  // The size checks run on the header's size, before any pixel is decoded. The decoder's own side
  // limit is left to them; its allocation limit stays.
  std::optional<std::pair<uint32_t, uint32_t>> checked;
  uint64_t need = 0;
  const ImageSizeCheck check = [&](uint32_t width, uint32_t height) -> std::optional<std::string> {
    checked = {width, height};
    if (width < 1 || width > kRasterMaxSide || height < 1 || height > kRasterMaxSide) {
      return "Image dimensions must be 1..=32768 pixels";
    }
    if (uint64_t{width} * height > kRasterMaxPixels) return "Image exceeds the 33554432 pixel limit";
    need = uint64_t{width} * height * 4;
    if (need > remaining) {
      return "Embedded images exceed the 134217728 byte document budget: need " + std::to_string(need) +
             ", remaining " + std::to_string(remaining);
    }
    if (need > decode_remaining) {
      return "Embedded images that failed to decode used up the " + std::to_string(kFailedDecodeAllowance) +
             " byte decoding allowance: need " + std::to_string(need) + ", remaining " +
             std::to_string(decode_remaining);
    }
    if (granted != nullptr) *granted = need;
    return std::nullopt;
  };
  const DecoderLimits limits{UINT32_MAX, UINT32_MAX, kDecoderMaxBytes};
  std::expected<DecodedRgba, DecodeFailure> decoded =
      dib ? decode_dib_bytes(presentation.bytes, limits, check)
          : decode_image_bytes(presentation.bytes, limits, check);
  if (!decoded) {
    const DecodeFailure& failure = decoded.error();
    if (failure.kind == DecodeFailureKind::Rejected || checked) return std::unexpected(failure.text);
    return std::unexpected((dib ? "Cannot decode embedded DIB: " : "Cannot decode embedded image: ") +
                           failure.text);
  }
  if (!checked || decoded->width != checked->first || decoded->height != checked->second) {
    return std::unexpected("Decoded image dimensions differ from its header");
  }
  if (decoded->rgba.size() != need)
    return std::unexpected("Decoded image pixel buffer has an invalid length");
  std::vector<uint8_t>& px = decoded->rgba;
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) std::swap(px[i], px[i + 2]);
  return EmbeddedImagePixels{decoded->width, decoded->height, decoded->width * 4, std::move(px)};
}

}  // namespace orvane::preview
