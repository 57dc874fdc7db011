// How the cost of a read or a scene grows with what a file repeats: a table of rows, each a small
// drawing holding n repetitions of one structure, timed at n, 2n, 4n and 8n, with Google Benchmark's
// fit of the times (Complexity(): the BigO line of each row says its order, RMS how well it fits).
// Every row should fit O(N) or O(N log N); a row that fits O(N^2) or worse, or whose cost per element
// grows from size to size, names a loop whose count the file drives past what the file holds.
//
// The rows (testing/scaling_drawings.h and preview/tests/work_drawings.h make the drawings; the
// drawing of each size is made before it is timed):
// - DXF reads (korvidan::read_dxf of the text in memory, with the capacity hint of a load):
//   sections of each kind (n STYLE records and n / 5 empty TABLES sections; n layers and n / 5
//   ENTITIES, BLOCKS or OBJECTS sections of one record without a handle; n HEADER, CLASSES and
//   unknown sections), groups of each kind inside one record (reactor groups of a MULTILEADER, an
//   ACAD_TABLE and a LINE, reactor handles, extended-data blocks and values, XRECORD groups,
//   DICTIONARY entries, polyline vertices and VERTEX records, spline control points, MTEXT chunks,
//   attributes of an INSERT, the groups of an unknown entity, proxy-graphics chunks), records sharing
//   one object (solid hatches of version AC1015 tagged for the round-trip gradient pass, sharing one
//   extension dictionary whose xrecord holds 1 MiB; images sharing one image definition; lines
//   sharing one extension dictionary; lines sharing one handle; xrecords under the handles of lines),
//   records without handles (layers, lines, xrecords) and nesting depth (dictionaries each owning
//   the next).
// - DWG reads (korvidan::read_dwg of the bytes in memory): R2000 solid hatches tagged for the
//   round-trip gradient pass sharing one extension dictionary whose xrecord holds 1 MiB (and the
//   same with an xrecord of 8 KiB a hatch, so that the fit shows the pass's work over it); LINE
//   records; a LINE's reactors and its extended-data blocks; DICTIONARY entries; LAYER records; the
//   loops of a HATCH; and the pages of an objects section in the R2004 and R2007 containers.
// - Scenes (preview::load_input of the drawing written to a file: the read, the blocks' base points
//   and the clip rules' builds, as the control loads a drawing): placements of a block of 1,000 arcs
//   beside a LINE, whose arcs the clip test takes back (arcs_beside_kept_lines(1000, n, 1)); a MINSERT
//   of n x n cells whose header extents hold the last cell alone (N the side: the scene keeps one
//   cell); a user-defined hatch over two triangles n apart (far_triangles_hatch); copies of a block
//   in view and out of it; array cells in view (N the cells) and out of it (N the side); blocks
//   nested n deep; the loops of a hatch, solid and under lines; the edges of one loop; layers each
//   holding a line; a polyline's vertices, an INSERT's attributes and a spline's control points drawn.
//
// Each iteration runs the input twice and counts the faster run, so that a run the shared machine
// takes now and then does not bend the fit. Each row reports, beside the fit: `elements` (N),
// `ns_per_element` (a read or load over N) and `cpu_ns_per_element` (the processor time of every
// thread over N), the first read of its input in the process (`first_ms`), and its cost per unit of
// what it keeps against the large drawing of the corpus (big/big200k_r2000.dwg) measured in the same
// run: for reads the time per byte the document holds (`ns_per_byte_held`, testing/model_dump.h's
// measure of the read document, the same for DXF and DWG) and `x_big`, that over the large
// drawing's read; for scenes the time per item drawn (segments, texts and fill points:
// `ns_per_item_drawn`) and `x_big`, that over the large drawing's load. The BM_Reference rows measure
// those figures; a row run without them measures them once first (untimed). A row whose drawing does
// not hold what it repeats says so in its label (`check_failed`) and times nothing.
// BM_FreshProcess/<row> runs the first read of a row's largest input in a process of its own (this
// program again, started for that read alone): its wall and processor time and the growth of its
// peak resident memory, which a warm loop hides, and that time per unit against the large drawing's
// first read (`x_big_first`). Build in linux-release; the whole table takes a few minutes.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "korvidan/document/document.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "preview/load_input.h"
#include "preview/tests/work_drawings.h"
#include "testing/corpus.h"
#include "testing/model_dump.h"
#include "testing/scaling_drawings.h"

extern char** environ;

namespace {

namespace scaling = orvane::testing::scaling;
using korvidan::Document;

// --- The rows -----------------------------------------------------------------------------------------

enum class Kind { DxfRead, DwgRead, Scene };

// What a row's check is given: the document of a read, or the scene of a load.
using DocumentCheck = std::function<std::string(const Document&, uint32_t)>;
using SceneCheck = std::function<std::string(const CadTqDocument&, uint32_t)>;

struct Row {
  std::string name;
  Kind kind = Kind::DxfRead;
  std::vector<int64_t> sizes;  // the row's four sizes, each about twice the one before
  std::function<std::vector<uint8_t>(uint32_t)> make;
  // The elements of a size, the N of the fit; the size itself when none.
  std::function<int64_t(int64_t)> elements;
  // An empty text when the read or load holds what the row repeats, else what it lacks: a row whose
  // drawing does not hold its structure measures nothing.
  DocumentCheck check_document;
  SceneCheck check_scene;
  bool fresh = false;  // its largest input is also read in a fresh process
};

std::vector<int64_t> doubling(int64_t n) {
  return {n, 2 * n, 4 * n, 8 * n};
}

// Sides of square arrays whose cells double from size to size.
std::vector<int64_t> square_sides(int64_t side) {
  return {side, side * 1414 / 1000, 2 * side, side * 2828 / 1000};
}

std::vector<uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

template <class R>
std::size_t count_entities(const Document& document) {
  return static_cast<std::size_t>(
      std::count_if(document.entities.begin(), document.entities.end(),
                    [](const auto& e) { return e->template get_if<R>() != nullptr; }));
}

template <class R>
const R* first_entity(const Document& document) {
  for (const auto& e : document.entities)
    if (const R* r = e->template get_if<R>()) return r;
  return nullptr;
}

template <class R>
std::size_t count_objects(const Document& document) {
  std::size_t count = 0;
  for (const auto& [handle, object] : document.objects) count += std::get_if<R>(&object) != nullptr ? 1 : 0;
  return count;
}

template <class R>
const R* object_at(const Document& document, korvidan::Handle handle) {
  const korvidan::Object* object = document.object(handle);
  return object == nullptr ? nullptr : std::get_if<R>(object);
}

// "" when `got` is at least `want`, else what the row lacks.
std::string at_least(std::string_view what, std::size_t got, std::size_t want) {
  if (got >= want) return {};
  return std::string(what) + ": " + std::to_string(got) + " of " + std::to_string(want);
}

std::string exactly(std::string_view what, std::size_t got, std::size_t want) {
  if (got == want) return {};
  return std::string(what) + ": " + std::to_string(got) + ", not " + std::to_string(want);
}

Row dxf(std::string name, int64_t n, std::string (*make)(uint32_t), DocumentCheck check, bool fresh = false) {
  return Row{
      std::move(name), Kind::DxfRead,    doubling(n), [make](uint32_t size) { return bytes_of(make(size)); },
      nullptr,         std::move(check), nullptr,     fresh};
}

Row dwg(std::string name, int64_t n, std::function<std::vector<uint8_t>(uint32_t)> make, DocumentCheck check,
        bool fresh = false) {
  return Row{std::move(name), Kind::DwgRead,    doubling(n), std::move(make),
             nullptr,         std::move(check), nullptr,     fresh};
}

Row scene(std::string name, std::vector<int64_t> sizes, std::function<std::string(uint32_t)> make,
          SceneCheck check, bool fresh = false) {
  return Row{
      std::move(name), Kind::Scene, std::move(sizes), [make](uint32_t size) { return bytes_of(make(size)); },
      nullptr,         nullptr,     std::move(check), fresh};
}

using korvidan::Dictionary;
using korvidan::Hatch;
using korvidan::Insert;
using korvidan::Line;
using korvidan::LwPolyline;
using korvidan::MultiLeader;
using korvidan::RasterImage;
using korvidan::Spline;
using korvidan::Table;
using korvidan::UnknownEntity;
using korvidan::XRecord;

constexpr uint32_t kRoundtripXrecordBytes = 1 << 20;

std::size_t gradient_hatches(const Document& document) {
  std::size_t count = 0;
  for (const auto& e : document.entities) {
    if (const Hatch* hatch = e->get_if<Hatch>()) count += hatch->is_gradient ? 1 : 0;
  }
  return count;
}

std::vector<Row> make_rows() {
  using scaling::RepeatedSection;
  std::vector<Row> rows;
  // DXF: sections of each kind.
  rows.push_back(dxf(
      "StylesThenEmptyTablesSections", 2000, scaling::styles_then_empty_tables_sections,
      [](const Document& d, uint32_t n) { return at_least("styles", d.text_styles.size(), n); }, true));
  rows.push_back(dxf(
      "LayersThenEntitiesSections", 1000,
      [](uint32_t n) { return scaling::layers_then_sections(n, RepeatedSection::Entities); },
      [](const Document& d, uint32_t n) { return exactly("lines", count_entities<Line>(d), n / 5); }, true));
  rows.push_back(dxf(
      "LayersThenBlocksSections", 1000,
      [](uint32_t n) { return scaling::layers_then_sections(n, RepeatedSection::Blocks); },
      [](const Document& d, uint32_t n) {
        return at_least("block records", d.block_records.size(), n / 5);
      }));
  rows.push_back(dxf(
      "LayersThenObjectsSections", 1000,
      [](uint32_t n) { return scaling::layers_then_sections(n, RepeatedSection::Objects); },
      [](const Document& d, uint32_t n) {
        return at_least("dictionaries", count_objects<Dictionary>(d), n / 5);
      }));
  rows.push_back(dxf("HeaderSections", 1000, scaling::header_sections, [](const Document& d, uint32_t) {
    return exactly("lines", count_entities<Line>(d), 1);
  }));
  rows.push_back(dxf("ClassesSections", 1000, scaling::classes_sections, [](const Document& d, uint32_t n) {
    return at_least("classes", d.classes.records.size(), n);
  }));
  rows.push_back(dxf("UnknownSections", 2000, scaling::unknown_sections, nullptr));
  // DXF: groups of each kind inside one record.
  rows.push_back(dxf("MultileaderReactorGroups", 2000, scaling::multileader_reactor_groups,
                     [](const Document& d, uint32_t n) {
                       const MultiLeader* m = first_entity<MultiLeader>(d);
                       return exactly("reactors", m ? m->common.reactors().size() : 0, n);
                     }));
  rows.push_back(
      dxf("TableReactorGroups", 2000, scaling::table_reactor_groups, [](const Document& d, uint32_t n) {
        const Table* t = first_entity<Table>(d);
        return exactly("reactors", t ? t->common.reactors().size() : 0, n);
      }));
  rows.push_back(
      dxf("LineReactorGroups", 2000, scaling::line_reactor_groups, [](const Document& d, uint32_t) {
        const Line* l = first_entity<Line>(d);
        return at_least("reactors", l ? l->common.reactors().size() : 0, 1);
      }));
  rows.push_back(
      dxf("LineReactorHandles", 10000, scaling::line_reactor_handles, [](const Document& d, uint32_t n) {
        const Line* l = first_entity<Line>(d);
        return exactly("reactors", l ? l->common.reactors().size() : 0, n);
      }));
  rows.push_back(dxf("LineExtendedDataBlocks", 2000, scaling::line_extended_data_blocks,
                     [](const Document& d, uint32_t n) {
                       const Line* l = first_entity<Line>(d);
                       return exactly("blocks", l ? l->common.extended_data().size() : 0, n);
                     }));
  rows.push_back(dxf(
      "LineExtendedDataValues", 10000, scaling::line_extended_data_values, [](const Document& d, uint32_t n) {
        const Line* l = first_entity<Line>(d);
        const std::size_t values =
            l && !l->common.extended_data().empty() ? l->common.extended_data()[0].values.size() : 0;
        return exactly("values", values, n);
      }));
  rows.push_back(dxf("XrecordGroups", 10000, scaling::xrecord_groups, [](const Document& d, uint32_t n) {
    const XRecord* x = object_at<XRecord>(d, 0x1000);
    return exactly("groups", x ? x->entries.size() : 0, n);
  }));
  rows.push_back(
      dxf("DictionaryEntries", 2000, scaling::dictionary_entries, [](const Document& d, uint32_t n) {
        const Dictionary* x = object_at<Dictionary>(d, 0x1000);
        return exactly("entries", x ? x->entries.size() : 0, n);
      }));
  rows.push_back(
      dxf("LwpolylineVertices", 20000, scaling::lwpolyline_vertices, [](const Document& d, uint32_t n) {
        const LwPolyline* p = first_entity<LwPolyline>(d);
        return exactly("vertices", p ? p->vertices.size() : 0, n);
      }));
  rows.push_back(dxf("PolylineVertexRecords", 5000, scaling::polyline_vertex_records, nullptr));
  rows.push_back(
      dxf("SplineControlPoints", 10000, scaling::spline_control_points, [](const Document& d, uint32_t n) {
        const Spline* s = first_entity<Spline>(d);
        return exactly("control points", s ? s->control_points.size() : 0, n);
      }));
  rows.push_back(dxf("MtextChunks", 2000, scaling::mtext_chunks, [](const Document& d, uint32_t n) {
    const korvidan::MText* m = first_entity<korvidan::MText>(d);
    return at_least("characters", m ? m->contents.size() : 0, 250 * n);
  }));
  rows.push_back(dxf("InsertAttributes", 2000, scaling::insert_attributes, [](const Document& d, uint32_t n) {
    const Insert* i = first_entity<Insert>(d);
    return exactly("attributes", i ? i->attributes.size() : 0, n);
  }));
  rows.push_back(
      dxf("UnknownEntityGroups", 10000, scaling::unknown_entity_groups, [](const Document& d, uint32_t) {
        return exactly("unknown entities", count_entities<UnknownEntity>(d), 1);
      }));
  rows.push_back(
      dxf("LineProxyGraphicsChunks", 2000, scaling::line_proxy_graphics_chunks,
          [](const Document& d, uint32_t) { return exactly("lines", count_entities<Line>(d), 1); }));
  // DXF: records sharing one object, records without handles, nesting.
  rows.push_back(dxf(
      "HatchesSharingRoundtripXrecord", 16,
      [](uint32_t n) { return scaling::hatches_sharing_roundtrip_xrecord(n, kRoundtripXrecordBytes); },
      [](const Document& d, uint32_t n) { return exactly("gradient hatches", gradient_hatches(d), n); },
      true));
  rows.push_back(dxf(
      "ImagesSharingDefinition", 2000, scaling::images_sharing_definition,
      [](const Document& d, uint32_t n) { return exactly("images", count_entities<RasterImage>(d), n); }));
  rows.push_back(dxf("LinesSharingExtensionDictionary", 2000, scaling::lines_sharing_extension_dictionary,
                     [](const Document& d, uint32_t n) {
                       std::size_t named = 0;
                       for (const auto& e : d.entities) named += e->common().xdictionary() == 0x1000 ? 1 : 0;
                       return exactly("lines naming the dictionary", named, n);
                     }));
  rows.push_back(dxf("LayersWithoutHandles", 2000, scaling::layers_without_handles,
                     [](const Document& d, uint32_t n) { return at_least("layers", d.layers.size(), n); }));
  rows.push_back(
      dxf("LinesWithoutHandles", 2000, scaling::lines_without_handles,
          [](const Document& d, uint32_t n) { return exactly("lines", count_entities<Line>(d), n); }));
  rows.push_back(
      dxf("XrecordsWithoutHandles", 2000, scaling::xrecords_without_handles,
          [](const Document& d, uint32_t n) { return exactly("xrecords", count_objects<XRecord>(d), n); }));
  rows.push_back(
      dxf("LinesSharingOneHandle", 2000, scaling::lines_sharing_one_handle,
          [](const Document& d, uint32_t n) { return exactly("lines", count_entities<Line>(d), n); }));
  rows.push_back(
      dxf("ObjectsSharingEntityHandles", 2000, scaling::objects_sharing_entity_handles,
          [](const Document& d, uint32_t n) { return exactly("xrecords", count_objects<XRecord>(d), n); }));
  rows.push_back(
      dxf("NestedDictionaries", 1000, scaling::nested_dictionaries, [](const Document& d, uint32_t n) {
        return at_least("dictionaries", count_objects<Dictionary>(d), n);
      }));
  // DWG.
  rows.push_back(dwg(
      "R2000GradientHatchesSharingXrecord", 16,
      [](uint32_t n) { return scaling::r2000_gradient_hatches_sharing_xrecord(n, kRoundtripXrecordBytes); },
      [](const Document& d, uint32_t n) { return exactly("gradient hatches", gradient_hatches(d), n); },
      true));
  // The same with an xrecord of 8 KiB a hatch: the pass's work over the shared xrecord shows in the fit.
  rows.push_back(dwg(
      "R2000GradientHatchesSharingGrowingXrecord", 16,
      [](uint32_t n) { return scaling::r2000_gradient_hatches_sharing_xrecord(n, 8192 * n); },
      [](const Document& d, uint32_t n) { return exactly("gradient hatches", gradient_hatches(d), n); }));
  rows.push_back(dwg(
      "R2000Lines", 5000, scaling::r2000_lines,
      [](const Document& d, uint32_t n) { return exactly("lines", count_entities<Line>(d), n); }, true));
  rows.push_back(
      dwg("R2000LineReactors", 5000, scaling::r2000_line_reactors, [](const Document& d, uint32_t n) {
        const Line* l = first_entity<Line>(d);
        return exactly("reactors", l ? l->common.reactors().size() : 0, n);
      }));
  rows.push_back(dwg("R2000LineExtendedDataBlocks", 2000, scaling::r2000_line_extended_data_blocks,
                     [](const Document& d, uint32_t n) {
                       const Line* l = first_entity<Line>(d);
                       return exactly("blocks", l ? l->common.extended_data().size() : 0, n);
                     }));
  rows.push_back(dwg("R2000DictionaryEntries", 2000, scaling::r2000_dictionary_entries,
                     [](const Document& d, uint32_t n) {
                       const Dictionary* x = object_at<Dictionary>(d, 0x20);
                       return exactly("entries", x ? x->entries.size() : 0, n);
                     }));
  rows.push_back(dwg("R2000Layers", 2000, scaling::r2000_layers,
                     [](const Document& d, uint32_t n) { return at_least("layers", d.layers.size(), n); }));
  rows.push_back(dwg("R2000HatchLoops", 2000, scaling::r2000_hatch_loops, [](const Document& d, uint32_t n) {
    const Hatch* h = first_entity<Hatch>(d);
    return exactly("paths", h ? h->boundary_paths.size() : 0, n);
  }));
  rows.push_back(dwg(
      "R2004ObjectPages", 200, [](uint32_t n) { return scaling::r2004_object_pages(n, 256); },
      [](const Document& d, uint32_t n) { return at_least("lines", count_entities<Line>(d), 5 * n); }));
  rows.push_back(dwg(
      "R2007ObjectPages", 200, [](uint32_t n) { return scaling::r2007_object_pages(n, 256); },
      [](const Document& d, uint32_t n) { return at_least("lines", count_entities<Line>(d), 5 * n); }));
  // Scenes.
  const auto segments = [](const CadTqDocument& s) { return s.segments.size(); };
  rows.push_back(scene(
      "ArcsBesideKeptLines", doubling(64),
      [](uint32_t n) { return work_drawings::arcs_beside_kept_lines(1000, n, 1); },
      [segments](const CadTqDocument& s, uint32_t n) { return exactly("segments", segments(s), n + 1); },
      true));
  // N is the side: the scene keeps one cell whatever the side, so its cost should not follow the cells.
  rows.push_back(scene(
      "ArrayLastCellInView", doubling(177), scaling::array_last_cell_in_view,
      [segments](const CadTqDocument& s, uint32_t) { return at_least("segments", segments(s), 1); }, true));
  rows.push_back(scene(
      "FarTrianglesHatch", doubling(1 << 27),
      [](uint32_t n) { return work_drawings::far_triangles_hatch(n); },
      [segments](const CadTqDocument& s, uint32_t) { return at_least("segments", segments(s), 4096); }));
  rows.push_back(scene(
      "BlockCopiesInView", doubling(10000), [](uint32_t n) { return scaling::block_copies(n, true); },
      [segments](const CadTqDocument& s, uint32_t n) { return exactly("segments", segments(s), n + 1); }));
  rows.push_back(scene(
      "BlockCopiesOutOfView", doubling(10000), [](uint32_t n) { return scaling::block_copies(n, false); },
      [segments](const CadTqDocument& s, uint32_t) { return exactly("segments", segments(s), 1); }));
  Row cells_in = scene(
      "ArrayCellsInView", square_sides(250), [](uint32_t side) { return work_drawings::line_array(side); },
      [segments](const CadTqDocument& s, uint32_t side) {
        return exactly("segments", segments(s), side * side);
      });
  cells_in.elements = [](int64_t side) { return side * side; };
  rows.push_back(std::move(cells_in));
  rows.push_back(
      scene("ArrayCellsOutOfView", doubling(177), scaling::array_out_of_view,
            [segments](const CadTqDocument& s, uint32_t) { return exactly("segments", segments(s), 1); }));
  rows.push_back(
      scene("NestedBlocks", doubling(250), scaling::nested_blocks,
            [segments](const CadTqDocument& s, uint32_t) { return at_least("segments", segments(s), 2); }));
  rows.push_back(scene(
      "HatchLoopsSolid", doubling(1000), [](uint32_t n) { return scaling::hatch_loops(n, true); },
      [](const CadTqDocument& s, uint32_t n) {
        return at_least("fills", s.fills.size(), 1) + at_least("fill points", s.fill_points.size(), 4 * n);
      }));
  rows.push_back(scene(
      "HatchLoopsUnderLines", doubling(1000), [](uint32_t n) { return scaling::hatch_loops(n, false); },
      [segments](const CadTqDocument& s, uint32_t n) { return at_least("segments", segments(s), n); }));
  rows.push_back(
      scene("HatchCombEdges", doubling(2000), scaling::hatch_comb_edges,
            [segments](const CadTqDocument& s, uint32_t n) { return at_least("segments", segments(s), n); }));
  rows.push_back(
      scene("LayersEachWithLine", doubling(2000), scaling::layers_each_with_line,
            [segments](const CadTqDocument& s, uint32_t n) { return exactly("segments", segments(s), n); }));
  rows.push_back(scene(
      "LwpolylineVerticesDrawn", doubling(20000), scaling::lwpolyline_vertices,
      [segments](const CadTqDocument& s, uint32_t n) { return exactly("segments", segments(s), n - 1); }));
  rows.push_back(
      scene("InsertAttributesDrawn", doubling(2000), scaling::insert_attributes,
            [](const CadTqDocument& s, uint32_t n) { return exactly("texts", s.texts.size(), n); }));
  rows.push_back(
      scene("SplineControlPointsDrawn", doubling(2000), scaling::spline_control_points,
            [segments](const CadTqDocument& s, uint32_t n) { return at_least("segments", segments(s), n); }));
  return rows;
}

const std::vector<Row>& rows() {
  static const std::vector<Row> table = make_rows();
  return table;
}

// --- Reading and loading --------------------------------------------------------------------------

struct Outcome {
  std::optional<Document> document;    // reads
  std::optional<CadTqDocument> scene;  // loads
  std::string error;
};

Outcome read_dxf_bytes(std::span<const uint8_t> bytes) {
  korvidan::Result<korvidan::DxfReadOutcome> read = korvidan::read_dxf(korvidan::DxfReadRequest{
      .encoding_override = std::nullopt,
      .tolerate_truncation = false,
      .reader = korvidan::DxfCodeReader::text(bytes),
      .capacity_hint = orvane::preview::dxf_capacity_hint(bytes.size()),
  });
  Outcome out;
  if (read) {
    out.document.emplace(std::move(read->document));
  } else {
    out.error = read.error().to_string();
  }
  return out;
}

Outcome read_dwg_bytes(std::span<const uint8_t> bytes) {
  korvidan::DwgReadInput input;
  input.data = bytes;
  korvidan::Result<korvidan::DwgReadResult> read = korvidan::read_dwg(std::move(input));
  Outcome out;
  if (read) {
    out.document.emplace(std::move(read->document));
  } else {
    out.error = read.error().to_string();
  }
  return out;
}

Outcome load_file(const std::filesystem::path& path) {
  orvane::preview::TextResult<CadTqDocument> scene = orvane::preview::load_input(path, nullptr);
  Outcome out;
  if (scene) {
    out.scene.emplace(std::move(*scene));
  } else {
    out.error = scene.error();
  }
  return out;
}

// An input as the row's kind takes it: its bytes, and for a load the file that holds them (removed
// with the input).
struct Input {
  Kind kind;
  std::vector<uint8_t> bytes;
  std::filesystem::path file;

  Input(Kind k, std::vector<uint8_t> b, std::string_view extension) : kind(k), bytes(std::move(b)) {
    if (kind != Kind::Scene) return;
    static int serial = 0;
    file = std::filesystem::temp_directory_path() / ("orvane_scaling_" + std::to_string(::getpid()) + "_" +
                                                     std::to_string(serial++) + std::string(extension));
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input() {
    if (!file.empty()) std::filesystem::remove(file);
  }

  Outcome run() const {
    switch (kind) {
      case Kind::DxfRead:
        return read_dxf_bytes(bytes);
      case Kind::DwgRead:
        return read_dwg_bytes(bytes);
      case Kind::Scene:
        return load_file(file);
    }
    return {};
  }
};

// The unit a row's cost is set against: bytes the read document holds, or items the scene draws.
double units_of(const Outcome& outcome) {
  if (outcome.document) return static_cast<double>(orvane::testing::held_bytes(*outcome.document).total());
  if (outcome.scene) {
    const CadTqDocument& s = *outcome.scene;
    return static_cast<double>(s.segments.size() + s.texts.size() + s.fill_points.size());
  }
  return 0;
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double cpu_ms() {
  return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// The faster of two runs of the input, in wall and in processor time (of every thread): the machine
// the benchmark shares with other work takes a run now and then, and the fit should not follow it.
struct Timing {
  double wall_ms = 0;
  double cpu_ms = 0;
};
Timing faster_of_two(const Input& input, Outcome& outcome) {
  Timing best;
  for (int i = 0; i < 2; ++i) {
    outcome = {};
    const double cpu = cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    outcome = input.run();
    const double wall = ms_since(start);
    const double cpu_took = cpu_ms() - cpu;
    if (i == 0 || wall < best.wall_ms) best = {wall, cpu_took};
  }
  return best;
}

// --- The large drawing's figures ----------------------------------------------------------------

std::optional<std::filesystem::path> big_drawing() {
  for (const auto& path : orvane::testing::corpus_files("big", ".dwg")) {
    if (path.filename() == "big200k_r2000.dwg") return path;
  }
  return std::nullopt;
}

struct Reference {
  double ns_per_unit = 0;  // per byte held (read) or per item drawn (load)
};
std::optional<Reference> g_big_read;
std::optional<Reference> g_big_scene;

// Reads (or loads) the large drawing `times` times after a first read, and gives its time per unit.
std::optional<Reference> measure_big(Kind kind, int times) {
  const std::optional<std::filesystem::path> path = big_drawing();
  if (!path) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes = orvane::testing::read_file(*path);
  if (!bytes) return std::nullopt;
  const Input input(kind, std::move(*bytes), ".dwg");
  double units = units_of(input.run());
  double ms = 0;
  for (int i = 0; i < times; ++i) {
    const auto start = std::chrono::steady_clock::now();
    Outcome outcome = input.run();
    ms += ms_since(start);
    units = units_of(outcome);
  }
  if (units <= 0) return std::nullopt;
  return Reference{ms * 1e6 / times / units};
}

const std::optional<Reference>& big_reference(Kind kind) {
  std::optional<Reference>& slot = kind == Kind::Scene ? g_big_scene : g_big_read;
  if (!slot) slot = measure_big(kind == Kind::Scene ? Kind::Scene : Kind::DwgRead, 3);
  return slot;
}

void BM_Reference(benchmark::State& state, Kind kind) {
  const std::optional<std::filesystem::path> path = big_drawing();
  std::optional<std::vector<uint8_t>> bytes;
  if (path) bytes = orvane::testing::read_file(*path);
  if (!bytes) {
    state.SkipWithError("big/big200k_r2000.dwg of the drawing corpus is absent");
    return;
  }
  const Input input(kind, std::move(*bytes), ".dwg");
  const auto first = std::chrono::steady_clock::now();
  Outcome outcome = input.run();
  state.counters["first_ms"] = ms_since(first);
  double ms = 0;
  int64_t reads = 0;
  for (auto _ : state) {
    const Timing took = faster_of_two(input, outcome);
    state.SetIterationTime(took.wall_ms / 1000);
    ms += took.wall_ms;
    ++reads;
  }
  const double units = units_of(outcome);
  if (units <= 0 || reads == 0) {
    state.SkipWithError("the large drawing did not read");
    return;
  }
  const Reference reference{ms * 1e6 / static_cast<double>(reads) / units};
  (kind == Kind::Scene ? g_big_scene : g_big_read) = reference;
  state.counters[kind == Kind::Scene ? "ns_per_item_drawn" : "ns_per_byte_held"] = reference.ns_per_unit;
  state.counters["units"] = units;
}

// --- One row at one size --------------------------------------------------------------------------

std::string_view extension_of(Kind kind) {
  return kind == Kind::DwgRead ? ".dwg" : ".dxf";
}

std::string check(const Row& row, const Outcome& outcome, uint32_t size) {
  if (!outcome.error.empty()) return "the drawing did not read: " + outcome.error;
  if (outcome.document && row.check_document) return row.check_document(*outcome.document, size);
  if (outcome.scene && row.check_scene) return row.check_scene(*outcome.scene, size);
  return {};
}

void BM_Row(benchmark::State& state, const Row* row) {
  const auto size = static_cast<uint32_t>(state.range(0));
  const int64_t elements = row->elements ? row->elements(size) : size;
  const std::optional<Reference>& reference = big_reference(row->kind);
  const Input input(row->kind, row->make(size), extension_of(row->kind));

  const auto first = std::chrono::steady_clock::now();
  Outcome outcome = input.run();
  const double first_ms = ms_since(first);
  if (const std::string missing = check(*row, outcome, size); !missing.empty()) {
    // A skipped run would leave the fit without its points (which the library does not survive when
    // every run of a row is skipped): the row says what it lacks and times nothing.
    state.SetLabel("the drawing lacks what the row repeats: " + missing);
    state.counters["check_failed"] = 1;
    for (auto _ : state) state.SetIterationTime(1e-9);
    state.SetComplexityN(elements);
    return;
  }
  double ms = 0;
  double cpu = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const Timing took = faster_of_two(input, outcome);
    state.SetIterationTime(took.wall_ms / 1000);
    ms += took.wall_ms;
    cpu += took.cpu_ms;
    ++runs;
  }
  state.SetComplexityN(elements);
  const double ns = runs == 0 ? 0 : ms * 1e6 / static_cast<double>(runs);
  state.counters["cpu_ns_per_element"] = runs == 0 ? 0 : cpu * 1e6 / static_cast<double>(runs) / elements;
  const double units = units_of(outcome);
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["input_bytes"] = static_cast<double>(input.bytes.size());
  state.counters["first_ms"] = first_ms;
  state.counters["ns_per_element"] = ns / static_cast<double>(elements);
  const char* per_unit = row->kind == Kind::Scene ? "ns_per_item_drawn" : "ns_per_byte_held";
  if (units > 0) {
    state.counters[row->kind == Kind::Scene ? "items_drawn" : "bytes_held"] = units;
    state.counters[per_unit] = ns / units;
    if (reference) state.counters["x_big"] = ns / units / reference->ns_per_unit;
  }
}

// --- A first read in a process of its own ---------------------------------------------------------

// The child's side: set in the environment of a process this program starts for one first read.
constexpr const char* kChildRow = "ORVANE_SCALING_CHILD_ROW";
constexpr const char* kChildSize = "ORVANE_SCALING_CHILD_SIZE";
constexpr const char* kChildOut = "ORVANE_SCALING_CHILD_OUT";
constexpr const char* kBigRead = "BigDwgRead";
constexpr const char* kBigScene = "BigDwgScene";

// Reads the child's input once and writes "wall_ms cpu_ms peak_growth_MiB units" to its output file.
void BM_Child(benchmark::State& state) {
  const std::string name = std::getenv(kChildRow);
  const auto size = static_cast<uint32_t>(std::strtoul(std::getenv(kChildSize), nullptr, 10));
  std::optional<Input> input;
  if (name == kBigRead || name == kBigScene) {
    const std::optional<std::filesystem::path> path = big_drawing();
    if (path) {
      if (std::optional<std::vector<uint8_t>> bytes = orvane::testing::read_file(*path))
        input.emplace(name == kBigRead ? Kind::DwgRead : Kind::Scene, std::move(*bytes), ".dwg");
    }
  } else {
    for (const Row& row : rows()) {
      if (row.name == name) input.emplace(row.kind, row.make(size), extension_of(row.kind));
    }
  }
  for (auto _ : state) {
    if (!input) return;
    orvane::bench::reset_peak_memory();
    const double before = orvane::bench::peak_memory_mib();
    const double cpu = cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    Outcome outcome = input->run();
    const double wall = ms_since(start);
    const double cpu_took = cpu_ms() - cpu;
    const double growth = orvane::bench::peak_memory_mib() - before;
    std::ofstream(std::getenv(kChildOut))
        << wall << ' ' << cpu_took << ' ' << growth << ' ' << units_of(outcome);
  }
}

struct FirstRead {
  double wall_ms = 0;
  double cpu_ms = 0;
  double peak_growth_mib = 0;
  double units = 0;
};

// Starts this program again for the first read of the row's input of that size, and gives its figures.
std::optional<FirstRead> first_read_in_fresh_process(const std::string& name, int64_t size) {
  const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                    ("orvane_scaling_child_" + std::to_string(::getpid()) + ".txt");
  std::vector<std::string> env_texts = {std::string(kChildRow) + "=" + name,
                                        std::string(kChildSize) + "=" + std::to_string(size),
                                        std::string(kChildOut) + "=" + out.string()};
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  for (std::string& text : env_texts) env.push_back(text.data());
  env.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::string filter = "--benchmark_filter=BM_Child";
  char* argv[] = {program.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  waitpid(child, &status, 0);
  FirstRead figures;
  std::ifstream in(out);
  const bool read =
      static_cast<bool>(in >> figures.wall_ms >> figures.cpu_ms >> figures.peak_growth_mib >> figures.units);
  std::filesystem::remove(out);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !read) return std::nullopt;
  return figures;
}

std::optional<FirstRead> g_big_first_read;
std::optional<FirstRead> g_big_first_scene;

void BM_FreshProcess(benchmark::State& state, const std::string& name, Kind kind, int64_t size,
                     int64_t elements) {
  std::optional<FirstRead> figures;
  for (auto _ : state) {
    figures = first_read_in_fresh_process(name, size);
    if (!figures) {
      state.SkipWithError("the first read in a fresh process failed");
      return;
    }
    state.SetIterationTime(figures->wall_ms / 1000);
  }
  if (name == kBigRead) g_big_first_read = figures;
  if (name == kBigScene) g_big_first_scene = figures;
  state.counters["first_ms"] = figures->wall_ms;
  state.counters["first_cpu_ms"] = figures->cpu_ms;
  state.counters["peak_growth_MiB"] = figures->peak_growth_mib;
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["first_ns_per_element"] = figures->wall_ms * 1e6 / static_cast<double>(elements);
  if (figures->units <= 0) return;
  const double per_unit = figures->wall_ms * 1e6 / figures->units;
  state.counters[kind == Kind::Scene ? "first_ns_per_item_drawn" : "first_ns_per_byte_held"] = per_unit;
  const std::optional<FirstRead>& big = kind == Kind::Scene ? g_big_first_scene : g_big_first_read;
  if (big && big->units > 0) state.counters["x_big_first"] = per_unit / (big->wall_ms * 1e6 / big->units);
}

// --- Registration -----------------------------------------------------------------------------------

const bool kRegistered = [] {
  if (std::getenv(kChildRow) != nullptr) {
    benchmark::RegisterBenchmark("BM_Child", BM_Child)->Iterations(1)->Unit(benchmark::kMillisecond);
    return true;
  }
  benchmark::RegisterBenchmark("BM_Reference/BigDwgRead", BM_Reference, Kind::DwgRead)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("BM_Reference/BigDwgScene", BM_Reference, Kind::Scene)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  for (const Row& row : rows()) {
    auto* b = benchmark::RegisterBenchmark(("BM_Scaling/" + row.name).c_str(), BM_Row, &row);
    for (const int64_t size : row.sizes) b->Arg(size);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.1)->Complexity();
  }
  // First reads in processes of their own: the large drawing's first, then the rows'.
  benchmark::RegisterBenchmark("BM_FreshProcess/BigDwgRead", BM_FreshProcess, std::string(kBigRead),
                               Kind::DwgRead, int64_t{0}, int64_t{1})
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("BM_FreshProcess/BigDwgScene", BM_FreshProcess, std::string(kBigScene),
                               Kind::Scene, int64_t{0}, int64_t{1})
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  for (const Row& row : rows()) {
    if (!row.fresh) continue;
    const int64_t size = row.sizes.back();
    benchmark::RegisterBenchmark(("BM_FreshProcess/" + row.name).c_str(), BM_FreshProcess, row.name, row.kind,
                                 size, row.elements ? row.elements(size) : size)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  return true;
}();

}  // namespace
