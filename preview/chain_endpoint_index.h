#pragma once

// An index over the two end points of every piece of a hatch boundary path: a 2-d tree whose nodes
// keep the bounding box of their subtree's end points and the least owner (live-list position)
// among them. Joined pieces are switched off in place, so the tree is built once per joining pass.
// A search gives exactly the candidate of the plain scan over the live list, ties included.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "korvidan/geometry/vector.h"

namespace orvane::preview {

inline constexpr uint64_t kNoEndpoint = std::numeric_limits<uint64_t>::max();  // no node, no owner

struct EndpointNode {
  double box[4];  // min x, min y, max x, max y of the subtree's end points
  uint64_t parent = kNoEndpoint;
  uint64_t left = kNoEndpoint;
  uint64_t right = kNoEndpoint;
  uint64_t owner = kNoEndpoint;  // the piece's live-list position; none once joined
  uint64_t subtree_minimum = kNoEndpoint;
  korvidan::Vector2 point;
  uint64_t piece = 0;
  uint8_t end = 0;  // 0 the piece's first point, 1 its last
};

struct NearestEndpoint {
  double squared_distance = 0.0;
  uint64_t owner = kNoEndpoint;
  uint8_t reverse = 2;   // 1: attach the piece reversed; 2: no candidate yet
  uint8_t side = 0;      // 0 the chain's end (its last point), 1 its start (its first point)
  uint64_t visited = 0;  // the nodes that the searches into this record looked at
};

struct ChainEndpointIndex {
  std::vector<EndpointNode> nodes;     // pre-order; node 0 is the root
  std::vector<uint64_t> endpoint_map;  // two per piece: the nodes of its first and last point
  std::vector<uint64_t> live;          // piece numbers, 0 .. count - 1 at the start
  uint64_t root = kNoEndpoint;
};

// None for fewer than 128 pieces or an end point that is not finite. Every piece holds a point.
std::optional<ChainEndpointIndex> build_endpoint_index(std::span<const std::vector<korvidan::Vector2>> pieces,
                                                       uint64_t count);

// Replaces `best` with any better live end point of the subtree of `node`.
void nearest_endpoint(const ChainEndpointIndex& index, uint64_t node, korvidan::Vector2 query, uint8_t side,
                      NearestEndpoint& best);

// Gives both end points of the piece the owner (a position, or kNoEndpoint once joined).
void set_endpoint_owner(ChainEndpointIndex& index, uint64_t piece, uint64_t owner);

}  // namespace orvane::preview
