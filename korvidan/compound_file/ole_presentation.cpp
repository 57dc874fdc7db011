/*
 * Finds the signature of a compound file in a payload, builds the sector and directory tables from
 * there, and tries stream names in a fixed order until one yields a picture. The tables depend on
 * one another: the DIFAT gives the FAT, the FAT gives the directory and mini FAT chains, and the
 * root entry gives the mini stream. A chain that breaks off keeps what it had gathered, so damaged
 * input may still give a result. The raw scan for a BMP runs when the tables cannot be built or no
 * stream matches. Results own copies of their bytes, while the tables still view the payload.
 */
#include "korvidan/compound_file/ole_presentation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "korvidan/support/byte_cursor.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan {
namespace {

constexpr uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint64_t kSignatureWindow = 4096;
constexpr uint64_t kMaxDifatSectors = 4096;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kPlaceableMetafile = 0x9AC6CDD7;
constexpr uint32_t kWmfComment = 0x43464D57;  // "WMFC"
constexpr uint16_t kEscapeFunction = 0x0626;
constexpr uint16_t kMetafileCommentEscape = 15;

constexpr uint32_t kClipboardMetafilePicture = 3;
constexpr uint32_t kClipboardDib = 8;
constexpr uint32_t kClipboardEnhancedMetafile = 14;

const std::string kNativeStream = std::string("\x01") + "Ole10Native";

uint32_t u32(std::span<const uint8_t> b, uint64_t at) {
  return load_le32(b, at);
}
uint16_t u16(std::span<const uint8_t> b, uint64_t at) {
  return load_le16(b, at);
}

// Only the leading two to four bytes are compared; the minimum of 8 bytes keeps the indexing in
// range and does not mean that the file is complete.
bool is_raster_file(std::span<const uint8_t> b) {
  if (b.size() < 8) return false;
  return (b[0] == 'B' && b[1] == 'M') || (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') ||
         (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) ||
         (b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8');
}

// Copies the bytes, since callers pass views into stream buffers that end with their own scope.
OlePresentation presentation(OlePresentationKind kind, std::span<const uint8_t> bytes) {
  return OlePresentation{kind, {bytes.begin(), bytes.end()}};
}

// The sectors of the compound file, sector n at (n + 1) x sector size from the signature; each
// chain remembers the sectors it took, so that no chain runs longer than the sectors present.
class Sectors {
 public:
  // The size must not exceed the data, or the subtraction in count() wraps around. The initializer
  // of taken_ calls count(), so data_ and size_ must stay declared before it.
  Sectors(std::span<const uint8_t> data, uint64_t size) : data_(data), size_(size), taken_(count(), 0) {}

  // Sectors whose bytes lie wholly in the data.
  uint64_t count() const { return data_.size() / size_ - 1; }
  bool holds(uint32_t s) const { return s < count(); }
  // Call only after holds(s). With 512-byte sectors, sector 0 covers bytes 512 to 1023, as the
  // header fills the first sector's space.
  std::span<const uint8_t> sector(uint32_t s) const {
    return data_.subspan(static_cast<std::size_t>((uint64_t{s} + 1) * size_),
                         static_cast<std::size_t>(size_));
  }
  // Starts a new chain: every sector counts as not taken again.
  void new_chain() {
    // Raising the generation makes all earlier stamps stale without clearing the vector. Zero is
    // the stamp of an untouched sector, so when the counter wraps the stamps are cleared and
    // counting restarts at 1.
    if (++generation_ == 0) {
      std::fill(taken_.begin(), taken_.end(), 0);
      generation_ = 1;
    }
  }
  // False when the chain has taken the sector before.
  bool take(uint32_t s) {
    // Indexes without a check, so holds(s) must come first.
    if (taken_[s] == generation_) return false;
    taken_[s] = generation_;
    return true;
  }

 private:
  std::span<const uint8_t> data_;
  uint64_t size_;
  // For each sector, the generation of the chain that last took it.
  std::vector<uint32_t> taken_;
  uint32_t generation_ = 0;
};

// A chain through the FAT read like the directory: at most FAT length + 1 sectors, ending at a
// sector number not below the FAT's length, at an end mark, at a sector outside the data or at one
// taken before.
std::vector<uint8_t> directory_like_chain(Sectors& sectors, const std::vector<uint32_t>& fat,
                                          uint32_t start) {
  std::vector<uint8_t> out;
  sectors.new_chain();
  uint64_t taken = 0;
  for (uint32_t s = start; s < kEndOfChain && s < fat.size() && taken <= fat.size(); ++taken) {
    if (!sectors.holds(s) || !sectors.take(s)) break;
    const std::span<const uint8_t> bytes = sectors.sector(s);
    // A chain that later breaks off still returns the sectors copied so far.
    out.insert(out.end(), bytes.begin(), bytes.end());
    s = fat[s];
  }
  return out;
}

// The data of a presentation stream and its clipboard format; none when the fields do not fit or
// the data is empty.
struct PresentationData {
  uint32_t format = 0;
  // A view into the stream given to the reader, valid only as long as that stream.
  std::span<const uint8_t> data;
};

std::optional<PresentationData> read_presentation_stream(std::span<const uint8_t> s) {
  if (s.size() < 24) return std::nullopt;
  const uint64_t n = s.size();
  PresentationData out;
  uint64_t pos = 4;
  const uint32_t marker = u32(s, 0);
  // These two markers put a format number in the next 4 bytes. Any other nonzero marker is the
  // byte length of a name to step over, and zero means that nothing follows it.
  if (marker == 0xFFFFFFFF || marker == 0xFFFFFFFE) {
    out.format = u32(s, 4);
    pos = 8;
  } else if (marker != 0) {
    if (marker > n - pos) return std::nullopt;
    pos += marker;  // a format name; the format number counts as 0
  }
  if (4 > n - pos) return std::nullopt;
  const uint32_t target = u32(s, pos);
  // The size counts its own 4 bytes: 20 skips 20 bytes in all, and a value of 4 or less skips just
  // the field.
  const uint64_t skip = target <= 4 ? 4 : target;
  if (skip > n - pos) return std::nullopt;
  pos += skip;
  if (28 > n - pos) return std::nullopt;  // aspect, lindex, advise flags, reserved, width, height, size
  // Passes six of the seven 4-byte fields and lands on the last, the data size.
  pos += 24;
  const uint32_t size = u32(s, pos);
  pos += 4;
  // A size larger than the remainder is cut to the bytes present instead of rejecting the stream.
  out.data =
      s.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(std::min<uint64_t>(size, n - pos)));
  if (out.data.empty()) return std::nullopt;
  return out;
}

std::optional<OlePresentation> from_presentation_stream(std::span<const uint8_t> stream) {
  const std::optional<PresentationData> p = read_presentation_stream(stream);
  if (!p) return std::nullopt;
  std::span<const uint8_t> data = p->data;
  switch (p->format) {
    // When the header test does not match, the data goes on unchanged, so a metafile stored
    // without that prefix is still recognized.
    case kClipboardMetafilePicture:
      // The metafile-picture header (mapping mode, extents) ahead of a metafile header.
      if (data.size() > 12 && (u16(data, 8) == 1 || u16(data, 8) == 2) && u16(data, 10) == 9)
        data = data.subspan(8);
      return read_metafile(data);
    case kClipboardEnhancedMetafile:
      return read_metafile(data);
    case kClipboardDib:
      return presentation(OlePresentationKind::Dib, data);
    // Named formats arrive here as 0, along with all other numbers, so the content decides.
    default:
      if (is_raster_file(data)) return presentation(OlePresentationKind::RasterFile, data);
      return read_metafile(data);
  }
}

// The native-data stream begins with the size of the native data.
std::span<const uint8_t> without_native_size(std::string_view name, std::span<const uint8_t> bytes) {
  // Requiring 5 bytes leaves at least one after the size field is removed.
  return name == kNativeStream && bytes.size() >= 5 ? bytes.subspan(4) : bytes;
}

// CONTENTS and the native stream are tried twice: first for a raster file, and for a metafile only
// after the presentation streams have given nothing.
std::optional<OlePresentation> search_streams(const CompoundFileTables& tables) {
  for (const std::string& name : {kNativeStream, std::string("CONTENTS"), std::string("Package")}) {
    const std::optional<std::vector<uint8_t>> stream = tables.stream_by_name(name);
    if (!stream) continue;
    const std::span<const uint8_t> rest = without_native_size(name, *stream);
    if (is_raster_file(rest)) return presentation(OlePresentationKind::RasterFile, rest);
  }
  for (const char* number : {"000", "001", "002"}) {
    const std::optional<std::vector<uint8_t>> stream =
        tables.stream_by_name(std::string("\x02OlePres") + number);
    if (!stream) continue;
    if (std::optional<OlePresentation> found = from_presentation_stream(*stream)) return found;
  }
  for (const std::string& name : {std::string("CONTENTS"), kNativeStream}) {
    const std::optional<std::vector<uint8_t>> stream = tables.stream_by_name(name);
    if (!stream) continue;
    if (std::optional<OlePresentation> found = read_metafile(without_native_size(name, *stream)))
      return found;
  }
  return std::nullopt;
}

// A BMP file anywhere in the payload, told by a plausible file header.
std::optional<OlePresentation> scan_for_bitmap(std::span<const uint8_t> payload) {
  const uint64_t n = payload.size();
  if (n < 54) return std::nullopt;
  for (uint64_t i = 0; i <= n - 54; ++i) {
    // Limits the search to starts with 54 bytes after them, so the header reads below need no
    // checks of their own. With n = 100 the last start is 46.
    const void* hit = std::memchr(payload.data() + i, 'B', static_cast<std::size_t>(n - 54 - i + 1));
    if (hit == nullptr) break;
    // Jumps to the hit; a continue below then resumes at the byte after it.
    i = static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - payload.data());
    if (payload[i + 1] != 'M') continue;
    const uint32_t file_size = u32(payload, i + 2);
    const uint32_t pixel_offset = u32(payload, i + 10);
    const uint32_t info_size = u32(payload, i + 14);
    constexpr std::array<uint32_t, 7> kInfoSizes = {12, 40, 52, 56, 64, 108, 124};
    // The letters BM turn up by chance in other data, so the info header must also have one of the
    // listed sizes.
    if (std::find(kInfoSizes.begin(), kInfoSizes.end(), info_size) == kInfoSizes.end()) continue;
    // The smallest possible pixel offset is 26: a 14-byte file header and a 12-byte info header.
    // The offset must also fall inside the remaining payload.
    if (pixel_offset <= 25 || pixel_offset >= n - i || file_size < 54) continue;
    // A declared size past the payload is cut: at i = 200 with n = 900, a size of 1000 gives 700
    // bytes.
    const uint64_t end = std::min<uint64_t>(n, i + file_size);
    return presentation(OlePresentationKind::RasterFile,
                        payload.subspan(static_cast<std::size_t>(i), static_cast<std::size_t>(end - i)));
  }
  return std::nullopt;
}

}  // namespace

std::optional<CompoundFileTables> read_presentation_tables(std::span<const uint8_t> payload) {
  if (payload.size() < 8) return std::nullopt;
  std::optional<uint64_t> signature;
  const uint64_t last = std::min<uint64_t>(kSignatureWindow - 1, payload.size() - 8);
  for (uint64_t at = 0; at <= last; ++at) {
    if (std::memcmp(payload.data() + at, kCompoundSignature, 8) == 0) {
      signature = at;
      break;
    }
  }
  if (!signature) return std::nullopt;
  CompoundFileTables t;
  // From here on offsets count from the signature, not from the payload's start. The returned
  // tables keep this view, so the payload must outlive them.
  t.data = payload.subspan(static_cast<std::size_t>(*signature));
  const std::span<const uint8_t> d = t.data;
  // Covers all fixed header reads below, the last being DIFAT entry 108 at bytes 508 to 511.
  if (d.size() < 512) return std::nullopt;
  const uint16_t shift = u16(d, 30);
  const uint16_t mini_shift = u16(d, 32);
  if (shift < 7 || shift > 15 || mini_shift >= shift) return std::nullopt;
  t.sector_size = uint64_t{1} << shift;
  t.mini_sector_size = uint64_t{1} << mini_shift;
  t.mini_stream_cutoff = u32(d, 56);
  // Sectors needs at least one sector size of data; a shift of 12 asks for 4096 bytes, more than
  // the 512 checked above.
  if (d.size() < t.sector_size) return std::nullopt;
  Sectors sectors(d, t.sector_size);
  const uint64_t words = t.sector_size / 4;

  std::vector<uint32_t> difat;
  for (uint64_t i = 0; i < 109; ++i) difat.push_back(u32(d, 76 + 4 * i));
  {
    sectors.new_chain();
    const uint64_t limit = std::min<uint64_t>(u32(d, 72), kMaxDifatSectors);
    uint64_t taken = 0;
    for (uint32_t s = u32(d, 68); s < kEndOfChain && taken < limit; ++taken) {
      if (!sectors.holds(s) || !sectors.take(s)) break;
      const std::span<const uint8_t> sector = sectors.sector(s);
      // The last word of a DIFAT sector links to the next one, so a 512-byte sector gives 127
      // entries and one link.
      for (uint64_t i = 0; i + 1 < words; ++i) difat.push_back(u32(sector, 4 * i));
      s = u32(sector, 4 * (words - 1));
    }
  }
  // However often the DIFAT names a sector, the FAT gets no more entries than there are sectors.
  for (const uint32_t s : difat) {
    if (t.fat.size() >= sectors.count()) break;
    // Unused or unreadable slots are passed over and do not end the list.
    if (s >= kEndOfChain || !sectors.holds(s)) continue;
    const std::span<const uint8_t> sector = sectors.sector(s);
    // The limit also applies within a sector: with 200 sectors of 512 bytes, the first FAT sector
    // gives 128 entries and the second only 72.
    for (uint64_t i = 0; i < words && t.fat.size() < sectors.count(); ++i)
      t.fat.push_back(u32(sector, 4 * i));
  }
  if (t.fat.empty()) return std::nullopt;

  std::vector<uint8_t> directory = directory_like_chain(sectors, t.fat, u32(d, 48));
  directory.resize(directory.size() - directory.size() % 128);
  for (uint64_t at = 0; at < directory.size(); at += 128) {
    const std::span<const uint8_t> e =
        std::span<const uint8_t>(directory).subspan(static_cast<std::size_t>(at), 128);
    const uint16_t length = u16(e, 64);
    // Skipped entries leave no gap, so an index into t.entries is not a directory entry number.
    if (length < 2 || length > 64) continue;
    DirectoryEntry entry;
    // The length is in bytes and includes the two-byte terminator: 64 gives 31 units, and an odd
    // 11 gives 4.
    const uint64_t units = std::min<uint64_t>((length - length % 2 - 2) / 2, 31);
    entry.name = utf16le_to_utf8(e.first(static_cast<std::size_t>(units * 2)));
    entry.object_type = e[66];
    entry.start_sector = u32(e, 116);
    entry.size = u32(e, 120);
    t.entries.push_back(std::move(entry));
  }

  {
    sectors.new_chain();
    // A declared count of 0 still allows one sector, provided the start sector is usable.
    const uint64_t limit = std::max<uint64_t>(1, u32(d, 64));
    uint64_t taken = 0;
    for (uint32_t s = u32(d, 60); s < kEndOfChain && taken < limit; ++taken) {
      if (!sectors.holds(s) || !sectors.take(s)) break;
      const std::span<const uint8_t> sector = sectors.sector(s);
      for (uint64_t i = 0; i < words; ++i) t.mini_fat.push_back(u32(sector, 4 * i));
      if (s >= t.fat.size()) break;  // a sector beyond the FAT ends the chain after it
      s = t.fat[s];
    }
  }

  const auto root = std::find_if(t.entries.begin(), t.entries.end(),
                                 [](const DirectoryEntry& e) { return e.object_type == kEntryRoot; });
  // Takes the whole chain without cutting it to the root's recorded size. Without a root entry the
  // mini stream stays empty.
  if (root != t.entries.end()) t.mini_stream = directory_like_chain(sectors, t.fat, root->start_sector);
  return t;
}

std::optional<OlePresentation> parse_ole_presentation(std::span<const uint8_t> payload) {
  if (const std::optional<CompoundFileTables> tables = read_presentation_tables(payload)) {
    if (std::optional<OlePresentation> found = search_streams(*tables)) return found;
  }
  return scan_for_bitmap(payload);
}

std::optional<OlePresentation> read_metafile(std::span<const uint8_t> bytes) {
  const uint64_t n = bytes.size();
  if (n < 22) return std::nullopt;
  // A Windows metafile with type 1 and header size 9 begins with 0x00090001, so a first word of
  // exactly 1 cannot be one, and a failed signature test ends the matter.
  if (u32(bytes, 0) == 1 && n >= 44) {
    if (u32(bytes, 40) == kEmfSignature) return presentation(OlePresentationKind::Emf, bytes);
    return std::nullopt;
  }
  // A placeable key with fewer than 26 bytes leaves the header at 0; its low half, 0xCDD7, is then
  // read as the type and refused.
  const uint64_t header = u32(bytes, 0) == kPlaceableMetafile && n >= 26 ? 22 : 0;
  const uint16_t type = u16(bytes, header);
  if ((type != 1 && type != 2) || u16(bytes, header + 2) != 9) return std::nullopt;
  // Accepts a header cut short once type and size match, and ensures that n - pos in the loop
  // below cannot wrap.
  if (18 > n - header) return presentation(OlePresentationKind::Wmf, bytes);

  // An enhanced metafile carried in the comment records of a Windows metafile, in pieces.
  std::vector<uint8_t> enhanced;
  for (uint64_t pos = header + 18; 6 <= n - pos;) {
    // Record sizes count 16-bit words; widening before doubling keeps a large size from
    // overflowing.
    const uint64_t record = uint64_t{u32(bytes, pos)} * 2;
    const uint16_t function = u16(bytes, pos + 4);
    // A record is at least its 4-byte size and 2-byte function, so a smaller one could stall the
    // walk. Stopping here keeps the pieces already collected.
    if (record < 6 || record > n - pos || function == 0) break;
    if (function == kEscapeFunction && record >= 44 && u16(bytes, pos + 6) == kMetafileCommentEscape &&
        u32(bytes, pos + 10) == kWmfComment) {
      const uint32_t piece = u32(bytes, pos + 32);
      // The piece must fit behind the record's first 44 bytes: a 100-byte record holds at most 56.
      // One that does not fit is left out, and the walk continues.
      if (piece <= record - 44) {
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(pos + 44);
        enhanced.insert(enhanced.end(), from, from + static_cast<std::ptrdiff_t>(piece));
      }
    }
    pos += record;
  }
  // Pieces were joined in record order; if the result does not carry the signature, the Windows
  // metafile itself is returned.
  if (enhanced.size() >= 88 && u32(enhanced, 40) == kEmfSignature) {
    return OlePresentation{OlePresentationKind::Emf, std::move(enhanced)};
  }
  return presentation(OlePresentationKind::Wmf, bytes);
}

}  // namespace korvidan
