// Scene building from fuzzed input. The first byte chooses: a DXF drawing read from the rest of the
// bytes (text form), or a drawing made in memory from them, whose hatches, splines and nested
// MINSERTs take their numbers from the bytes. Every scene built must pass the validation that the
// snapshot writer makes, and the build stays within its limits (lowered here to keep runs short).
// Each build is metered as a drawing loaded from a file is, by the allowance derived from its scene
// budget (scene_output_allowance; the pictures' part, whose caps stay the product's, is left out),
// here a budget lowered to a few thousand items and a quarter MiB: the meter charges every loop that
// the drawing drives and everything that enters the scene, so a build that spends it stops there,
// and its scene must say so. Whatever the bytes ask for (arrays of billions of cells among them), an
// input then costs no more than that allowance: work that escapes the meter shows up in the
// amplification check's time and allocations.
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "preview/load_input.h"
#include "preview/scene_builder.h"
#include "preview/scene_validation.h"

namespace {

// Numbers taken from the input in turn; zeros once it is used up.
class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> data) : data_(data) {}
  bool empty() const { return at_ >= data_.size(); }
  uint8_t u8() { return at_ < data_.size() ? data_[at_++] : 0; }
  uint16_t u16() {
    const uint8_t low = u8();
    return static_cast<uint16_t>(low | u8() << 8);
  }
  // A coordinate: mostly small values, sometimes an extreme or a non-finite one.
  double real() {
    const uint8_t kind = u8();
    switch (kind % 16) {
      case 0:
        return std::nan("");
      case 1:
        return kind & 0x80 ? HUGE_VAL : -HUGE_VAL;
      case 2:
        return kind & 0x80 ? 1e300 : -1e300;
      case 3: {
        double v = 0;
        uint8_t raw[8];
        for (uint8_t& b : raw) b = u8();
        std::memcpy(&v, raw, 8);
        return v;
      }
      default:
        return static_cast<int8_t>(u8()) / 4.0 + (kind >> 4);
    }
  }

 private:
  std::span<const uint8_t> data_;
  std::size_t at_ = 0;
};

korvidan::HatchEdge edge_of(Bytes& in) {
  switch (in.u8() % 5) {
    case 0:
      return korvidan::HatchLineEdge{{in.real(), in.real()}, {in.real(), in.real()}};
    case 1:
      return korvidan::HatchCircularArcEdge{
          {in.real(), in.real()}, in.real(), in.real(), in.real(), (in.u8() & 1) != 0};
    case 2:
      return korvidan::HatchEllipticArcEdge{
          {in.real(), in.real()}, {in.real(), in.real()}, in.real(), in.real(), in.real(),
          (in.u8() & 1) != 0};
    case 3: {
      korvidan::HatchSplineEdge s;
      s.degree = in.u8() % 6;
      s.rational = (in.u8() & 1) != 0;
      const int points = in.u8() % 12;
      for (int i = 0; i < points; ++i) s.control_points.push_back({in.real(), in.real(), in.real()});
      const int knots = in.u8() % 20;
      for (int i = 0; i < knots; ++i) s.knots.push_back(in.real());
      const int fits = in.u8() % 6;
      for (int i = 0; i < fits; ++i) s.fit_points.push_back({in.real(), in.real()});
      return s;
    }
    default: {
      korvidan::HatchPolylineEdge p;
      const int n = in.u8() % 16;
      for (int i = 0; i < n; ++i) p.vertices.push_back({in.real(), in.real(), in.real()});
      p.closed = (in.u8() & 1) != 0;
      return p;
    }
  }
}

korvidan::Entity entity_of(Bytes& in, int block_count) {
  switch (in.u8() % 6) {
    case 0: {
      korvidan::Hatch h;
      h.solid_fill = (in.u8() & 1) != 0;
      h.hatch_style = in.u8() % 3;
      h.normal = {in.real(), in.real(), in.real()};
      const int paths = in.u8() % 4;
      for (int p = 0; p < paths; ++p) {
        korvidan::HatchBoundaryPath path;
        path.flags = in.u8();
        const int edges = in.u8() % 24;
        for (int e = 0; e < edges; ++e) path.edges.push_back(edge_of(in));
        h.boundary_paths.push_back(std::move(path));
      }
      const int lines = in.u8() % 3;
      for (int l = 0; l < lines; ++l) {
        korvidan::HatchPatternLine line;
        line.angle = in.real();
        line.base_point = {in.real(), in.real()};
        line.offset = {in.real(), in.real()};
        const int dashes = in.u8() % 5;
        for (int d = 0; d < dashes; ++d) line.dash_lengths.push_back(in.real());
        h.pattern_lines.push_back(std::move(line));
      }
      return korvidan::Entity(h);
    }
    case 1: {
      korvidan::Spline s;
      s.degree = in.u8() % 8;
      const int points = in.u8() % 16;
      for (int i = 0; i < points; ++i) s.control_points.push_back({in.real(), in.real(), 0});
      const int knots = in.u8() % 24;
      for (int i = 0; i < knots; ++i) s.knots.push_back(in.real());
      if ((in.u8() & 1) != 0) s.weights.assign(s.control_points.size(), in.real());
      const int fits = in.u8() % 6;
      for (int i = 0; i < fits; ++i) s.fit_points.push_back({in.real(), in.real(), 0});
      s.closed = (in.u8() & 1) != 0;
      return korvidan::Entity(s);
    }
    case 2: {
      // The reads in order: a call's arguments are evaluated in no fixed order.
      std::string block = "B" + std::to_string(in.u8() % (block_count + 1));
      const double x = in.real();
      korvidan::Insert i(std::move(block), {x, in.real(), 0});
      i.is_minsert = (in.u8() & 1) != 0;
      i.column_count = in.u16();
      i.row_count = in.u16();
      i.column_spacing = in.real();
      i.row_spacing = in.real();
      i.x_scale = in.real();
      i.rotation = in.real();
      return korvidan::Entity(i);
    }
    case 3: {
      korvidan::MText m;
      const int n = in.u8() % 24;
      for (int c = 0; c < n; ++c) m.contents.push_back(static_cast<char>(in.u8()));
      m.height = in.real();
      m.line_spacing_factor = in.real();
      m.attachment_point = in.u8();
      return korvidan::Entity(m);
    }
    case 4: {
      korvidan::LwPolyline p;
      const int n = in.u8() % 12;
      for (int i = 0; i < n; ++i)
        p.vertices.push_back({{in.real(), in.real()}, in.real(), in.real(), in.real(), 0});
      p.closed = (in.u8() & 1) != 0;
      p.normal = {in.real(), in.real(), in.real()};
      return korvidan::Entity(p);
    }
    default: {
      korvidan::Ellipse e;
      e.center = {in.real(), in.real(), 0};
      e.major_axis = {in.real(), in.real(), 0};
      e.ratio = in.real();
      e.start_parameter = in.real();
      e.end_parameter = in.real();
      return korvidan::Entity(e);
    }
  }
}

korvidan::Document document_of(Bytes& in) {
  korvidan::Document doc;
  const int blocks = in.u8() % 4;
  std::vector<korvidan::Handle> owners = {0};
  for (int b = 0; b < blocks; ++b) {
    korvidan::BlockRecord record;
    record.name = "B" + std::to_string(b);
    record.handle = doc.allocate_handle().value();
    (void)doc.block_records.add(record);
    owners.push_back(record.handle);
  }
  for (int count = 0; count < 64 && !in.empty(); ++count) {
    korvidan::Entity e = entity_of(in, blocks);
    e.common_mut().owner = owners[in.u8() % owners.size()];
    (void)doc.add_entity(std::move(e));
  }
  return doc;
}

void check(const orvane::preview::BuiltScene& built, uint64_t allowance) {
  if (!orvane::preview::validate_preview_document(built.scene)) std::abort();
  // The meter is never overdrawn, and a build it stopped says so.
  if (built.work_used > allowance || built.room > allowance - built.work_used) {
    std::fprintf(stderr,
                 "==fuzz budget== %" PRIu64 " steps of work and %" PRIu64
                 " of room used of an allowance of %" PRIu64 "\n",
                 built.work_used, built.room, allowance);
    std::abort();
  }
  if (built.work_spent && !(built.cut && built.scene.budget_cut && built.scene.images.omitted_count > 0)) {
    std::fprintf(stderr, "==fuzz budget== a build that spent its allowance does not say so\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  orvane::preview::BuildLimits limits;
  // A small segment budget half of the time, so that curves are cut by size as often as by the fixed
  // counts.
  limits.budget.segments = (data[0] & 2) != 0 ? 500 : 5'000;
  limits.budget.texts = 5'000;
  limits.budget.fill_points = 5'000;
  limits.budget.bytes = 262'144;
  limits.work = orvane::preview::scene_output_allowance(limits.budget);
  const std::span<const uint8_t> rest(data + 1, size - 1);
  if ((data[0] & 1) == 0) {
    korvidan::Result<korvidan::DxfReadOutcome> outcome = korvidan::read_dxf(
        korvidan::DxfReadRequest{std::nullopt, true, korvidan::DxfCodeReader::text(rest), 16});
    if (!outcome) return 0;
    outcome->document.apply_block_base_points();
    check(orvane::preview::build_scene_with_clip_rules(outcome->document, limits), limits.work);
    return 0;
  }
  Bytes in(rest);
  korvidan::Document doc = document_of(in);
  check(orvane::preview::build_scene(doc, std::nullopt, limits), limits.work);
  check(orvane::preview::build_scene_with_clip_rules(doc, limits), limits.work);
  return 0;
}
