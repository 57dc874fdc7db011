#include "korvidan/io/dwg/decompressor_ac18.h"

#include <algorithm>
#include <cstring>

namespace korvidan {

namespace {

// Decoder state over the compressed input and the output being produced. The output buffer is
// sized once to its limit and only the produced length `n` moves.
class Ac18Decoder {
 public:
  Ac18Decoder(std::span<const uint8_t> input, std::span<uint8_t> out, std::size_t limit)
      : in_(input), out_(out), limit_(limit) {}

  std::size_t run();

 private:
  bool at_end() const { return i_ >= in_.size(); }
  std::size_t length_extension();
  void literal(std::size_t count);
  void match(std::size_t length, std::size_t distance);

  std::span<const uint8_t> in_;
  std::span<uint8_t> out_;
  std::size_t limit_;
  std::size_t i_ = 0;  // input position
  std::size_t n_ = 0;  // bytes produced
};

// Each 0x00 byte adds 255; the first other byte adds its value and ends the extension.
std::size_t Ac18Decoder::length_extension() {
  std::size_t e = 0;
  while (i_ < in_.size() && in_[i_] == 0) {
    e += 255;
    ++i_;
  }
  if (i_ < in_.size()) e += in_[i_++];
  return e;
}

void Ac18Decoder::literal(std::size_t count) {
  const std::size_t n = std::min({count, in_.size() - i_, limit_ - n_});
  std::memcpy(out_.data() + n_, in_.data() + i_, n);
  i_ += n;
  n_ += n;
}

void Ac18Decoder::match(std::size_t length, std::size_t distance) {
  const std::size_t n = std::min(length, limit_ - n_);
  if (n_ == 0) {
    // Nothing to copy from yet: the bytes are zeros, also over what a destination held before.
    std::memset(out_.data(), 0, n);
    n_ += n;
    return;
  }
  const std::size_t source = distance > n_ ? 0 : n_ - distance;
  // A match that overlaps the bytes it writes repeats the last (n_ - source) bytes.
  copy_back_reference(out_.data(), n_, n_ - source, n);
  n_ += n;
}

std::size_t Ac18Decoder::run() {
  // A stream may start with a literal run (opcode 0x00..0x0F); the loop handles it like any other.
  while (!at_end() && n_ < limit_) {
    const uint8_t op = in_[i_++];
    if (op < 0x10) {
      literal(op == 0 ? 18 + length_extension() : op + 3u);
      continue;
    }
    if (op == 0x11) break;
    std::size_t length = 0;
    std::size_t distance = 0;
    unsigned literals = 0;
    if (op >= 0x40) {  // short match: one operand byte
      if (at_end()) break;
      const uint8_t b1 = in_[i_++];
      length = (op >> 4) - 1u;
      distance = 1u + ((op >> 2) & 0x03u) + (static_cast<std::size_t>(b1) << 2);
      literals = op & 3u;
    } else {
      if (op == 0x20) {
        length = 33 + length_extension();
      } else if (op > 0x20) {
        length = (op & 0x1Fu) + 2;
      } else if (op == 0x10 || op == 0x18) {
        length = 9 + length_extension();
      } else {
        length = (op & 0x07u) + 2;
      }
      if (in_.size() - i_ < 2) break;
      const uint8_t b1 = in_[i_];
      const uint8_t b2 = in_[i_ + 1];
      i_ += 2;
      const std::size_t offset = (b1 >> 2) + (static_cast<std::size_t>(b2) << 6);
      distance = op >= 0x20 ? 1 + offset : 0x4000u + (static_cast<std::size_t>(op & 0x08u) << 11) + offset;
      literals = b1 & 3u;
    }
    match(length, distance);
    literal(literals);
  }
  return n_;
}

}  // namespace

uint64_t ac18_expansion_bound(uint64_t input_size) {
  // Literals copy one byte per byte; the largest gain is a length extension, 255 per 0x00 byte.
  return input_size > UINT64_MAX / 256 ? UINT64_MAX : input_size * 256;
}

std::vector<uint8_t> decompress_ac18(std::span<const uint8_t> input, uint64_t expected_size) {
  std::vector<uint8_t> out;
  if (expected_size == 0 || input.empty()) return out;
  const uint64_t limit =
      std::min({expected_size, ac18_expansion_bound(input.size()), static_cast<uint64_t>(out.max_size())});
  out.resize(static_cast<std::size_t>(limit));
  Ac18Decoder decoder(input, out, static_cast<std::size_t>(limit));
  out.resize(decoder.run());
  return out;
}

std::size_t decompress_ac18_into(std::span<const uint8_t> input, std::span<uint8_t> destination) {
  if (destination.empty() || input.empty()) return 0;
  const auto limit =
      static_cast<std::size_t>(std::min<uint64_t>(destination.size(), ac18_expansion_bound(input.size())));
  Ac18Decoder decoder(input, destination, limit);
  return decoder.run();
}

void copy_back_reference(uint8_t* out, std::size_t to, std::size_t distance, std::size_t n) {
  const std::size_t from = to - distance;
  if (distance >= n) {
    std::memcpy(out + to, out + from, n);
    return;
  }
  // The bytes from `from` on repeat every `distance` bytes as far as they are written, so each run
  // may take as many of them as are written: twice as many as the run before.
  for (std::size_t done = 0; done < n;) {
    const std::size_t run = std::min(done + distance, n - done);
    std::memcpy(out + to + done, out + from, run);
    done += run;
  }
}

}  // namespace korvidan
