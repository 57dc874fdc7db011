// Raster decoding: a large PNG (4096 x 4096 RGBA, a gradient that compresses like a photograph would
// not, but is far from trivial), decoded bytes per second and the peak resident memory; and pictures
// whose headers declare far more work or memory than their bytes hold or than the decoder may take,
// each decoded once, with its time, peak memory and outcome. Run each of those rows in a fresh process
// (--benchmark_filter=BM_Declared/<row>) so that its first decode is the one measured.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "preview/raster/raster.h"
#include "testing/image_writers.h"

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

// ------------------------------------------------------------------- declared beyond their bytes

using orvane::testing::ImageBytes;
using orvane::testing::TiffLayout;
using orvane::testing::TiffStrile;

// `bytes` zeros, deflated a megabyte at a time (the zeros are never held whole).
ImageBytes deflated_zeros(uint64_t bytes) {
  z_stream z{};
  deflateInit(&z, 9);
  const std::vector<uint8_t> zeros(size_t{1} << 20, 0);
  ImageBytes out;
  std::vector<uint8_t> chunk(size_t{1} << 16);
  for (uint64_t left = bytes;;) {
    const uInt in = static_cast<uInt>(std::min<uint64_t>(left, zeros.size()));
    left -= in;
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = in;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      status = deflate(&z, flush);
      out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    } while (z.avail_out == 0);
    if (status == Z_STREAM_END) break;
  }
  deflateEnd(&z);
  return out;
}

ImageBytes read_seed(const char* name) {
  std::ifstream in(std::filesystem::path(ORVANE_RASTER_SEEDS) / name, std::ios::binary);
  return ImageBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The picture of one row, written to a temporary file once.
std::filesystem::path declared_picture(int row) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("orvane-bench-declared-" + std::to_string(row));
  if (std::filesystem::exists(path)) return path;
  ImageBytes file;
  switch (row) {
    case 0: {  // one row of 20000 pixels of 65535 samples in a deflated strip of a few zeros
      const ImageBytes strip = deflated_zeros(64);
      file = orvane::testing::tiff_file({20000, 1, 65535, 8, 1, 1, 1, 0, 0, true},
                                        {{static_cast<uint32_t>(strip.size()), strip}});
      break;
    }
    case 1: {  // 1000 planes of 32768 x 1024 sharing one deflated strip
      const ImageBytes strip = deflated_zeros(uint64_t{32768} * 1024);
      std::vector<TiffStrile> striles(1000, TiffStrile{static_cast<uint32_t>(strip.size()), {}, 0});
      striles[0] = TiffStrile{static_cast<uint32_t>(strip.size()), strip};
      file = orvane::testing::tiff_file({32768, 1024, 1000, 8, 2, 1, 1024}, striles);
      break;
    }
    case 2: {  // 4096 x 16 in one deflated tile 262144 rows tall
      const ImageBytes tile = deflated_zeros(uint64_t{4096} * 262144);
      file = orvane::testing::tiff_file({4096, 16, 1, 8, 1, 1, 0, 4096, 262144},
                                        {{static_cast<uint32_t>(tile.size()), tile}});
      break;
    }
    case 3:  // 8192 x 4096 grey, a DC scan and 1000 refinements of the same AC coefficients
      file = orvane::testing::progressive_jpeg_with_refinements(8192, 4096, 1000);
      break;
    case 4:  // the same picture with the most scans decoded: a DC scan and 99 refinements
      file = orvane::testing::progressive_jpeg_with_refinements(8192, 4096, 99);
      break;
    case 5:
      file = read_seed("raster-149-bytes-38MB");
      break;
    case 6:
      file = read_seed("raster-384-bytes-240MB");
      break;
    default:
      break;
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return path;
}

void BM_Declared(benchmark::State& state) {
  const std::filesystem::path path = declared_picture(static_cast<int>(state.range(0)));
  orvane::bench::reset_peak_memory();
  bool decoded = false;
  for (auto _ : state) {
    auto raster = orvane::preview::decode_raster_file(path);
    decoded = raster.has_value();
    if (!raster) state.SetLabel(raster.error().substr(0, 90));
    benchmark::DoNotOptimize(raster);
  }
  state.counters["peak_rss_MiB"] = orvane::bench::peak_memory_mib();
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.counters["decoded"] = decoded ? 1 : 0;
}
// 0 TIFF samples, 1 TIFF planes, 2 TIFF tall tile, 3 JPEG repeated scans, 4 JPEG at the scan cap,
// 5 and 6 arithmetic-coded JPEGs of 149 and 384 bytes that the raster fuzz target found, valid
// pictures of 3.5 and 20 million pixels: they decode, held by the decoder's limit alone.
BENCHMARK(BM_Declared)->DenseRange(0, 6)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
