// The scene builds of small drawings whose loops the file drives far past their size, and of every
// corpus drawing, each from DXF text through the reader and the clip rules, as a drawing is loaded:
// - BM_DashWalkHatch: a pattern HATCH over a 10 x 10 square whose one pattern line (spacing 1e-6)
//   has the dash list {-1e-9}, a single tiny gap.
// - BM_DegenerateSplineHatch: a solid HATCH whose one boundary path holds 400 cubic spline edges of
//   four coinciding control points.
// - BM_SplineCopies: a degree-31 SPLINE through 2,000 fit points in a block, placed by a MINSERT of
//   100 cells.
// - BM_CollapsedSplines: 24 degree-31 SPLINEs of 32 coinciding control points.
// - BM_HatchCopies: an ordinary drawing whose work follows its scene rather than its file: a block
//   holding a circle of radius 1 hatched with dashed lines at 45 degrees, 0.125 apart, placed by a
//   MINSERT of 300 x 300 cells (the pattern is made once and mapped by every copy): its 3.9 million
//   segments outgrow the list reserved for what the count foresaw, whose growth is charged.
// - BM_WorkRow/*: the drawings of preview/tests/work_drawings.h at full size, whose loops once cost
//   far more than the work meter saw: a TEXT of 20,000 characters in 1,000 x 1,000 copies outside
//   the window; 100,000 copies of a 200-vertex bulged polyline, 10,000 of 90 ellipses and 100,000 of
//   an insert with 2,000 attributes, each under a placement that overflows (1e200 a level); a block
//   of 1,000 arcs placed 500 times at distinct (or equal) scales, referenced 300 times; two layer
//   names of 25,000 characters in 700 x 700 copies; a block name of 25,000 characters in 707 x 707;
//   an invisible OLE2FRAME in a block holding 100 INSERTs of itself, 100 x 100 cells on a layer of
//   25,000 characters; a hatch of 1,000 edges and 1,750 pattern lines in 1,000 copies inside (or
//   outside) the window; a TEXT (and an MTEXT) of 20,000 characters in 1,000 x 1,000 copies inside
//   the window; a TEXT (and an MTEXT) whose style is named by 20,000 CJK characters in 400 x 400
//   copies; a reference of two cells carrying 2,000 hidden attributes, its block holding a hidden
//   OLE2FRAME, in 1,000 x 1,000 copies; a reference carrying 6,000 invisible attributes in 900 x
//   1,000 copies; a SPLINE of degree 31 through 200 (and 2,000) fit points in 10 copies, which
//   must draw; and copies whose arcs the clip test takes back one by one beside the LINE each
//   keeps (300 references of 500 placements of a block of 1,000 arcs and a LINE), which no box of a
//   block can pass over, and which the allowance alone bounds.
// - BM_BudgetRow/*: the drawings of preview/tests/work_drawings.h that the scene's one budget is
//   weighed by, at full size, each written to a file and opened as the control opens it
//   (load_input: the read, the blocks' base points, the clip rules' builds): a MINSERT of 100 x 100
//   copies of a block of 10 LINEs past the header extents, which the clipped builds take back; a
//   filled hole in 120 x 120 copies; 10,000 references of a block of 200 LINEs; arrays of a
//   100-vertex polyline (316 x 316), a 100-line MTEXT (141 x 141) and a filled circle (472 x 472)
//   past the header extents, and the same inside them (one build); a floor of 5,000 x 5,000 under a
//   hatch of dashes of 10 and gaps of 10 on lines 10 apart (125,000 pieces of one hatch); a slab of
//   30,000 x 30,000 under continuous lines at 45 degrees, 3.175 apart (13,363 lines of one family);
//   an OLE2FRAME without a cached picture in 316 x 316 copies (one message for 99,856 pictures left
//   out); and the worst inputs of a few hundred bytes to a few kilobytes that reach the scene's caps:
//   a MINSERT of 1,400 x 1,400 cells of a TEXT (1,960,000 texts), and the scenes at each cap, made
//   the densest way a file can make them (a copy of a block per item): a MINSERT of 477 x 477 cells
//   of a TEXT of 2,000 characters (455 million units, the bytes), of 3,162 x 3,162 cells of a LINE
//   (9,998,244 segments), of 2,000 x 2,000 cells of a solid triangle (20,000,000 fill points); a
//   brick hatch over a band of
//   400,000 x 7,000 turned 3 degrees (some 8.75 million pieces that the count before the build does
//   not foresee), a hatch over two triangles 2e9 apart (4,096 pieces across two billion empty lines)
//   and the same 2e3 apart. Each reports the open's wall and processor time, first in the process
//   (`open_first_ms`, the figure of a fresh process when the row runs alone) and again
//   (`open_warm_ms`), the peak resident memory of the first open, the time and peak memory of the
//   first open per item drawn (a segment, a text or a fill point), and the load's work and its share
//   of the allowance from a build of the same drawing.
// - BM_CorpusScenes: every drawing of ../shared/corpus/dwg and /dxf read, then its scene built; the
//   figures are those of the builds alone, summed. Each drawing's work and allowance are written to
//   standard error.
// - BM_BigScene/0 and /1: the large drawing, big200k.dxf and its DWG twin, opened twice as the rows
//   above are (with the same figures per item drawn), then read and built for the figures of its
//   build.
// Each load is metered as a drawing loaded from a file is, with the allowance derived from the scene
// budget (scene_allowance), one meter for all the builds of the clip rules. Each reports the input's size,
// the build's processor time, the peak resident memory of the process (which holds the read
// document too), the scene's segments and fills, whether a limit cut it, the load's work and the
// room of its scene, the allowance and the share of the allowance they take together (for the
// corpus: the largest share, and the most work per byte of file), and `ns_per_step`, the processor
// time over the steps. Run one filter per process for the first build in a fresh process.
//
// The allowance (preview/scene_builder.h) is derived from the caps of the scene budget, not
// calibrated; the prices of the meter's charges are calibrated here, on the first build in a fresh
// process (on a machine shared with other builds): a step stands for about 4 ns of processor time
// whatever it pays for, so that every row of more than a few milliseconds, those that keep nothing
// and the scenes at the caps alike, takes 2 to 7 ns a step (`ns_per_step`); the small rows, whose
// fixed costs of a build dwarf their steps, take more. So the allowance, what the costliest scene
// within the caps costs over the builds of a load, is about as long in time as such a load, and a
// load that spends it on work that keeps nothing (the arcs beside kept lines) takes about as long.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "preview/load_input.h"
#include "preview/scene_builder.h"
#include "preview/tests/work_drawings.h"
#include "testing/dxf_builder.h"

namespace {

using orvane::testing::DxfBuilder;

const std::filesystem::path kCorpus = ORVANE_CORPUS_DIR;

double cpu_ms_since(std::clock_t start) {
  return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// What a build gave and cost.
struct Figures {
  double cpu_ms = 0;
  uint64_t segments = 0;
  uint64_t fills = 0;
  bool cut = false;
  uint64_t work = 0;       // the steps of work the meter counted over the load's builds
  uint64_t room = 0;       // the steps of room of the scene kept
  uint64_t allowance = 0;  // the load's, by its size

  // The work and the room together, against the allowance.
  double share() const { return static_cast<double>(work + room) / static_cast<double>(allowance); }
};

Figures build(korvidan::Document& document) {
  const std::clock_t start = std::clock();
  document.apply_block_base_points();
  orvane::preview::BuildLimits limits;
  limits.work = orvane::preview::scene_allowance(limits.budget);
  const orvane::preview::BuiltScene built = orvane::preview::build_scene_with_clip_rules(document, limits);
  Figures f;
  f.cpu_ms = cpu_ms_since(start);
  f.segments = built.scene.segments.size();
  f.fills = built.scene.fills.size();
  f.cut = built.cut;
  f.work = built.work_used;
  f.room = built.room;
  f.allowance = built.work_limit;
  return f;
}

void report(benchmark::State& state, const Figures& f, uint64_t input_bytes) {
  state.counters["input_bytes"] = static_cast<double>(input_bytes);
  state.counters["scene_cpu_ms"] = f.cpu_ms;
  state.counters["peak_MiB"] = orvane::bench::peak_memory_mib();
  state.counters["segments"] = static_cast<double>(f.segments);
  state.counters["fills"] = static_cast<double>(f.fills);
  state.counters["cut"] = f.cut ? 1 : 0;
  state.counters["work"] = static_cast<double>(f.work);
  state.counters["room"] = static_cast<double>(f.room);
  state.counters["allowance"] = static_cast<double>(f.allowance);
  state.counters["allowance_share"] = f.share();
  if (f.work + f.room > 0)
    state.counters["ns_per_step"] = f.cpu_ms * 1e6 / static_cast<double>(f.work + f.room);
}

// Reads the DXF text and builds its scene; false (the benchmark skipped) when it does not read.
bool read_and_build(benchmark::State& state, const std::string& text, Figures& f) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  korvidan::Result<korvidan::DxfReadOutcome> outcome = korvidan::read_dxf(
      korvidan::DxfReadRequest{std::nullopt, false, korvidan::DxfCodeReader::text(bytes), 16});
  if (!outcome) {
    state.SkipWithError(outcome.error().to_string().c_str());
    return false;
  }
  f = build(outcome->document);
  return true;
}

// Reads the DXF text and builds its scene once per iteration.
void run(benchmark::State& state, const std::string& text) {
  Figures f;
  orvane::bench::reset_peak_memory();
  for (auto _ : state) {
    if (!read_and_build(state, text, f)) return;
  }
  report(state, f, text.size());
}

// One open of a drawing file as the control's direct load makes it: its wall and processor time,
// and what the scene holds.
struct Opened {
  double wall_ms = 0;
  double cpu_ms = 0;
  uint64_t segments = 0;
  uint64_t texts = 0;
  uint64_t fill_points = 0;
  uint32_t omitted = 0;
  bool ok = false;
};

Opened open_file(const std::filesystem::path& path) {
  const auto wall = std::chrono::steady_clock::now();
  const std::clock_t cpu = std::clock();
  orvane::preview::TextResult<CadTqDocument> scene = orvane::preview::load_input(path, nullptr);
  Opened o;
  o.cpu_ms = cpu_ms_since(cpu);
  o.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
  if (!scene) return o;
  o.ok = true;
  o.segments = scene->segments.size();
  o.texts = scene->texts.size();
  o.fill_points = scene->fill_points.size();
  o.omitted = scene->images.omitted_count;
  return o;
}

// Opens the file twice (the first open is a fresh process's when the benchmark runs alone) and
// reports both, with the peak resident memory of the first.
bool report_opens(benchmark::State& state, const std::filesystem::path& path) {
  orvane::bench::reset_peak_memory();
  const Opened first = open_file(path);
  const double peak = orvane::bench::peak_memory_mib();
  const Opened warm = open_file(path);
  if (!first.ok || !warm.ok) {
    state.SkipWithError("the drawing did not open");
    return false;
  }
  state.counters["open_first_ms"] = first.wall_ms;
  state.counters["open_first_cpu_ms"] = first.cpu_ms;
  state.counters["open_warm_ms"] = warm.wall_ms;
  state.counters["open_peak_MiB"] = peak;
  state.counters["open_segments"] = static_cast<double>(first.segments);
  state.counters["open_texts"] = static_cast<double>(first.texts);
  state.counters["open_fill_points"] = static_cast<double>(first.fill_points);
  state.counters["open_omitted"] = static_cast<double>(first.omitted);
  // What an item drawn (a segment, a text or a fill point) cost the first open: time and peak memory.
  const double items =
      static_cast<double>(std::max<uint64_t>(1, first.segments + first.texts + first.fill_points));
  state.counters["open_first_ns_per_item"] = first.wall_ms * 1e6 / items;
  state.counters["open_peak_bytes_per_item"] = peak * 1048576.0 / items;
  return true;
}

// Reads a drawing file, DWG or DXF by its extension.
orvane::preview::TextResult<korvidan::Document> read_drawing(const std::filesystem::path& path) {
  return path.extension() == ".dwg" ? orvane::preview::read_dwg_document(path, nullptr)
                                    : orvane::preview::read_dxf_document(path);
}

DxfBuilder& begin_entities(DxfBuilder& dxf) {
  return dxf.section("ENTITIES");
}

std::string finish(DxfBuilder& dxf) {
  dxf.end_section().eof();
  return dxf.text();
}

void BM_DashWalkHatch(benchmark::State& state) {
  DxfBuilder dxf;
  begin_entities(dxf).add(0, "HATCH").add(8, "0").add(2, "GAP").add_int(70, 0).add_int(91, 1);
  dxf.add_int(92, 2).add_int(72, 0).add_int(73, 1).add_int(93, 4);
  for (const auto& [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}}) dxf.add_point(10, x, y, 0, true);
  dxf.add_int(97, 0).add_int(75, 0).add_int(76, 1).add_int(78, 1);
  dxf.add_real(53, 0).add_real(43, 0).add_real(44, 0).add_real(45, 0).add_real(46, 1e-6);
  dxf.add_int(79, 1).add_real(49, -1e-9);
  run(state, finish(dxf));
}
BENCHMARK(BM_DashWalkHatch)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DegenerateSplineHatch(benchmark::State& state) {
  DxfBuilder dxf;
  begin_entities(dxf).add(0, "HATCH").add(8, "0").add(2, "SOLID").add_int(70, 1).add_int(91, 1);
  dxf.add_int(92, 1).add_int(93, 400);
  for (int e = 0; e < 400; ++e) {
    dxf.add_int(72, 4).add_int(94, 3).add_int(73, 0).add_int(74, 0).add_int(95, 8).add_int(96, 4);
    for (const double k : {0, 0, 0, 0, 1, 1, 1, 1}) dxf.add_real(40, k);
    for (int i = 0; i < 4; ++i) dxf.add_point(10, 5, 5, 0, true);
  }
  dxf.add_int(97, 0).add_int(75, 0).add_int(76, 1);
  run(state, finish(dxf));
}
BENCHMARK(BM_DegenerateSplineHatch)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SplineCopies(benchmark::State& state) {
  DxfBuilder dxf;
  dxf.section("BLOCKS").add(0, "BLOCK").add(8, "0").add(2, "Curve").add_int(70, 0).add_point(10, 0, 0);
  dxf.add(3, "Curve").add(0, "SPLINE").add(8, "0").add_int(70, 8).add_int(71, 31).add_int(74, 2000);
  for (int i = 0; i < 2000; ++i) dxf.add_point(11, i + 0.3 * (i % 3), 2.0 * (i % 5));
  dxf.add(0, "ENDBLK").add(8, "0").end_section();
  begin_entities(dxf).add(0, "INSERT").add(8, "0").add(2, "Curve").add_point(10, 0, 0);
  dxf.add_int(70, 100).add_int(71, 1).add_real(44, 3000);
  run(state, finish(dxf));
}
BENCHMARK(BM_SplineCopies)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CollapsedSplines(benchmark::State& state) {
  DxfBuilder dxf;
  begin_entities(dxf);
  for (int s = 0; s < 24; ++s) {
    dxf.add(0, "SPLINE").add(8, "0").add_int(70, 8).add_int(71, 31).add_int(72, 64).add_int(73, 32);
    for (int k = 0; k < 64; ++k) dxf.add_real(40, k < 32 ? 0 : 1);
    for (int i = 0; i < 32; ++i) dxf.add_point(10, 7, 7);
  }
  run(state, finish(dxf));
}
BENCHMARK(BM_CollapsedSplines)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HatchCopies(benchmark::State& state) {
  DxfBuilder dxf;
  dxf.section("BLOCKS").add(0, "BLOCK").add(8, "0").add(2, "Dot").add_int(70, 0).add_point(10, 0, 0);
  dxf.add(3, "Dot").add(0, "HATCH").add(8, "0").add(2, "DASH45").add_int(70, 0).add_int(91, 1);
  dxf.add_int(92, 1).add_int(93, 1).add_int(72, 2).add_point(10, 0, 0, 0, true).add_real(40, 1);
  dxf.add_real(50, 0).add_real(51, 360).add_int(73, 1);
  dxf.add_int(97, 0).add_int(75, 0).add_int(76, 1).add_int(78, 1);
  dxf.add_real(53, 45).add_real(43, 0).add_real(44, 0).add_real(45, -0.0883883).add_real(46, 0.0883883);
  dxf.add_int(79, 2).add_real(49, 0.5).add_real(49, -0.25);
  dxf.add(0, "ENDBLK").add(8, "0").end_section();
  begin_entities(dxf).add(0, "INSERT").add(8, "0").add(2, "Dot").add_point(10, 0, 0);
  dxf.add_int(70, 300).add_int(71, 300).add_real(44, 3).add_real(45, 3);
  run(state, finish(dxf));
  state.counters["work_per_segment"] = state.counters["work"] / state.counters["segments"];
}
BENCHMARK(BM_HatchCopies)->Unit(benchmark::kMillisecond)->Iterations(1);

// One row: a drawing read and built through the clip rules.
void BM_WorkRow(benchmark::State& state, std::string (*make)()) {
  run(state, make());
}
// The rows, registered by name.
const bool kWorkRows = [] {
  const struct {
    const char* name;
    std::string (*make)();
  } rows[] = {
      {"LongTextCopiesOutside", [] { return work_drawings::long_text_copies(20'000, 1000, 1000); }},
      {"OverflowingBulgeCopies", [] { return work_drawings::overflowing_bulge_copies(200, 100'000); }},
      {"OverflowingEllipseCopies", [] { return work_drawings::overflowing_ellipse_copies(90, 10'000); }},
      {"OverflowingAttributeCopies",
       [] { return work_drawings::overflowing_attribute_copies(2000, 100'000); }},
      {"ScaledArcBlocks", [] { return work_drawings::scaled_arc_blocks(1000, 500, 300, false); }},
      {"ScaledArcBlocksEqualScales", [] { return work_drawings::scaled_arc_blocks(1000, 500, 300, true); }},
      {"LongLayerNames", [] { return work_drawings::long_layer_copies(25'000, 700); }},
      {"LongBlockName", [] { return work_drawings::long_block_name_copies(25'000, 707); }},
      {"SelfNestingFrameLongLayer",
       [] { return work_drawings::self_nesting_frame_copies(25'000, 100, 100); }},
      {"HatchPatternCopiesInside",
       [] { return work_drawings::hatch_pattern_copies(1000, 1750, 1000, true); }},
      {"HatchPatternCopiesOutside",
       [] { return work_drawings::hatch_pattern_copies(1000, 1750, 1000, false); }},
      {"LongTextCopiesDrawn", [] { return work_drawings::long_text_copies_drawn(20'000, 1000, 1000); }},
      {"LongMTextCopiesDrawn",
       [] { return work_drawings::long_text_copies_drawn(20'000, 1000, 1000, true); }},
      {"LongStyleNameCopies", [] { return work_drawings::long_style_name_copies(20'000, 400); }},
      {"LongStyleNameMTextCopies", [] { return work_drawings::long_style_name_copies(20'000, 400, true); }},
      {"HiddenAttributeArrayWithFrame",
       [] { return work_drawings::hidden_attribute_array_with_frame(2000, 1000); }},
      {"HiddenAttributeCopies", [] { return work_drawings::hidden_attribute_copies(6000, 900, 1000, true); }},
      {"HighDegreeFitSpline", [] { return work_drawings::high_degree_fit_spline_copies(200, 10); }},
      {"HighDegreeFitSplineLong", [] { return work_drawings::high_degree_fit_spline_copies(2000, 10); }},
      {"ArcsBesideKeptLines", [] { return work_drawings::arcs_beside_kept_lines(1000, 500, 300); }},
  };
  for (const auto& row : rows) {
    const std::string name = std::string("BM_WorkRow/") + row.name;
    benchmark::RegisterBenchmark(name.c_str(), BM_WorkRow, row.make)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  return true;
}();

// One row of the scene budget: the drawing written to a file and opened twice, then built once
// more for the work it takes.
void BM_BudgetRow(benchmark::State& state, std::string (*make)()) {
  const std::string text = make();
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("orvane_budget_row_" + std::to_string(::getpid()) + ".dxf");
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  const bool opened = report_opens(state, path);
  std::filesystem::remove(path);
  if (!opened) return;
  for (auto _ : state) {
    Figures f;
    if (!read_and_build(state, text, f)) return;
    report(state, f, text.size());
    // The first open's processor time over the steps of the load.
    state.counters["ns_per_step"] = state.counters["open_first_cpu_ms"] * 1e6 /
                                    static_cast<double>(std::max<uint64_t>(1, f.work + f.room));
  }
}
const bool kBudgetRows = [] {
  const struct {
    const char* name;
    std::string (*make)();
  } rows[] = {
      {"ArrayBeyondExtents", [] { return work_drawings::array_beyond_extents(10, 100); }},
      {"FilledHoleArray", [] { return work_drawings::filled_hole_array(120); }},
      {"LineBlockReferences", [] { return work_drawings::line_block_references(200, 10'000); }},
      {"MixedArrays", [] { return work_drawings::mixed_arrays({}); }},
      {"MixedArraysInside", [] { return work_drawings::mixed_arrays({.inside = true}); }},
      {"DashedHatchFloor", [] { return work_drawings::dashed_hatch_floor(5000, 10, 10); }},
      {"DiagonalHatchSlab", [] { return work_drawings::diagonal_hatch_slab(30'000, 3.175); }},
      {"FrameArray", [] { return work_drawings::frame_array(316); }},
      {"TextArray", [] { return work_drawings::text_array(1400); }},
      {"LongTextArray", [] { return work_drawings::text_array(477, 2000); }},
      {"LineArray", [] { return work_drawings::line_array(3162); }},
      {"TriangleFillArray", [] { return work_drawings::triangle_fill_array(2000); }},
      {"BrickHatchBand", [] { return work_drawings::brick_hatch_band(400'000, 7'000, 2, 3); }},
      {"FarTriangles1e9", [] { return work_drawings::far_triangles_hatch(1e9); }},
      {"FarTriangles1e3", [] { return work_drawings::far_triangles_hatch(1e3); }},
  };
  for (const auto& row : rows) {
    const std::string name = std::string("BM_BudgetRow/") + row.name;
    benchmark::RegisterBenchmark(name.c_str(), BM_BudgetRow, row.make)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  return true;
}();

void BM_CorpusScenes(benchmark::State& state) {
  std::vector<std::filesystem::path> drawings;
  for (const char* folder : {"dwg", "dxf"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus / folder, error)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".dwg" || ext == ".dxf") drawings.push_back(entry.path());
    }
  }
  std::sort(drawings.begin(), drawings.end());
  if (drawings.empty()) {
    state.SkipWithError("the corpus is absent");
    return;
  }
  double cpu_ms = 0;
  uint64_t segments = 0;
  uint64_t built = 0;
  uint64_t cut = 0;
  double largest_share = 0;
  double most_per_byte = 0;
  std::string largest;
  orvane::bench::reset_peak_memory();
  bool listed = false;
  for (auto _ : state) {
    cpu_ms = 0;
    segments = 0;
    built = 0;
    cut = 0;
    for (const std::filesystem::path& path : drawings) {
      orvane::preview::TextResult<korvidan::Document> document = read_drawing(path);
      if (!document) continue;
      const uint64_t bytes = std::filesystem::file_size(path);
      const Figures f = build(*document);
      cpu_ms += f.cpu_ms;
      segments += f.segments;
      cut += f.cut ? 1 : 0;
      ++built;
      const double share = f.share();
      if (share > largest_share) {
        largest_share = share;
        largest = path.filename().string();
      }
      most_per_byte = std::max(most_per_byte, static_cast<double>(f.work) / static_cast<double>(bytes));
      if (!listed)
        std::fprintf(stderr,
                     "%s: %" PRIu64 " bytes, work %" PRIu64 " (%.2f per byte), room %" PRIu64
                     ", allowance %" PRIu64 "\n",
                     path.filename().string().c_str(), bytes, f.work,
                     static_cast<double>(f.work) / static_cast<double>(bytes), f.room, f.allowance);
    }
    listed = true;
  }
  state.counters["drawings"] = static_cast<double>(built);
  state.counters["scene_cpu_ms"] = cpu_ms;
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["cut"] = static_cast<double>(cut);
  state.counters["peak_MiB"] = orvane::bench::peak_memory_mib();
  state.counters["largest_allowance_share"] = largest_share;
  state.counters["most_work_per_byte"] = most_per_byte;
  state.SetLabel("largest share: " + largest);
}
BENCHMARK(BM_CorpusScenes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BigScene(benchmark::State& state) {
  const std::filesystem::path path =
      kCorpus / "big" / (state.range(0) == 0 ? "big200k.dxf" : "big200k_r2000.dwg");
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("the large drawing is absent");
    return;
  }
  const uint64_t bytes = std::filesystem::file_size(path);
  if (!report_opens(state, path)) return;
  Figures f;
  orvane::bench::reset_peak_memory();
  for (auto _ : state) {
    orvane::preview::TextResult<korvidan::Document> document = read_drawing(path);
    if (!document) {
      state.SkipWithError(document.error().c_str());
      return;
    }
    f = build(*document);
  }
  report(state, f, bytes);
}
BENCHMARK(BM_BigScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
