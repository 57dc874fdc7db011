#include "korvidan/io/dwg/dwg_reader/data_store.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "korvidan/acis/acis_queries.h"
#include "korvidan/document/document.h"
#include "korvidan/support/byte_cursor.h"

namespace korvidan {

namespace {

constexpr std::array<uint8_t, 8> kDataTag = {0xAC, 0xD5, '_', 'd', 'a', 't', 'a', '_'};
constexpr std::array<uint8_t, 8> kBlobTag = {0xAC, 0xD5, 'b', 'l', 'o', 'b', '0', '1'};
constexpr std::string_view kAcisStart = "ACIS BinaryFile";
constexpr std::string_view kAsmStart = "ASM BinaryFile";
constexpr std::string_view kTextEnd = "End-of-ACIS-data";
constexpr std::array<uint8_t, 20> kBinaryEnd = {0x0E, 0x03, 'E', 'n', 'd',  0x0E, 0x02, 'o', 'f', 0x0E,
                                                0x03, 'A',  'S', 'M', 0x0D, 0x04, 'd',  'a', 't', 'a'};
constexpr uint64_t kDataEntryBytes = 20;
constexpr uint64_t kEntryTableOffset = 48;
constexpr uint64_t kBlobPageHeader = 80;

bool matches_at(std::span<const uint8_t> bytes, uint64_t at, std::span<const uint8_t> pattern) {
  return at <= bytes.size() && pattern.size() <= bytes.size() - at &&
         std::equal(pattern.begin(), pattern.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

std::span<const uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The first position in [from, to) where the pattern starts and fits wholly before `fit_end`.
std::optional<uint64_t> find_from(std::span<const uint8_t> bytes, std::span<const uint8_t> pattern,
                                  uint64_t from, uint64_t fit_end) {
  fit_end = std::min<uint64_t>(fit_end, bytes.size());
  if (pattern.size() > fit_end || from > fit_end - pattern.size()) return std::nullopt;
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(from);
  const auto last = bytes.begin() + static_cast<std::ptrdiff_t>(fit_end);
  const auto found = std::search(first, last, pattern.begin(), pattern.end());
  if (found == last) return std::nullopt;
  return static_cast<uint64_t>(found - bytes.begin());
}

// Finds a pattern at or after positions that move forward: the last hit, or the knowledge that
// there is none, is kept, so that over all calls each byte is searched about once. A scan for many
// blobs then stays linear in the section even when one of the patterns never occurs.
class ForwardSearch {
 public:
  ForwardSearch(std::span<const uint8_t> bytes, std::span<const uint8_t> pattern, uint64_t fit_end)
      : bytes_(bytes), pattern_(pattern), fit_end_(fit_end) {}

  // The first position at or after `from` where the pattern starts and fits wholly before the end.
  std::optional<uint64_t> next(uint64_t from) {
    if (!searched_ || from < searched_from_ || (hit_ && *hit_ < from)) {
      hit_ = find_from(bytes_, pattern_, from, fit_end_);
      searched_from_ = from;
      searched_ = true;
    }
    return hit_;
  }

  uint64_t length() const { return pattern_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  std::span<const uint8_t> pattern_;
  uint64_t fit_end_;
  bool searched_ = false;
  uint64_t searched_from_ = 0;
  std::optional<uint64_t> hit_;  // from searched_from_ on; none: no occurrence there
};

// The two start signatures and the two end markers of SAB blobs, each searched forward once.
struct BlobSearch {
  ForwardSearch acis_start;
  ForwardSearch asm_start;
  ForwardSearch binary_end;
  ForwardSearch text_end;

  BlobSearch(std::span<const uint8_t> bytes, uint64_t marker_end);

  // The earlier of the two signatures at or after `from`.
  std::optional<uint64_t> signature(uint64_t from) {
    const std::optional<uint64_t> acis = acis_start.next(from);
    const std::optional<uint64_t> asm_k = asm_start.next(from);
    if (asm_k && (!acis || *asm_k < *acis)) return asm_k;
    return acis;
  }

  // The earliest end marker at or after `start` that lies wholly before `limit` (at most the end
  // the markers were set up with): its position and length.
  std::optional<std::pair<uint64_t, uint64_t>> end_marker(uint64_t start, uint64_t limit) {
    std::optional<std::pair<uint64_t, uint64_t>> best;
    for (ForwardSearch* marker : {&binary_end, &text_end}) {
      const std::optional<uint64_t> at = marker->next(start);
      if (!at || marker->length() > limit || *at > limit - marker->length()) continue;
      if (!best || *at < best->first) best = std::pair{*at, marker->length()};
    }
    return best;
  }
};

// Every position where a pattern starts in the bytes, found in one pass on the first question. The
// windows of an entry table may overlap and come in any order (offsets 0, D, 0, D ...), so that a
// search per window, or a search that only moves forward, would read the same bytes once per entry;
// here each byte is searched once and a question costs a binary search at most.
class PatternPositions {
 public:
  PatternPositions(std::span<const uint8_t> bytes, std::span<const uint8_t> pattern)
      : bytes_(bytes), pattern_(pattern) {}

  // The first position at or after `from` where the pattern starts and fits wholly before `fit_end`.
  std::optional<uint64_t> first(uint64_t from, uint64_t fit_end) {
    if (!found_) find_all();
    fit_end = std::min<uint64_t>(fit_end, bytes_.size());
    const auto at = std::lower_bound(positions_.begin(), positions_.end(), from);
    if (at == positions_.end() || pattern_.size() > fit_end || *at > fit_end - pattern_.size())
      return std::nullopt;
    return *at;
  }

  uint64_t length() const { return pattern_.size(); }

 private:
  void find_all() {
    found_ = true;
    std::optional<uint64_t> at = find_from(bytes_, pattern_, 0, bytes_.size());
    while (at) {
      positions_.push_back(*at);
      at = find_from(bytes_, pattern_, *at + 1, bytes_.size());
    }
  }

  std::span<const uint8_t> bytes_;
  std::span<const uint8_t> pattern_;
  bool found_ = false;
  std::vector<uint64_t> positions_;  // ascending
};

// The start signatures and end markers that the entry windows of data segments are searched for.
struct WindowSearch {
  PatternPositions asm_start;
  PatternPositions acis_start;
  PatternPositions binary_end;
  PatternPositions text_end;

  explicit WindowSearch(std::span<const uint8_t> bytes);

  // As find_acis_end: the earliest end marker at or after `start` that lies wholly before `limit`,
  // its position and length.
  std::optional<std::pair<uint64_t, uint64_t>> end_marker(uint64_t start, uint64_t limit) {
    std::optional<std::pair<uint64_t, uint64_t>> best;
    for (PatternPositions* marker : {&binary_end, &text_end}) {
      const std::optional<uint64_t> at = marker->first(start, limit);
      if (at && (!best || *at < best->first)) best = std::pair{*at, marker->length()};
    }
    return best;
  }
};

std::vector<uint8_t> copy_range(std::span<const uint8_t> b, uint64_t from, uint64_t to) {
  return {b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to)};
}

BlobSearch::BlobSearch(std::span<const uint8_t> bytes, uint64_t marker_end)
    : acis_start(bytes, as_bytes(kAcisStart), bytes.size()),
      asm_start(bytes, as_bytes(kAsmStart), bytes.size()),
      binary_end(bytes, kBinaryEnd, marker_end),
      text_end(bytes, as_bytes(kTextEnd), marker_end) {}

WindowSearch::WindowSearch(std::span<const uint8_t> bytes)
    : asm_start(bytes, as_bytes(kAsmStart)),
      acis_start(bytes, as_bytes(kAcisStart)),
      binary_end(bytes, kBinaryEnd),
      text_end(bytes, as_bytes(kTextEnd)) {}

}  // namespace

bool is_modeler(EntityKind kind) {
  return kind == EntityKind::Solid3D || kind == EntityKind::Region || kind == EntityKind::Body ||
         kind == EntityKind::Surface;
}

std::optional<std::pair<uint64_t, uint64_t>> find_acis_end(std::span<const uint8_t> bytes, uint64_t start,
                                                           uint64_t limit) {
  limit = std::min<uint64_t>(limit, bytes.size());
  const std::optional<uint64_t> binary = find_from(bytes, kBinaryEnd, start, limit);
  const std::optional<uint64_t> text = find_from(bytes, as_bytes(kTextEnd), start, limit);
  if (binary && (!text || *binary < *text)) return std::pair{*binary, uint64_t{kBinaryEnd.size()}};
  if (text) return std::pair{*text, uint64_t{kTextEnd.size()}};
  return std::nullopt;
}

std::vector<DataStoreRecord> read_acds_prototype(std::span<const uint8_t> section,
                                                 const KeyedHashSet<Handle>& wanted) {
  std::vector<DataStoreRecord> records;
  std::vector<Handle> unresolved;
  std::optional<uint64_t> first_segment;
  const uint64_t length = section.size();
  // Blobs are copies of the section's bytes: together they never hold more than the section has,
  // however the entry tables point into it.
  uint64_t held = 0;
  const auto keep = [&](Handle handle, uint64_t from, uint64_t to) {
    if (to - from > length - held) return;
    held += to - from;
    records.push_back({handle, copy_range(section, from, to)});
  };
  WindowSearch windows(section);
  uint64_t tag = 0;
  while (length >= 8 && tag <= length - 8) {
    if (!matches_at(section, tag, kDataTag) || !fits_at(section, tag + kEntryTableOffset, 4) ||
        load_le32(section, tag + kEntryTableOffset) != kDataEntryBytes) {
      ++tag;
      continue;
    }
    if (!first_segment) first_segment = tag;
    uint64_t segment_end = tag;
    if (fits_at(section, tag + 16, 8)) {
      const uint64_t size = load_le64(section, tag + 16);
      segment_end = size > length - tag ? length : tag + size;
    }
    // The scan goes on after the segment: a tag inside it is its data, not a segment of its own.
    const uint64_t resume = std::max(tag + 8, segment_end);
    // The entry table: 20-byte entries while their first word says 20.
    std::vector<std::pair<Handle, uint64_t>> entries;  // handle, data offset
    for (uint64_t at = tag + kEntryTableOffset;
         fits_at(section, at, kDataEntryBytes) && load_le32(section, at) == kDataEntryBytes;
         at += kDataEntryBytes) {
      entries.emplace_back(load_le32(section, at + 8), load_le32(section, at + 16));
    }
    if (entries.size() < 2) {
      tag = resume;
      continue;
    }
    const uint64_t data_base = tag + kEntryTableOffset + kDataEntryBytes * entries.size();
    const auto data_start = [&](std::size_t m) {
      const uint64_t start = data_base + entries[m].second;
      return start < data_base ? segment_end : std::min(start, segment_end);  // wrapped: past the end
    };
    for (std::size_t m = 0; m < entries.size(); ++m) {
      const uint64_t start = data_start(m);
      const uint64_t next = m + 1 < entries.size() ? data_start(m + 1) : segment_end;
      const uint64_t end = std::min(next, segment_end);
      std::optional<uint64_t> signature;
      if (start < segment_end && end > start && end - start >= kAsmStart.size()) {
        signature = windows.asm_start.first(start, end);
        if (!signature) signature = windows.acis_start.first(start, end);
      }
      if (!signature) {
        if (!wanted.empty() && wanted.contains(entries[m].first)) unresolved.push_back(entries[m].first);
        continue;
      }
      const uint64_t limit = std::min(next > UINT64_MAX - 20 ? UINT64_MAX : next + 20, segment_end);
      const auto marker = windows.end_marker(*signature, limit);
      if (!marker) continue;
      keep(entries[m].first, *signature, marker->first + marker->second);
    }
    tag = resume;
  }
  if (unresolved.empty() || !first_segment) return records;

  std::vector<std::pair<uint64_t, uint64_t>> blobs;  // [from, to) before the first segment
  BlobSearch search(section, *first_segment);
  uint64_t p = 0;
  for (;;) {
    const std::optional<uint64_t> k = search.signature(p);
    if (!k || *k >= *first_segment) break;
    const auto marker = search.end_marker(*k, *first_segment);
    if (!marker) break;
    const uint64_t end = marker->first + marker->second;
    blobs.emplace_back(*k, end);
    if (end >= length) break;
    p = end;
  }
  if (blobs.size() == unresolved.size()) {
    for (std::size_t i = 0; i < blobs.size(); ++i) keep(unresolved[i], blobs[i].first, blobs[i].second);
  }
  return records;
}

std::vector<std::vector<uint8_t>> scan_acis_blobs(std::span<const uint8_t> section) {
  std::vector<std::vector<uint8_t>> blobs;
  BlobSearch search(section, section.size());
  uint64_t p = 0;
  while (const std::optional<uint64_t> start = search.signature(p)) {
    const std::optional<uint64_t> following = search.signature(*start + 1);
    const uint64_t limit = following ? *following : section.size();
    const auto marker = search.end_marker(*start, limit);
    if (!marker) break;
    const uint64_t end = marker->first + marker->second;
    blobs.push_back(copy_range(section, *start, end));
    p = end;
  }
  return blobs;
}

void store_sab_blob(AcisData& acis, std::vector<uint8_t> blob) {
  std::vector<uint8_t> out;
  const std::span<const uint8_t> b(blob);
  bool cut = false;
  uint64_t copied_to = 0;
  uint64_t at = 0;
  while (const std::optional<uint64_t> tag = find_from(b, kBlobTag, at, b.size())) {
    const bool valid =
        fits_at(b, *tag, kBlobPageHeader) && load_le32(b, *tag + 12) == 1 && load_le64(b, *tag + 16) == 48 &&
        std::all_of(b.begin() + static_cast<std::ptrdiff_t>(*tag + 40),
                    b.begin() + static_cast<std::ptrdiff_t>(*tag + 48), [](uint8_t v) { return v == 0x55; });
    if (!valid) {
      at = *tag + 1;
      continue;
    }
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(copied_to),
               b.begin() + static_cast<std::ptrdiff_t>(*tag));
    copied_to = *tag + kBlobPageHeader;
    at = copied_to;
    cut = true;
  }
  if (cut) {
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(copied_to), b.end());
    blob = std::move(out);
  }
  acis.sab_bytes = std::move(blob);
  acis.sat_text.clear();
  acis.is_binary = true;
  acis.format_version = 2;
}

bool attach_sab_blob(Entity& entity, std::vector<uint8_t> blob) {
  if (Surface* surface = entity.get_if<kind_index(EntityKind::Surface)>()) {
    store_sab_blob(surface->acis, std::move(blob));
    return true;
  }
  Solid3D* solid = nullptr;
  for (const EntityKind kind : {EntityKind::Solid3D, EntityKind::Region, EntityKind::Body}) {
    if (entity.kind() != kind) continue;
    if (kind == EntityKind::Solid3D) solid = entity.get_if<kind_index(EntityKind::Solid3D)>();
    if (kind == EntityKind::Region) solid = entity.get_if<kind_index(EntityKind::Region)>();
    if (kind == EntityKind::Body) solid = entity.get_if<kind_index(EntityKind::Body)>();
  }
  if (solid == nullptr) return false;
  store_sab_blob(solid->acis, std::move(blob));
  const Vector3& r = solid->reference_point;
  if (r.x == 0.0 && r.y == 0.0 && r.z == 0.0) {
    if (const std::optional<Vector3> centre = acis_points_center(solid->acis)) {
      solid->reference_point = *centre;
    } else if (const std::optional<Vector3> move = acis_translation(solid->acis)) {
      solid->reference_point = *move;
    }
  }
  return true;
}

uint64_t attach_acds_records(Document& document, std::vector<DataStoreRecord> records) {
  document.data_store_handles.clear();
  uint64_t attached = 0;
  for (DataStoreRecord& record : records) {
    Entity* entity = document.entity_mut(record.handle);
    if (entity != nullptr && attach_sab_blob(*entity, std::move(record.sab_bytes))) ++attached;
  }
  return attached;
}

uint64_t attach_acds_sab_blobs(Document& document, std::vector<std::vector<uint8_t>> blobs) {
  std::vector<Handle> handles = std::move(document.data_store_handles);
  document.data_store_handles.clear();
  uint64_t attached = 0;
  if (!handles.empty()) {
    const std::size_t pairs = std::min(handles.size(), blobs.size());
    for (std::size_t i = 0; i < pairs; ++i) {
      Entity* entity = document.entity_mut(handles[i]);
      if (entity != nullptr && attach_sab_blob(*entity, std::move(blobs[i]))) ++attached;
    }
    return attached;
  }
  std::size_t next = 0;
  for (SharedEntity& element : document.entities) {
    if (next == blobs.size()) break;
    if (!element || !is_modeler(element->kind())) continue;
    if (attach_sab_blob(make_entity_mut(element), std::move(blobs[next++]))) ++attached;
  }
  return attached;
}

}  // namespace korvidan
