// VBA and property-set streams: decompression throughput of a module-sized MS-OVBA container (aim:
// 300 MB/s of output on one core), and reading plus writing a property set of 10,000 strings (aim:
// under 10 ms).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "korvidan/compound_file/property_set.h"
#include "korvidan/compound_file/vba.h"

namespace {

// 1 MiB of output in chunks of a literal-heavy mix: per group of 8 tokens, six literals and two
// copy tokens, about as source text compresses.
std::vector<uint8_t> make_container(std::size_t chunks) {
  std::vector<uint8_t> out = {0x01};
  for (std::size_t c = 0; c < chunks; ++c) {
    std::vector<uint8_t> data;
    std::size_t produced = 0;
    unsigned letter = 0;
    while (produced < 4096) {
      // Past the first 16 bytes, bits 6 and 7 of each flag byte are copies of 6 bytes from 4 back.
      const bool copies = produced >= 16;
      data.push_back(copies ? 0xC0 : 0x00);
      for (int i = 0; i < 6; ++i) data.push_back(static_cast<uint8_t>('a' + letter++ % 26));
      produced += 6;
      for (int k = 0; k < 2; ++k) {
        if (!copies) {
          data.push_back('x');
          produced += 1;
          continue;
        }
        const int bits = std::max(4, static_cast<int>(std::bit_width(produced - 1)));
        const uint16_t token = static_cast<uint16_t>(((4 - 1) << (16 - bits)) | (6 - 3));
        data.push_back(static_cast<uint8_t>(token));
        data.push_back(static_cast<uint8_t>(token >> 8));
        produced += 6;
      }
    }
    const uint16_t header = static_cast<uint16_t>(0xB000 | (data.size() + 2 - 3));
    out.push_back(static_cast<uint8_t>(header));
    out.push_back(static_cast<uint8_t>(header >> 8));
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

void BM_OvbaDecompress(benchmark::State& state) {
  const std::vector<uint8_t> container = make_container(256);
  std::size_t out_bytes = 0;
  for (auto _ : state) {
    auto plain = korvidan::ovba_decompress(container);
    if (!plain) state.SkipWithError("container refused");
    out_bytes = plain ? plain->size() : 0;
    benchmark::DoNotOptimize(plain);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out_bytes));
}
BENCHMARK(BM_OvbaDecompress);

std::vector<uint8_t> make_property_set(int strings) {
  korvidan::ole_props::PropertySet set;
  korvidan::ole_props::PropertySection section;
  section.properties.push_back({1, {korvidan::ole_props::PropertyValue::I2{1252}}});
  for (int i = 0; i < strings; ++i) {
    section.properties.push_back({static_cast<uint32_t>(i + 2),
                                  {korvidan::ole_props::PropertyValue::CodePageString{
                                      "Property value " + std::to_string(i), "", {}, 1252, 1252}}});
  }
  set.sections.push_back(std::move(section));
  return korvidan::ole_props::write_property_set(set);
}

void BM_PropertySetReadWrite10000Strings(benchmark::State& state) {
  const std::vector<uint8_t> stream = make_property_set(10000);
  for (auto _ : state) {
    auto set = korvidan::ole_props::read_property_set(stream);
    if (!set) state.SkipWithError("set refused");
    auto bytes = korvidan::ole_props::write_property_set(*set);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_PropertySetReadWrite10000Strings)->Unit(benchmark::kMillisecond);

}  // namespace
