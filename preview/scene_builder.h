#pragma once

// The scene builder: a Document becomes a CadTqDocument. The layers of the layer table come first,
// then the OLE frame pass over the model space, then every model-space entity (or, when the model
// space draws nothing, the entities of the other blocks). The builder holds the scene under
// construction and the working state that every producer of primitives shares: the clip window,
// the two extents boxes, the pen and the picture state.
//
// A build is bounded whatever the drawing holds by one budget, the work meter's allowance
// (WorkMeter), which every loop the drawing drives and every output that enters the scene are
// charged from, and which nothing the scene holds refills. It is derived from the caps of what the
// scene's readers take (SceneBudget; scene_allowance), so that those caps bind first; inside them
// stay text and layer-name pools below 2^32 UTF-16 units. Block
// references nest to 32 levels, MINSERT arrays are drawn cell by cell, and no block is drawn inside
// itself; no count of copies bounds them: each copy is charged what it costs. What a limit leaves
// out is said in BuiltScene and in the scene (CadTqDocument::budget_cut).
//
// The scene budget is what the scene's reader can take. Before it draws, the builder counts the
// segments that the fixed piece counts of circles, arcs, ellipses, bulges and splines would give
// (cheaply, block contents once per block). When they fit the budget, the scene is drawn with those
// counts. When they do not, every curve is cut by its size instead: into the pieces that keep its
// chord error within one tolerance, never fewer than 8 for a full turn (4 for an arc) and never more
// than the fixed counts give. The tolerance is the finest at which the curves, tallied beforehand
// by size (CurveTally), keep the scene within 85 percent of the segment budget, and never coarser
// than a quarter pixel when the drawing's extents fill a window 4096 pixels wide. The share left is
// for what the count cannot foresee (hatch patterns, splines sampled by their turning), so that a
// scene whose curves were cut finer is not cut at the budget; it also spares the control, which
// holds every segment, the memory of a scene that fills the budget with finer curves alone. What
// does not fit even then is cut at the budget and reported like any other limit.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/support/saturating.h"
#include "nurbs/work_budget.h"
#include "preview/scene.h"

namespace korvidan {
class Document;
struct BlockRecord;
struct Layer;
struct TextStyle;
}  // namespace korvidan

namespace orvane::preview {

// A box: min x, min y, max x, max y. The empty box is (+inf, +inf, -inf, -inf).
struct SceneBox {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  // Each side takes the smaller (larger) of its value and the coordinate; a NaN coordinate leaves
  // the side as it is (every comparison with NaN fails). Inline: it runs four times per segment.
  void widen(double x, double y) {
    if (x < min_x) min_x = x;
    if (x > max_x) max_x = x;
    if (y < min_y) min_y = y;
    if (y > max_y) max_y = y;
  }
  bool all_finite() const;

  friend bool operator==(const SceneBox&, const SceneBox&) = default;
};

// The culling window of a build.
struct ClipWindow {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;

  friend bool operator==(const ClipWindow&, const ClipWindow&) = default;
};

// No build makes more segments, texts and fill points together than this (the snapshot budget's
// caps add up to half of it); a snapshot that counts more of any of them comes from no build.
inline constexpr uint64_t kDefaultPrimitiveBudget = 64'000'000;

// What one scene may hold: its segments, texts and fill points, and the bytes that its primitives,
// texts (with their characters and layouts) and layers take in a snapshot file.
struct SceneBudget {
  uint64_t segments = 0;
  uint64_t texts = 0;
  uint64_t fill_points = 0;
  uint64_t bytes = 0;
};

// Bytes of the snapshot file per record, as the builder counts them against SceneBudget::bytes: a
// text counts its layout too, a run of fill points the fill record it may end with.
inline constexpr uint64_t kSegmentFileBytes = 52;
inline constexpr uint64_t kTextRecordFileBytes = 48;
inline constexpr uint64_t kTextLayoutFileBytes = 37;
inline constexpr uint64_t kTextSpanFileBytes = 13;
inline constexpr uint64_t kFillPointFileBytes = 16;
inline constexpr uint64_t kFillFileBytes = 20;
inline constexpr uint64_t kLayerFileBytes = 16;
inline constexpr uint64_t kUnitFileBytes = 2;

// The budget of a 64-bit build, which makes the scenes that the parser service writes as snapshots
// for the control: what the control's snapshot reader accepts, 10,000,000 segments, 2,000,000 texts
// and 20,000,000 fill points in a file of at most 1 GiB. The embedded pictures have limits of their
// own (128 MiB of pixels, 100,000 placements and assets), so the bytes left for the rest are 1 GiB
// less those and 64 KiB for the fixed fields.
inline constexpr SceneBudget kSnapshotSceneBudget{
    10'000'000, 2'000'000, 20'000'000,
    1'073'741'824 - 134'217'728 - 100'000 * (64 + 4) - 100'000 * 20 - 65'536};

// The budget of a 32-bit build: the control reading a drawing inside its host's process (a direct
// load, chosen for files below 8 MiB when at least 256 MiB of address space is free). There the
// scene shares that space with the host, the drawing's document while it is built, and the control's
// index over it, which adds about 40 bytes to the 56 of each segment in memory: 1,000,000 segments
// (about 100 MiB with the index), 200,000 texts, 2,000,000 fill points and 128 MiB in all keep the
// load well inside the 256 MiB, where a scene of the snapshot budget would take a gigabyte.
inline constexpr SceneBudget kDirectLoadSceneBudget{1'000'000, 200'000, 2'000'000, 134'217'728};

inline constexpr SceneBudget kDefaultSceneBudget =
    sizeof(void*) >= 8 ? kSnapshotSceneBudget : kDirectLoadSceneBudget;

// How curves are cut by their size at the coarsest: their chord error stays below this fraction of a
// pixel when the drawing's extents fill a window this many pixels across.
inline constexpr double kCoarseWindowPixels = 4096;
inline constexpr double kCoarsePixelFraction = 0.25;
// The share of the segment budget that a scene whose curves are cut by size is made to fill, 85
// percent: parts of a divisor.
inline constexpr uint64_t kCoarseShareParts = 17;
inline constexpr uint64_t kCoarseShareDivisor = 20;

// The limits of one build.
struct BuildLimits {
  uint64_t pool_units = uint64_t{1} << 32;  // UTF-16 units of the text pool and of the layer-name pool
  SceneBudget budget = kDefaultSceneBudget;
  // The load's allowance (WorkMeter): scene_allowance() of the budget for a drawing loaded from a
  // file; without one the build is not metered.
  uint64_t work = UINT64_MAX;
};

// The scene's one budget: the work meter of one load, in steps. Every build that the clip rules
// make of the drawing, and every pass of each build (the count and the curve tally before it, the
// OLE frame pass, the emission), charge the one meter, so that a load cannot take more than its
// allowance however many builds it makes.
//
// Work is a pass of a loop that the drawing drives, charged by the work it pays for: a byte of a
// name hashed, the bytes of a text converted (kConvertedBytesPerStep), a point or edge of a hatch
// boundary, an edge of a pattern line's sweep, a class of the curve tally, an element sorted (log2
// n steps each), a block entity compiled, an entity or block copy drawn (kEntityWork), a reference
// expanded and a cell of an array placed, a question whether copies can be seen (kSightWork), a
// primitive read by the clip test and output taken back, a visit of the OLE frame pass,
// kUnitsPerStep units of curve arithmetic (nurbs/work_budget.h, kShareWork times over), the copy a
// growing list makes of each element (growth_steps). What enters the scene is charged where it
// enters, whichever path made it, by its work and by its room: the work of a segment mapped (kept,
// dropped as not finite, or taken back by the clip test later), of a fill point mapped, of a text
// run and its UTF-16 units copied, of a picture's pixels decoded, of a line of the load's messages
// (kOutputWork); and the room it holds while the scene holds it, a step for kRoomBytesPerStep
// bytes of the memory it takes (kOutputMemory), a picture by its pixels. Work once done stays
// charged; room is given back when the scene gives the output back: what the clip test takes back,
// and a scene that the clip rules drop before their next build. So no output refills the allowance,
// and no output taken back spends what a later build needs.
//
// A step stands for about 4 ns of processor time, whatever it pays for: the prices are measured on
// the first build in a fresh process (bench/scene_work_bench.cpp), the slowest loops at about that,
// the output at the caps at no more. The allowance is derived from the caps of the scene budget
// (scene_allowance), so that a drawing whose output fits the caps is never cut by it, and the
// memory a load holds is bounded by those caps; a build whose work and room together would pass it
// stops there, as at the caps: the scene is cut, and says so.
struct WorkMeter {
  uint64_t allowance = UINT64_MAX;
  uint64_t used = 0;  // work, never given back
  bool spent = false;

  // What work may use while the scene holds `room` steps.
  uint64_t limit(uint64_t room) const { return allowance - std::min(allowance, room); }
  // Charges n steps of work while the scene holds `room`; false (and the meter spent, its work
  // counted up to what the room leaves) when the allowance does not hold them. Inlined: every
  // segment drawn takes it.
  [[gnu::always_inline]] bool charge(uint64_t n, uint64_t room = 0) {
    const uint64_t most = limit(room);
    if (!spent && used <= most && n <= most - used) [[likely]] {
      used += n;
      return true;
    }
    return refuse(most);
  }
  [[gnu::cold]] bool refuse(uint64_t most) {
    used = std::max(used, most);
    spent = true;
    return false;
  }
};

// What a segment, a fill point, a text run and its units, a picture's pixel bytes and a message of
// the load and its bytes cost in work where they enter the scene (or the load's messages).
struct SceneOutputWork {
  uint64_t segment;               // mapped, kept or not
  uint64_t fill_point;            // mapped, kept or not
  uint64_t text_place;            // a run's place mapped, kept or not
  uint64_t text_run;              // a run appended, with its layout
  uint64_t units_per_step;        // a step of copying for so many UTF-16 units of a run
  uint64_t pixel_bytes_per_step;  // a step of decoding for so many pixel bytes
  uint64_t message;               // a line made and kept
  uint64_t message_byte;
};
inline constexpr SceneOutputWork kOutputWork{5, 2, 25, 20, 4, 2, 100, 1};

// The memory the scene takes for what it holds, in bytes: its records and the room its lists keep
// beyond them as they grow (the segment list is reserved for the count the build expects; the
// others grow by doubling), and a text's layout in its map.
struct SceneOutputMemory {
  uint64_t segment;
  uint64_t fill_point;  // a ring's separator counts as a point, and the ring's fill record with them
  uint64_t text;        // with its layout
  uint64_t unit;        // of a text or a layer name
  uint64_t span;
  uint64_t layer;
  uint64_t placement;  // a picture's; its pixels take a byte each
  uint64_t message;    // a line of the load's messages; its text takes a byte a character
};
inline constexpr SceneOutputMemory kOutputMemory{32, 32, 192, 4, 64, 32, 128, 64};
// The bytes of the scene's memory a step of room holds: a step stands for some 4 ns of the slowest
// loops (bench/scene_work_bench.cpp), and a byte of fresh memory takes well under a nanosecond to
// bring in and fill, so a step of room is four bytes, rounded up.
inline constexpr uint64_t kRoomBytesPerStep = 4;
constexpr uint64_t room_steps(uint64_t bytes) {
  return bytes / kRoomBytesPerStep + (bytes % kRoomBytesPerStep != 0 ? 1 : 0);
}
// The steps a computation that cannot see the builder counts (nurbs::WorkBudget: the sampling and
// solving of curves, a hatch's boundary) are charged so many times over: measured, theirs take four
// times as long as the meter's.
inline constexpr uint64_t kShareWork = 4;

// The steps of drawing one entity or copy, whatever it draws; of expanding a block reference (its
// block's program found, its placement made); of placing one cell of an array (its matrix composed
// with the reference's); and of taking an entity's output back from the scene's lists.
inline constexpr uint64_t kEntityWork = 4;
inline constexpr uint64_t kReferenceWork = 48;
inline constexpr uint64_t kCellWork = 16;
inline constexpr uint64_t kTakeBackWork = 32;
// The steps of asking whether copies of a block, or the entities below a node of its boxes, can be
// seen: the images of the box through their placements, tested against the clip window; and of
// finding which cells of an array can meet the window.
inline constexpr uint64_t kSightWork = 8;
// The work of the copy that draws one entity by itself, the densest way a drawing makes output from
// few bytes (a MINSERT of a block of one entity): its cell placed, the entity walked and drawn, and
// the clip test's read of what it made.
inline constexpr uint64_t kCopyWork = kCellWork + 1 + kEntityWork + 1;
// Converting a text's characters: a step for so many bytes of UTF-8, of which a unit takes at most
// kBytesPerUnit.
inline constexpr uint64_t kConvertedBytesPerStep = 4;
inline constexpr uint64_t kBytesPerUnit = 3;

// A list that grows copies what it holds into fresh memory: each element is charged that copy once,
// a step for kGrowthBytesPerStep bytes (read, and written where every page is new), when its list
// first grows past it (SceneBuilder::charge_growth). A list reserved for its count does not grow and
// is charged nothing. So a growing list is charged for what it holds, not for the copies it makes of
// it again and again (fewer, over all its growth, than twice what it holds).
inline constexpr uint64_t kGrowthBytesPerStep = 4;
constexpr uint64_t growth_steps(uint64_t bytes) {
  return bytes / kGrowthBytesPerStep + (bytes % kGrowthBytesPerStep != 0 ? 1 : 0);
}

// What `items` items of the scene cost the meter at most: the work of a build that draws them (their
// work where they enter the scene, kOutputWork; the copy their list's growth makes of them; the
// copy of an entity that draws them, kCopyWork; for text units, their conversion), the room they
// hold while the scene holds them (kOutputMemory; a text with its layout and span), and the least
// they take of the budget's bytes. Items that cost less than a step each are priced by so many:
// text units by kOutputWork.units_per_step, and fill points by the five of the least ring a copy
// fills (three points, the first again to close it, and the separator) with its fill record.
struct SceneItemCost {
  uint64_t work;
  uint64_t room;
  uint64_t file_bytes;
  uint64_t items = 1;
};
inline constexpr SceneItemCost kSegmentCost{
    kOutputWork.segment + growth_steps(sizeof(SegmentEnds)) + kCopyWork, room_steps(kOutputMemory.segment),
    kSegmentFileBytes};
inline constexpr SceneItemCost kTextCost{
    kOutputWork.text_place + kOutputWork.text_run + growth_steps(sizeof(CadTqText)) + kCopyWork,
    room_steps(kOutputMemory.text + kOutputMemory.span), kTextRecordFileBytes + kTextLayoutFileBytes};
inline constexpr uint64_t kUnitsPriced = kOutputWork.units_per_step;
inline constexpr SceneItemCost kTextUnitCost{
    1 + growth_steps(kUnitsPriced * sizeof(uint16_t)) + kUnitsPriced * kBytesPerUnit / kConvertedBytesPerStep,
    room_steps(kUnitsPriced* kOutputMemory.unit), kUnitsPriced* kUnitFileBytes, kUnitsPriced};
inline constexpr uint64_t kRingPoints = 5;
inline constexpr SceneItemCost kFillPointCost{
    kRingPoints * kOutputWork.fill_point + growth_steps(kRingPoints * sizeof(CadTqPoint)) + kCopyWork,
    room_steps(kRingPoints* kOutputMemory.fill_point), kRingPoints* kFillPointFileBytes + kFillFileBytes,
    kRingPoints};

// The most builds one load makes: the clip rules build the drawing clipped to its extents grown by a
// margin, again without the margin where it reaches beyond them, and once more without a window when
// neither drew anything; a build whose count did not foresee all its segments (hatch patterns,
// splines) and ran out of them builds again with its curves cut by size. A build that ran out of
// segments drew something, so the build without a window follows only clipped builds that did not
// run out: two of each kind, or one of each and two without a window, four at most.
inline constexpr uint64_t kLoadBuilds = 4;
// The shares of work in an allowance: each build of a load drawing a scene at the caps, and as much
// again as one of them for the work that draws nothing (the counts before a build, entities passed
// over or taken back by the clip test, names, references, hatch boundaries and lines, curve
// arithmetic).
inline constexpr uint64_t kWorkShares = kLoadBuilds + 1;

// The allowance of a load whose scene has the budget, in steps: what the most costly scene within
// the budget's caps costs, kWorkShares times its work and its room once (a load holds one scene at
// a time), its items filled to their caps in the order of their cost per byte of the budget until
// the bytes run out. scene_allowance adds the pictures' part, which their own caps give
// (embedded_images.h, scene_validation.h): their pixels decoded and held, the decoding that
// failed pictures may spend, their placements, and a line of the load's messages for each.
uint64_t scene_output_allowance(const SceneBudget& budget);
uint64_t scene_allowance(const SceneBudget& budget);

struct BuiltScene {
  CadTqDocument scene;
  // Every primitive produced, culled or not; copies of blocks, and entities of copies, passed over
  // as out of the clip window's sight (entity_emission.h) are not produced, but would have carried it
  // past no side of the window that it does not pass, which is what the clip rules read of it.
  SceneBox drawn_extents;
  SceneBox model_drawn_extents;  // the same, taken after the model space was drawn
  // What the limits left out: the build stopped at the allowance or at a cap of the scene budget
  // (`cut`); texts and layers not added because their pool would pass its limit (entities on such a
  // layer are drawn on layer index 0). A scene left short by any of them says so in the scene
  // (CadTqDocument::budget_cut), and counts one more in its images' omitted_count, which travels
  // with the scene to every caller and into the snapshot.
  bool cut = false;
  bool text_pool_full = false;
  bool layer_pool_full = false;
  // The curves were cut by their size, because the fixed piece counts would not fit the budget.
  bool coarse = false;
  bool segment_budget_spent = false;  // the scene holds as many segments as the budget allows
  // The allowance was spent; the load's work in this build and the builds before it, the room of
  // this scene, and the allowance, in steps (the work and the room together are at most the
  // allowance).
  bool work_spent = false;
  uint64_t work_used = 0;
  uint64_t work_limit = 0;
  uint64_t room = 0;  // of the scene, in steps, its messages' included
  // The lines "Embedded image {handle}: ..." of the pictures the scene leaves out because their data
  // could not be obtained or decoded, one per record however many copies show it, in the order
  // first met, without line feeds: the load writes them to the standard error stream.
  std::vector<std::string> image_messages;
};

// The current attributes that every primitive copies.
struct Pen {
  uint32_t pen_color = kSceneWhite;
  uint32_t pen_layer = 0;
  int32_t pen_lineweight = 0;
};

// How much of one array of the segment list is prepared for filling
// (SceneBuilder::prepare_segment_room).
struct SegmentRoom {
  const void* block = nullptr;  // the array's storage when it was last prepared
  std::size_t prepared = 0;     // elements from its start
};

// What one OLE2FRAME handle came to when it was first decoded: an asset index or a failure message,
// and whether that message is among the build's messages yet.
struct ImageOutcome {
  std::optional<uint32_t> asset;
  std::string message;
  bool said = false;
};

// The cosines and sines of the angles start + (i * sweep) / n for i = 1 .. n, as the arc, elliptic
// arc and circle pieces take them. Block copies and repeated shapes cut the same angles again and
// again (every circle of a block, copied thousands of times, the same 48), so the builder keeps the
// last few sets; a set is found again by the exact bits of its start and sweep and by its count.
// A bulge's pieces are kept the same way (`kind` kBulgeSteps): the two coefficients of each piece's
// end in terms of the chord, found by the bits of the bulge and the count.
inline constexpr uint64_t kArcSteps = 0;
inline constexpr uint64_t kBulgeSteps = 1;
struct AngleSteps {
  uint64_t kind = kArcSteps;
  uint64_t start_bits = 0;  // of the start angle, or of the bulge
  uint64_t sweep_bits = 0;
  uint64_t count = 0;                          // 0: the slot is unused
  std::vector<std::array<double, 2>> cos_sin;  // entry i - 1 holds cos and sin of angle i
};

// The angle steps of the curves of block entities, kept for every copy: by the exact bits of the
// start and sweep and the count. Each set kept is charged the room it takes, as work, when it is
// made: the work meter bounds what is kept.
struct AngleKey {
  uint64_t kind = kArcSteps;
  uint64_t start_bits = 0;
  uint64_t sweep_bits = 0;
  uint64_t count = 0;
  friend bool operator==(const AngleKey&, const AngleKey&) = default;
};
struct AngleKeyHash : korvidan::KeyedHash {
  std::size_t operator()(const AngleKey& key) const noexcept {
    return KeyedHash::operator()(std::string_view(reinterpret_cast<const char*>(&key), sizeof key));
  }
};
struct BlockAngleSteps {
  std::unordered_map<AngleKey, std::vector<std::array<double, 2>>, AngleKeyHash> by_key;
};

// The block expansions of the emission (entity_emission.cpp): storage that block copies reuse from
// one reference to the next.
struct BlockExpansions;
struct BlockExpansionsDeleter {
  void operator()(BlockExpansions* expansions) const;
};
// The hatches of blocks, their boundaries and pattern pieces kept for every copy (hatch_fill.cpp).
struct BlockHatches;
struct BlockHatchesDeleter {
  void operator()(BlockHatches* hatches) const;
};
// The curves of the drawing's fit-point splines, interpolated once per build (entity_emission.h).
struct FitPointCurves;

// A layer name resolved: the document's record of it (none when the drawing has no such layer) and,
// once a pen used it, its scene layer.
struct ResolvedLayer {
  std::string_view name;  // the name's text, which the drawing holds
  const korvidan::Layer* layer = nullptr;
  std::optional<uint32_t> scene_layer;
};

// A text style's name resolved: its record (none when the drawing has no such style) and whether the
// name holds the CJK mark U+5B8B.
struct ResolvedStyle {
  const korvidan::TextStyle* style = nullptr;
  bool cjk_font = false;
};

// Names resolved once for the block entities and block references that use them, however many
// copies there are: keyed by the address of the name's text, which the drawing holds for the whole
// build (records that share a name share its text), so that a copy finds what its name resolves to
// without hashing the name again.
struct ResolvedNames {
  // unkeyed-hash: keyed by address
  std::unordered_map<const char*, ResolvedLayer> layers;
  // unkeyed-hash: keyed by address
  std::unordered_map<const char*, ResolvedStyle> styles;
  // unkeyed-hash: keyed by address
  std::unordered_map<const char*, const korvidan::BlockRecord*> blocks;
};

// The blocks compiled for their copies (block_program.h), and the texts of an entity drawn once
// (text_emission.h).
struct BlockPrograms;
struct BlockProgramsDeleter {
  void operator()(BlockPrograms* programs) const;
};
struct CompiledTexts;
struct CompiledTextsDeleter {
  void operator()(CompiledTexts* texts) const;
};

struct SceneBuilder {
  const korvidan::Document* document = nullptr;
  std::optional<ClipWindow> clip_window;
  BuildLimits limits;
  CadTqDocument scene;  // its lists grow while the build runs
  std::unordered_map<std::string, uint32_t, korvidan::KeyedHash, std::equal_to<>> layer_index_by_name;
  // The layer of the entity drawn last (runs of entities share one), and the names resolved once.
  ResolvedLayer* last_layer = nullptr;
  ResolvedLayer loose_layer;  // the last layer, when it is not one resolved once
  ResolvedNames names;
  korvidan::KeyedHashMap<uint64_t, ImageOutcome> image_outcomes;
  // The build's messages (BuiltScene::image_messages), the memory they take (kOutputMemory), and the
  // frames of handle 0 that have said theirs (each is decoded anew at every occurrence).
  std::vector<std::string> image_messages;
  uint64_t message_memory = 0;
  // unkeyed-hash: keyed by address
  std::unordered_set<const void*> unnamed_frames_said;
  uint64_t image_bytes_used = 0;
  uint64_t image_decode_bytes_failed = 0;  // pixel bytes of pictures that failed once decoding began
  bool ole_frames_collected = false;
  SceneBox kept_extents;
  SceneBox drawn_extents;
  Pen pen;

  // Block references: the block records being expanded (outermost first) and the storage of the
  // copies.
  std::vector<uint64_t> block_stack;
  std::unique_ptr<BlockExpansions, BlockExpansionsDeleter> block_expansions;
  std::unique_ptr<BlockHatches, BlockHatchesDeleter> block_hatches;
  std::unique_ptr<BlockPrograms, BlockProgramsDeleter> block_programs;
  std::unique_ptr<CompiledTexts, CompiledTextsDeleter> scratch_texts;
  // The build stopped: its allowance or a cap of the scene budget was reached. Nothing is drawn
  // after that.
  bool cut = false;
  bool text_pool_full = false;
  bool layer_pool_full = false;

  std::array<AngleSteps, 8> angle_steps;
  std::size_t next_angle_slot = 0;
  BlockAngleSteps block_angle_steps;

  // Set when curves are cut by their size: the chord error a piece may have, in scene units.
  std::optional<double> coarse_tolerance;
  FitPointCurves* fit_point_curves = nullptr;  // the build's, shared by its passes
  // The snapshot bytes counted against the budget so far, and the memory the scene holds
  // (kOutputMemory, and its pictures' pixels); a clip rollback sets both to what the scene then
  // holds.
  uint64_t bytes = 0;
  uint64_t memory = 0;
  uint64_t clip_rollbacks = 0;        // entities whose output the clip test took back
  bool segment_budget_spent = false;  // the scene holds as many segments as the budget allows

  // The work meter (WorkMeter), charged by every loop whose trip count the drawing decides, whether
  // or not it makes a primitive, so that a build's time follows what it is given even where a loop
  // allocates nothing, and by the room of what the scene holds. When it is spent the build stops as
  // it does at a cap of the scene budget: the scene is cut, and says so.
  WorkMeter meter;
  // Charges n steps of work; false (and the build stopped) when the meter does not hold them.
  bool charge_work(uint64_t n) {
    if (meter.charge(n, room())) return true;
    cut = true;
    return false;
  }
  // The room the scene holds, in the meter's steps: the memory of what it holds, its pictures'
  // pixels and placements included.
  uint64_t room() const { return room_steps(memory); }
  // What is left of the meter, as a share for a computation that cannot see the builder; and the
  // charge of what such a share took (false, and the build stopped, when it was overdrawn). A share
  // counts its steps kShareWork times over.
  nurbs::WorkBudget work_budget() const {
    const uint64_t most = meter.limit(room());
    return {(most - std::min(most, meter.used)) / kShareWork, 0};
  }
  bool charge_work(const nurbs::WorkBudget& share) {
    return charge_work(share.taken > UINT64_MAX / kShareWork ? UINT64_MAX : share.taken * kShareWork);
  }
  // A list that must grow copies what it holds into fresh memory: each element is charged that copy
  // once (growth_steps), where the list first grows past it; `charged` counts the elements of
  // the list charged so far. Lists reserved for their count do not grow, and are charged nothing.
  template <class List>
  bool charge_growth(const List& list, std::size_t adding, uint64_t element_bytes, std::size_t& charged) {
    if (adding <= list.capacity() - list.size()) return true;
    const std::size_t copied = list.size() > charged ? list.size() - charged : 0;
    charged = std::max(charged, list.size());
    return charge_work(growth_steps(korvidan::saturating_mul(copied, element_bytes)));
  }
  // The elements of the scene's growing lists charged their growth so far.
  struct GrowthCharged {
    std::size_t segments = 0;
    std::size_t texts = 0;
    std::size_t text_units = 0;
    std::size_t fill_points = 0;
    std::size_t messages = 0;
  };
  GrowthCharged growth;
  // Whether the entity being drawn lies in a block (or is an attribute of a reference that does),
  // and is drawn for each copy of it: work that does not depend on the copy is then kept for them.
  bool drawing_copies = false;

  // Segments and fills that hatches appended, whether or not the clip test took them back: a hatch
  // of the model space that drew something gives it content, wherever it lies.
  uint64_t hatch_output = 0;

  // Takes the work and the room of one segment mapped and kept; false (and the build stopped) when
  // the scene budget or the meter does not hold them.
  bool take_segment() {
    if (scene.segments.size() >= limits.budget.segments) {
      segment_budget_spent = true;
      cut = true;
      return false;
    }
    if (scene.segments.size() >= segments_prepared) prepare_segment_room();
    return charge_growth(scene.segments, 1, sizeof(SegmentEnds), growth.segments) &&
           take_output(kOutputWork.segment, kSegmentFileBytes, kOutputMemory.segment);
  }
  // The segment list's room is prepared for filling a few MiB ahead of the segments
  // (korvidan::advise_huge_pages), never all at once: a reservation may stay partly unused, and
  // where preparing brings pages in, an unused part would cost memory for nothing.
  // In segments from the start of the list (its coordinates; the runs of styles are few).
  std::size_t segments_prepared = 0;
  SegmentRoom prepared_ends;
  void prepare_segment_room();
  // Room for one text of so many UTF-16 units.
  bool take_text(uint64_t units) {
    if (scene.texts.size() >= limits.budget.texts || units > limits.budget.bytes / kUnitFileBytes) {
      cut = true;
      return false;
    }
    if (!charge_growth(scene.texts, 1, sizeof(CadTqText), growth.texts) ||
        !charge_growth(scene.text_chars, units, sizeof(uint16_t), growth.text_units) ||
        !take_bytes(kTextRecordFileBytes + kTextLayoutFileBytes + kUnitFileBytes * units,
                    kOutputMemory.text + kOutputMemory.unit * units))
      return false;
    prepare_text_room(units);
    return true;
  }
  // The room of the text and unit lists, and of the fill points, prepared for filling as the
  // segment list's is (prepare_segment_room), however they grow.
  void prepare_text_room(std::size_t units);
  void prepare_fill_room(std::size_t points);
  SegmentRoom prepared_texts;
  SegmentRoom prepared_units;
  SegmentRoom prepared_fill_points;
  // Room for n fill points (one ring and its separator).
  bool take_fill_points(uint64_t n) {
    if (n > limits.budget.fill_points || scene.fill_points.size() > limits.budget.fill_points - n) {
      cut = true;
      return false;
    }
    if (!charge_growth(scene.fill_points, n, sizeof(CadTqPoint), growth.fill_points) ||
        !take_bytes(kFillPointFileBytes * n + kFillFileBytes, kOutputMemory.fill_point * n))
      return false;
    prepare_fill_room(n);
    return true;
  }
  // Takes the snapshot bytes of output from the scene budget, and its work and the room of its
  // memory from the meter; false (and the build stopped) when either does not hold them.
  bool take_output(uint64_t work, uint64_t file_bytes, uint64_t output_memory) {
    if (!room_for_bytes(file_bytes) || !meter.charge(work, room_steps(memory + output_memory))) {
      cut = true;
      return false;
    }
    bytes += file_bytes;
    memory += output_memory;
    return true;
  }
  bool take_bytes(uint64_t file_bytes, uint64_t output_memory) {
    return take_output(0, file_bytes, output_memory);
  }
  // Takes the work and the room of a picture's decoded pixels from the meter (pictures have caps of
  // their own beside the scene budget's bytes); false (and the build stopped) when it does not hold
  // them.
  bool take_pixel_bytes(uint64_t pixel_bytes) {
    if (!meter.charge(pixel_bytes / kOutputWork.pixel_bytes_per_step, room_steps(memory + pixel_bytes))) {
      cut = true;
      return false;
    }
    image_bytes_used += pixel_bytes;
    memory += pixel_bytes;
    return true;
  }
  bool room_for_bytes(uint64_t file_bytes) const {
    return bytes <= limits.budget.bytes && file_bytes <= limits.budget.bytes - bytes;
  }
  // The memory the scene holds, counted as kOutputMemory counts it, its pictures' pixels and its
  // messages (which the clip test does not take back).
  uint64_t held_memory() const {
    return kOutputMemory.segment * scene.segments.size() + kOutputMemory.text * scene.texts.size() +
           kOutputMemory.unit * (scene.text_chars.size() + scene.layer_name_chars.size()) +
           kOutputMemory.span * scene.text_spans.size() +
           kOutputMemory.fill_point * scene.fill_points.size() + kOutputMemory.layer * scene.layers.size() +
           kOutputMemory.placement * scene.images.placements.size() + image_bytes_used + message_memory;
  }
  // The snapshot bytes of what the scene holds, counted as the budget counts them.
  uint64_t held_bytes() const {
    return kSegmentFileBytes * scene.segments.size() + kTextRecordFileBytes * scene.texts.size() +
           kTextLayoutFileBytes * scene.text_layouts.size() + kTextSpanFileBytes * scene.text_spans.size() +
           kUnitFileBytes * scene.text_chars.size() + kLayerFileBytes * scene.layers.size() +
           kUnitFileBytes * scene.layer_name_chars.size() + kFillPointFileBytes * scene.fill_points.size() +
           kFillFileBytes * scene.fills.size();
  }

  // Widens both boxes by a point.
  void widen(double x, double y) {
    kept_extents.widen(x, y);
    drawn_extents.widen(x, y);
  }
  // Widens both boxes by the two ends of a segment, as widen(x1, y1) then widen(x2, y2) would: on a
  // tie the first end is taken, so a box side keeps the sign of a zero exactly as before.
  void widen_by_ends(double x1, double y1, double x2, double y2) {
    const double lo_x = x2 < x1 ? x2 : x1;
    const double hi_x = x2 > x1 ? x2 : x1;
    const double lo_y = y2 < y1 ? y2 : y1;
    const double hi_y = y2 > y1 ? y2 : y1;
    for (SceneBox* box : {&kept_extents, &drawn_extents}) {
      if (lo_x < box->min_x) box->min_x = lo_x;
      if (hi_x > box->max_x) box->max_x = hi_x;
      if (lo_y < box->min_y) box->min_y = lo_y;
      if (hi_y > box->max_y) box->max_y = hi_y;
    }
  }
};

// Builds the scene of a document. Cannot fail. `storage`, when given, is the segment list of an
// earlier scene, emptied and filled again: its memory is already the process's, so the build does
// not come by fresh pages (each a fault, and zeroed) for what it holds.
// `meter`, when given, is the load's, which the build charges and leaves as it found it plus what the
// build used; without one the build has a meter of its own from `limits`.
BuiltScene build_scene(const korvidan::Document& document, std::optional<ClipWindow> clip_window,
                       const BuildLimits& limits = {}, SegmentStore storage = {}, WorkMeter* meter = nullptr);

// A meter of the limits' allowance, unused.
WorkMeter fresh_meter(const BuildLimits& limits);

// The index of the scene layer named exactly `name` (UTF-8), appended with the colour and flags
// when the scene has none of that name yet. A name whose units would carry the layer-name pool past
// its limit is not appended: the result is then 0 and the builder notes the full pool.
uint32_t intern_layer(SceneBuilder& builder, std::string_view name, uint32_t color, uint32_t flags);

// Name resolution, charged to the work meter by the bytes of a name hashed. Names of block entities
// and block references (`repeated`) are resolved once and kept (ResolvedNames) for the whole build,
// so that a compiled block may hold what this returns; others are compared with the last layer's
// name, which runs of entities share, and what this returns for them holds until the next such call.
ResolvedLayer& resolve_layer(SceneBuilder& builder, const korvidan::Name& name, bool repeated);
// The text style of the name and its CJK mark, charged by the bytes looked up and searched; `repeated`
// as above.
ResolvedStyle resolve_text_style(SceneBuilder& builder, std::string_view name, bool repeated);
// The block record of a block reference's name, resolved once per name.
const korvidan::BlockRecord* resolve_block(SceneBuilder& builder, const korvidan::Name& name);

// The colour-index palette: r, g, b of each colour index.
using PaletteEntry = std::array<uint8_t, 3>;
extern const std::array<PaletteEntry, 256> color_index_palette;

// r | g << 8 | b << 16.
constexpr uint32_t color_word(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16;
}

// The colour word of a layer colour: index 1..255 through the palette, a true colour as it is,
// anything else white.
uint32_t layer_color_word(const korvidan::EntityColor& color);

// Bit 0 off, bit 1 frozen, bit 2 locked.
uint32_t layer_flags(const korvidan::Layer& layer);

}  // namespace orvane::preview
