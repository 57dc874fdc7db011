// Writes the seeds whose counts claim more than their records hold (count_claim_inputs.h): single
// records for dwg_convert_record_fuzz into the first folder, whole drawings for dwg_read_fuzz into
// the second; and the drawings whose scenes cost far more than their size (scene_inputs.h) for
// scene_fuzzer into the third. The fuzz tests run it first, so the seeds always match the writers
// that make them.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/count_claim_inputs.h"
#include "fuzz/scene_inputs.h"

namespace {

// Builds each seed in memory through a generator and writes it to its folder under a fixed name
// or, for the single records, under the name the generator supplies. The three folders are created
// before the first write, and one flag gathers the result of all writes for the exit code. The
// arguments given to the generators fix the size of the claims, so changing one changes the seed
// but not its file name.
bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // Binary mode keeps newline bytes from being translated on platforms that do so, and truncation
  // stops the tail of a longer, older seed from surviving a rewrite.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state and the write does nothing, so this one test
  // covers both steps.
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  // Three folders plus the program name make four. Wrong usage returns 2, apart from the 1 that
  // stands for a failed write.
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: fuzz_seed_writer <record seed folder> <drawing seed folder> <scene seed folder>\n");
    return 2;
  }
  const std::filesystem::path records(argv[1]);
  const std::filesystem::path drawings(argv[2]);
  const std::filesystem::path scenes(argv[3]);
  // Folders that already exist are accepted and not emptied, so a seed that is renamed or dropped
  // here leaves its old file behind.
  std::filesystem::create_directories(records);
  std::filesystem::create_directories(drawings);
  std::filesystem::create_directories(scenes);
  bool ok = true;
  // The compound assignment does not short-circuit: after one failure the later seeds are still
  // written, and the flag stays false.
  for (const auto& [name, bytes] : orvane::fuzz::records_claiming_long_lists()) ok &= write_file(records / name, bytes);
  ok &= write_file(drawings / "block_headers_claiming_owned_handles.dwg",
                   orvane::fuzz::block_headers_claiming_owned_handles(8));
  ok &= write_file(drawings / "handles_sharing_one_record.dwg", orvane::fuzz::handles_sharing_one_record(2000, 2048));
  ok &= write_file(drawings / "constraint_group_nodes_naming_one_long_class.dwg",
                   orvane::fuzz::constraint_group_nodes_naming_one_long_class(2000));
  ok &= write_file(drawings / "handle_blocks_repeated.dwg", orvane::fuzz::handle_blocks_repeated(200, 2));
  ok &= write_file(drawings / "class_records_repeated.dwg", orvane::fuzz::class_records_repeated(50000));
  ok &= write_file(drawings / "lwpolyline_of_repeated_vertices.dwg",
                   orvane::fuzz::lwpolyline_of_repeated_vertices(12'000'000, 6'000'100));
  // Same generator as the seed above with both arguments far smaller, 0x7400 being 29,696 against
  // 6,000,100; the separate file name keeps the second from overwriting the first.
  ok &= write_file(drawings / "lwpolyline_of_repeated_vertices_paged.dwg",
                   orvane::fuzz::lwpolyline_of_repeated_vertices(1'000'000, 0x7400));
  ok &= write_file(drawings / "pages_listed_past_section_ends.dwg",
                   orvane::fuzz::pages_listed_past_section_ends(300));
  ok &= write_file(drawings / "long_section_name_listing_many_pages.dwg",
                   orvane::fuzz::long_section_name_listing_many_pages(2000, 300));
  ok &= write_file(drawings / "view_rep_of_repeated_edges.dwg",
                   orvane::fuzz::view_rep_of_repeated_edges(1'000'000, 20'000));
  // The scene seeds carry no file extension, and the two forms of the dash walk hatch need
  // distinct names to sit in one folder.
  ok &=
      write_file(scenes / "nested_copies_that_draw_nothing", orvane::fuzz::nested_copies_that_draw_nothing());
  ok &= write_file(scenes / "dash_walk_hatch", orvane::fuzz::dash_walk_hatch());
  ok &= write_file(scenes / "dash_walk_hatch_dxf", orvane::fuzz::dash_walk_hatch_dxf());
  ok &= write_file(scenes / "degenerate_spline_hatch", orvane::fuzz::degenerate_spline_hatch());
  ok &= write_file(scenes / "collapsed_splines", orvane::fuzz::collapsed_splines());
  ok &= write_file(scenes / "mixed_arrays_dxf", orvane::fuzz::mixed_arrays_dxf());
  ok &= write_file(scenes / "frame_array_dxf", orvane::fuzz::frame_array_dxf());
  ok &= write_file(scenes / "endless_dash_hatch_copies_dxf", orvane::fuzz::endless_dash_hatch_copies_dxf());
  return ok ? 0 : 1;
}
