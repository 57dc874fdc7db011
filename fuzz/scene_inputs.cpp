#include "fuzz/scene_inputs.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace orvane::fuzz {
namespace {

// The bytes as scene_fuzzer's Bytes reads them.
class Writer {
 public:
  void u8(uint8_t v) { bytes_.push_back(v); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v & 0xff));
    u8(static_cast<uint8_t>(v >> 8));
  }
  // A whole number from 0 to 15: a kind byte of 4 + 16 v, then a quarter of a signed byte, 0.
  void real(uint8_t v) {
    u8(static_cast<uint8_t>(4 + 16 * v));
    u8(0);
  }
  void nan() { u8(0); }  // a kind byte of 0
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// An INSERT of block `block`, an array of the counts when `minsert`, spaced 1 apart, scale 1.
void insert(Writer& w, int block, uint16_t columns, uint16_t rows, uint8_t owner) {
  w.u8(2);  // the kind: INSERT
  w.u8(static_cast<uint8_t>(block));
  w.real(0);
  w.real(0);
  w.u8(1);  // MINSERT
  w.u16(columns);
  w.u16(rows);
  w.real(1);
  w.real(1);
  w.real(1);  // x scale
  w.real(0);  // rotation
  w.u8(owner);
}

}  // namespace

std::vector<uint8_t> nested_copies_that_draw_nothing() {
  Writer w;
  w.u8(1);  // a drawing made in memory; the larger segment budget
  w.u8(2);  // blocks B0 and B1: owners 1 and 2

  w.u8(0);  // the kind: HATCH
  w.u8(0);  // not solid
  w.u8(0);  // style
  w.real(0);
  w.real(0);
  w.real(1);  // normal (0, 0, 1)
  w.u8(1);    // one boundary path
  w.u8(8);    // flags: the fill passes it over
  w.u8(23);   // edges
  for (int e = 0; e < 23; ++e) {
    w.u8(4);   // a polyline edge
    w.u8(15);  // points
    for (int i = 0; i < 15 * 3; ++i) w.nan();
    w.u8(0);  // open
  }
  w.u8(0);  // no pattern lines
  w.u8(1);  // owner B0

  insert(w, 0, 4, 4, 2);      // in B1
  insert(w, 1, 255, 255, 0);  // in the model space
  return w.take();
}

}  // namespace orvane::fuzz
