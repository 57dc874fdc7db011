#include "fuzz/scene_inputs.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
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
  // Any double: a kind byte of 3, then its eight bytes.
  void raw(double v) {
    u8(3);
    uint8_t bytes[8];
    std::memcpy(bytes, &v, 8);
    for (const uint8_t b : bytes) u8(b);
  }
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

// A hatch's head: pattern or solid, style 0, normal (0, 0, 1), then the number of paths.
void hatch_head(Writer& w, bool solid, uint8_t paths) {
  w.u8(0);  // the kind: HATCH
  w.u8(solid ? 1 : 0);
  w.u8(0);
  w.real(0);
  w.real(0);
  w.real(1);
  w.u8(paths);
}

}  // namespace

std::vector<uint8_t> dash_walk_hatch() {
  Writer w;
  w.u8(1);  // a drawing made in memory; the larger segment budget
  w.u8(0);  // no blocks
  hatch_head(w, false, 1);
  w.u8(0);  // path flags
  w.u8(1);  // one edge
  w.u8(4);  // a closed polyline of four vertices
  w.u8(4);
  for (const auto& [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}}) {
    w.real(static_cast<uint8_t>(x));
    w.real(static_cast<uint8_t>(y));
    w.real(0);  // bulge
  }
  w.u8(1);  // closed
  w.u8(1);  // one pattern line: angle 0, base (0, 0), offset (0, 1e-6), one gap of 1e-9
  w.real(0);
  w.real(0);
  w.real(0);
  w.real(0);
  w.raw(1e-6);
  w.u8(1);
  w.raw(-1e-9);
  w.u8(0);  // owner: the model space
  return w.take();
}

std::vector<uint8_t> dash_walk_hatch_dxf() {
  constexpr std::string_view kDrawing =
      "0\nSECTION\n2\nENTITIES\n0\nHATCH\n8\n0\n2\nGAP\n70\n0\n91\n1\n92\n2\n72\n0\n73\n1\n93\n4\n"
      "10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n97\n0\n75\n0\n76\n1\n78\n1\n"
      "53\n0\n43\n0\n44\n0\n45\n0\n46\n1e-6\n79\n1\n49\n-1e-9\n0\nENDSEC\n0\nEOF\n";
  std::vector<uint8_t> bytes = {0};  // a DXF drawing; the larger segment budget
  bytes.insert(bytes.end(), kDrawing.begin(), kDrawing.end());
  return bytes;
}

std::vector<uint8_t> degenerate_spline_hatch() {
  Writer w;
  w.u8(1);
  w.u8(0);
  hatch_head(w, true, 3);
  for (int path = 0; path < 3; ++path) {
    w.u8(0);   // path flags
    w.u8(23);  // edges
    for (int e = 0; e < 23; ++e) {
      w.u8(3);  // a spline edge of degree 3, not rational, four control points at (5, 5)
      w.u8(3);
      w.u8(0);
      w.u8(4);
      for (int i = 0; i < 4; ++i) {
        w.real(5);
        w.real(5);
        w.real(1);
      }
      w.u8(8);  // clamped knots
      for (const uint8_t k : {0, 0, 0, 0, 1, 1, 1, 1}) w.real(k);
      w.u8(0);  // no fit points
    }
  }
  w.u8(0);  // no pattern lines
  w.u8(0);
  return w.take();
}

std::vector<uint8_t> collapsed_splines() {
  Writer w;
  w.u8(1);
  w.u8(0);
  for (int s = 0; s < 8; ++s) {
    w.u8(1);   // the kind: SPLINE
    w.u8(7);   // degree 7
    w.u8(15);  // fifteen control points at (3, 3)
    for (int i = 0; i < 15; ++i) {
      w.real(3);
      w.real(3);
    }
    w.u8(0);  // no knots: clamped uniform ones
    w.u8(0);  // no weights
    w.u8(0);  // no fit points
    w.u8(0);  // open
    w.u8(0);  // owner: the model space
  }
  return w.take();
}

std::vector<uint8_t> mixed_arrays_dxf() {
  std::string dxf =
      "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n100\n20\n100\n0\nENDSEC\n";
  dxf += "0\nSECTION\n2\nBLOCKS\n";
  const auto block = [&](std::string_view name) {
    dxf += "0\nBLOCK\n8\n0\n2\n";
    dxf += name;
    dxf += "\n70\n0\n10\n0\n20\n0\n";
  };
  block("P");
  dxf += "0\nLWPOLYLINE\n8\n0\n90\n100\n70\n0\n";
  for (int i = 0; i < 100; ++i) {
    dxf += "10\n" + std::to_string(i) + "e-2\n20\n" + std::to_string(i % 2) + "e-2\n";
  }
  dxf += "0\nENDBLK\n8\n0\n";
  block("T");
  dxf += "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n1e-3\n1\nab";
  for (int i = 1; i < 100; ++i) dxf += "\\Pab";
  dxf += "\n0\nENDBLK\n8\n0\n";
  block("F");
  dxf +=
      "0\nHATCH\n8\n0\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n2\nSOLID\n70\n1\n71\n0\n91\n1\n"
      "92\n1\n93\n1\n72\n2\n10\n0\n20\n0\n40\n0.3\n50\n0\n51\n360\n73\n1\n97\n0\n75\n0\n76\n1\n98\n0\n";
  dxf += "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  for (const auto& [name, side] : {std::pair{"P", 316}, {"T", 141}, {"F", 472}}) {
    const std::string n = std::to_string(side);
    dxf += "0\nINSERT\n8\n0\n2\n";
    dxf += name;
    dxf += "\n10\n1000\n20\n1000\n30\n0\n70\n" + n + "\n71\n" + n + "\n44\n1\n45\n1\n";
  }
  dxf += "0\nENDSEC\n0\nEOF\n";
  std::vector<uint8_t> bytes = {0};  // a DXF drawing; the larger segment budget
  bytes.insert(bytes.end(), dxf.begin(), dxf.end());
  return bytes;
}

namespace {

// The DXF text of a drawing with header extents (0, 0) to (100, 100), a block "B" holding `content`
// and a MINSERT of it of side x side cells 1 apart from (1, 1), after a first byte 0 (a DXF drawing;
// the larger segment budget).
std::vector<uint8_t> block_array_dxf(std::string_view content, int side) {
  std::string dxf =
      "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n100\n20\n100\n0\nENDSEC\n";
  dxf += "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n";
  dxf += content;
  const std::string n = std::to_string(side);
  dxf += "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  dxf += "0\nINSERT\n8\n0\n2\nB\n10\n1\n20\n1\n30\n0\n70\n" + n + "\n71\n" + n + "\n44\n1\n45\n1\n";
  dxf += "0\nENDSEC\n0\nEOF\n";
  std::vector<uint8_t> bytes = {0};
  bytes.insert(bytes.end(), dxf.begin(), dxf.end());
  return bytes;
}

}  // namespace

std::vector<uint8_t> frame_array_dxf() {
  return block_array_dxf("0\nOLE2FRAME\n8\n0\n70\n2\n3\nPicture\n10\n0\n20\n1\n30\n0\n11\n1\n21\n0\n31\n0\n",
                         316);
}

std::vector<uint8_t> endless_dash_hatch_copies_dxf() {
  return block_array_dxf(
      "0\nHATCH\n8\n0\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n2\nDASH\n70\n0\n71\n0\n91\n1\n"
      "92\n2\n72\n0\n73\n1\n93\n4\n10\n0\n20\n0\n10\n1e9\n20\n0\n10\n1e9\n20\n0.5\n10\n0\n20\n0.5\n"
      "97\n0\n75\n0\n76\n1\n52\n0\n41\n1\n77\n0\n78\n1\n53\n0\n43\n0\n44\n0.25\n45\n0\n46\n1\n"
      "79\n2\n49\n1\n49\n-1\n98\n0\n",
      10);
}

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
