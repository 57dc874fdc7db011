#pragma once

// The cached picture of an embedded OLE object: searched for in the bytes of an OLE2FRAME payload,
// first in streams that hold a whole raster file, then in the presentation streams by clipboard
// format, then in streams that hold a metafile, and last in the raw payload for a BMP file. Nothing
// here fails: anything unreadable only moves the search on. The compound file is read with tables of
// the search's own, each chain bounded by its table and a visited set.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "korvidan/compound_file/compound_file.h"

namespace korvidan {

enum class OlePresentationKind : uint8_t {
  RasterFile = 0,  // a complete BMP, PNG, JPEG or GIF file
  Dib = 1,         // a device-independent bitmap as the clipboard holds it (no file header)
  Emf = 2,         // an enhanced metafile
  Wmf = 3,         // a Windows metafile, with its placeable header when it has one
};

struct OlePresentation {
  OlePresentationKind kind = OlePresentationKind::RasterFile;
  std::vector<uint8_t> bytes;

  friend bool operator==(const OlePresentation&, const OlePresentation&) = default;
};

// The first usable presentation of a payload, or none.
std::optional<OlePresentation> parse_ole_presentation(std::span<const uint8_t> payload);

// Metafile bytes as an enhanced metafile (also one that a Windows metafile carries in "WMFC" comment
// records) or a Windows metafile; none for anything else.
std::optional<OlePresentation> read_metafile(std::span<const uint8_t> bytes);

// The tables of the compound file inside a payload as the search reads them: the signature within
// the first 4096 bytes, sector shifts 7 to 15, entries whose name length is 2 to 64. None when no
// usable compound file is there.
std::optional<CompoundFileTables> read_presentation_tables(std::span<const uint8_t> payload);

}  // namespace korvidan
