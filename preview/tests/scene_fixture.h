#pragma once

// Drawings made in memory for the scene-builder tests: entities added to the model space or to a
// named block, layers, and the common kinds with their usual fields.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "korvidan/document/document.h"
#include "korvidan/entities/entity.h"
#include "preview/scene_builder.h"

namespace orvane::preview::testing {

// Adds an entity owned by `owner` (0: the model space); returns its handle.
korvidan::Handle add(korvidan::Document& document, korvidan::Entity entity, korvidan::Handle owner = 0);

// An empty block record named `name`; returns its handle, the owner of the block's entities.
korvidan::Handle add_block(korvidan::Document& document, const std::string& name);

// A layer record with an index colour; off, frozen and locked as given.
void add_layer(korvidan::Document& document, const std::string& name, uint8_t color_index, bool off = false,
               bool frozen = false, bool locked = false);

korvidan::Entity line(double x1, double y1, double x2, double y2, const std::string& layer = "0");
korvidan::Entity circle(double x, double y, double radius);
korvidan::Entity insert(const std::string& block, double x, double y, const std::string& layer = "0");
korvidan::Entity text(const std::string& value, double x, double y, double height);

// The kinds that draw nothing.
korvidan::Entity point(double x, double y);

// A document with nothing but its default records, and so no model-space content.
korvidan::Document empty_document();

// A compound file whose stream "CONTENTS" holds `bytes` (a picture file or a metafile), as the
// payload of an embedded object.
std::vector<uint8_t> contents_payload(const std::vector<uint8_t>& bytes);

// An OLE2FRAME with that payload, its upper-left corner at (x, y) and its lower-right corner at
// (x + width, y - height); handle 0 lets the document give one.
korvidan::Entity ole_frame(const std::vector<uint8_t>& payload, double x, double y, double width,
                           double height, korvidan::Handle handle = 0, const std::string& layer = "0");

// A Windows metafile: its header and the end record.
std::vector<uint8_t> windows_metafile();

}  // namespace orvane::preview::testing
