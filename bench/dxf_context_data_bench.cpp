// The annotation context-data records through the OBJECTS section reader: a generated section of
// 50,000 records (text, multiline text, aligned dimension, leader and multileader kinds in turn),
// read from text DXF into a Document. Reports pairs per second and heap allocations per record; the
// first benchmark is the first read of a fresh process, the second the warm figure.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/allocated_bytes.h"
#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/section_reader.h"

namespace {

// A multiple of five, so each of the five kinds gets exactly 10,000 records.
constexpr int kRecords = 50000;

// The pair count travels with the bytes, so that run() can report a rate without counting pairs
// while it is timed.
struct Section {
  std::vector<uint8_t> bytes;
  uint64_t pairs = 0;
};

class SectionWriter {
 public:
  // Codes are right-aligned to three columns: 5 becomes two spaces and a 5, while 330 gets no
  // padding. The length test comes before the subtraction because the sizes are unsigned, and a
  // code longer than three digits would wrap round to a huge count.
  void pair(int code, const std::string& value) {
    const std::string code_text = std::to_string(code);
    text_.append(code_text.size() < 3 ? 3 - code_text.size() : 0, ' ');
    text_ += code_text;
    text_ += '\n';
    text_ += value;
    text_ += '\n';
    ++pairs_;
  }
  // std::to_string writes six decimals, so 0.25 becomes 0.250000.
  void real(int code, double value) { pair(code, std::to_string(value)); }
  // The y and z codes follow from the x code by steps of ten: code 11 writes 11, 21 and 31.
  void point(int code, double x, double y, double z) {
    real(code, x);
    real(code + 10, y);
    real(code + 20, z);
  }

  // The closing ENDSEC is counted as a pair too. No SECTION or OBJECTS pair is written in front,
  // so the text begins with the first record, which is where run() hands it to the section reader.
  Section finish() {
    pair(0, "ENDSEC");
    return Section{std::vector<uint8_t>(text_.begin(), text_.end()), pairs_};
  }

 private:
  std::string text_;
  uint64_t pairs_ = 0;
};

std::string hex(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value));
  return buffer;
}

// Writes the pairs that all five kinds begin with. The 0 pair has to come first, since it starts a
// new record. Handles are unique, from 1000 to D34F in hex, while the 330 handles repeat over 64
// values: index 65 gives handle 1041 and 330 handle 801.
void common(SectionWriter& w, const char* name, int index) {
  w.pair(0, name);
  w.pair(5, hex(0x1000 + index));
  w.pair(102, "{ACAD_REACTORS");
  w.pair(330, hex(0x800 + index % 64));
  w.pair(102, "}");
  w.pair(330, hex(0x800 + index % 64));
  w.pair(100, "AcDbObjectContextData");
  w.pair(70, "     3");
  w.pair(290, "     1");
  w.pair(100, "AcDbAnnotScaleObjectContextData");
  w.pair(340, "B7");
}

// The section is built once, on the first call, and both benchmarks read the same bytes. run()
// makes that call before its loop, so building the text is not timed.
const Section& context_section() {
  static const Section section = [] {
    SectionWriter w;
    for (int i = 0; i < kRecords; ++i) {
      // Coordinates differ from record to record in quarter steps, which six decimals write
      // exactly: record 5 gets 1.25 and the last one 12499.75.
      const double d = i * 0.25;
      switch (i % 5) {
        case 0:
          common(w, "ACDB_TEXTOBJECTCONTEXTDATA_CLASS", i);
          w.pair(100, "AcDbTextObjectContextData");
          w.pair(70, "     0");
          w.real(50, 0.0);
          // These points are written as x and y alone, so point() does not fit: it would add a z
          // pair.
          w.real(10, d);
          w.real(20, 2.5);
          w.real(11, d);
          w.real(21, 2.5);
          break;
        case 1:
          common(w, "ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", i);
          w.pair(100, "AcDbMTextObjectContextData");
          w.pair(70, "     1");
          w.point(10, d, 4.0, 0.0);
          w.point(11, 1.0, 0.0, 0.0);
          w.real(40, 10.0);
          w.real(41, 2.5);
          w.real(42, 9.5);
          w.real(43, 2.5);
          w.pair(71, "     2");
          w.pair(72, "     2");
          w.real(44, 5.0);
          w.real(45, 0.5);
          w.pair(73, "     0");
          w.pair(74, "     0");
          // The same code comes twice with different values, so only their order tells the two
          // apart.
          w.real(46, 2.5);
          w.real(46, 1.5);
          break;
        case 2:
          common(w, "ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", i);
          w.pair(100, "AcDbDimensionObjectContextData");
          // The name carries the record number, so no two dimension records share one: *D2, *D7,
          // *D12.
          w.pair(2, "*D" + std::to_string(i));
          w.pair(293, "     1");
          w.real(10, d);
          w.real(20, 1.0);
          w.pair(294, "     0");
          w.real(140, 0.0);
          w.pair(298, "     0");
          w.pair(291, "     0");
          w.pair(70, "     0");
          w.pair(292, "     0");
          w.pair(71, "     0");
          w.pair(280, "     0");
          w.pair(295, "     0");
          w.pair(296, "     0");
          w.pair(297, "     0");
          w.pair(100, "AcDbAlignedDimensionObjectContextData");
          w.point(11, d, 0.5, 0.0);
          break;
        case 3:
          common(w, "ACDB_LEADEROBJECTCONTEXTDATA_CLASS", i);
          w.pair(70, "     3");
          // Three points under the same codes form a list, whose order is the order of the pairs.
          w.point(10, d, 10.0, 0.0);
          w.point(10, d + 2, 12.0, 0.0);
          w.point(10, d + 5, 12.0, 0.0);
          w.point(11, 1.0, 0.0, 0.0);
          w.pair(290, "     0");
          w.point(12, 0.0, 0.0, 0.0);
          w.point(13, 0.0, -0.09, 0.0);
          break;
        default:
          common(w, "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", i);
          // The braces nest three deep and close in reverse order: 305 ends the leader line, 303
          // the leader and 301 the context. Codes are reused between levels, so their meaning
          // depends on the open brace: 304 holds the note text at the outer level but opens a
          // leader line inside LEADER{.
          w.pair(300, "CONTEXT_DATA{");
          w.real(40, 1.0);
          w.point(10, d, 3.0, 0.0);
          w.real(41, 0.18);
          w.real(140, 0.18);
          w.real(145, 0.09);
          w.pair(174, "     1");
          w.pair(175, "     1");
          w.pair(176, "     0");
          w.pair(177, "     0");
          w.pair(290, "     1");
          w.pair(304, "Note " + std::to_string(i));
          w.point(11, 0.0, 0.0, 1.0);
          w.pair(340, "11");
          w.point(12, d, 3.0, 0.0);
          w.point(13, 1.0, 0.0, 0.0);
          w.pair(302, "LEADER{");
          w.pair(290, "     1");
          w.pair(291, "     1");
          w.point(10, d + 1, 3.0, 0.0);
          w.point(11, 1.0, 0.0, 0.0);
          w.pair(90, "     0");
          w.real(40, 0.36);
          w.pair(304, "LEADER_LINE{");
          w.point(10, d - 2, 1.0, 0.0);
          w.pair(91, "     0");
          w.pair(305, "}");
          w.pair(271, "     0");
          w.pair(303, "}");
          w.pair(301, "}");
          break;
      }
    }
    return w.finish();
  }();
  return section;
}

void run(benchmark::State& state) {
  const Section& section = context_section();
  uint64_t pairs = 0;
  uint64_t records = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    // Reader, context and document are new in each iteration, so no read starts from a used-up
    // reader or a filled document.
    korvidan::DxfCodeReader reader = korvidan::DxfCodeReader::text(section.bytes);
    korvidan::SectionContext context{reader};
    // The optional lets the document be destroyed at a chosen point, while the timer is paused,
    // instead of at the end of the loop body.
    std::optional<korvidan::Document> document(std::in_place);
    // Only the section read lies between the two counts, so allocations made in setting up the
    // reader and the document are left out.
    const uint64_t before = orvane::bench::allocations_so_far();
    const korvidan::Result<void> read = korvidan::read_objects_section(context, *document);
    allocations += orvane::bench::allocations_so_far() - before;
    if (!read) {
      state.SkipWithError(read.error().to_string().c_str());
      return;
    }
    // A read that succeeds but drops or merges records would make the figures look better than
    // they are, so the run stops unless there are exactly 50,000 objects. This also makes adding
    // kRecords below correct.
    if (document->objects.size() != static_cast<std::size_t>(kRecords)) {
      state.SkipWithError("the section did not give one object per record");
      return;
    }
    pairs += section.pairs;
    records += kRecords;
    // Freeing 50,000 objects is not part of the read, so its time is kept out.
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
  state.counters["pairs_per_second"] =
      benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
  state.counters["allocations_per_record"] =
      records ? static_cast<double>(allocations) / static_cast<double>(records) : 0;
}

// Registered first, so that it runs first: the first read of the process.
void BM_DxfContextDataSectionFirstRead(benchmark::State& state) {
  run(state);
}
void BM_DxfContextDataSection(benchmark::State& state) {
  run(state);
}

// The fixed count of one stops the library from choosing its own number of iterations, which would
// mix warm reads into the first-read figure.
BENCHMARK(BM_DxfContextDataSectionFirstRead)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfContextDataSection)->Unit(benchmark::kMillisecond);

}  // namespace
