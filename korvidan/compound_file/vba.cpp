// VBA project streams: the compressed container, the dir records and the module streams.
#include "korvidan/compound_file/vba.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "korvidan/support/byte_cursor.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan {
namespace {

// Records with this id carry a size field 2 less than their data; decode_vba_dir adds the 2 and
// put_vba_dir_record takes it off, so the two must change together.
constexpr uint16_t kVbaDirVersionId = 9;
// A dir stream of more records than this is kept raw: a project lists about ten per module and
// reference, and each record held costs far more memory than its 6 bytes in the stream.
constexpr uint64_t kMaxVbaDirRecords = 100'000;
// The first record with this id sets the code page for the text records of the whole stream, those
// before it included.
constexpr uint16_t kVbaDirCodePageId = 3;

// The encoding of a VBA code page; none for 65001, which is UTF-8.
std::optional<TextEncoding> vba_code_page_encoding(uint16_t code_page) {
  // An unlisted page falls back to Windows-1252, so an empty result means 65001 alone and callers
  // can take it as UTF-8.
  switch (code_page) {
    case 866:
      return TextEncoding(EncodingKind::Ibm866);
    case 874:
      return TextEncoding(EncodingKind::Windows874);
    case 932:
      return TextEncoding(EncodingKind::ShiftJis);
    case 936:
      return TextEncoding(EncodingKind::Gbk);
    case 949:
      return TextEncoding(EncodingKind::EucKr);
    case 950:
      return TextEncoding(EncodingKind::Big5);
    case 1250:
      return TextEncoding(EncodingKind::Windows1250);
    case 1251:
      return TextEncoding(EncodingKind::Windows1251);
    case 1253:
      return TextEncoding(EncodingKind::Windows1253);
    case 1254:
      return TextEncoding(EncodingKind::Windows1254);
    case 1255:
      return TextEncoding(EncodingKind::Windows1255);
    case 1256:
      return TextEncoding(EncodingKind::Windows1256);
    case 1257:
      return TextEncoding(EncodingKind::Windows1257);
    case 1258:
      return TextEncoding(EncodingKind::Windows1258);
    case 65001:
      return std::nullopt;
    default:
      return TextEncoding(EncodingKind::Windows1252);
  }
}

// The kind a dir record's data decodes to, by its id; the size rule is applied by the caller.
enum class VbaDirKindRule : uint8_t { Marker, U16, U32, Version, Text, UnicodeText, Raw };

VbaDirKindRule vba_dir_kind_rule(uint16_t id) {
  switch (id) {
    case 1:
    case 2:
    case 7:
    case 8:
    case 20:
    case 30:
    case 49:
      return VbaDirKindRule::U32;
    case 3:
    case 15:
    case 19:
    case 44:
      return VbaDirKindRule::U16;
    case 9:
      return VbaDirKindRule::Version;
    case 4:
    case 5:
    case 6:
    case 12:
    case 22:
    case 25:
    case 26:
    case 28:
    case 61:
      return VbaDirKindRule::Text;
    case 16:
    case 33:
    case 34:
    case 37:
    case 40:
    case 43:
      return VbaDirKindRule::Marker;
    case 50:
    case 60:
    case 62:
    case 64:
    case 71:
    case 72:
      return VbaDirKindRule::UnicodeText;
    // An id without a rule keeps its bytes as they are, so a rewrite of the stream gives them back
    // unchanged.
    default:
      return VbaDirKindRule::Raw;
  }
}

// UTF-16LE units up to the first zero unit, unpaired surrogates as U+FFFD.
std::string vba_unicode_text(std::span<const uint8_t> data) {
  // An odd last byte belongs to no unit and is left out of the text.
  std::size_t units = data.size() / 2;
  for (std::size_t k = 0; k < units; ++k) {
    // Both bytes of a unit must be zero: 41 00 00 00 42 00 stops at the second unit and gives "A",
    // while a unit such as 00 01 is a character and does not end the text.
    if (data[2 * k] == 0 && data[2 * k + 1] == 0) {
      units = k;
      break;
    }
  }
  return utf16le_to_utf8(data.first(2 * units));
}

// A record whose size does not fit its rule breaks out of the switch and ends as Raw at the
// bottom, so odd sizes lose no bytes and do not fail the stream.
VbaDirValue decode_vba_dir_value(uint16_t id, std::span<const uint8_t> data, uint16_t code_page) {
  switch (vba_dir_kind_rule(id)) {
    case VbaDirKindRule::Marker:
      if (data.empty()) return {VbaDirValue::Marker{}};
      break;
    case VbaDirKindRule::U16:
      if (data.size() == 2) return {VbaDirValue::U16{load_le16(data, 0)}};
      break;
    case VbaDirKindRule::U32:
      if (data.size() == 4) return {VbaDirValue::U32{load_le32(data, 0)}};
      break;
    case VbaDirKindRule::Version:
      // Only the 4 + 2 bytes of the published layout: a longer record stays raw, so that a rewrite
      // keeps its extra bytes.
      if (data.size() == 6) return {VbaDirValue::Version{load_le32(data, 0), load_le16(data, 4)}};
      break;
    case VbaDirKindRule::Text: {
      // One terminating zero is left out of the text: 41 42 00 reads as "AB". The raw pieces are
      // still cut from the whole of `data`, terminator included.
      const std::span<const uint8_t> text_bytes =
          !data.empty() && data.back() == 0 ? data.first(data.size() - 1) : data;
      std::string text = decode_code_page_text(text_bytes, code_page);
      std::string copy = text;
      // The second copy of the text and the code page are what vba_dir_record_data compares
      // against later to tell whether the raw bytes may still be written.
      return {VbaDirValue::Text{std::move(text), std::move(copy), split_into_pieces(data), code_page}};
    }
    case VbaDirKindRule::UnicodeText: {
      std::string text = vba_unicode_text(data);
      std::string copy = text;
      return {VbaDirValue::UnicodeText{std::move(text), std::move(copy), split_into_pieces(data)}};
    }
    case VbaDirKindRule::Raw:
      break;
  }
  return {VbaDirValue::Raw{split_into_pieces(data)}};
}

void put_vba_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_vba_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One record: id, size, data. The size of a PROJECTVERSION record leaves out the 2 bytes of its
// minor version, which the reader adds back; data shorter than those 2 bytes is padded to them.
void put_vba_dir_record(std::vector<uint8_t>& out, uint16_t id, std::vector<uint8_t> data) {
  if (id == kVbaDirVersionId && data.size() < 2) data.resize(2, 0);
  // Six data bytes are written with size 4, which decode_vba_dir turns back into 6. The padding
  // above keeps this subtraction from wrapping below zero.
  const uint64_t size = id == kVbaDirVersionId ? data.size() - 2 : data.size();
  put_vba_u16(out, id);
  put_vba_u32(out, static_cast<uint32_t>(size));
  out.insert(out.end(), data.begin(), data.end());
}

// Gives the data bytes of a record without its id and size. A Marker matches none of the branches
// and so yields empty data.
std::vector<uint8_t> vba_dir_record_data(const VbaDirValue& value, uint16_t stream_code_page) {
  std::vector<uint8_t> data;
  if (const auto* v = std::get_if<VbaDirValue::U16>(&value.kind)) {
    put_vba_u16(data, v->value);
  } else if (const auto* v = std::get_if<VbaDirValue::U32>(&value.kind)) {
    put_vba_u32(data, v->value);
  } else if (const auto* v = std::get_if<VbaDirValue::Version>(&value.kind)) {
    put_vba_u32(data, v->major);
    put_vba_u16(data, v->minor);
  } else if (const auto* v = std::get_if<VbaDirValue::Text>(&value.kind)) {
    // The page is compared as well as the text: a record read under 1252 is encoded anew when the
    // stream's page is now 1251, even if its text is the same, because the old bytes would read
    // differently.
    if (v->text != v->text_as_read || v->code_page != stream_code_page) {
      data = encode_code_page_text(v->text, stream_code_page);
      // The reader takes one trailing zero off, so this terminator does not become part of the
      // text when it is read again.
      data.push_back(0);
    } else {
      data = join_chunks(v->raw_pieces);
    }
  } else if (const auto* v = std::get_if<VbaDirValue::UnicodeText>(&value.kind)) {
    // Changed text is written without a terminator; vba_unicode_text stops at the end of the data
    // when it finds no zero unit.
    data = v->text != v->text_as_read ? utf8_to_utf16le(v->text) : join_chunks(v->raw_pieces);
  } else if (const auto* v = std::get_if<VbaDirValue::Raw>(&value.kind)) {
    data = join_chunks(v->raw_pieces);
  }
  return data;
}

// What one decoded record holds: the record, its texts and its data.
uint64_t vba_dir_record_footprint(const VbaDirRecord& record) {
  const auto pieces_size = [](const std::vector<BytePiece>& pieces) {
    uint64_t n = 0;
    for (const BytePiece& piece : pieces) n += sizeof(BytePiece) + piece.bytes.size();
    return n;
  };
  // The fixed-size kinds live inside the record itself, so sizeof covers them and only texts and
  // pieces are added below.
  uint64_t total = sizeof(VbaDirRecord);
  if (const auto* v = std::get_if<VbaDirValue::Text>(&record.value.kind)) {
    total += v->text.size() + v->text_as_read.size() + pieces_size(v->raw_pieces);
  } else if (const auto* v = std::get_if<VbaDirValue::UnicodeText>(&record.value.kind)) {
    total += v->text.size() + v->text_as_read.size() + pieces_size(v->raw_pieces);
  } else if (const auto* v = std::get_if<VbaDirValue::Raw>(&record.value.kind)) {
    total += pieces_size(v->raw_pieces);
  }
  return total;
}

}  // namespace

// Expands a signature byte 1 followed by chunks. The result is the whole output or none, never a
// part; input of the signature alone gives an empty output. `produced` may be null; otherwise it
// receives the bytes made, on failure too, so a caller can account for the work done.
std::optional<std::vector<uint8_t>> ovba_decompress(std::span<const uint8_t> compressed, uint64_t max_output,
                                                    uint64_t* produced) {
  std::vector<uint8_t> out;
  // The bytes made so far in the chunk being decoded, not yet appended to `out`.
  uint64_t d = 0;
  const auto refuse = [&]() -> std::optional<std::vector<uint8_t>> {
    if (produced != nullptr) *produced = out.size() + d;
    return std::nullopt;
  };
  if (compressed.empty() || compressed[0] != 1) return refuse();
  const uint64_t n = compressed.size();
  const uint64_t cap = std::min(max_output, kOvbaMaxOutput);
  // Room for what a source of ordinary text compresses from; a run that expands further grows it.
  out.reserve(static_cast<std::size_t>(std::min<uint64_t>(cap, 4 * n)));
  // The scratch is not cleared between chunks. That is harmless because a copy token may reach
  // back no further than `d`, the bytes written for the current chunk.
  std::array<uint8_t, kOvbaChunkSize> chunk{};
  uint64_t pos = 1;
  while (pos < n) {
    d = 0;
    if (n - pos < 2) return refuse();  // a chunk header past the input
    const uint16_t header = load_le16(compressed, pos);
    // Bits 12 to 14 must hold the value 3; bit 15 tells a compressed chunk from a stored one, and
    // the low 12 bits give the length.
    if ((header & 0x7000) != 0x3000) return refuse();
    // The length includes the 2 header bytes: header 0xB005 means 5 + 3 = 8 bytes, so 6 bytes
    // follow the header.
    const uint64_t chunk_length = uint64_t{header & 0xFFFu} + 3;
    if (chunk_length > n - pos) return refuse();
    const uint64_t chunk_end = pos + chunk_length;
    uint64_t i = pos + 2;
    // The position moves to the next header before decoding, so the `continue` of a stored chunk
    // and a compressed chunk that fills up before its input is used both resume at the right
    // place.
    pos = chunk_end;
    const uint64_t base = out.size();
    // Each append below stays within `room`, so `out` never grows past `cap` and `cap - base`
    // cannot wrap.
    const uint64_t room = std::min<uint64_t>(kOvbaChunkSize, cap - base);
    if ((header & 0x8000) == 0) {
      const uint64_t stored = chunk_end - i;  // (header & 0xFFF) + 1 bytes
      if (stored > room) return refuse();
      out.insert(out.end(), compressed.begin() + static_cast<std::ptrdiff_t>(i),
                 compressed.begin() + static_cast<std::ptrdiff_t>(chunk_end));
      continue;
    }
    // A compressed chunk is decoded into the scratch chunk, and only what came out is appended: a
    // chunk that makes nothing costs nothing in the output.
    const uint8_t* in = compressed.data();
    while (i < chunk_end && d < kOvbaChunkSize) {
      const uint8_t flags = in[i++];
      // Flag bits are used from the lowest up: 0 stands for one literal byte, 1 for a 2-byte copy
      // token. Flags left over when the input or the chunk ends are ignored.
      for (int bit = 0; bit < 8 && i < chunk_end && d < kOvbaChunkSize; ++bit) {
        if ((flags & (1u << bit)) == 0) {
          if (d >= room) return refuse();
          chunk[d++] = in[i++];
          continue;
        }
        if (chunk_end - i < 2) return refuse();  // a copy token cut short
        const uint16_t token = static_cast<uint16_t>(in[i] | (in[i + 1] << 8));
        i += 2;
        // The split of a token depends on how much of the chunk exists. At d = 16 the offset takes
        // 4 bits, at d = 17 it takes 5; token 0x8002 then means offset 16 + 1 = 17 and length 2 +
        // 3 = 5. The test for 0 keeps `d - 1` from wrapping.
        const int bit_count = std::max(4, static_cast<int>(std::bit_width(d == 0 ? 0 : d - 1)));
        const uint64_t offset = (uint64_t{token} >> (16 - bit_count)) + 1;
        if (offset > d) return refuse();  // reaches back before the chunk
        const uint64_t length = (token & (0xFFFFu >> bit_count)) + 3u;
        // A copy that runs past the chunk size is cut short there, whereas one that runs past the
        // caller's cap is refused on the next line.
        const uint64_t take = std::min(length, kOvbaChunkSize - d);
        if (take > room - std::min(room, d)) return refuse();
        if (offset >= take) {
          std::memcpy(chunk.data() + d, chunk.data() + d - offset, static_cast<std::size_t>(take));
        } else {
          // Source and target overlap here, which memcpy does not allow. Going byte by byte lets
          // the copy read what it has just written: offset 1 and length 5 after "A" add "AAAAA".
          for (uint64_t k = 0; k < take; ++k) chunk[d + k] = chunk[d + k - offset];
        }
        d += take;
      }
    }
    out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(d));
    // These bytes now count in `out.size()`; a later refusal would report them twice if `d` kept
    // its value.
    d = 0;
  }
  if (produced != nullptr) *produced = out.size();
  return out;
}

// Writes the container without compressing. Empty input gives the signature byte alone, which
// ovba_decompress reads back as empty.
std::vector<uint8_t> ovba_store_uncompressed(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out;
  out.reserve(1 + bytes.size() + 2 * (bytes.size() / kOvbaChunkSize + 1));
  out.push_back(1);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t run = static_cast<std::size_t>(std::min<uint64_t>(kOvbaChunkSize, bytes.size() - at));
    // Bit 15 stays clear to mark a stored chunk. A run of 10 bytes gets header 0x3009, which the
    // reader takes as 9 + 3 = 12 bytes, header included.
    put_vba_u16(out, static_cast<uint16_t>((run - 1) | 0x3000));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + run));
    at += run;
  }
  return out;
}

// A byte-order mark wins over `code_page` and is dropped from the text. Bytes that do not decode
// as UTF-8 are replaced rather than reported, so there is no failure to handle.
std::string decode_code_page_text(std::span<const uint8_t> bytes, uint16_t code_page) {
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return utf8_lossy(bytes.subspan(3));
  }
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return utf16le_to_utf8(bytes.subspan(2));
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return utf16be_to_utf8(bytes.subspan(2));
  const std::optional<TextEncoding> encoding = vba_code_page_encoding(code_page);
  return encoding ? encoding->decode(bytes) : utf8_lossy(bytes);
}

std::vector<uint8_t> encode_code_page_text(std::string_view text, uint16_t code_page) {
  const std::optional<TextEncoding> encoding = vba_code_page_encoding(code_page);
  if (encoding) return encoding->encode(text);
  // UTF-8: the text as it is, with ill-formed sequences made "?" like any other unwritable character.
  std::vector<uint8_t> out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const char32_t cp = utf8_next_code_point(text, at);
    // U+FFFD can also be a real character of the text, stored as the three bytes EF BF BD. That
    // one is copied as it stands; the other cases come from ill-formed input and become a single
    // "?".
    if (cp == 0xFFFD && !(at - start == 3 && static_cast<uint8_t>(text[start]) == 0xEF)) {
      out.push_back('?');
    } else {
      out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(start),
                 text.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  return out;
}

// Splits the expanded stream into records first and decodes them in a second pass, since the code
// page must be known before any text is read. `max_held` bounds the expanded bytes and then,
// separately, the memory of the decoded records.
std::optional<VbaDirStream> decode_vba_dir(std::span<const uint8_t> stream, uint64_t max_held,
                                           uint64_t* produced) {
  const std::optional<std::vector<uint8_t>> plain = ovba_decompress(stream, max_held, produced);
  if (!plain) return std::nullopt;
  const std::span<const uint8_t> data(*plain);

  // The record list ends where only zero bytes remain: the last non-zero byte is found once.
  const auto last_nonzero = std::find_if(data.rbegin(), data.rend(), [](uint8_t b) { return b != 0; });
  const uint64_t meaningful_end = static_cast<uint64_t>(data.rend() - last_nonzero);

  struct RecordSpan {
    uint16_t id;
    std::span<const uint8_t> data;
  };
  std::vector<RecordSpan> spans;
  uint64_t pos = 0;
  // Only the start of a record is held against `meaningful_end`. Its length is checked against all
  // the data, because the last record may itself end in zero bytes.
  while (pos < meaningful_end) {
    if (spans.size() == kMaxVbaDirRecords) return std::nullopt;
    if (data.size() - pos < 6) return std::nullopt;
    const uint16_t id = load_le16(data, pos);
    const uint64_t size = load_le32(data, pos + 2);
    // The sum is made in 64 bits, so a size field near the 32-bit limit does not wrap to a small
    // length.
    const uint64_t length = id == kVbaDirVersionId ? size + 2 : size;
    if (length > data.size() - pos - 6) return std::nullopt;
    // The spans point into `plain`, which has to stay alive and unchanged until the records are
    // decoded.
    spans.push_back({id, data.subspan(static_cast<std::size_t>(pos + 6), static_cast<std::size_t>(length))});
    pos += 6 + length;
  }

  uint16_t code_page = 1252;
  const auto first_code_page =
      std::find_if(spans.begin(), spans.end(), [](const RecordSpan& r) { return r.id == kVbaDirCodePageId; });
  // A first code-page record shorter than 2 bytes leaves the page at 1252; later records with the
  // same id are not consulted.
  if (first_code_page != spans.end() && first_code_page->data.size() >= 2) {
    code_page = load_le16(first_code_page->data, 0);
  }

  VbaDirStream dir;
  dir.records.reserve(spans.size());
  // Each record is held twice (as read and as written back); both copies count as it is made.
  uint64_t held = 0;
  for (const RecordSpan& r : spans) {
    dir.records.push_back({r.id, decode_vba_dir_value(r.id, r.data, code_page)});
    held += 2 * vba_dir_record_footprint(dir.records.back());
    // Checked after each record, before the second copy is made below, so an oversized list stops
    // early.
    if (held > max_held) return std::nullopt;
  }
  dir.records_as_read = dir.records;
  dir.compressed_pieces = split_into_pieces(stream);
  dir.code_page = code_page;
  dir.code_page_as_read = code_page;
  return dir;
}

// Uses the same measure as the limit in decode_vba_dir: for a freshly decoded stream this equals
// the `held` total reached there.
uint64_t vba_dir_footprint(const VbaDirStream& dir) {
  uint64_t total = 0;
  for (const std::vector<VbaDirRecord>* list : {&dir.records, &dir.records_as_read}) {
    for (const VbaDirRecord& record : *list) total += vba_dir_record_footprint(record);
  }
  return total;
}

std::vector<uint8_t> encode_vba_dir(const VbaDirStream& dir) {
  // An untouched stream goes back as its original compressed bytes. One change rewrites the whole
  // list as stored chunks, though records that did not change still supply their raw data; zero
  // bytes that followed the last record are not written again.
  if (dir.code_page == dir.code_page_as_read && dir.records == dir.records_as_read) {
    return join_chunks(dir.compressed_pieces);
  }
  std::vector<uint8_t> plain;
  for (const VbaDirRecord& record : dir.records) {
    put_vba_dir_record(plain, record.id, vba_dir_record_data(record.value, dir.code_page));
  }
  return ovba_store_uncompressed(plain);
}

std::optional<VbaModuleStream> decode_vba_module(std::span<const uint8_t> stream, uint32_t text_offset,
                                                 uint16_t code_page, uint64_t max_output,
                                                 uint64_t* produced) {
  // Set first because the size check below can return before ovba_decompress gets to fill it in.
  if (produced != nullptr) *produced = 0;
  // An offset equal to the stream size passes here but leaves nothing to expand, and
  // ovba_decompress refuses empty input.
  if (stream.size() < text_offset) return std::nullopt;
  const std::span<const uint8_t> compressed = stream.subspan(text_offset);
  const std::optional<std::vector<uint8_t>> plain = ovba_decompress(compressed, max_output, produced);
  if (!plain) return std::nullopt;
  VbaModuleStream module;
  module.cache_pieces = split_into_pieces(stream.first(text_offset));
  module.source = decode_code_page_text(*plain, code_page);
  module.source_as_read = module.source;
  module.compressed_pieces = split_into_pieces(compressed);
  module.text_offset = text_offset;
  module.text_offset_as_read = text_offset;
  module.code_page = code_page;
  module.code_page_as_read = code_page;
  return module;
}

std::vector<uint8_t> encode_vba_stream(const VbaModuleStream& module) {
  std::vector<uint8_t> out = join_chunks(module.cache_pieces);
  // The source must begin exactly at `text_offset`, so the bytes before it are cut or filled with
  // zeros to that length.
  out.resize(module.text_offset, 0);
  // The original compressed bytes are reused only while source, code page and offset all match
  // what was read; otherwise the source is encoded anew and stored uncompressed.
  if (module.source != module.source_as_read || module.code_page != module.code_page_as_read ||
      module.text_offset != module.text_offset_as_read) {
    const std::vector<uint8_t> ovba =
        ovba_store_uncompressed(encode_code_page_text(module.source, module.code_page));
    out.insert(out.end(), ovba.begin(), ovba.end());
  } else {
    const std::vector<uint8_t> compressed = join_chunks(module.compressed_pieces);
    out.insert(out.end(), compressed.begin(), compressed.end());
  }
  return out;
}

}  // namespace korvidan
