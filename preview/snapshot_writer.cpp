/*
 * Checks a scene and streams it to a file as counted lists of fixed-layout records. The exported
 * save function validates the scene and converts the path, then hands both to the file writer,
 * which creates the file and sends the scene through a buffering sink. The sink remembers a failed
 * write, so the code that lays out the body has no error checks of its own and the file writer
 * asks once at the end. Bytes still buffered after the body reach the file through a last explicit
 * flush.
 */
#include "preview/snapshot_writer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "preview/call_interface.h"
#include "preview/last_error.h"
#include "preview/platform/file_io.h"
#include "preview/preview.h"
#include "preview/scene_validation.h"
#include "preview/snapshot_format.h"

namespace orvane::preview {
namespace {

// The file behind its write buffer. The first failed write is kept; later values are dropped.
class BufferedSink {
 public:
  // The buffer is not zeroed, so a packer has to fill its record completely; a gap would carry
  // leftover memory into the file.
  explicit BufferedSink(platform::OutputFile& file)
      : file_(file), buffer_(std::make_unique_for_overwrite<uint8_t[]>(kSnapshotBufferBytes)) {}

  // An empty text means no failure. The "io error: " prefix keeps the text non-empty even when the
  // system's description is empty.
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  // A run of bytes as it is: what fills the buffer goes out with it; a run at least as long as the
  // buffer goes out in one write from where it lies, without a copy.
  void put(const uint8_t* data, size_t n) {
    if (n >= kSnapshotBufferBytes) {
      // What was buffered earlier has to go out first, or the long run would land ahead of it in
      // the file.
      spill();
      if (failed()) return;
      if (platform::SystemResult<void> written = file_.write_all(std::span<const uint8_t>(data, n)); !written)
        error_ = "io error: " + written.error();
      return;
    }
    while (n > 0 && !failed()) {
      // A run that crosses the end of the buffer is split: with 10 bytes free and 25 to store, 10
      // are copied, the full buffer goes out and the other 15 start the next one.
      if (used_ == kSnapshotBufferBytes) spill();
      const size_t room = std::min(n, kSnapshotBufferBytes - used_);
      std::copy(data, data + room, buffer_.get() + used_);
      used_ += room;
      data += room;
      n -= room;
    }
  }

  // A value that does not fit goes after the buffered bytes have been written out.
  template <size_t N>
  void put_record(const uint8_t (&record)[N]) {
    if (failed()) return;
    if (kSnapshotBufferBytes - used_ < N) spill();
    put(record, N);
  }

  // Packs the items (a list read by index), `bytes` each, straight into the buffer, as many at a time
  // as it has room for.
  template <class List, class Pack>
  void put_records(List&& items, size_t bytes, Pack pack) {
    size_t i = 0;
    while (i < items.size() && !failed()) {
      // After this there is room for at least one record, so each round advances. That holds as
      // long as `bytes` lies between 1 and the buffer size.
      if (kSnapshotBufferBytes - used_ < bytes) spill();
      if (failed()) return;
      // Rounds down to whole records: with 10 bytes free and 4-byte items, two are packed and 2
      // bytes stay free, so the next round spills first.
      const size_t fit = std::min((kSnapshotBufferBytes - used_) / bytes, items.size() - i);
      uint8_t* out = buffer_.get() + used_;
      for (size_t k = 0; k < fit; ++k, out += bytes) pack(out, items[i + k]);
      used_ += fit * bytes;
      i += fit;
    }
  }

  // Writes out what is buffered. Failure: the system's description.
  platform::SystemResult<void> flush() {
    platform::SystemResult<void> written = file_.write_all(std::span<const uint8_t>(buffer_.get(), used_));
    // Reset even when the write failed, so a later flush does not send the same bytes again.
    used_ = 0;
    return written;
  }

 private:
  void spill() {
    if (platform::SystemResult<void> written = flush(); !written) error_ = "io error: " + written.error();
  }

  // Not owned: the file must outlive the sink. Destroying the sink does not flush it, so its user
  // has to call flush() after the last value.
  platform::OutputFile& file_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t used_ = 0;
  std::string error_;
};

// Writes the length of a list ahead of its items, in eight bytes whatever the width of size_t.
void put_count(BufferedSink& out, uint64_t n) {
  uint8_t b[8];
  snapshot::put_u64(b, n);
  out.put_record(b);
}

void put_u32_value(BufferedSink& out, uint32_t v) {
  uint8_t b[4];
  snapshot::put_u32(b, v);
  out.put_record(b);
}

// The count is in units, not bytes: three units give the count 3 followed by 6 bytes.
void put_units(BufferedSink& out, const std::vector<uint16_t>& units) {
  put_count(out, units.size());
  out.put_records(units, 2, [](uint8_t* r, uint16_t u) { snapshot::put_u16(r, u); });
}

void put_bytes(BufferedSink& out, const std::vector<uint8_t>& bytes) {
  put_count(out, bytes.size());
  out.put(bytes.data(), bytes.size());
}

// The segments as put_records takes a list, asked for in order: each style found by a cursor, not
// looked up.
struct SegmentsInOrder {
  // Must stay declared before the cursor, which is initialised from it; members are initialised in
  // the order of their declaration.
  SegmentSpan span;
  StyleCursor styles{span};

  size_t size() const { return span.size(); }
  // Not const, because it works through the cursor. put_records asks for items 0, 1, 2 and so on
  // without going back, also across spills, which is the order the cursor relies on.
  CadTqSegment operator[](size_t i) { return span.whole(i, styles.style_of(i)); }
};

// Apart from the magic and the tag of the text spans, nothing written here identifies a field, so
// the order of these calls and the offsets inside each record are the file format. Moving,
// widening or dropping a field shifts everything after it. An empty list still writes its zero
// count, which keeps the later fields in their place.
void write_body(BufferedSink& out, const CadTqDocument& s) {
  out.put(reinterpret_cast<const uint8_t*>(snapshot::kMagic), sizeof snapshot::kMagic);

  put_count(out, s.text_layouts.size());
  for (const auto& [key, l] : s.text_layouts) {
    uint8_t r[snapshot::kTextLayoutBytes];
    // Packed without padding: a 4-byte key and four 8-byte numbers put the flag at 4 + 4 * 8 = 36.
    snapshot::put_u32(r, key);
    snapshot::put_f64(r + 4, l.anchor_x);
    snapshot::put_f64(r + 12, l.anchor_y);
    snapshot::put_f64(r + 20, l.width_factor);
    snapshot::put_f64(r + 28, l.oblique_angle);
    r[36] = l.cjk_font ? 1 : 0;
    out.put_record(r);
  }
  put_count(out, s.segments.size());
  out.put_records(SegmentsInOrder{s.segments.span()}, snapshot::kSegmentBytes,
                  [](uint8_t* r, const CadTqSegment& g) {
                    snapshot::put_f64(r, g.x1);
                    snapshot::put_f64(r + 8, g.y1);
                    snapshot::put_f64(r + 16, g.x2);
                    snapshot::put_f64(r + 24, g.y2);
                    snapshot::put_u32(r + 32, g.color);
                    snapshot::put_u32(r + 36, g.layer);
                    // The unsigned cast wraps a negative value modulo 2^32, so -1 is stored as
                    // 4294967295.
                    snapshot::put_u32(r + 40, static_cast<uint32_t>(g.lineweight));
                    snapshot::put_f64(r + 44, g.width);
                  });
  put_count(out, s.texts.size());
  out.put_records(s.texts, snapshot::kTextBytes, [](uint8_t* r, const CadTqText& t) {
    snapshot::put_f64(r, t.x);
    snapshot::put_f64(r + 8, t.y);
    snapshot::put_f64(r + 16, t.height);
    snapshot::put_f64(r + 24, t.rotation);
    snapshot::put_u32(r + 32, t.text_start);
    snapshot::put_u32(r + 36, t.text_len);
    snapshot::put_u32(r + 40, t.color);
    snapshot::put_u32(r + 44, t.layer);
  });
  put_units(out, s.text_chars);
  put_count(out, s.layers.size());
  out.put_records(s.layers, snapshot::kLayerBytes, [](uint8_t* r, const SceneLayer& l) {
    snapshot::put_u32(r, l.name_start);
    snapshot::put_u32(r + 4, l.name_len);
    snapshot::put_u32(r + 8, l.color);
    snapshot::put_u32(r + 12, l.flags);
  });
  put_units(out, s.layer_name_chars);
  put_count(out, s.fills.size());
  out.put_records(s.fills, snapshot::kFillBytes, [](uint8_t* r, const SceneFill& f) {
    snapshot::put_u32(r, f.point_start);
    snapshot::put_u32(r + 4, f.point_count);
    snapshot::put_u32(r + 8, f.color);
    snapshot::put_u32(r + 12, f.layer);
    snapshot::put_u32(r + 16, f.kind);
  });
  put_count(out, s.fill_points.size());
  out.put_records(s.fill_points, snapshot::kPointBytes, [](uint8_t* r, const CadTqPoint& p) {
    snapshot::put_f64(r, p.x);  // separators stay the NaN they are, bit for bit
    snapshot::put_f64(r + 8, p.y);
  });
  // Written even when there are no raster pixels: three 4-byte values and a zero byte count, 20
  // bytes in all.
  put_u32_value(out, s.raster_width);
  put_u32_value(out, s.raster_height);
  put_u32_value(out, s.raster_stride);
  put_bytes(out, s.raster_pixels);

  put_count(out, s.images.placements.size());
  out.put_records(s.images.placements, snapshot::kPlacementBytes, [](uint8_t* r, const CadTqImage& p) {
    snapshot::put_f64(r, p.origin_x);
    snapshot::put_f64(r + 8, p.origin_y);
    snapshot::put_f64(r + 16, p.u_corner_x);
    snapshot::put_f64(r + 24, p.u_corner_y);
    snapshot::put_f64(r + 32, p.v_corner_x);
    snapshot::put_f64(r + 40, p.v_corner_y);
    snapshot::put_u32(r + 48, p.width);
    snapshot::put_u32(r + 52, p.height);
    snapshot::put_u32(r + 56, p.stride);
    snapshot::put_u32(r + 60, p.layer);
  });
  put_count(out, s.images.asset_indexes.size());
  out.put_records(s.images.asset_indexes, 4, [](uint8_t* r, uint32_t index) { snapshot::put_u32(r, index); });
  put_count(out, s.images.assets.size());
  // Each asset carries its own pixels and so varies in length, which rules out put_records with
  // its one fixed record size.
  for (const EmbeddedImagePixels& a : s.images.assets) {
    put_u32_value(out, a.width);
    put_u32_value(out, a.height);
    put_u32_value(out, a.stride);
    put_bytes(out, a.pixels);
  }
  put_u32_value(out, s.images.omitted_count);

  uint8_t extents[32];
  snapshot::put_f64(extents, s.extents.min_x);
  snapshot::put_f64(extents + 8, s.extents.min_y);
  snapshot::put_f64(extents + 16, s.extents.max_x);
  snapshot::put_f64(extents + 24, s.extents.max_y);
  out.put_record(extents);

  // Written only when there are spans, so that every other scene gives the file it always gave.
  if (s.text_spans.empty()) return;
  // This section is optional, so a tag announces it ahead of its count; without spans the file
  // ends with the 32 bytes of the extents.
  out.put(reinterpret_cast<const uint8_t*>(snapshot::kTextSpanTag), sizeof snapshot::kTextSpanTag);
  put_count(out, s.text_spans.size());
  for (const auto& [key, span] : s.text_spans) {
    uint8_t r[snapshot::kTextSpanBytes];
    snapshot::put_u32(r, key);
    snapshot::put_f64(r + 4, span.length);
    r[12] = span.scales_height ? 1 : 0;
    out.put_record(r);
  }
}

}  // namespace

TextResult<void> write_snapshot_file(const CadTqDocument& scene, const std::filesystem::path& path) {
  platform::SystemResult<platform::OutputFile> file = platform::OutputFile::create(path);
  if (!file) return std::unexpected(std::move(file.error()));
  BufferedSink sink(*file);
  write_body(sink, scene);
  if (sink.failed()) {
    // One more chance for what is buffered; the first failure is what gets reported.
    (void)sink.flush();
    return std::unexpected(sink.error());
  }
  // write_body leaves its tail in the buffer. Without this flush, a scene that packs into less
  // than 1 MiB would leave an empty file.
  if (platform::SystemResult<void> last = sink.flush(); !last) return std::unexpected(std::move(last.error()));
  return {};
}

}  // namespace orvane::preview

// Returns 0 on success, -3 for a refused argument or scene or a failed write, and -4 when an
// exception was caught. Nothing here sets a last-error text on success, so callers should go by
// the return code.
extern "C" int32_t preview_save_snapshot(const CadTqDocument* document, const char16_t* path) {
  using namespace orvane::preview;
  try {
    if (document == nullptr) {
      set_last_error("Invalid document");
      return -3;
    }
    // The scene and the path are checked before the file is created. Creating it truncates what is
    // there, so a refused call leaves an earlier snapshot as it was.
    if (TextResult<void> valid = validate_preview_document(*document); !valid) {
      set_last_error(valid.error());
      return -3;
    }
    TextResult<std::filesystem::path> native = path_from_utf16(path);
    if (!native) {
      set_last_error(native.error());
      return -3;
    }
    if (TextResult<void> written = write_snapshot_file(*document, *native); !written) {
      set_last_error_owned(std::move(written.error()));
      return -3;
    }
    return 0;
  } catch (...) {
    // An exception must not leave an extern "C" function whose caller may not be C++. A failed
    // allocation, such as that of the sink's buffer, ends up here.
    set_last_error("Snapshot save stopped unexpectedly");
    return -4;
  }
}
