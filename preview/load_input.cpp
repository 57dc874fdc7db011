#include "preview/load_input.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/support/error.h"
#include "korvidan/support/mapped_file.h"
#include "korvidan/support/text_encoding.h"
#include "preview/platform/file_io.h"
#include "preview/raster/psd.h"
#include "preview/raster/raster.h"
#include "preview/utf16.h"

namespace orvane::preview {
namespace {

constexpr uint64_t kNoAmount = 4294967295u;
constexpr size_t kDxfBufferBytes = 65536;
constexpr char kBinaryDxfSentinel[] = "AutoCAD Binary DXF\r\n\x1a";  // and a final zero byte: 22 bytes

void report(PreviewProgressFn progress, uint64_t stage, uint64_t value) {
  if (progress != nullptr) progress(stage, value);
}

std::string io_failure(std::string system_text) {
  return korvidan::Error::io(std::move(system_text)).to_string();
}

// A scene that a limit of the read or the build cut short is reported on the standard error stream,
// as a picture left out is; the scene itself carries the omission in its count.
void report_cut(const BuiltScene& built, bool read_cut) {
  std::string limits;
  for (const auto& [hit, name] :
       {std::pair{read_cut, "the read's allowance"}, std::pair{built.cut && !built.work_spent, "primitives"},
        std::pair{built.work_spent, "work"}, std::pair{built.text_pool_full, "text characters"},
        std::pair{built.layer_pool_full, "layer names"}}) {
    if (!hit) continue;
    if (!limits.empty()) limits += ", ";
    limits += name;
  }
  if (limits.empty()) return;
  const std::string line = "Preview scene left part of the drawing out: limit of " + limits + " reached\n";
  std::fputs(line.c_str(), stderr);
}

// The lines of the pictures that the scene left out for their data, one per record.
void report_image_messages(const BuiltScene& built) {
  for (const std::string& line : built.image_messages) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
  }
}

// Drops the scene of a build and gives back its segment list, emptied, for the next build to fill.
SegmentStore release_scene(BuiltScene& built) {
  SegmentStore storage = std::move(built.scene.segments);
  storage.clear();
  built.scene = CadTqDocument{};
  return storage;
}

bool draws_something(const CadTqDocument& s) {
  return !s.segments.empty() || !s.texts.empty() || !s.fills.empty() || !s.images.placements.empty() ||
         (s.raster_width != 0 && s.raster_height != 0 && !s.raster_pixels.empty());
}

// The path as UTF-8 for the reader's notes; what is not valid Unicode becomes U+FFFD.
std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::wstring& wide = path.native();
  return utf8_from_utf16(std::u16string(wide.begin(), wide.end()));
#else
  const std::string& bytes = path.native();
  return korvidan::utf8_lossy(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
#endif
}

struct HeaderBox {
  double min_x, min_y, max_x, max_y;
};

// The header extents, when they make a box: finite, not empty, and narrower than 1e15 each way.
std::optional<HeaderBox> usable_header_box(const korvidan::Document& document) {
  const korvidan::Vector3 lo = document.header.extmin;
  const korvidan::Vector3 hi = document.header.extmax;
  for (const double v : {lo.x, lo.y, hi.x, hi.y}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  if (!(hi.x > lo.x) || !(hi.y > lo.y) || !(hi.x - lo.x < 1e15) || !(hi.y - lo.y < 1e15)) return std::nullopt;
  return HeaderBox{lo.x, lo.y, hi.x, hi.y};
}

// The reader's warning when the read lost the drawing's objects: those of the read itself, or, for
// a fail-safe read that stands in for the normal one, what the normal read failed on.
std::optional<std::string> objects_lost_warning(const korvidan::DwgReadSummary& summary) {
  if (const korvidan::Diagnostic* warning = korvidan::lost_objects_warning(summary)) return warning->message;
  return summary.recovered_from;
}

}  // namespace

std::string objects_lost_failure(std::string_view warning) {
  return korvidan::Error::parse("The drawing's objects could not be read: " + std::string(warning))
      .to_string();
}

TextResult<CadTqDocument> drawing_scene(korvidan::Document document,
                                        const std::optional<std::string>& objects_lost, bool read_cut,
                                        std::chrono::steady_clock::time_point started,
                                        PreviewProgressFn progress) {
  const std::chrono::steady_clock::time_point read_end = std::chrono::steady_clock::now();
  report(progress, 4, kNoAmount);
  const std::chrono::steady_clock::time_point retained = std::chrono::steady_clock::now();
  document.apply_block_base_points();
  BuildLimits limits;
  limits.work = scene_allowance(limits.budget);
  BuiltScene built = build_scene_with_clip_rules(document, limits);
  const std::chrono::steady_clock::time_point built_end = std::chrono::steady_clock::now();
  report_image_messages(built);
  // A drawing that lost its objects may still draw what its header and tables give; one that draws
  // nothing is refused, where an empty window would pass the damage off as a drawing.
  if (objects_lost && !draws_something(built.scene))
    return std::unexpected(objects_lost_failure(*objects_lost));
  // A read cut by its allowance holds part of the drawing: its scene is cut as at a limit of its own.
  if (read_cut) {
    CadTqDocument& scene = built.scene;
    if (!scene.budget_cut && scene.images.omitted_count != UINT32_MAX) ++scene.images.omitted_count;
    scene.budget_cut = true;
  }
  report_cut(built, read_cut);
  perf_log_stage("read", read_end - started);
  perf_log_stage("retain_model", retained - read_end);
  perf_log_stage("build_preview", built_end - retained);
  report(progress, 5, 1000);
  return std::move(built.scene);
}

std::string lower_extension(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
#ifdef _WIN32
  const std::wstring& wide = name.native();
  const std::u16string units(wide.begin(), wide.end());
  const size_t dot = units.rfind(u'.');
  if (dot == std::u16string::npos || dot == 0) return {};
  const std::u16string_view ext = std::u16string_view(units).substr(dot + 1);
  if (!is_valid_utf16(ext)) return {};
  std::string out = utf8_from_utf16(ext);
#else
  const std::string& bytes = name.native();
  const size_t dot = bytes.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string out = bytes.substr(dot + 1);
  if (!is_valid_utf8(out)) return {};
#endif
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

InputKind input_kind_for_extension(std::string_view ext) {
  if (ext == "bmp" || ext == "gif" || ext == "jpg" || ext == "jpe" || ext == "png" || ext == "tif" ||
      ext == "jpeg" || ext == "jfif" || ext == "tiff") {
    return InputKind::Raster;
  }
  if (ext == "psd") return InputKind::Psd;
  if (ext == "dwg") return InputKind::Dwg;
  if (ext == "dxf") return InputKind::Dxf;
  return InputKind::Unsupported;
}

TextResult<CadTqDocument> load_input(const std::filesystem::path& path, PreviewProgressFn progress) {
  const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  const std::string ext = lower_extension(path);
  report(progress, 1, kNoAmount);
  const InputKind kind = input_kind_for_extension(ext);
  switch (kind) {
    case InputKind::Unsupported:
      return std::unexpected("Unsupported file format: ." + ext);
    case InputKind::Raster:
    case InputKind::Psd: {
      report(progress, 4, kNoAmount);
      TextResult<BgraRaster> raster =
          kind == InputKind::Psd ? decode_psd_file(path) : decode_raster_file(path);
      if (!raster) return std::unexpected(std::move(raster.error()));
      report(progress, 5, 1000);
      return raster_scene(std::move(*raster));
    }
    case InputKind::Dwg: {
      TextResult<DwgDrawing> drawing = read_dwg_drawing(path, progress);
      if (!drawing) return std::unexpected(std::move(drawing.error()));
      return drawing_scene(std::move(drawing->document), drawing->objects_lost, drawing->read_cut, started,
                           progress);
    }
    case InputKind::Dxf: {
      TextResult<korvidan::Document> document = read_dxf_document(path);
      if (!document) return std::unexpected(std::move(document.error()));
      return drawing_scene(std::move(*document), std::nullopt, false, started, progress);
    }
  }
  return std::unexpected("Unsupported file format: ." + ext);
}

uint64_t dxf_capacity_hint(uint64_t size) {
  return std::max<uint64_t>(size / 300, 16);
}

TextResult<DxfReadPlan> plan_dxf_read(const std::filesystem::path& path) {
  platform::SystemResult<platform::InputFile> file = platform::InputFile::open(path);
  if (!file) return std::unexpected(io_failure(std::move(file.error())));
  DxfReadPlan plan;
  // A file whose size cannot be found still reads, with the smallest hint.
  if (platform::SystemResult<uint64_t> size = file->seek_end()) plan.capacity_hint = dxf_capacity_hint(*size);
  if (platform::SystemResult<void> sought = file->seek(0); !sought)
    return std::unexpected(io_failure(sought.error()));

  std::vector<uint8_t> buffer(kDxfBufferBytes);
  platform::SystemResult<size_t> filled = file->read(buffer);
  if (!filled) return std::unexpected(io_failure(std::move(filled.error())));
  plan.binary = *filled >= 18 && std::memcmp(buffer.data(), kBinaryDxfSentinel, 18) == 0;
  if (platform::SystemResult<void> sought = file->seek(0); !sought)
    return std::unexpected(io_failure(sought.error()));
  if (!plan.binary) return plan;

  std::array<uint8_t, 22> sentinel{};
  platform::SystemResult<size_t> got = file->read_full(sentinel);
  if (!got) return std::unexpected(io_failure(std::move(got.error())));
  if (*got < sentinel.size()) return std::unexpected(io_failure("failed to fill whole buffer"));
  if (std::memcmp(sentinel.data(), kBinaryDxfSentinel, sizeof kBinaryDxfSentinel) != 0) {
    return std::unexpected(korvidan::Error::parse("Invalid binary DXF sentinel").to_string());
  }
  // A binary file holds at least the two bytes of a first group code after its sentinel; a shorter
  // one fails here, before the file is read.
  std::array<uint8_t, 2> first_code{};
  got = file->read_full(first_code);
  if (!got) return std::unexpected(io_failure(std::move(got.error())));
  if (*got < first_code.size()) return std::unexpected(io_failure("failed to fill whole buffer"));
  if (platform::SystemResult<void> sought = file->seek(22); !sought)
    return std::unexpected(io_failure(sought.error()));
  return plan;
}

TextResult<korvidan::Document> read_dxf_document(const std::filesystem::path& path) {
  TextResult<DxfReadPlan> plan = plan_dxf_read(path);
  if (!plan) return std::unexpected(std::move(plan.error()));
  // The code reader works on the file's bytes in place: a read-only mapping, held (with writers kept
  // out) until the read is over. The document keeps copies of every text it needs.
  korvidan::Result<korvidan::MappedFile> mapped = korvidan::MappedFile::open(path);
  if (!mapped) return std::unexpected(mapped.error().to_string());
  const std::span<const uint8_t> bytes = mapped->bytes();
  korvidan::Result<korvidan::DxfCodeReader> reader =
      plan->binary ? korvidan::DxfCodeReader::binary(bytes) : korvidan::DxfCodeReader::text(bytes);
  if (!reader) return std::unexpected(reader.error().to_string());
  korvidan::Result<korvidan::DxfReadOutcome> outcome = korvidan::read_dxf(korvidan::DxfReadRequest{
      .encoding_override = std::nullopt,
      .tolerate_truncation = false,
      .reader = std::move(*reader),
      .capacity_hint = plan->capacity_hint,
  });
  if (!outcome) return std::unexpected(outcome.error().to_string());
  return std::move(outcome->document);
}

korvidan::Result<korvidan::DwgReadResult> read_dwg_mapped(const std::filesystem::path& path,
                                                          PreviewProgressFn progress, bool fail_safe) {
  korvidan::Result<korvidan::MappedFile> mapped = korvidan::MappedFile::open(path);
  if (!mapped) return std::unexpected(std::move(mapped.error()));
  korvidan::DwgReadInput input;
  input.data = mapped->bytes();
  input.source_path = path_text(path);
  input.fail_safe = fail_safe;
  if (progress != nullptr) {
    const uint64_t stage = fail_safe ? 2 : 1;
    input.progress = std::make_shared<const korvidan::ProgressCallback>(
        [progress, stage](uint16_t per_mille) { progress(stage, per_mille); });
  }
  return korvidan::read_dwg(std::move(input));
}

TextResult<DwgDrawing> read_dwg_drawing(const std::filesystem::path& path, PreviewProgressFn progress,
                                        const DwgMappedRead& read) {
  // The file stays open until the read is over.
  platform::SystemResult<platform::InputFile> file = platform::InputFile::open(path);
  if (!file) return std::unexpected(io_failure(std::move(file.error())));
  std::array<uint8_t, 6> signature{};
  platform::SystemResult<size_t> got = file->read_full(signature);
  if (!got) return std::unexpected(io_failure(std::move(got.error())));
  if (*got < signature.size()) return std::unexpected(korvidan::Error::damaged_dwg_header().to_string());
  if (korvidan::Result<void> checked = korvidan::check_dwg_signature(signature); !checked) {
    return std::unexpected(checked.error().to_string());
  }
  korvidan::Result<korvidan::DwgReadResult> result = korvidan::read_dwg_with_fail_safe_retry_by(
      [&](bool fail_safe) { return read(path, progress, fail_safe); });
  if (!result) return std::unexpected(result.error().to_string());
  return DwgDrawing{std::move(result->document), objects_lost_warning(result->summary),
                    result->summary.allowance_cut};
}

TextResult<korvidan::Document> read_dwg_document(const std::filesystem::path& path,
                                                 PreviewProgressFn progress, const DwgMappedRead& read) {
  TextResult<DwgDrawing> drawing = read_dwg_drawing(path, progress, read);
  if (!drawing) return std::unexpected(std::move(drawing.error()));
  return std::move(drawing->document);
}

BuiltScene build_scene_with_clip_rules(const korvidan::Document& document, const BuildLimits& limits) {
  // One work meter for the load: the builds below share its allowance.
  WorkMeter meter = fresh_meter(limits);
  const std::optional<HeaderBox> box = usable_header_box(document);
  if (!box) return build_scene(document, std::nullopt, limits, {}, &meter);
  const double mx = 0.03 * (box->max_x - box->min_x);
  const double my = 0.03 * (box->max_y - box->min_y);
  const ClipWindow w0{box->min_x - mx, box->min_y - my, box->max_x + mx, box->max_y + my};
  BuiltScene kept = build_scene(document, w0, limits, {}, &meter);

  // Where the drawing reaches beyond its extents by more than the margin, the window gives the
  // margin up on that side.
  const SceneBox d = kept.drawn_extents;
  ClipWindow w1{box->min_x, box->min_y, box->max_x, box->max_y};
  if (d.all_finite()) {
    w1.min_x = box->min_x - d.min_x > mx ? box->min_x : w0.min_x;
    w1.max_x = d.max_x - box->max_x > mx ? box->max_x : w0.max_x;
    w1.min_y = box->min_y - d.min_y > my ? box->min_y : w0.min_y;
    w1.max_y = d.max_y - box->max_y > my ? box->max_y : w0.max_y;
  }
  const SceneBox model = kept.model_drawn_extents;
  // Once the meter is spent another build would draw nothing: the scene that spent it is kept.
  // Otherwise the scene before is dropped before the next build begins, so that the two never hold
  // memory at once (the meter charges a scene's room while it lives): the next build fills its
  // segment list again, whose memory the process already has.
  if (!(w1 == w0) && !meter.spent) {
    SegmentStore storage = release_scene(kept);
    kept = build_scene(document, w1, limits, std::move(storage), &meter);
  }
  // A scene that draws nothing holds little more than its layers: it stays while the unclipped
  // build runs, and is kept when that one draws nothing either.
  if (!draws_something(kept.scene) && model.all_finite() && !meter.spent) {
    BuiltScene unclipped = build_scene(document, std::nullopt, limits, std::move(kept.scene.segments), &meter);
    kept.scene.segments.clear();  // it held none
    if (draws_something(unclipped.scene)) kept = std::move(unclipped);
  }
  kept.work_used = meter.used;  // the load's, over every build
  SceneExtents& e = kept.scene.extents;
  if (!std::isfinite(e.min_x) || !std::isfinite(e.min_y) || !std::isfinite(e.max_x) ||
      !std::isfinite(e.max_y)) {
    e = SceneExtents{box->min_x, box->min_y, box->max_x, box->max_y};
  }
  return kept;
}

void perf_log_stage(std::string_view stage, std::chrono::nanoseconds elapsed) {
  const std::optional<std::filesystem::path> log = platform::environment_path("ORVANETQ_PERF_LOG");
  if (!log) return;
  const uint64_t ms = elapsed.count() < 0 ? 0 : static_cast<uint64_t>(elapsed.count()) / 1000000;
  char digits[24];
  std::string line = "core stage=";
  line += stage;
  line += " ms=";
  line.append(digits, std::to_chars(digits, digits + sizeof digits, ms).ptr);
  line += " pid=";
  line.append(digits, std::to_chars(digits, digits + sizeof digits, platform::current_process_id()).ptr);
  line += '\n';
  platform::append_to_file(*log, line);
}

}  // namespace orvane::preview
