#pragma once

// Inputs whose counts claim far more than the bytes behind them hold: the seeds that the fuzz
// targets of whole DWG files and of single records start from, and the inputs with which the test
// of the amplification check shows that it catches such claims. Built with the testing writers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane::testing {
class RecordWriter;
}

namespace orvane::fuzz {

// An R2004 file whose objects section holds `records` BLOCK_HEADER records of about 30 bytes, each
// claiming 100,000 owned entity handles and a preview of 100,000 bytes.
std::vector<uint8_t> block_headers_claiming_owned_handles(int records);

// An R2000 file with one LINE record carrying `graphic_bytes` of graphics, and `handles` entries of
// the handle map that all point at it.
std::vector<uint8_t> handles_sharing_one_record(int handles, std::size_t graphic_bytes);

// An R2000 file with one ASSOC2DCONSTRAINTGROUP record whose table holds one class name of 32,767
// bytes and `nodes` node entries that all name it, each node taking about three bytes.
std::vector<uint8_t> constraint_group_nodes_naming_one_long_class(int nodes);

// The fields of an R2004 ACDBVIEWREP record after its common data: zeros, and `edges` edges of 12
// bits each (four BL 0, a bit, a BL 0 curve code that names no curve, a bit), which repeat every
// three bytes.
void write_view_rep_of_repeated_edges(orvane::testing::RecordWriter& w, uint32_t edges);

// An R2004 file whose objects section holds one such record, compressed to about a 255th of its
// size, beside `padding` bytes of a section the read does not take, which make the file large
// enough for the section to be decoded whole.
std::vector<uint8_t> view_rep_of_repeated_edges(uint32_t edges, std::size_t padding);

// An R2000 file without a root dictionary whose `dictionaries` DICTIONARY records all name as owner
// and reactor a handle that holds no dictionary: every one of them is an orphan that the recovery
// gathers into a new root.
std::vector<uint8_t> orphaned_dictionaries(int dictionaries);

// An R2007 file of a few KB whose handles section repeats one block of 1,023 entries (handles 1 to
// 1,023) `blocks_per_page` times a page over `pages` pages: 2,050 bytes of section a block.
std::vector<uint8_t> handle_blocks_repeated(uint64_t blocks_per_page, int pages);

// An R2004 file whose classes section holds `records` records of class 500 with empty texts (39
// bits each), compressed to about a 255th of its size.
std::vector<uint8_t> class_records_repeated(uint64_t records);

// An R2007 file whose objects section holds one LWPOLYLINE record of `vertices` vertices, every
// one after the first coded as the one before (4 bits a vertex: 6 MB of section for 12 M of them),
// in pages of `page_size` bytes compressed with back-references. In one page, 12 M vertices take
// a file of 2.9 KB.
std::vector<uint8_t> lwpolyline_of_repeated_vertices(uint32_t vertices, uint64_t page_size);

// An R2007 file whose objects section holds `records` LINE records, all alike, each listed in the
// handle map under a handle of its own, both sections in one page each compressed with
// back-references: 2,000,000 records take a file of some 50 KB.
std::vector<uint8_t> line_records_repeated(uint32_t records);

// An R2007 file of the six sections a read extracts, each of 64 bytes, each listing its own page
// and then `aliases` page ids that the page map puts on one page of about 1.3 KB, which expands to
// 1 MiB: with 2,600 of them, 6 x 2,600 pages of 1 MiB listed in a file of 117 KB.
std::vector<uint8_t> pages_listed_past_section_ends(uint64_t aliases);

// An R2007 file of the six sections a read extracts and a seventh whose name is `name_chars`
// characters long, each listing `aliases` page ids that the page map puts on one small page: the
// section map gives a note a page, each of which shows the long name.
std::vector<uint8_t> long_section_name_listing_many_pages(std::size_t name_chars, uint64_t aliases);

// Single records as dwg_convert_record_fuzz reads its input (its selector bytes, then the record
// after its size prefix): GROUP, SORTENTSTABLE, SPATIAL_FILTER, MLINESTYLE, TABLECONTENT and
// MATERIAL records whose counts claim tens of thousands of entries. Named for the seed files.
std::vector<std::pair<std::string, std::vector<uint8_t>>> records_claiming_long_lists();

}  // namespace orvane::fuzz
