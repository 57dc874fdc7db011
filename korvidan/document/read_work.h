#pragma once

// What the passes of a read cost, counted as they run. A pass over a whole table, list or record
// runs once per read, however many sections, groups or records the file splits it into; these
// counts let tests hold each pass to that (a count that grows with the sections or groups of a file
// marks a pass that runs too often), without timing anything.

#include <cstdint>

namespace korvidan {

struct ReadWork {
  // Handles gathered from the tables for handing out handles, and block records indexed for
  // filing entities (Document::HandleRun).
  uint64_t table_handles_gathered = 0;
  uint64_t block_records_indexed = 0;
  // Passes over whole tables once the TABLES sections are read (each dimension style named after its
  // text style).
  uint64_t table_passes = 0;
  // Reactor handles copied into the reactor lists of the entity records a read makes.
  uint64_t reactor_handles_copied = 0;
  // Round-trip records whose bytes the gradient pass searched for a gradient name.
  uint64_t roundtrip_records_searched = 0;
};

}  // namespace korvidan
