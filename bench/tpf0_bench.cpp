// Reading and writing a legacy component stream ("TPF0") of 64 MiB with one million elements: a
// root with 47,619 child components of ten properties each, one of them binary data. Throughput in
// bytes of the stream per second, and the peak resident memory of the process against the stream's
// size (the stream itself included while reading). Then what a legacy state's load adds to the read:
// the check that what the control keeps fits the stream limits, on a root of 499,999 properties of
// its own, the most a stream's elements allow, none of them one of the control's.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/peak_memory.h"
#include "control/component_stream.h"
#include "control/legacy_values.h"

namespace {

using orvane::control::ComponentStreamError;
using orvane::control::EncodedValue;
using orvane::control::kComponentStreamLimits;
using orvane::control::StreamComponent;

constexpr size_t kChildren = 47'619;  // with the root: 1 + 47,619 x (1 + 10 x 2) = 1,000,000 elements

// The stream's bytes, written directly: building a tree first would leave the allocator full of
// freed pieces that the timed reads would then pay for.
std::vector<uint8_t> MillionElementStream() {
  using namespace orvane::control;
  std::vector<uint8_t> out;
  out.reserve(kComponentStreamLimits.max_size);
  const auto bytes = [&](const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
  };
  const auto short_string = [&](std::string_view text) {
    out.push_back(static_cast<uint8_t>(text.size()));
    bytes(text.data(), text.size());
  };
  const auto property = [&](std::string_view name, const EncodedValue& value) {
    short_string(name);
    bytes(value.data(), value.size());
  };
  bytes("TPF0", 4);
  short_string("TOrvaneTqX");
  short_string("Viewer1");
  out.push_back(0);  // no properties of its own
  // Each child takes its share of 64 MiB, a little less so the stream stays within the size limit.
  const size_t share = (kComponentStreamLimits.max_size - 64) / kChildren;
  for (size_t i = 0; i < kChildren; ++i) {
    const size_t child_start = out.size();
    short_string("TShape");
    short_string("Shape" + std::to_string(i));
    property("Left", EncodeIntegerValue(static_cast<int64_t>(i % 1000)));
    property("Top", EncodeIntegerValue(static_cast<int64_t>(i / 1000)));
    property("Width", EncodeIntegerValue(120));
    property("Height", EncodeIntegerValue(80000));
    property("Visible", EncodeBooleanValue(i % 2 == 0));
    property("Brush.Color", EncodeIdentifierValue("clWindow"));
    property("Pen.Width", EncodeExtendedValue(0.25 * static_cast<double>(i % 7)));
    property("Hint", EncodeWideStringValue(u"shape"));
    property("Tag", EncodeIntegerValue(static_cast<int64_t>(i) << 20));
    // Binary data fills the share: tag, length, bytes, then the two end bytes of the child.
    const size_t used = out.size() - child_start + 1 + 4 + 1 + 4 + 2;
    const uint32_t length = static_cast<uint32_t>(share - used);
    short_string("Data");
    out.push_back(10);
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(length >> (8 * b)));
    out.insert(out.end(), length, static_cast<uint8_t>(i));
    out.push_back(0);  // end of the properties
    out.push_back(0);  // no children
  }
  out.push_back(0);  // end of the root's children
  return out;
}

StreamComponent MillionElements() {
  const std::vector<uint8_t> bytes = MillionElementStream();
  StreamComponent root;
  ComponentStreamError error;
  orvane::control::ParseComponentStream(bytes.data(), bytes.size(), root, error, kComponentStreamLimits);
  return root;
}

void Report(benchmark::State& state, size_t stream_bytes) {
  const double stream_mib = static_cast<double>(stream_bytes) / (1024.0 * 1024.0);
  const double peak = orvane::bench::peak_memory_mib();
  state.SetBytesProcessed(static_cast<int64_t>(stream_bytes) * state.iterations());
  state.counters["stream_MiB"] = stream_mib;
  state.counters["peak_rss_MiB"] = peak;
  state.counters["peak_per_stream"] = peak / stream_mib;
}

void BM_ParseTpf0FromMemory(benchmark::State& state) {
  const std::vector<uint8_t> bytes = MillionElementStream();
  if (bytes.empty()) state.SkipWithError("the stream could not be written");
  orvane::bench::reset_peak_memory();
  for (auto _ : state) {
    StreamComponent root;
    ComponentStreamError error;
    if (!orvane::control::ParseComponentStream(bytes.data(), bytes.size(), root, error,
                                               kComponentStreamLimits)) {
      state.SkipWithError(error.message.c_str());
    }
    benchmark::DoNotOptimize(root);
  }
  Report(state, bytes.size());
}
BENCHMARK(BM_ParseTpf0FromMemory)->Unit(benchmark::kMillisecond);

struct Source {
  const std::vector<uint8_t>* bytes;
  size_t position = 0;
  static bool Read(void* user, uint8_t* buffer, uint32_t wanted, uint32_t* delivered) {
    auto* self = static_cast<Source*>(user);
    const size_t n = std::min<size_t>(wanted, self->bytes->size() - self->position);
    std::memcpy(buffer, self->bytes->data() + self->position, n);
    self->position += n;
    *delivered = static_cast<uint32_t>(n);
    return true;
  }
};

void BM_ReadTpf0ThroughCallback(benchmark::State& state) {
  const std::vector<uint8_t> bytes = MillionElementStream();
  orvane::bench::reset_peak_memory();
  for (auto _ : state) {
    Source source{&bytes};
    StreamComponent root;
    uint32_t consumed = 0;
    ComponentStreamError error;
    if (!orvane::control::ReadComponentStream(&Source::Read, &source, root, consumed, error,
                                              kComponentStreamLimits)) {
      state.SkipWithError(error.message.c_str());
    }
    benchmark::DoNotOptimize(root);
    state.PauseTiming();
    root = StreamComponent{};
    state.ResumeTiming();
  }
  Report(state, bytes.size());
}
BENCHMARK(BM_ReadTpf0ThroughCallback)->Unit(benchmark::kMillisecond);

void BM_WriteTpf0(benchmark::State& state) {
  const StreamComponent root = MillionElements();
  size_t written = 0;
  orvane::bench::reset_peak_memory();
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    ComponentStreamError error;
    if (!orvane::control::WriteComponentStream(root, bytes, error, kComponentStreamLimits)) {
      state.SkipWithError(error.message.c_str());
    }
    written = bytes.size();
    benchmark::DoNotOptimize(bytes);
  }
  Report(state, written);
}
BENCHMARK(BM_WriteTpf0)->Unit(benchmark::kMillisecond);

void BM_LegacyStateFits(benchmark::State& state) {
  // The root and two elements a property.
  StreamComponent root;
  root.class_name = "TOrvaneTqX";
  root.object_name = "Viewer1";
  for (int i = 0; i < 499'999; ++i)
    root.properties.push_back({"Tag" + std::to_string(i), orvane::control::EncodeIntegerValue(i)});
  std::vector<uint8_t> bytes;
  ComponentStreamError error;
  if (!orvane::control::WriteComponentStream(root, bytes, error, kComponentStreamLimits))
    state.SkipWithError(error.message.c_str());
  for (auto _ : state) {
    if (!orvane::control::LegacyStateFits(root, bytes.size(), 1'000'000, kComponentStreamLimits))
      state.SkipWithError("the root does not fit");
  }
  state.counters["properties"] = static_cast<double>(root.properties.size());
}
BENCHMARK(BM_LegacyStateFits)->Unit(benchmark::kMillisecond);

}  // namespace
