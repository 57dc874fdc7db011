#include "preview/snapshot_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "korvidan/support/huge_pages.h"
#include "preview/call_interface.h"
#include "preview/last_error.h"
#include "preview/platform/file_io.h"
#include "preview/scene_builder.h"
#include "preview/scene_validation.h"
#include "preview/snapshot_format.h"

namespace orvane::preview {
namespace {

constexpr size_t kReadBufferBytes = 1 << 20;
// Pixel bytes and picture assets are given no more room in advance than this; beyond it, they grow
// as they arrive.
constexpr size_t kMaxAdvanceBytes = 1 << 20;

// Where the bytes come from: the file through a 1 MiB buffer, or memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes into `to`; 0 at the end.
  virtual TextResult<size_t> read(uint8_t* to, size_t n) = 0;
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(platform::InputFile& file) : file_(file) {}
  TextResult<size_t> read(uint8_t* to, size_t n) override {
    platform::SystemResult<size_t> got = file_.read(std::span<uint8_t>(to, n));
    if (!got) return std::unexpected(std::move(got.error()));
    return *got;
  }

 private:
  platform::InputFile& file_;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : rest_(bytes) {}
  TextResult<size_t> read(uint8_t* to, size_t n) override {
    const size_t got = std::min(n, rest_.size());
    std::memcpy(to, rest_.data(), got);
    rest_ = rest_.subspan(got);
    return got;
  }

 private:
  std::span<const uint8_t> rest_;
};

// The source behind a read buffer, with the byte budget of the body: no read may go past it.
class SnapshotInput {
 public:
  // The buffer is never larger than the file it reads.
  SnapshotInput(ByteSource& source, uint64_t file_size) : source_(source) {
    buffer_.resize(static_cast<size_t>(std::clamp<uint64_t>(file_size, 1, kReadBufferBytes)));
  }

  void set_budget(uint64_t budget) { budget_ = budget; }
  uint64_t budget() const { return budget_; }

  TextResult<void> read_exact(uint8_t* to, size_t n) {
    if (n > budget_) return std::unexpected(std::string(kBudgetMessage));
    budget_ -= n;
    return copy_out(to, n);
  }

  // Hands `n` records of `bytes` bytes each to take(record), in order: straight from the buffer
  // where a record lies whole in it, else from a copy of its two pieces.
  template <class Take>
  TextResult<void> read_each(uint64_t n, size_t bytes, Take take) {
    if (n > budget_ / bytes) return std::unexpected(std::string(kBudgetMessage));
    budget_ -= n * bytes;
    uint8_t split[64];
    while (n > 0) {
      if (pos_ == end_) {
        if (TextResult<void> r = refill(); !r) return r;
      }
      const uint64_t whole = std::min<uint64_t>((end_ - pos_) / bytes, n);
      if (whole == 0) {
        if (TextResult<void> r = copy_out(split, bytes); !r) return r;
        take(split);
        --n;
        continue;
      }
      const uint8_t* record = buffer_.data() + pos_;
      for (uint64_t i = 0; i < whole; ++i, record += bytes) take(record);
      pos_ += static_cast<size_t>(whole * bytes);
      n -= whole;
    }
    return {};
  }

 private:
  TextResult<void> refill() {
    TextResult<size_t> got = source_.read(buffer_.data(), buffer_.size());
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got == 0) return std::unexpected(std::string(kShortFileMessage));
    pos_ = 0;
    end_ = *got;
    return {};
  }

  TextResult<void> copy_out(uint8_t* to, size_t n) {
    while (n > 0) {
      if (pos_ == end_) {
        if (TextResult<void> r = refill(); !r) return r;
      }
      const size_t take = std::min(n, end_ - pos_);
      std::memcpy(to, buffer_.data() + pos_, take);
      pos_ += take;
      to += take;
      n -= take;
    }
    return {};
  }

  ByteSource& source_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  uint64_t budget_ = UINT64_MAX;
};

// A list count, refused when its elements could not fit in what is left of the budget, or when it
// is above `most` (more than any build makes): either way before anything is reserved.
TextResult<uint64_t> read_count(SnapshotInput& in, size_t element_bytes, uint64_t most = UINT64_MAX) {
  uint8_t b[8];
  if (TextResult<void> r = in.read_exact(b, 8); !r) return std::unexpected(std::move(r.error()));
  const uint64_t n = snapshot::get_u64(b);
  if (n > in.budget() / element_bytes) return std::unexpected(std::string(kBudgetMessage));
  if (n > SIZE_MAX) return std::unexpected(std::string(kBudgetMessage));
  if (n > most) return std::unexpected(std::string(kSafetyLimitMessage));
  return n;
}

template <class T>
void reserve_ahead(std::vector<T>& list, uint64_t n) {
  list.reserve(static_cast<size_t>(std::min<uint64_t>(n, kMaxAdvanceBytes / sizeof(T))));
}

// Huge pages for a list of many pages that is about to be filled front to back (a hint that changes
// no contents, so a list handed out read-only may take it too).
template <class T>
void advise_filled_list(const std::vector<T>& list) {
  if (list.capacity() * sizeof(T) >= 2 * korvidan::kHugePageBytes)
    korvidan::advise_huge_pages(const_cast<T*>(list.data()), list.capacity() * sizeof(T));
}

// Reads `n` records of `Bytes` bytes each and decodes them with `decode`, each straight from the
// read buffer into its place in the list. A count above `most` is refused before anything is read
// or reserved. Once the budget has shown that the file holds every record, the list takes its room
// at once: grown by doubling, the segments of the largest scene a snapshot may hold would ask for
// one block of twice their size and copy themselves on the way, more than a 32-bit control can spare
// beside its host. A list of many pages is filled front to back, so it asks for huge pages where the
// system hands them out: a page fault per 4 KiB of it was most of the time of a large read.
template <size_t Bytes, class T, class Decode>
TextResult<void> read_records(SnapshotInput& in, std::vector<T>& list, Decode decode,
                              uint64_t most = UINT64_MAX) {
  static_assert(sizeof(T) <= 2 * Bytes, "the room of a list stays within a small multiple of its bytes");
  static_assert(Bytes <= 64, "a record split between two reads is put together in 64 bytes");
  TextResult<uint64_t> n = read_count(in, Bytes, most);
  if (!n) return std::unexpected(std::move(n.error()));
  list.reserve(static_cast<size_t>(*n));
  advise_filled_list(list);
  return in.read_each(*n, Bytes, [&](const uint8_t* record) { list.push_back(decode(record)); });
}

// The segments, as read_records reads a list: each file record is decoded straight into the store,
// whose coordinates and style numbers take their room at once and whose style table grows as styles
// arrive (never past one style per segment read).
TextResult<void> read_segments(SnapshotInput& in, SegmentStore& segments, uint64_t most) {
  TextResult<uint64_t> n = read_count(in, snapshot::kSegmentBytes, most);
  if (!n) return std::unexpected(std::move(n.error()));
  segments.reserve(static_cast<size_t>(*n));
  advise_filled_list(segments.ends());
  return in.read_each(*n, snapshot::kSegmentBytes, [&](const uint8_t* b) {
    segments.append(SegmentEnds{snapshot::get_f64(b), snapshot::get_f64(b + 8), snapshot::get_f64(b + 16),
                                snapshot::get_f64(b + 24)},
                    SegmentStyle{snapshot::get_u32(b + 32), snapshot::get_u32(b + 36),
                                 static_cast<int32_t>(snapshot::get_u32(b + 40)), snapshot::get_f64(b + 44)});
  });
}

TextResult<void> read_units(SnapshotInput& in, std::vector<uint16_t>& units) {
  return read_records<2>(in, units, [](const uint8_t* r) { return snapshot::get_u16(r); });
}

// Bytes arrive in chunks of at most 1 MiB, so a forged count costs no more memory than the file
// really holds.
TextResult<void> read_byte_list(SnapshotInput& in, std::vector<uint8_t>& bytes) {
  TextResult<uint64_t> n = read_count(in, 1);
  if (!n) return std::unexpected(std::move(n.error()));
  uint64_t left = *n;
  while (left > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, kMaxAdvanceBytes));
    const size_t old = bytes.size();
    bytes.resize(old + chunk);
    if (TextResult<void> got = in.read_exact(bytes.data() + old, chunk); !got)
      return std::unexpected(std::move(got.error()));
    left -= chunk;
  }
  return {};
}

TextResult<uint32_t> read_u32_value(SnapshotInput& in) {
  uint8_t b[4];
  if (TextResult<void> r = in.read_exact(b, 4); !r) return std::unexpected(std::move(r.error()));
  return snapshot::get_u32(b);
}

// A scene holds at most one layout per text, so the file is refused as soon as it holds more
// distinct keys than the text limit allows, before the map grows past it. The list itself may be
// longer: a repeated key replaces its entry.
TextResult<void> read_text_layouts(SnapshotInput& in, std::map<uint32_t, WebTextLayout>& layouts,
                                   uint64_t most_texts) {
  TextResult<uint64_t> n = read_count(in, snapshot::kTextLayoutBytes);
  if (!n) return std::unexpected(std::move(n.error()));
  uint8_t r[snapshot::kTextLayoutBytes];
  for (uint64_t i = 0; i < *n; ++i) {
    if (TextResult<void> got = in.read_exact(r, snapshot::kTextLayoutBytes); !got)
      return std::unexpected(std::move(got.error()));
    if (r[36] > 1) return std::unexpected(std::string(kBadBoolMessage));
    WebTextLayout layout;
    layout.anchor_x = snapshot::get_f64(r + 4);
    layout.anchor_y = snapshot::get_f64(r + 12);
    layout.width_factor = snapshot::get_f64(r + 20);
    layout.oblique_angle = snapshot::get_f64(r + 28);
    layout.cjk_font = r[36] == 1;
    const bool added = layouts.insert_or_assign(snapshot::get_u32(r), layout)
                           .second;  // a repeated key replaces the earlier entry
    if (added && layouts.size() > most_texts) return std::unexpected(std::string(kSafetyLimitMessage));
  }
  return {};
}

TextResult<void> read_images(SnapshotInput& in, EmbeddedImageSet& images) {
  TextResult<void> r = read_records<snapshot::kPlacementBytes>(in, images.placements, [](const uint8_t* b) {
    CadTqImage p;
    p.origin_x = snapshot::get_f64(b);
    p.origin_y = snapshot::get_f64(b + 8);
    p.u_corner_x = snapshot::get_f64(b + 16);
    p.u_corner_y = snapshot::get_f64(b + 24);
    p.v_corner_x = snapshot::get_f64(b + 32);
    p.v_corner_y = snapshot::get_f64(b + 40);
    p.width = snapshot::get_u32(b + 48);
    p.height = snapshot::get_u32(b + 52);
    p.stride = snapshot::get_u32(b + 56);
    p.layer = snapshot::get_u32(b + 60);
    return p;
  });
  if (!r) return r;
  r = read_records<4>(in, images.asset_indexes, [](const uint8_t* b) { return snapshot::get_u32(b); });
  if (!r) return r;
  TextResult<uint64_t> assets = read_count(in, snapshot::kAssetHeaderBytes);
  if (!assets) return std::unexpected(std::move(assets.error()));
  reserve_ahead(images.assets, *assets);
  for (uint64_t i = 0; i < *assets; ++i) {
    EmbeddedImagePixels& a = images.assets.emplace_back();
    uint8_t b[12];
    if (TextResult<void> got = in.read_exact(b, 12); !got) return std::unexpected(std::move(got.error()));
    a.width = snapshot::get_u32(b);
    a.height = snapshot::get_u32(b + 4);
    a.stride = snapshot::get_u32(b + 8);
    if (TextResult<void> got = read_byte_list(in, a.pixels); !got) return got;
  }
  TextResult<uint32_t> omitted = read_u32_value(in);
  if (!omitted) return std::unexpected(std::move(omitted.error()));
  images.omitted_count = *omitted;
  return {};
}

// What may follow the extents: the tagged spans of aligned and fit texts. Bytes after the extents
// that do not begin with the tag are ignored, as a reader ignores trailing bytes.
TextResult<void> read_text_spans(SnapshotInput& in, std::map<uint32_t, TextSpan>& spans,
                                 uint64_t most_texts) {
  uint8_t tag[sizeof snapshot::kTextSpanTag];
  if (in.budget() < sizeof tag) return {};
  if (TextResult<void> r = in.read_exact(tag, sizeof tag); !r) return r;
  if (std::memcmp(tag, snapshot::kTextSpanTag, sizeof tag) != 0) return {};
  TextResult<uint64_t> n = read_count(in, snapshot::kTextSpanBytes, most_texts);
  if (!n) return std::unexpected(std::move(n.error()));
  uint8_t r[snapshot::kTextSpanBytes];
  for (uint64_t i = 0; i < *n; ++i) {
    if (TextResult<void> got = in.read_exact(r, snapshot::kTextSpanBytes); !got)
      return std::unexpected(std::move(got.error()));
    if (r[12] > 1) return std::unexpected(std::string(kBadBoolMessage));
    spans.insert_or_assign(snapshot::get_u32(r), TextSpan{snapshot::get_f64(r + 4), r[12] == 1});
  }
  return {};
}

TextResult<void> read_body(SnapshotInput& in, CadTqDocument& s, uint64_t most_primitives) {
  TextResult<void> r = read_text_layouts(in, s.text_layouts, std::min(kMaxSnapshotTexts, most_primitives));
  if (!r) return r;
  if (r = read_segments(in, s.segments, most_primitives); !r) return r;
  r = read_records<snapshot::kTextBytes>(
      in, s.texts,
      [](const uint8_t* b) {
        CadTqText t;
        t.x = snapshot::get_f64(b);
        t.y = snapshot::get_f64(b + 8);
        t.height = snapshot::get_f64(b + 16);
        t.rotation = snapshot::get_f64(b + 24);
        t.text_start = snapshot::get_u32(b + 32);
        t.text_len = snapshot::get_u32(b + 36);
        t.color = snapshot::get_u32(b + 40);
        t.layer = snapshot::get_u32(b + 44);
        return t;
      },
      most_primitives);
  if (!r) return r;
  if (r = read_units(in, s.text_chars); !r) return r;
  r = read_records<snapshot::kLayerBytes>(in, s.layers, [](const uint8_t* b) {
    return SceneLayer{snapshot::get_u32(b), snapshot::get_u32(b + 4), snapshot::get_u32(b + 8),
                      snapshot::get_u32(b + 12)};
  });
  if (!r) return r;
  if (r = read_units(in, s.layer_name_chars); !r) return r;
  r = read_records<snapshot::kFillBytes>(in, s.fills, [](const uint8_t* b) {
    return SceneFill{snapshot::get_u32(b), snapshot::get_u32(b + 4), snapshot::get_u32(b + 8),
                     snapshot::get_u32(b + 12), snapshot::get_u32(b + 16)};
  });
  if (!r) return r;
  r = read_records<snapshot::kPointBytes>(
      in, s.fill_points,
      [](const uint8_t* b) {
        return CadTqPoint{snapshot::get_f64(b), snapshot::get_f64(b + 8)};
      },
      most_primitives);
  if (!r) return r;
  for (uint32_t* field : {&s.raster_width, &s.raster_height, &s.raster_stride}) {
    TextResult<uint32_t> v = read_u32_value(in);
    if (!v) return std::unexpected(std::move(v.error()));
    *field = *v;
  }
  if (r = read_byte_list(in, s.raster_pixels); !r) return r;
  if (r = read_images(in, s.images); !r) return r;
  uint8_t e[32];
  if (r = in.read_exact(e, 32); !r) return r;
  s.extents = SceneExtents{snapshot::get_f64(e), snapshot::get_f64(e + 8), snapshot::get_f64(e + 16),
                           snapshot::get_f64(e + 24)};
  return read_text_spans(in, s.text_spans, std::min(kMaxSnapshotTexts, most_primitives));
}

// Magic, body within the budget of the bytes after the magic, safety limits, validation.
TextResult<CadTqDocument> read_snapshot(ByteSource& source, uint64_t file_size, uint64_t most_primitives) {
  SnapshotInput in(source, file_size);
  uint8_t magic[sizeof snapshot::kMagic];
  if (TextResult<void> r = in.read_exact(magic, sizeof magic); !r)
    return std::unexpected(std::move(r.error()));
  if (std::memcmp(magic, snapshot::kMagic, sizeof snapshot::kMagic) != 0)
    return std::unexpected(std::string(kVersionMismatchMessage));
  in.set_budget(file_size >= sizeof snapshot::kMagic ? file_size - sizeof snapshot::kMagic : 0);
  CadTqDocument scene;
  if (TextResult<void> r = read_body(in, scene, most_primitives); !r)
    return std::unexpected(std::move(r.error()));
  if (scene.segments.size() > kMaxSnapshotSegments || scene.texts.size() > kMaxSnapshotTexts ||
      scene.fill_points.size() > kMaxSnapshotFillPoints ||
      scene.raster_pixels.size() > kMaxSnapshotRasterBytes) {
    return std::unexpected(std::string(kSafetyLimitMessage));
  }
  if (TextResult<void> valid = validate_preview_document(scene); !valid)
    return std::unexpected(std::move(valid.error()));
  return scene;
}

}  // namespace

TextResult<CadTqDocument> read_snapshot_bytes(std::span<const uint8_t> bytes, uint64_t most_primitives) {
  MemorySource source(bytes);
  return read_snapshot(source, bytes.size(), most_primitives);
}

}  // namespace orvane::preview

namespace orvane::preview {

TextResult<std::filesystem::path> utf16_arg_to_path(const char16_t* path) {
  return path_from_utf16(path);
}

}  // namespace orvane::preview

extern "C" int32_t preview_load_snapshot(const char16_t* path, CadTqDocument** out) {
  using namespace orvane::preview;
  if (out == nullptr) {
    set_last_error("Invalid output");
    return -1;
  }
  *out = nullptr;
  try {
    TextResult<std::filesystem::path> native = utf16_arg_to_path(path);
    if (!native) {
      set_last_error(native.error());
      return -3;
    }
    platform::SystemResult<uint64_t> size = platform::file_size(*native);
    if (!size) {
      set_last_error(size.error());
      return -3;
    }
    if (*size > kMaxSnapshotBytes) {
      set_last_error("Preview snapshot is too large");
      return -3;
    }
    platform::SystemResult<platform::InputFile> file = platform::InputFile::open(*native);
    if (!file) {
      set_last_error(file.error());
      return -3;
    }
    FileSource source(*file);
    TextResult<CadTqDocument> scene = read_snapshot(source, *size, kDefaultPrimitiveBudget);
    if (!scene) {
      set_last_error_owned(std::move(scene.error()));
      return -3;
    }
    *out = new CadTqDocument(std::move(*scene));
    return 0;
  } catch (...) {
    set_last_error("Preview snapshot load stopped unexpectedly");
    return -4;
  }
}
