// Decoding a large PNG (4096 x 4096 RGBA, a gradient that compresses like a photograph would not,
// but is far from trivial): decoded bytes per second and the peak resident memory.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "preview/raster/raster.h"

namespace {

constexpr uint32_t kSide = 4096;

void put_be32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void put_chunk(std::string& out, const char* kind, const std::string& payload) {
  put_be32(out, static_cast<uint32_t>(payload.size()));
  const std::string body = std::string(kind, 4) + payload;
  out += body;
  put_be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::filesystem::path large_png() {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "orvane-bench-4096.png";
  if (std::filesystem::exists(path)) return path;
  std::vector<uint8_t> raw;
  raw.reserve(size_t{kSide} * (kSide * 4 + 1));
  for (uint32_t y = 0; y < kSide; ++y) {
    raw.push_back(0);  // no filter
    for (uint32_t x = 0; x < kSide; ++x) {
      raw.push_back(static_cast<uint8_t>(x));
      raw.push_back(static_cast<uint8_t>(y));
      raw.push_back(static_cast<uint8_t>((x * 7 + y * 13) ^ (x >> 3)));
      raw.push_back(255);
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6);
  packed.resize(packed_size);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put_be32(ihdr, kSide);
  put_be32(ihdr, kSide);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  put_chunk(png, "IHDR", ihdr);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", "");
  std::ofstream(path, std::ios::binary) << png;
  return path;
}

void BM_DecodeLargePng(benchmark::State& state) {
  const std::filesystem::path path = large_png();
  orvane::bench::reset_peak_memory();
  for (auto _ : state) {
    auto raster = orvane::preview::decode_raster_file(path);
    if (!raster) state.SkipWithError(raster.error().c_str());
    benchmark::DoNotOptimize(raster);
  }
  state.SetBytesProcessed(static_cast<int64_t>(kSide) * kSide * 4 * state.iterations());
  state.counters["peak_rss_MiB"] = orvane::bench::peak_memory_mib();
  state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DecodeLargePng)->Unit(benchmark::kMillisecond);

}  // namespace
