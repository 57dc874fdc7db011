#pragma once

// The OLE frame pass: before the model space is drawn, the pictures of every OLE2FRAME that it
// shows, directly or through block references nested up to 32 levels and every cell of a MINSERT,
// are placed in draw order with the accumulated block transform. The draw order of a block comes
// from its draw-order table (SORTENTSTABLE). The pass ends at 100,000 frames, or when the work meter
// is spent: every visit (an INSERT or OLE2FRAME handle, a MINSERT cell) is charged to it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "korvidan/entities/name.h"
#include "korvidan/geometry/matrix.h"
#include "preview/scene_builder.h"

namespace korvidan {
class Document;
struct BlockRecord;
struct SortEntitiesTable;
}  // namespace korvidan

namespace orvane::preview {

struct OleFramePass {
  const korvidan::Document* document = nullptr;
  // The draw-order table of each block record that has one.
  korvidan::KeyedHashMap<uint64_t, const korvidan::SortEntitiesTable*> sort_tables;
  std::vector<uint64_t> block_stack;  // block records being walked, outermost first
  uint64_t frames_seen = 0;
  bool stopped = false;  // a limit was reached; the whole pass ends
  // The block records that show an OLE2FRAME, directly or through their block references, found
  // at the first block reference: the pass does not walk (nor count visits in) the other blocks.
  std::optional<korvidan::KeyedHashSet<uint64_t>> blocks_showing_frames;
  // The INSERT and OLE2FRAME entities of each block walked so far, in draw order.
  // unkeyed-hash: keyed by address
  std::unordered_map<const korvidan::BlockRecord*, std::vector<uint64_t>> ordered_children;
};

// The draw-order table of each block: the one with the smallest own handle, unless the block's
// extension dictionary names another one of that block under "ACAD_SORTENTS".
korvidan::KeyedHashMap<uint64_t, const korvidan::SortEntitiesTable*> collect_sort_tables(
    const korvidan::Document& document);

// The INSERT and OLE2FRAME entities among `handles`, in draw order.
std::vector<uint64_t> order_block_references(const OleFramePass& pass, std::span<const uint64_t> handles);

// Walks handles already in draw order, placing pictures with the matrix `m`; `inherited` (when not
// null) replaces the layer "0" of the entities walked. Every visit, name looked up and sort is
// charged to the builder's work meter; the pass stops when it is spent, as at its frame limit.
void place_ole_frames(SceneBuilder& builder, OleFramePass& pass, std::span<const uint64_t> handles,
                      const korvidan::Matrix4& m, const korvidan::Name* inherited, uint64_t depth);

}  // namespace orvane::preview
