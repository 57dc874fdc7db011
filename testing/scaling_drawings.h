#pragma once

// Small drawings that repeat one structure n times, for the scaling benchmark
// (bench/scaling_bench.cpp): each is timed at n, 2n, 4n and 8n, and the fit of its times shows how
// the reader or the scene builder's cost grows with the structure's count. Every drawing is as small
// as the structure allows around it; none draws or holds anything else of note.
//
// DXF drawings are text; their handles, where they have them, are hexadecimal from 0x1000 on, above
// those of a new document's records. DWG drawings hold only the sections a read needs: a header of
// the defaults, no classes, the handle map and the objects section.

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::testing::scaling {

// --- DXF: sections of each kind -------------------------------------------------------------------

// A TABLES section of a STYLE table of n records, then n / 5 empty TABLES sections.
std::string styles_then_empty_tables_sections(uint32_t n);
// A TABLES section of a LAYER table of n records, then n / 5 sections of the kind named, each of one
// record without a handle: ENTITIES of one LINE, BLOCKS of one block holding a LINE (the block, its
// LINE and its end without handles), or OBJECTS of one DICTIONARY.
enum class RepeatedSection { Entities, Blocks, Objects };
std::string layers_then_sections(uint32_t n, RepeatedSection kind);
// n HEADER sections, each of $ACADVER and one $EXTMIN, then an ENTITIES section of one LINE.
std::string header_sections(uint32_t n);
// n CLASSES sections, each of one class of its own name.
std::string classes_sections(uint32_t n);
// n sections of a name the reader does not know, each of one comment group.
std::string unknown_sections(uint32_t n);

// --- DXF: groups of each kind inside one record ----------------------------------------------------

// A MULTILEADER (or an ACAD_TABLE) holding n "102 {ACAD_REACTORS" groups of one handle each.
std::string multileader_reactor_groups(uint32_t n);
std::string table_reactor_groups(uint32_t n);
// A LINE holding n "102 {ACAD_REACTORS" groups of one handle each.
std::string line_reactor_groups(uint32_t n);
// A LINE holding one "102 {ACAD_REACTORS" group of n handles.
std::string line_reactor_handles(uint32_t n);
// n APPID records, and a LINE holding n extended-data blocks, one of each application, each of one
// string.
std::string line_extended_data_blocks(uint32_t n);
// A LINE holding one extended-data block of n values (strings, reals and integers in turn).
std::string line_extended_data_values(uint32_t n);
// An XRECORD holding n groups (texts, reals, integers, handles and binary chunks in turn).
std::string xrecord_groups(uint32_t n);
// A DICTIONARY of n entries, each naming an XRECORD of its own, every other one as its owner (360).
std::string dictionary_entries(uint32_t n);
// An LWPOLYLINE of n vertices.
std::string lwpolyline_vertices(uint32_t n);
// An old-style POLYLINE of n VERTEX records and its SEQEND.
std::string polyline_vertex_records(uint32_t n);
// A SPLINE of degree 3 of n control points.
std::string spline_control_points(uint32_t n);
// An MTEXT of n chunks of 250 characters (group 3) before its last (group 1).
std::string mtext_chunks(uint32_t n);
// An INSERT carrying n ATTRIBs.
std::string insert_attributes(uint32_t n);
// A HATCH of n boundary paths, each a square 1 wide, the squares 2 apart along y (solid when
// `solid`, else one family of horizontal lines 0.5 apart).
std::string hatch_loops(uint32_t n, bool solid);
// A HATCH of one boundary path of n edges: a comb of n / 2 teeth 1 wide and 10 high, under one
// family of horizontal lines 0.5 apart.
std::string hatch_comb_edges(uint32_t n);
// An entity of a type no reader knows, holding n groups.
std::string unknown_entity_groups(uint32_t n);
// A LINE holding n chunks of proxy graphics (group 310 of 127 bytes), their size first (group 92).
std::string line_proxy_graphics_chunks(uint32_t n);

// --- DXF: records sharing one object, records without handles, nesting --------------------------

// A drawing of version AC1015 of n solid HATCHes, each with the extended data "GradientColor1ACI"
// and "GradientColor2ACI" and the one extension dictionary all of them share, whose
// "ACAD_XREC_ROUNDTRIP" entry names an XRECORD of `xrecord_bytes` bytes of binary chunks that spell
// no gradient name (the round-trip gradient pass reads it for every hatch).
std::string hatches_sharing_roundtrip_xrecord(uint32_t n, uint32_t xrecord_bytes);
// n IMAGEs without a path that name one IMAGEDEF (which holds the path they take).
std::string images_sharing_definition(uint32_t n);
// n LINEs naming one extension dictionary.
std::string lines_sharing_extension_dictionary(uint32_t n);
// n LAYER records without handles, then one LINE.
std::string layers_without_handles(uint32_t n);
// n LINEs without handles in one ENTITIES section, after n LAYER records.
std::string lines_without_handles(uint32_t n);
// n XRECORDs without handles in one OBJECTS section.
std::string xrecords_without_handles(uint32_t n);
// n LINEs under one handle.
std::string lines_sharing_one_handle(uint32_t n);
// n LINEs and n XRECORDs, each XRECORD under the handle of a LINE.
std::string objects_sharing_entity_handles(uint32_t n);
// n DICTIONARYs, each owning the next under one entry.
std::string nested_dictionaries(uint32_t n);

// --- DXF scenes -----------------------------------------------------------------------------------

// A MINSERT of side x side cells 1 apart of a block of one LINE (0, 0) to (0.5, 0.5), the header
// extents around the last cell alone.
std::string array_last_cell_in_view(uint32_t side);
// A MINSERT of side x side cells 1 apart of a block of one LINE, all of them far outside the header
// extents (0, 0) to (10, 10), beside one LINE inside them.
std::string array_out_of_view(uint32_t side);
// n INSERTs of a block of one LINE, inside the header extents (or all far outside them, beside one
// LINE inside them).
std::string block_copies(uint32_t n, bool in_view);
// n blocks, each holding a LINE and an INSERT of the next; the model space references the first.
std::string nested_blocks(uint32_t n);
// n layers, each holding one LINE of the model space.
std::string layers_each_with_line(uint32_t n);

// --- DWG ---------------------------------------------------------------------------------------------

// R2000: n solid HATCHes (from 0x100), each tagged by the extended data of the applications
// "GradientColor1ACI" (0x12) and "GradientColor2ACI" (0x13), all naming one extension dictionary
// (0x20) whose entry "ACAD_XREC_ROUNDTRIP" names an XRECORD (0x21) of `xrecord_bytes` bytes of
// binary chunks that spell no gradient name.
std::vector<uint8_t> r2000_gradient_hatches_sharing_xrecord(uint32_t n, uint32_t xrecord_bytes);
// R2000: n LINEs (0x100 on).
std::vector<uint8_t> r2000_lines(uint32_t n);
// R2000: one LINE naming n reactors (the handles 0x1000 on, which name no record).
std::vector<uint8_t> r2000_line_reactors(uint32_t n);
// R2000: one LINE holding n extended-data blocks of the application 0x12, each of one string.
std::vector<uint8_t> r2000_line_extended_data_blocks(uint32_t n);
// R2000: a DICTIONARY (0x20) of n entries, each naming an XRECORD of its own (0x100 on).
std::vector<uint8_t> r2000_dictionary_entries(uint32_t n);
// R2000: n LAYERs (0x100 on) listed by the layer table's control object, which the header names.
std::vector<uint8_t> r2000_layers(uint32_t n);
// R2000: a HATCH of n boundary paths of three vertices each.
std::vector<uint8_t> r2000_hatch_loops(uint32_t n);
// R2004 and R2007: LINEs filling an objects section cut into n pages of `page_bytes` bytes.
std::vector<uint8_t> r2004_object_pages(uint32_t n, uint32_t page_bytes);
std::vector<uint8_t> r2007_object_pages(uint32_t n, uint32_t page_bytes);

}  // namespace orvane::testing::scaling
