/*
 * Builds small drawings in memory for tests, with every coordinate it sets kept at z = 0. The
 * entity makers return loose entities that belong to no document until add moves them in. To fill
 * a block, call add_block first and pass the handle it returns to add as the owner. A layer given
 * to a maker is only a name; add_layer is what creates the record with its colour and states.
 */
#include "preview/tests/scene_fixture.h"

#include <stdexcept>
#include <utility>

namespace orvane::preview::testing {

korvidan::Handle add(korvidan::Document& document, korvidan::Entity entity, korvidan::Handle owner) {
  // Owner 0 leaves the entity's own owner field untouched, so one already set there is kept.
  if (owner != 0) entity.common_mut().owner = owner;
  const korvidan::Result<korvidan::Handle> handle = document.add_entity(std::move(entity));
  // Throwing stops a test at its setup, so it never goes on with a drawing that lacks an entity.
  if (!handle) throw std::runtime_error("add_entity failed");
  return *handle;
}

korvidan::Handle add_block(korvidan::Document& document, const std::string& name) {
  korvidan::BlockRecord record;
  record.name = name;
  record.handle = document.allocate_handle().value();
  // The record gets its handle before it enters the table, so the handle returned is the one
  // stored. A refused record throws.
  if (!document.block_records.add(record)) throw std::runtime_error("block exists");
  return record.handle;
}

void add_layer(korvidan::Document& document, const std::string& name, uint8_t color_index, bool off,
               bool frozen, bool locked) {
  korvidan::Layer layer;
  layer.name = name;
  layer.color = korvidan::EntityColor::from_index(color_index);
  layer.off = off;
  layer.frozen = frozen;
  layer.locked = locked;
  layer.handle = document.allocate_handle().value();
  document.layers.insert(std::move(layer));
}

korvidan::Entity line(double x1, double y1, double x2, double y2, const std::string& layer) {
  korvidan::Line l;
  l.start = {x1, y1, 0};
  l.end = {x2, y2, 0};
  l.common.layer = layer;
  return korvidan::Entity(l);
}

korvidan::Entity circle(double x, double y, double radius) {
  korvidan::Circle c;
  c.center = {x, y, 0};
  c.radius = radius;
  return korvidan::Entity(c);
}

korvidan::Entity insert(const std::string& block, double x, double y, const std::string& layer) {
  korvidan::Insert i(block, {x, y, 0});
  i.common.layer = layer;
  return korvidan::Entity(i);
}

korvidan::Entity text(const std::string& value, double x, double y, double height) {
  korvidan::Text t;
  t.value = value;
  t.insertion_point = {x, y, 0};
  t.height = height;
  return korvidan::Entity(t);
}

korvidan::Entity point(double x, double y) {
  korvidan::Point p;
  p.location = {x, y, 0};
  return korvidan::Entity(p);
}

korvidan::Document empty_document() {
  return korvidan::Document();
}

std::vector<uint8_t> contents_payload(const std::vector<uint8_t>& bytes) {
  korvidan::CompoundContents contents;
  contents.root.name = "Root Entry";
  contents.root.children.push_back(korvidan::CompoundNode{
      korvidan::CompoundStream{"CONTENTS", korvidan::RawStream{korvidan::split_into_pieces(bytes)}}});
  return korvidan::write_compound_file(contents);
}

korvidan::Entity ole_frame(const std::vector<uint8_t>& payload, double x, double y, double width,
                           double height, korvidan::Handle handle, const std::string& layer) {
  korvidan::Ole2Frame frame;
  frame.payload = korvidan::Ole2FrameData::parse(payload);
  frame.upper_left = {x, y, 0};
  // Y grows upward, so the height is subtracted: a frame at (10, 20), 4 wide and 3 high, ends at
  // (14, 17).
  frame.lower_right = {x + width, y - height, 0};
  frame.common.handle = handle;
  frame.common.layer = layer;
  return korvidan::Entity(frame);
}

// Words are little-endian: 18 bytes of header, then 6 of end record. The size fields stay zero.
std::vector<uint8_t> windows_metafile() {
  // type 1, header size 9 words, version 0x300, then sizes; the end record (3 words, function 0).
  return {1, 0, 9, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
}

}  // namespace orvane::preview::testing
