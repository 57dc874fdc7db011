/*
 * Finds the closest end point of a piece not yet joined to a growing chain, using a 2-d tree
 * instead of a scan. build_endpoint_index gives both ends of every piece a node; nearest_endpoint
 * then prunes subtrees by box distance and least owner. set_endpoint_owner renumbers or switches
 * off a piece in its two nodes and the minima above them, while boxes and tree shape stay as
 * built. Owners must be current before a search, because they settle ties in distance.
 */
#include "preview/chain_endpoint_index.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace orvane::preview {
namespace {

struct Entry {
  korvidan::Vector2 point;
  uint64_t piece;
  uint8_t end;
};

// IEEE total order of doubles (-0 before +0).
int64_t total_order_key(double v) {
  // A negative value has all bits but the sign flipped, so larger magnitudes sort lower. For -0
  // the result is -1, just below the 0 of +0.
  const auto bits = std::bit_cast<int64_t>(v);
  return bits ^ static_cast<int64_t>(static_cast<uint64_t>(bits >> 63) >> 1);
}

// Squared distance from q to the box, 0 inside it: with x from 0 to 2 and q.x = 5, dx is max(-5,
// 3, 0) = 3. No point in the box can be closer, which is what pruning relies on.
double box_distance2(const double box[4], korvidan::Vector2 q) {
  const double dx = std::max({box[0] - q.x, q.x - box[2], 0.0});
  const double dy = std::max({box[1] - q.y, q.y - box[3], 0.0});
  return dx * dx + dy * dy;
}

uint64_t build_endpoint_subtree(ChainEndpointIndex& index, std::span<Entry> entries, uint64_t parent,
                                uint64_t depth) {
  if (entries.empty()) return kNoEndpoint;
  const bool by_x = depth % 2 == 0;
  const std::size_t m = entries.size() / 2;
  // Equal coordinates may fall on either side of the median. Searches allow for that, as they go
  // by the boxes and not by a dividing line.
  std::nth_element(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(m), entries.end(),
                   [by_x](const Entry& a, const Entry& b) {
                     return by_x ? total_order_key(a.point.x) < total_order_key(b.point.x)
                                 : total_order_key(a.point.y) < total_order_key(b.point.y);
                   });
  const Entry& e = entries[m];
  const uint64_t id = index.nodes.size();
  EndpointNode node;
  node.box[0] = node.box[2] = e.point.x;
  node.box[1] = node.box[3] = e.point.y;
  node.parent = parent;
  node.owner = node.subtree_minimum = e.piece;
  node.point = e.point;
  node.piece = e.piece;
  node.end = e.end;
  index.nodes.push_back(node);
  index.endpoint_map[2 * e.piece + e.end] = id;
  const uint64_t left = build_endpoint_subtree(index, entries.first(m), id, depth + 1);
  const uint64_t right = build_endpoint_subtree(index, entries.subspan(m + 1), id, depth + 1);
  EndpointNode& n = index.nodes[id];
  n.left = left;
  n.right = right;
  for (const uint64_t child : {left, right}) {
    if (child == kNoEndpoint) continue;
    const EndpointNode& c = index.nodes[child];
    n.box[0] = std::min(n.box[0], c.box[0]);
    n.box[1] = std::min(n.box[1], c.box[1]);
    n.box[2] = std::max(n.box[2], c.box[2]);
    n.box[3] = std::max(n.box[3], c.box[3]);
    n.subtree_minimum = std::min(n.subtree_minimum, c.subtree_minimum);
  }
  return id;
}

}  // namespace

std::optional<ChainEndpointIndex> build_endpoint_index(std::span<const std::vector<korvidan::Vector2>> pieces,
                                                       uint64_t count) {
  if (count < 128) return std::nullopt;
  std::vector<Entry> entries;
  entries.reserve(2 * count);
  for (uint64_t i = 0; i < count; ++i) {
    const korvidan::Vector2 a = pieces[i].front();
    const korvidan::Vector2 b = pieces[i].back();
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
      return std::nullopt;
    entries.push_back({a, i, 0});
    entries.push_back({b, i, 1});
  }
  ChainEndpointIndex index;
  index.nodes.reserve(2 * count);
  index.endpoint_map.assign(2 * count, kNoEndpoint);
  index.live.resize(count);
  for (uint64_t i = 0; i < count; ++i) index.live[i] = i;
  index.root = build_endpoint_subtree(index, entries, kNoEndpoint, 0);
  return index;
}

void nearest_endpoint(const ChainEndpointIndex& index, uint64_t node, korvidan::Vector2 query, uint8_t side,
                      NearestEndpoint& best) {
  while (node != kNoEndpoint) {
    const EndpointNode& n = index.nodes[node];
    ++best.visited;
    if (n.subtree_minimum == kNoEndpoint) return;
    // At equal distance a subtree is skipped only when its least owner is larger. With a best of
    // distance 4 and owner 7, a box at 4 with minimum 7 is still entered, as a lower rank may win
    // there.
    if (best.reverse != 2) {
      const double lb = box_distance2(n.box, query);
      if (lb > best.squared_distance || (lb == best.squared_distance && n.subtree_minimum > best.owner))
        return;
    }
    if (n.owner != kNoEndpoint) {
      const double dx = query.x - n.point.x;
      const double dy = query.y - n.point.y;
      const double d2 = dx * dx + dy * dy;
      // The piece stays unreversed when its first point meets the chain's end (0 ^ 0) or its last
      // point meets the start (1 ^ 1). Rank then orders ties: end before start, unreversed before
      // reversed.
      const auto reverse = static_cast<uint8_t>(n.end ^ side);
      const int rank = reverse + 2 * side;
      const int best_rank = best.reverse + 2 * best.side;
      if (best.reverse == 2 || d2 < best.squared_distance ||
          (d2 == best.squared_distance &&
           (n.owner < best.owner || (n.owner == best.owner && rank < best_rank)))) {
        best = {d2, n.owner, reverse, side, best.visited};
      }
    }
    auto bound = [&](uint64_t child, double& lb, uint64_t& minimum) {
      if (child == kNoEndpoint) {
        lb = std::numeric_limits<double>::infinity();
        minimum = kNoEndpoint;
      } else {
        lb = box_distance2(index.nodes[child].box, query);
        minimum = index.nodes[child].subtree_minimum;
      }
    };
    double left_lb = 0;
    double right_lb = 0;
    uint64_t left_min = 0;
    uint64_t right_min = 0;
    bound(n.left, left_lb, left_min);
    bound(n.right, right_lb, right_min);
    // The nearer child is searched first, by recursion, to tighten the best before the loop goes
    // on to the other. A missing child counts as infinitely far.
    const bool right_first = right_lb < left_lb || (right_lb == left_lb && right_min < left_min);
    nearest_endpoint(index, right_first ? n.right : n.left, query, side, best);
    node = right_first ? n.left : n.right;
  }
}

void set_endpoint_owner(ChainEndpointIndex& index, uint64_t piece, uint64_t owner) {
  for (int end = 0; end < 2; ++end) {
    uint64_t id = index.endpoint_map[2 * piece + static_cast<uint64_t>(end)];
    index.nodes[id].owner = owner;
    while (id != kNoEndpoint) {
      EndpointNode& n = index.nodes[id];
      // kNoEndpoint is the largest value, so min passes over joined ends. A node of owner 5 with
      // child minima 3 and 9 holds 3, and gets 5 once the 3 is switched off.
      uint64_t m = n.owner;
      if (n.left != kNoEndpoint) m = std::min(m, index.nodes[n.left].subtree_minimum);
      if (n.right != kNoEndpoint) m = std::min(m, index.nodes[n.right].subtree_minimum);
      // An unchanged minimum cannot alter any ancestor, so the walk up ends early.
      if (m == n.subtree_minimum) break;
      n.subtree_minimum = m;
      id = n.parent;
    }
  }
}

}  // namespace orvane::preview
