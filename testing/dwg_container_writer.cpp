#include "testing/dwg_container_writer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

#include "korvidan/io/dwg/dwg_reader/file_header.h"

namespace orvane::testing {

namespace {

void put_u16(std::vector<uint8_t>& out, uint64_t at, uint16_t v) {
  for (unsigned i = 0; i < 2; ++i) out.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
void put_u32(std::vector<uint8_t>& out, uint64_t at, uint32_t v) {
  for (unsigned i = 0; i < 4; ++i) out.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
void put_u64(std::vector<uint8_t>& out, uint64_t at, uint64_t v) {
  for (unsigned i = 0; i < 8; ++i) out.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
void append_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (unsigned i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void append_u64(std::vector<uint8_t>& out, uint64_t v) {
  for (unsigned i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
void push(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
  for (const uint8_t b : bytes) out.push_back(b);
}

// The common header bytes before 0x80: version code, maintenance release and code page.
std::vector<uint8_t> file_prefix(const std::string& version_code, uint16_t code_page) {
  std::vector<uint8_t> out(0x80, 0);
  std::copy(version_code.begin(), version_code.end(), out.begin());
  put_u16(out, 0x13, code_page);
  return out;
}

// Source order of an AC21 literal piece: destination byte i comes from source byte kPiece[n][i].
// Written out here from the format's table so that fixtures do not depend on the decoder's copy.
const std::array<const char*, 32> kPieceRows = {
    "",
    "0",
    "1 0",
    "2 1 0",
    "0-3",
    "4 0-3",
    "5 1-4 0",
    "6 5 1-4 0",
    "0-7",
    "8 0-7",
    "9 1-8 0",
    "10 9 1-8 0",
    "8-11 0-7",
    "12 8-11 0-7",
    "13 9-12 1-8 0",
    "14 13 9-12 1-8 0",
    "8-15 0-7",
    "9-16 8 0-7",
    "17 9-16 1-8 0",
    "18 17 16 8-15 0-7",
    "16-19 8-15 0-7",
    "20 16-19 8-15 0-7",
    "21 20 16-19 8-15 0-7",
    "22 21 20 16-19 8-15 0-7",
    "16-23 8-15 0-7",
    "17-24 16 8-15 0-7",
    "25 17-24 16 8-15 0-7",
    "26 25 17-24 16 8-15 0-7",
    "24-27 16-23 8-15 0-7",
    "28 24-27 16-23 8-15 0-7",
    "29 28 24-27 16-23 8-15 0-7",
    "30 26-29 18-25 10-17 2-9 1 0",
};

std::vector<unsigned> piece_order(unsigned n) {
  std::vector<unsigned> order;
  const std::string row = kPieceRows[n];
  std::size_t i = 0;
  while (i < row.size()) {
    std::size_t j = row.find(' ', i);
    if (j == std::string::npos) j = row.size();
    const std::string item = row.substr(i, j - i);
    const std::size_t dash = item.find('-');
    if (dash == std::string::npos) {
      order.push_back(static_cast<unsigned>(std::stoul(item)));
    } else {
      for (unsigned v = static_cast<unsigned>(std::stoul(item.substr(0, dash)));
           v <= static_cast<unsigned>(std::stoul(item.substr(dash + 1))); ++v) {
        order.push_back(v);
      }
    }
    i = j + 1;
  }
  return order;
}

// The literal bytes in stored order, so that the decoder's shuffled copy gives `data` back.
std::vector<uint8_t> shuffle_literal(std::span<const uint8_t> data) {
  std::vector<uint8_t> out(data.size());
  std::size_t g = 0;
  for (; data.size() - g >= 32; g += 32) {
    for (unsigned k = 0; k < 4; ++k) std::copy_n(data.begin() + g + 8 * k, 8, out.begin() + g + 24 - 8 * k);
  }
  const auto n = static_cast<unsigned>(data.size() - g);
  const std::vector<unsigned> order = piece_order(n);
  for (unsigned i = 0; i < n; ++i) out[g + order[i]] = data[g + i];
  return out;
}

// One AC21 system page (k = 239): its bytes in the page area and its compressed size.
struct SystemPage {
  std::vector<uint8_t> encoded;
  uint64_t compressed_size = 0;
};

uint64_t aligned_size(uint64_t n) {
  return (n + 7) & ~uint64_t{7};
}
uint64_t ceil_div(uint64_t a, uint64_t b) {
  return (a + b - 1) / b;
}

SystemPage ac21_system_page(std::span<const uint8_t> data, bool compressed, uint64_t factor, bool compact) {
  SystemPage page;
  const std::vector<uint8_t> stream = !compressed ? std::vector<uint8_t>(data.begin(), data.end())
                                      : compact   ? ac21_compressed_stream(data)
                                                  : ac21_literal_stream(data);
  page.compressed_size = stream.size();
  const uint64_t padded = aligned_size(stream.size()) * factor;
  page.encoded = rs_interleave(stream, ceil_div(padded, 239), 239);
  return page;
}

void append_utf16(std::vector<uint8_t>& out, const std::string& ascii) {
  for (const char c : ascii) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
  }
}

// The end sentinel of the R13-R2000 file header.
constexpr std::array<uint8_t, 16> kFileHeaderSentinel = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                                         0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
// The file header's CRC is XORed with this value when it has six locator records.
constexpr uint16_t kSixRecordCrcMask = 0x8461;

uint32_t get_u32(std::span<const uint8_t> in, uint64_t at) {
  uint32_t v = 0;
  for (unsigned i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[at + i]) << (8 * i);
  return v;
}

// The 20-byte header of a system page with its checksum: over the header with the checksum taken
// as zero, then over the data.
void append_system_page(std::vector<uint8_t>& out, uint32_t type, uint32_t decompressed_size,
                        std::span<const uint8_t> stream) {
  std::vector<uint8_t> header;
  append_u32(header, type);
  append_u32(header, decompressed_size);
  append_u32(header, static_cast<uint32_t>(stream.size()));
  append_u32(header, 2);
  append_u32(header, 0);
  put_u32(header, 16, ac18_checksum(ac18_checksum(0, header), stream));
  append(out, header);
  append(out, stream);
}

// Greedy matching over a table of the last position of 4-byte prefixes: for each position from the
// start where `may_match(i)` allows one, the longest run of at least `min_match` bytes that repeats
// the bytes at the last position of the same prefix, no more than `max_distance` back, goes to
// `on_match(i, from, length)`, and the search goes on after it. The bytes between matches are the
// caller's literals. Positions inside a match enter the table sparsely, so that long runs stay cheap.
template <class MayMatch, class OnMatch>
void for_each_greedy_match(std::span<const uint8_t> data, uint64_t min_match, uint64_t max_distance,
                           MayMatch&& may_match, OnMatch&& on_match) {
  const uint64_t n = data.size();
  std::vector<int64_t> last(1 << 16, -1);
  const auto key = [&](uint64_t i) {
    const uint32_t v =
        data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) | (static_cast<uint32_t>(data[i + 3]) << 24);
    return (v * 2654435761u) >> 16;
  };
  uint64_t i = 0;
  while (i + 4 <= n) {
    const uint32_t k = key(i);
    const int64_t candidate = last[k];
    last[k] = static_cast<int64_t>(i);
    uint64_t length = 0;
    if (candidate >= 0 && i - static_cast<uint64_t>(candidate) <= max_distance && may_match(i)) {
      const auto from = static_cast<uint64_t>(candidate);
      while (i + length < n && data[from + length] == data[i + length]) ++length;
    }
    if (length < min_match) {
      ++i;
      continue;
    }
    on_match(i, static_cast<uint64_t>(candidate), length);
    for (uint64_t j = i + 1; j < i + length && j + 4 <= n; j += 1 + (length > 64 ? length / 64 : 0)) {
      last[key(j)] = static_cast<int64_t>(j);
    }
    i += length;
  }
}

}  // namespace

uint16_t crc16(uint16_t seed, std::span<const uint8_t> bytes) {
  uint32_t crc = seed;
  for (const uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001u : crc >> 1;
  }
  return static_cast<uint16_t>(crc);
}

uint32_t crc32(std::span<const uint8_t> bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

uint32_t ac18_checksum(uint32_t seed, std::span<const uint8_t> bytes) {
  // Reduced once per byte: slower than the reader's chunked sums, with the same result.
  uint32_t sum1 = seed & 0xFFFF;
  uint32_t sum2 = seed >> 16;
  for (const uint8_t b : bytes) {
    sum1 = (sum1 + b) % 0xFFF1;
    sum2 = (sum2 + sum1) % 0xFFF1;
  }
  return (sum2 << 16) | sum1;
}

std::vector<uint8_t> ac18_literal_stream(std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  if (data.empty()) {
    out.push_back(0x11);
    return out;
  }
  std::vector<uint8_t> run(data.begin(), data.end());
  if (run.size() < 4) run.resize(4, 0);
  if (run.size() <= 18) {
    out.push_back(static_cast<uint8_t>(run.size() - 3));
  } else {
    // 0x00 and a length extension: each 0x00 adds 255, the closing byte (1..255) its value.
    const uint64_t extension = run.size() - 18;
    const uint64_t zeros = (extension - 1) / 255;
    out.push_back(0x00);
    out.insert(out.end(), zeros, 0x00);
    out.push_back(static_cast<uint8_t>(extension - 255 * zeros));
  }
  append(out, run);
  out.push_back(0x11);
  return out;
}

std::vector<uint8_t> ac18_repeat_stream(std::span<const uint8_t> data, uint64_t period) {
  // A literal run takes at least 4 bytes, a back-reference of the 0x20 form at least 34.
  constexpr uint64_t kMinLiteral = 4;
  constexpr uint64_t kMinMatch = 34;
  std::vector<uint8_t> out;
  const auto length_extension = [&](uint64_t extension) {
    const uint64_t zeros = (extension - 1) / 255;  // each 0x00 adds 255, the closing byte its value
    out.insert(out.end(), zeros, 0x00);
    out.push_back(static_cast<uint8_t>(extension - 255 * zeros));
  };
  const auto literal = [&](std::span<const uint8_t> run) {
    std::vector<uint8_t> bytes(run.begin(), run.end());
    if (bytes.size() < kMinLiteral) bytes.resize(kMinLiteral, 0);  // only ever the last run
    if (bytes.size() <= 18) {
      out.push_back(static_cast<uint8_t>(bytes.size() - 3));
    } else {
      out.push_back(0x00);
      length_extension(bytes.size() - 18);
    }
    append(out, bytes);
  };
  const uint64_t n = data.size();
  uint64_t literal_start = 0;
  uint64_t i = period;
  while (i < n) {
    uint64_t run = 0;
    while (i + run < n && data[i + run] == data[i + run - period]) ++run;
    if (run >= kMinMatch && (i == literal_start || i - literal_start >= kMinLiteral)) {
      if (i > literal_start) literal(data.subspan(literal_start, i - literal_start));
      out.push_back(0x20);
      length_extension(run - 33);
      const uint64_t offset = period - 1;
      out.push_back(static_cast<uint8_t>((offset & 0x3F) << 2));  // no literal bytes follow
      out.push_back(static_cast<uint8_t>(offset >> 6));
      i += run;
      literal_start = i;
    } else {
      i += std::max<uint64_t>(run, 1);
    }
  }
  if (literal_start < n) literal(data.subspan(literal_start));
  out.push_back(0x11);
  return out;
}

std::vector<uint8_t> ac18_compressed_stream(std::span<const uint8_t> data) {
  // Greedy matching (for_each_greedy_match). A match of 3 to 33 bytes is the opcode 0x20 +
  // length - 2, a longer one 0x20 and a length extension; both take the distance less one in two
  // bytes, whose low two bits count the literal bytes after the match (up to 3). A longer literal
  // stretch is a literal run of its own (at least 4 bytes), and so are the stream's first bytes.
  constexpr uint64_t kMinMatch = 4;
  constexpr uint64_t kMaxDistance = 0x4000;
  std::vector<uint8_t> out;
  const uint64_t n = data.size();
  const auto length_extension = [&](uint64_t extension) {
    const uint64_t zeros = (extension - 1) / 255;  // each 0x00 adds 255, the closing byte its value
    out.insert(out.end(), zeros, 0x00);
    out.push_back(static_cast<uint8_t>(extension - 255 * zeros));
  };
  std::optional<std::size_t> open_match;  // the byte that counts the literals after the last match
  uint64_t literal_start = 0;
  const auto flush_literals = [&](uint64_t end) {
    const uint64_t count = end - literal_start;
    const std::span<const uint8_t> bytes = data.subspan(literal_start, count);
    literal_start = end;
    if (count == 0) return;
    if (open_match && count < 4) {
      out[*open_match] = static_cast<uint8_t>(out[*open_match] | count);
      append(out, bytes);
      return;
    }
    std::vector<uint8_t> run(bytes.begin(), bytes.end());
    if (run.size() < 4) run.resize(4, 0);  // only a stream of fewer than 4 bytes
    if (run.size() <= 18) {
      out.push_back(static_cast<uint8_t>(run.size() - 3));
    } else {
      out.push_back(0x00);
      length_extension(run.size() - 18);
    }
    append(out, run);
  };
  // The stream opens with a literal run of at least 4 bytes.
  const auto may_match = [&](uint64_t i) { return open_match || i >= 4; };
  const auto emit_match = [&](uint64_t i, uint64_t from, uint64_t length) {
    flush_literals(i);
    const uint64_t offset = i - from - 1;
    if (length <= 33) {
      out.push_back(static_cast<uint8_t>(0x20 + length - 2));
    } else {
      out.push_back(0x20);
      length_extension(length - 33);
    }
    out.push_back(static_cast<uint8_t>((offset & 0x3F) << 2));
    out.push_back(static_cast<uint8_t>(offset >> 6));
    open_match = out.size() - 2;
    literal_start = i + length;
  };
  for_each_greedy_match(data, kMinMatch, kMaxDistance, may_match, emit_match);
  flush_literals(n);
  out.push_back(0x11);
  return out;
}

std::vector<uint8_t> ac21_repeat_stream(std::span<const uint8_t> pattern, uint64_t size) {
  std::vector<uint8_t> out = ac21_literal_stream(pattern);
  const uint64_t distance = pattern.size() - 1;
  for (uint64_t done = pattern.size(); done < size;) {
    // 0x28 | a, the distance, then the length 0x100 + a + 8 * b3 + 2048 * (b4 >> 3), with no
    // literals after it. A step leaves either nothing or at least 0x100 bytes for the next.
    uint64_t length = std::min<uint64_t>(size - done, 65791);
    if (size - done - length != 0 && size - done - length < 0x100) length -= 0x100;
    const uint64_t r = length - 0x100;
    out.push_back(static_cast<uint8_t>(0x28 | (r & 7)));
    out.push_back(static_cast<uint8_t>(distance));
    out.push_back(static_cast<uint8_t>(distance >> 8));
    out.push_back(static_cast<uint8_t>((r % 2048) >> 3));
    out.push_back(static_cast<uint8_t>((r / 2048) << 3));
    done += length;
  }
  return out;
}

std::vector<uint8_t> ac21_compressed_stream(std::span<const uint8_t> data) {
  // Greedy matching (for_each_greedy_match; the first byte is never matched, so the stream opens
  // with a literal run). A match of fewer than 256 bytes is the opcode 0x20 | (length & 7) with its
  // distance in two bytes and the rest of its length in the high bits of the third; a longer one
  // takes 0x28 | a and four bytes, up to 65,791 bytes a time. The low three bits of a match's last
  // byte count the literal bytes after it (up to 7); a longer literal stretch follows a match as a
  // literal run of its own, and the first bytes of the stream are always one.
  constexpr uint64_t kMinMatch = 6;
  constexpr uint64_t kMaxDistance = 65535;
  std::vector<uint8_t> out;
  const uint64_t n = data.size();
  if (n == 0) return out;
  std::optional<std::size_t> open_match;  // where the last match's literal count goes
  uint64_t literal_start = 0;
  const auto flush_literals = [&](uint64_t end) {
    const uint64_t count = end - literal_start;
    const std::span<const uint8_t> bytes = data.subspan(literal_start, count);
    literal_start = end;
    if (count == 0) return;
    if (!open_match) {
      append(out, ac21_literal_stream(bytes));  // the stream's first run
      return;
    }
    if (count < 8) {
      out[*open_match] = static_cast<uint8_t>(out[*open_match] | count);
      append(out, shuffle_literal(bytes));
      return;
    }
    if (count < 0x17) {
      out.push_back(static_cast<uint8_t>(count - 8));
    } else {
      out.push_back(0x0F);
      uint64_t rest = count - 0x17;
      if (rest < 0xFF) {
        out.push_back(static_cast<uint8_t>(rest));
      } else {
        out.push_back(0xFF);
        rest -= 0xFF;
        while (rest >= 0xFFFF) {
          push(out, {0xFF, 0xFF});
          rest -= 0xFFFF;
        }
        push(out, {static_cast<uint8_t>(rest), static_cast<uint8_t>(rest >> 8)});
      }
    }
    append(out, shuffle_literal(bytes));
  };
  const auto may_match = [](uint64_t i) { return i > 0; };
  const auto emit_match = [&](uint64_t i, uint64_t from, uint64_t length) {
    flush_literals(i);
    const uint64_t distance = i - from;
    for (uint64_t left = length; left > 0;) {
      const uint64_t step = std::min<uint64_t>(left, 65791);
      if (step < 0x100) {
        push(out, {static_cast<uint8_t>(0x20 | (step & 7)), static_cast<uint8_t>(distance),
                   static_cast<uint8_t>(distance >> 8), static_cast<uint8_t>(step & 0xF8)});
      } else {
        const uint64_t r = step - 0x100;
        push(out, {static_cast<uint8_t>(0x28 | (r & 7)), static_cast<uint8_t>(distance - 1),
                   static_cast<uint8_t>((distance - 1) >> 8), static_cast<uint8_t>((r % 2048) >> 3),
                   static_cast<uint8_t>((r / 2048) << 3)});
      }
      open_match = out.size() - 1;
      left -= step;
    }
    literal_start = i + length;
  };
  for_each_greedy_match(data, kMinMatch, kMaxDistance, may_match, emit_match);
  flush_literals(n);
  return out;
}

std::vector<uint8_t> ac21_literal_stream(std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  const uint64_t n = data.size();
  if (n == 0) return out;
  if (n < 8) {
    // 0x2X carries a first run of 1 to 7 bytes in the low bits of its third byte after it.
    push(out, {0x20, 0x00, 0x00, static_cast<uint8_t>(n)});
  } else if (n < 0x17) {
    out.push_back(static_cast<uint8_t>(n - 8));
  } else if (n - 0x17 < 0xFF) {
    push(out, {0x0F, static_cast<uint8_t>(n - 0x17)});
  } else {
    push(out, {0x0F, 0xFF});
    uint64_t rest = n - 0x17 - 0xFF;
    while (rest >= 0xFFFF) {
      push(out, {0xFF, 0xFF});
      rest -= 0xFFFF;
    }
    push(out, {static_cast<uint8_t>(rest), static_cast<uint8_t>(rest >> 8)});
  }
  append(out, shuffle_literal(data));
  return out;
}

namespace {

// The parity of one Reed-Solomon codeword, computed apart from the reader: the codeword read from
// its last byte to its first must be a multiple of the product of (y - a^-i), i = 1 .. parity, over
// GF(2^8) on `field_polynomial`. That is the codeword whose polynomial, byte t the coefficient of
// x^t, vanishes at a^1 .. a^parity. The data bytes are the high coefficients of the reversed word,
// so the parity is the remainder of their division by the product, its coefficient of y^d going to
// byte 254 - d.
struct ParityEncoder {
  std::array<uint8_t, 256> exp_{};
  std::array<uint8_t, 256> log_{};
  std::vector<uint8_t> generator;  // low coefficients first; the leading 1 left out

  ParityEncoder(unsigned field_polynomial, unsigned parity) {
    unsigned x = 1;
    for (unsigned i = 0; i < 255; ++i) {
      exp_[i] = static_cast<uint8_t>(x);
      log_[x] = static_cast<uint8_t>(i);
      x = (x << 1) ^ ((x & 0x80) ? field_polynomial : 0);
    }
    std::vector<uint8_t> product = {1};  // low coefficients first, leading one included
    for (unsigned i = 1; i <= parity; ++i) {
      const uint8_t root = exp_[(255 - i) % 255];
      std::vector<uint8_t> next(product.size() + 1, 0);
      for (std::size_t d = 0; d < product.size(); ++d) {
        next[d + 1] ^= product[d];
        next[d] ^= mul(product[d], root);
      }
      product = std::move(next);
    }
    generator.assign(product.begin(), product.end() - 1);
  }
  uint8_t mul(uint8_t a, uint8_t b) const { return a == 0 || b == 0 ? 0 : exp_[(log_[a] + log_[b]) % 255]; }
  // data: the k data bytes of a codeword in file order; returns bytes k .. 254.
  std::vector<uint8_t> parity_of(std::span<const uint8_t> data) const {
    const std::size_t n = generator.size();
    std::vector<uint8_t> remainder(n, 0);  // coefficient of y^d at d
    for (const uint8_t byte : data) {
      const uint8_t feedback = byte ^ remainder[n - 1];
      for (std::size_t d = n - 1; d > 0; --d) remainder[d] = remainder[d - 1] ^ mul(feedback, generator[d]);
      remainder[0] = mul(feedback, generator[0]);
    }
    std::vector<uint8_t> parity(n);
    for (std::size_t d = 0; d < n; ++d) parity[n - 1 - d] = remainder[d];
    return parity;
  }
};

}  // namespace

std::vector<uint8_t> rs_interleave(std::span<const uint8_t> data, uint64_t codeword_count, uint64_t k) {
  static const ParityEncoder system_code(0x169, 16);
  static const ParityEncoder data_code(0x11D, 4);
  const ParityEncoder* code = k == 239 ? &system_code : k == 251 ? &data_code : nullptr;
  std::vector<uint8_t> out(codeword_count * 255, 0);
  std::vector<uint8_t> word(k);
  for (uint64_t j = 0; j < codeword_count; ++j) {
    for (uint64_t t = 0; t < k; ++t) {
      const uint64_t at = j * k + t;
      word[t] = at < data.size() ? data[at] : 0;
      out[j + t * codeword_count] = word[t];
    }
    if (!code) continue;
    const std::vector<uint8_t> parity = code->parity_of(word);
    for (uint64_t t = k; t < 255; ++t) out[j + t * codeword_count] = parity[t - k];
  }
  return out;
}

LocatorFile write_locator_file(const LocatorFileContents& contents) {
  constexpr uint64_t kRecords = 6;
  constexpr uint64_t kRecordsEnd = 0x19 + 9 * kRecords;
  std::vector<uint8_t> out(kRecordsEnd + 2 + kFileHeaderSentinel.size(), 0);
  std::copy(kFileHeaderSentinel.begin(), kFileHeaderSentinel.end(), out.begin() + kRecordsEnd + 2);
  std::copy(contents.version_code.begin(), contents.version_code.end(), out.begin());
  out[0x0B] = contents.maintenance_version;
  put_u16(out, 0x13, contents.code_page);
  put_u32(out, 0x15, static_cast<uint32_t>(kRecords));
  struct Placed {
    uint8_t number;
    const std::vector<uint8_t>* bytes;
  };
  std::vector<Placed> order = {{0, &contents.header},
                               {1, &contents.classes},
                               {3, &contents.obj_free_space},
                               {4, &contents.template_data}};
  if (!contents.aux_header_last) order.push_back({5, &contents.aux_header});
  std::array<std::pair<uint64_t, uint64_t>, kRecords> located{};
  for (const Placed& p : order) {
    located[p.number] = {out.size(), p.bytes->size()};
    append(out, *p.bytes);
  }
  LocatorFile file;
  file.objects_offset = out.size();
  append(out, contents.objects);
  located[2] = {out.size(), contents.handles.size()};
  append(out, contents.handles);
  if (contents.aux_header_last) {
    located[5] = {out.size(), contents.aux_header.size()};
    append(out, contents.aux_header);
  }
  for (uint64_t i = 0; i < kRecords; ++i) {
    const uint64_t at = 0x19 + 9 * i;
    out[at] = static_cast<uint8_t>(i);
    put_u32(out, at + 1, static_cast<uint32_t>(located[i].first));
    put_u32(out, at + 5, static_cast<uint32_t>(located[i].second));
  }
  put_u16(
      out, kRecordsEnd,
      static_cast<uint16_t>(crc16(0, std::span<const uint8_t>(out).first(kRecordsEnd)) ^ kSixRecordCrcMask));
  file.bytes = std::move(out);
  return file;
}

PagedFile write_paged_file(const PagedFileContents& contents) {
  std::vector<PagedRawSection> sections;
  for (const PagedSection& section : contents.sections) {
    PagedRawSection& raw = sections.emplace_back();
    raw.name = section.name;
    raw.size = section.bytes.size();
    raw.page_size = section.page_size;
    raw.compressed = section.compressed;
    for (uint64_t start = 0; start < section.bytes.size(); start += section.page_size) {
      const uint64_t n = std::min<uint64_t>(section.page_size, section.bytes.size() - start);
      const std::span<const uint8_t> chunk(section.bytes.data() + start, n);
      raw.pages.push_back(!section.compressed       ? std::vector<uint8_t>(chunk.begin(), chunk.end())
                          : section.back_references ? ac18_compressed_stream(chunk)
                                                    : ac18_literal_stream(chunk));
      raw.start_offsets.push_back(start);
    }
  }
  return write_paged_file(contents.version_code, contents.code_page, sections);
}

PagedFile write_paged_file(const std::string& version_code, uint16_t code_page,
                           const std::vector<PagedRawSection>& sections) {
  PagedFile file;
  std::vector<uint8_t> out = file_prefix(version_code, code_page);
  out.resize(0x100, 0);
  struct PageRecord {
    int32_t number;
    uint32_t size;
  };
  std::vector<PageRecord> page_records;
  int32_t next_page = 1;
  std::vector<uint8_t> section_map(20, 0);
  put_u32(section_map, 0, static_cast<uint32_t>(sections.size()));
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const PagedRawSection& section = sections[s];
    std::vector<uint64_t>& offsets = file.data_page_offsets.emplace_back();
    std::vector<uint8_t> entries;
    uint32_t page_count = 0;
    for (std::size_t i = 0; i < section.pages.size(); ++i) {
      const std::vector<uint8_t>& data = section.pages[i];
      const uint64_t start = section.start_offsets.at(i);
      const uint64_t page_offset = out.size();
      offsets.push_back(page_offset);
      out.resize(out.size() + 32, 0);
      append(out, data);
      patch_ac18_page_header(out, page_offset, static_cast<uint32_t>(data.size()), start);
      const int32_t number = next_page++;
      page_records.push_back({number, static_cast<uint32_t>(32 + data.size())});
      append_u32(entries, static_cast<uint32_t>(number));
      append_u32(entries, static_cast<uint32_t>(data.size()));
      append_u64(entries, start);
      ++page_count;
    }
    std::vector<uint8_t> descriptor(96, 0);
    put_u64(descriptor, 0x00, section.size);
    put_u32(descriptor, 0x08, page_count);
    put_u32(descriptor, 0x0C, section.page_size);
    put_u32(descriptor, 0x10, 1);
    put_u32(descriptor, 0x14, section.compressed ? 2 : 1);
    put_u32(descriptor, 0x18, static_cast<uint32_t>(s + 1));
    std::copy_n(section.name.begin(), std::min<std::size_t>(section.name.size(), 64),
                descriptor.begin() + 0x20);
    append(section_map, descriptor);
    append(section_map, entries);
  }
  const auto system_page = [&](uint32_t type, std::span<const uint8_t> data) {
    const uint64_t at = out.size();
    append_system_page(out, type, static_cast<uint32_t>(data.size()), ac18_literal_stream(data));
    page_records.push_back({next_page++, static_cast<uint32_t>(out.size() - at)});
    return at;
  };
  file.section_map_id = next_page;
  file.section_map_offset = system_page(0x4163003B, section_map);
  // The page map lists every page including itself, whose record is known before it is written
  // because a literal stream has a fixed length for a given size.
  const std::size_t map_size = 8 * (page_records.size() + 1);
  const uint64_t map_stream = ac18_literal_stream(std::vector<uint8_t>(map_size)).size();
  page_records.push_back({next_page, static_cast<uint32_t>(20 + map_stream)});
  std::vector<uint8_t> page_map;
  for (const PageRecord& r : page_records) {
    append_u32(page_map, static_cast<uint32_t>(r.number));
    append_u32(page_map, r.size);
  }
  page_records.pop_back();
  file.page_map_offset = system_page(0x41630E3B, page_map);

  std::vector<uint8_t> inner(0x6C, 0);
  const char id[] = "AcFssFcAJMB";
  std::copy(id, id + 12, inner.begin());
  put_u64(inner, 0x54, file.page_map_offset - 0x100);
  put_u32(inner, 0x5C, static_cast<uint32_t>(file.section_map_id));
  put_u32(inner, 0x68, crc32(inner));
  uint32_t x = 1;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    x = x * 214013u + 2531011u;
    inner[i] ^= static_cast<uint8_t>(x >> 16);
  }
  std::copy(inner.begin(), inner.end(), out.begin() + 0x80);
  file.bytes = std::move(out);
  return file;
}

void patch_ac18_page_header(std::vector<uint8_t>& file, uint64_t page_offset, uint32_t data_size,
                            uint64_t start_offset) {
  const uint64_t data_at = std::min<uint64_t>(page_offset + 32, file.size());
  const uint64_t held = std::min<uint64_t>(data_size, file.size() - data_at);
  const uint32_t data_checksum = ac18_checksum(0, std::span<const uint8_t>(file).subspan(data_at, held));
  std::vector<uint8_t> plain;
  for (const uint32_t word : {0x4163043Bu, 1u, data_size, data_size, static_cast<uint32_t>(start_offset),
                              static_cast<uint32_t>(start_offset >> 32), 0u, data_checksum}) {
    append_u32(plain, word);
  }
  put_u32(plain, 24, ac18_checksum(data_checksum, plain));
  const uint32_t mask = 0x4164536Bu ^ static_cast<uint32_t>(page_offset);
  for (unsigned i = 0; i < 8; ++i) put_u32(file, page_offset + 4 * i, get_u32(plain, 4 * i) ^ mask);
}

uint32_t ac18_page_header_word(std::span<const uint8_t> file, uint64_t page_offset, uint64_t word_offset) {
  return get_u32(file, page_offset + word_offset) ^ 0x4164536Bu ^ static_cast<uint32_t>(page_offset);
}

void set_ac18_page_header_word(std::vector<uint8_t>& file, uint64_t page_offset, uint64_t word_offset,
                               uint32_t value) {
  put_u32(file, page_offset + word_offset, value ^ 0x4164536Bu ^ static_cast<uint32_t>(page_offset));
}

std::vector<uint64_t> ac18_section_page_offsets(std::span<const uint8_t> file, std::string_view section) {
  korvidan::DwgReadInput input;
  input.data = file;
  const korvidan::Result<korvidan::DwgContainerState> state = korvidan::read_dwg_file_header(input);
  std::vector<uint64_t> offsets;
  if (!state || !state->r2004_layout) return offsets;
  for (const korvidan::SectionDescriptor& descriptor : state->sections) {
    if (descriptor.name != section) continue;
    for (const korvidan::SectionPage& page : descriptor.pages) {
      const auto location = state->page_map.find(static_cast<int32_t>(page.page_number));
      if (location != state->page_map.end()) offsets.push_back(location->second.offset);
    }
    break;
  }
  return offsets;
}

R2007File write_r2007_file(const R2007FileContents& contents) {
  R2007File file;
  std::vector<uint8_t> area;  // the page area, from file offset 0x480
  struct PageRecord {
    int64_t id;
    uint64_t size;
  };
  std::vector<PageRecord> page_records;
  int64_t next_id = 1;
  std::vector<uint8_t> section_map;
  // The aliased page first, under all its ids; the section map lists them after each section's own.
  std::vector<uint8_t> alias_records;
  uint64_t alias_count = 0;
  if (contents.aliased_page) {
    const R2007AliasedPage& aliased = *contents.aliased_page;
    const std::vector<uint8_t> page =
        rs_interleave(aliased.stream, ceil_div(aligned_size(aliased.stream.size()), 251), 251);
    append(area, page);
    for (uint64_t k = 0; k < aliased.ids; ++k) {
      const int64_t id = next_id++;
      if (k > 0) page_records.push_back({0, 0 - static_cast<uint64_t>(page.size())});
      page_records.push_back({id, page.size()});
      append_u64(alias_records, 0);
      append_u64(alias_records, page.size());
      append_u64(alias_records, static_cast<uint64_t>(id));
      append_u64(alias_records, aliased.uncompressed_size);
      append_u64(alias_records, aliased.stream.size());
      append_u64(alias_records, 0);
      append_u64(alias_records, 0);
    }
    alias_count = aliased.ids;
  }
  for (const R2007Section& section : contents.sections) {
    std::vector<int64_t>& ids = file.page_ids.emplace_back();
    std::vector<uint8_t> records;
    uint64_t page_count = 0;
    for (uint64_t start = 0; start < section.bytes.size(); start += section.page_size) {
      const uint64_t n = std::min<uint64_t>(section.page_size, section.bytes.size() - start);
      const std::span<const uint8_t> chunk(section.bytes.data() + start, n);
      std::vector<uint8_t> page;
      uint64_t compressed = n;
      if (section.form == Ac21PageForm::Stored) {
        page.assign(chunk.begin(), chunk.end());
      } else {
        const std::vector<uint8_t> stream =
            section.compressed_stream                  ? *section.compressed_stream
            : section.form == Ac21PageForm::Literal    ? ac21_literal_stream(chunk)
            : section.form == Ac21PageForm::Compressed ? ac21_compressed_stream(chunk)
                                                       : std::vector<uint8_t>(chunk.begin(), chunk.end());
        compressed = stream.size();
        page = rs_interleave(stream, ceil_div(aligned_size(compressed), 251), 251);
      }
      const int64_t id = next_id++;
      ids.push_back(id);
      page_records.push_back({id, page.size()});
      append(area, page);
      append_u64(records, start);
      append_u64(records, page.size());
      append_u64(records, static_cast<uint64_t>(id));
      append_u64(records, section.declared_page_uncompressed_size.value_or(n));
      append_u64(records, section.declared_page_compressed_size.value_or(compressed));
      append_u64(records, 0);
      append_u64(records, 0);
      ++page_count;
    }
    append_u64(section_map, section.declared_size.value_or(section.bytes.size()));
    append_u64(section_map, section.page_size);
    append_u64(section_map, 0);
    append_u64(section_map, 0);
    append_u64(section_map, 2 * section.name.size() + 2);
    append_u64(section_map, 0);
    append_u64(section_map, section.form == Ac21PageForm::Stored ? 1 : 4);
    append_u64(section_map, page_count + alias_count);
    append_utf16(section_map, section.name);
    push(section_map, {0, 0});
    append(section_map, records);
    append(section_map, alias_records);
  }
  const SystemPage section_map_page =
      ac21_system_page(section_map, contents.compressed_maps, contents.map_factor, contents.compact_maps);
  const int64_t section_map_id = next_id++;
  page_records.push_back({section_map_id, section_map_page.encoded.size()});
  append(area, section_map_page.encoded);

  std::vector<uint8_t> page_map;
  for (const PageRecord& r : page_records) {
    const bool missing =
        std::find(contents.page_ids_missing_from_map.begin(), contents.page_ids_missing_from_map.end(),
                  r.id) != contents.page_ids_missing_from_map.end();
    append_u64(page_map, r.size);
    append_u64(page_map, missing ? 0 : static_cast<uint64_t>(r.id));  // id 0: no page of any section
  }
  const SystemPage page_map_page =
      ac21_system_page(page_map, contents.compressed_maps, contents.map_factor, contents.compact_maps);
  const uint64_t page_map_offset = area.size();
  append(area, page_map_page.encoded);

  std::vector<uint8_t> metadata(0x110, 0);
  put_u64(metadata, 0x18, contents.map_factor);
  put_u64(metadata, 0x38, page_map_offset);
  put_u64(metadata, 0x50, page_map_page.compressed_size);
  put_u64(metadata, 0x58, page_map.size());
  put_u64(metadata, 0xB0, section_map_page.compressed_size);
  put_u64(metadata, 0xC0, static_cast<uint64_t>(section_map_id));
  put_u64(metadata, 0xC8, section_map.size());
  put_u64(metadata, 0xD8, contents.map_factor);

  std::vector<uint8_t> decoded(717, 0);
  put_u64(decoded, 0, 0x1111);
  put_u64(decoded, 8, 0x2222);
  put_u64(decoded, 16, 0x3333);
  std::vector<uint8_t> header_data = contents.header_data         ? *contents.header_data
                                     : contents.compressed_header ? ac21_literal_stream(metadata)
                                                                  : metadata;
  const auto length = contents.compressed_header || contents.header_data
                          ? static_cast<int32_t>(header_data.size())
                          : -static_cast<int32_t>(metadata.size());
  put_u32(decoded, 24, static_cast<uint32_t>(contents.header_length_override.value_or(length)));
  if (header_data.size() > decoded.size() - 32) throw std::logic_error("header data does not fit");
  std::copy(header_data.begin(), header_data.end(), decoded.begin() + 32);

  std::vector<uint8_t> out = file_prefix("AC1021", 30);
  std::vector<uint8_t> block = rs_interleave(decoded, 3, 239);
  block.resize(1024, 0);
  append(out, block);
  append(out, area);
  file.bytes = std::move(out);
  return file;
}

}  // namespace orvane::testing
