#include "korvidan/io/dwg/dwg_reader/section_extraction.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>

#include "korvidan/io/dwg/decompressor_ac18.h"
#include "korvidan/io/dwg/decompressor_ac21.h"
#include "korvidan/io/dwg/dwg_reader/container_checks.h"
#include "korvidan/io/dwg/dwg_reader/r2004_container.h"
#include "korvidan/io/dwg/dwg_reader/r2007_container.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/io/dwg/reed_solomon.h"
#include "korvidan/support/huge_pages.h"
#include "korvidan/support/saturating.h"
#include "korvidan/support/work_pool.h"

namespace korvidan {

namespace {

constexpr uint64_t kAc21DataBytesPerCodeword = 251;
// Besides the page count, a batch stops at this many bytes of page buffers in flight, so that a
// few huge pages cannot hold gigabytes at once; a batch always takes at least one page.
constexpr uint64_t kBatchByteBudget = 64ull * 1024 * 1024;
// Below this many bytes of output a batch is decoded on the calling thread: waking workers costs
// more than the work. The result is the same either way.
constexpr uint64_t kParallelThreshold = 256 * 1024;

bool negative_size(uint64_t value) {
  return static_cast<int64_t>(value) < 0;
}

// A page that cannot be read as written: a warning note and a "page-damaged" diagnostic, in the
// section's stage.
void note_page_damage(DwgReadInput& input, std::string_view section_name, std::string message) {
  push_section_diagnostic(input.notes, input.diagnostics, "page-damaged", section_stage(section_name),
                          section_name, std::move(message));
}

// The section ends early, or some of its pages are not decoded, for want of allowance.
void note_section_cut(DwgReadInput& input, std::string_view section_name, uint64_t kept, uint64_t size,
                      uint64_t pages) {
  note_allowance_cut(input, section_stage(section_name), section_name, "Section " + quoted_name(section_name),
                     kept, size, pages);
}

// fn(job) for every job, results in job order: on the pool, or inline for small batches.
template <class T, class F>
auto map_jobs(std::span<T> jobs, uint64_t work_bytes, F&& fn) {
  if (work_bytes >= kParallelThreshold && jobs.size() > 1) return current_work_pool().ordered_map(jobs, fn);
  std::vector<std::invoke_result_t<F&, T&>> results;
  results.reserve(jobs.size());
  for (T& job : jobs) results.push_back(fn(job));
  return results;
}

// Splits `count` page jobs into consecutive batches of at most `max_pages` pages and about
// kBatchByteBudget bytes (cost_of(i): the bytes job i holds); returns the end index of each batch.
template <class CostOf>
std::vector<std::size_t> batch_ends(std::size_t count, uint64_t max_pages, CostOf cost_of) {
  std::vector<std::size_t> ends;
  std::size_t i = 0;
  while (i < count) {
    uint64_t bytes = 0;
    std::size_t j = i;
    while (j < count && j - i < max_pages) {
      const uint64_t cost = cost_of(j);
      if (j > i && cost > kBatchByteBudget - std::min(bytes, kBatchByteBudget)) break;
      bytes += std::min(cost, kBatchByteBudget);
      ++j;
    }
    ends.push_back(j);
    i = j;
  }
  return ends;
}

uint64_t batch_page_limit() {
  return std::max<uint64_t>(1, 2 * reader_thread_count());
}

// --- What the pages of a paged section can back -------------------------------------------------
//
// A section's size comes from the file, and so do its pages' expected sizes. What its pages can
// really give is bounded by the bytes they occupy in the file: a page's bytes are the range that
// the page map gives it, cut at the end of the file. A page listed twice in a section, or the same
// bytes claimed by two sections, would let a small file announce sections of any size, so a page
// may appear once in a section and bytes count only for the first section (in section-map order)
// whose pages cover them.

// File offsets [begin, end).
struct ByteRange {
  uint64_t begin = 0;
  uint64_t end = 0;
};

// The page map key of a page entry: the page number's low 32 bits.
int32_t page_key(const SectionPage& page) {
  return static_cast<int32_t>(static_cast<uint32_t>(page.page_number));
}

// The bytes the page map gives the page (offsets from `base`), within the file; empty when the
// page map does not list it.
ByteRange page_bytes_in_file(const DwgContainerState& state, const SectionPage& page, uint64_t base,
                             uint64_t file_size) {
  const auto location = state.page_map.find(page_key(page));
  if (location == state.page_map.end() || location->second.offset >= file_size - std::min(base, file_size))
    return {};
  const uint64_t begin = base + location->second.offset;
  return {begin, begin + std::min(location->second.size, file_size - begin)};
}

// The ranges in order, overlapping and adjacent ones joined, empty ones dropped.
std::vector<ByteRange> joined(std::vector<ByteRange> ranges) {
  std::erase_if(ranges, [](const ByteRange& r) { return r.begin >= r.end; });
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  std::vector<ByteRange> out;
  for (const ByteRange& r : ranges) {
    if (!out.empty() && r.begin <= out.back().end) {
      out.back().end = std::max(out.back().end, r.end);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

// How many bytes of the section's pages lie in the file and are no page's of an earlier section.
uint64_t unclaimed_page_bytes(const DwgContainerState& state,
                              std::vector<SectionDescriptor>::const_iterator descriptor, uint64_t base,
                              uint64_t file_size) {
  std::vector<ByteRange> own;
  own.reserve(descriptor->pages.size());
  for (const SectionPage& page : descriptor->pages)
    own.push_back(page_bytes_in_file(state, page, base, file_size));
  std::vector<ByteRange> claimed;
  for (auto earlier = state.sections.cbegin(); earlier != descriptor; ++earlier) {
    for (const SectionPage& page : earlier->pages)
      claimed.push_back(page_bytes_in_file(state, page, base, file_size));
  }
  const std::vector<ByteRange> mine = joined(std::move(own));
  const std::vector<ByteRange> theirs = joined(std::move(claimed));
  uint64_t total = 0;
  std::size_t t = 0;
  for (const ByteRange& r : mine) {
    uint64_t at = r.begin;
    while (t < theirs.size() && theirs[t].end <= at) ++t;
    for (std::size_t u = t; u < theirs.size() && theirs[u].begin < r.end; ++u) {
      if (theirs[u].begin > at) total += theirs[u].begin - at;
      at = std::max(at, std::min(theirs[u].end, r.end));
    }
    if (at < r.end) total += r.end - at;
  }
  return total;
}

// The first page that the section lists a second time, if any.
std::optional<int64_t> repeated_page(const SectionDescriptor& descriptor) {
  std::set<int32_t> seen;
  for (const SectionPage& page : descriptor.pages) {
    if (!seen.insert(page_key(page)).second) return page.page_number;
  }
  return std::nullopt;
}

// --- R13-R2000: one located range of the file ---------------------------------------------------

Result<std::vector<uint8_t>> read_located_section(DwgReadInput& input, std::string_view name,
                                                  const DwgContainerState& state) {
  const std::optional<SectionLocation> located = find_section_locator(state.section_directory, name);
  if (!located) {
    if (name == "AcDb:AcDbObjects" && !state.objects_placement_failure.empty()) {
      return std::unexpected(Error::parse("Section " + quoted_name(name) +
                                          " cannot be placed: " + state.objects_placement_failure));
    }
    return std::unexpected(
        Error::parse("Section " + quoted_name(name) + " not found in AC15 locator records"));
  }
  if (static_cast<int64_t>(located->size) <= 0) {
    return std::unexpected(Error::parse("Section " + quoted_name(name) + " has zero size"));
  }
  ByteCursor cursor = input_cursor(input);
  Result<void> at = cursor.seek(located->offset);
  Result<std::span<const uint8_t>> bytes = at ? cursor.take(located->size) : std::unexpected(at.error());
  input.position = cursor.pos;
  if (!bytes) return std::unexpected(bytes.error());
  // Located ranges may overlap, so even a copy is held to the read's allowance.
  const uint64_t kept = read_allowance(input).take_up_to(bytes->size());
  if (kept < bytes->size()) note_section_cut(input, name, kept, bytes->size(), 0);
  return std::vector<uint8_t>(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(kept));
}

// --- R2004 and R2010+: pages placed by their start offsets ---------------------------------------

// A section of at most this many bytes may come without the pages that would back it: writers
// leave out the pages of tiny sections that hold only zeros (a 4-byte template, an empty 8-byte
// file dependency list).
constexpr uint64_t kMaxUnbackedBytes = 64;

struct Ac18PagePlan {
  int64_t page_number = 0;
  uint64_t data_offset = 0;  // file offset of the page's data
  uint32_t data_size = 0;
  uint64_t start_offset = 0;  // where the data goes in the section
};

// Pages place their bytes by start offset, so two pages may fill the same range (the later one in
// the section's list wins, and what the other held is lost) and a range may be no page's at all
// (it stays zero). Both are damage: each overlap and each stretch of more than kMaxUnbackedBytes
// that no page covers gets a page-damage note. `length(plan)` is the range the page fills. Returns
// whether any two pages overlap.
template <class Length>
bool note_page_coverage(DwgReadInput& input, std::string_view name, std::span<const Ac18PagePlan> plans,
                        uint64_t size, Length length) {
  std::vector<std::size_t> order(plans.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // By start, pages of one start in list order.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return plans[a].start_offset != plans[b].start_offset ? plans[a].start_offset < plans[b].start_offset
                                                          : a < b;
  });
  const std::string in_section = " of section " + quoted_name(name);
  const auto note_gap = [&](uint64_t begin, uint64_t end) {
    if (end - begin <= kMaxUnbackedBytes) return;
    note_page_damage(input, name,
                     "AC18: no page" + in_section + " covers bytes " + decimal(begin) + ".." + decimal(end) +
                         " (" + decimal(end - begin) + " bytes); they stay zero");
  };
  uint64_t covered = 0;  // the end of the ranges of the pages before, in start order
  std::size_t last = 0;  // the page whose range reaches furthest so far
  bool overlap = false;
  for (const std::size_t i : order) {
    const Ac18PagePlan& plan = plans[i];
    const uint64_t end = plan.start_offset + length(plan);
    if (plan.start_offset < covered) {
      overlap = true;
      const Ac18PagePlan& other = plans[last];
      const bool later = i > last;
      note_page_damage(input, name,
                       "AC18: pages " + decimal(static_cast<int32_t>(plan.page_number)) + " and " +
                           decimal(static_cast<int32_t>(other.page_number)) + in_section +
                           " both cover bytes " + decimal(plan.start_offset) + ".." +
                           decimal(std::min(end, covered)) + "; page " +
                           decimal(static_cast<int32_t>(later ? plan.page_number : other.page_number)) +
                           ", later in the section's list, overwrites them");
    } else {
      note_gap(covered, plan.start_offset);
    }
    if (end > covered) {
      covered = end;
      last = i;
    }
  }
  if (covered < size) note_gap(covered, size);
  return overlap;
}

Result<std::vector<uint8_t>> extract_ac18_section(DwgReadInput& input, std::string_view name,
                                                  const DwgContainerState& state) {
  const auto descriptor = std::find_if(state.sections.begin(), state.sections.end(),
                                       [&](const SectionDescriptor& d) { return d.name == name; });
  if (descriptor == state.sections.end()) {
    return std::unexpected(Error::parse("Section " + quoted_name(name) + " not found in AC18 file"));
  }
  const bool compressed = descriptor->encoding == 2;
  const uint64_t size = descriptor->size;
  // Sizes come from the file: refuse the impossible ones before anything is allocated for them. What
  // the possible ones take, however large, is held by the read's allowance.
  if (negative_size(size)) {
    return std::unexpected(Error::invalid_format("Invalid AC18 size " + decimal(static_cast<int64_t>(size)) +
                                                 " of section " + quoted_name(name)));
  }
  if (compressed && descriptor->max_size < 0) {
    return std::unexpected(Error::invalid_format("Invalid AC18 page size " + decimal(descriptor->max_size) +
                                                 " of section " + quoted_name(name)));
  }
  if (const std::optional<int64_t> repeated = repeated_page(*descriptor)) {
    return std::unexpected(Error::invalid_format("AC18 page " + decimal(static_cast<int32_t>(*repeated)) +
                                                 " is listed more than once in section " +
                                                 quoted_name(name)));
  }

  // Every page header is read first, so that the file positions are checked before the section
  // is allocated. A page reads only the bytes the page map gives it, and a page that lies outside
  // the section is not read at all: each would otherwise reach over later pages into the file.
  const uint8_t stage = section_stage(name);
  ByteCursor cursor = input_cursor(input);
  std::vector<Ac18PagePlan> plans;
  plans.reserve(descriptor->pages.size());
  for (const SectionPage& page : descriptor->pages) {
    const auto location = state.page_map.find(page_key(page));
    const std::string page_number = decimal(static_cast<int32_t>(page.page_number));
    if (location == state.page_map.end()) {
      input.position = cursor.pos;
      return std::unexpected(Error::parse("AC18 page " + page_number +
                                          " not found in page records for section " + quoted_name(name)));
    }
    const uint64_t file_offset = location->second.offset;
    Result<void> at = cursor.seek(file_offset);
    Result<std::span<const uint8_t>> header =
        at ? cursor.take(kAc18DataPageHeaderSize) : std::unexpected(at.error());
    if (!header) {
      input.position = cursor.pos;
      return std::unexpected(header.error());
    }
    const Ac18DataPageHeader decoded = decode_ac18_data_page_header(*header, file_offset);
    const std::string in_section = " in section " + quoted_name(name);
    if (decoded.computed_header_checksum != decoded.header_checksum) {
      note_checksum_mismatch(input, stage, name, "Header of AC18 page " + page_number + in_section,
                             decoded.header_checksum, decoded.computed_header_checksum);
    }
    if (decoded.data_size == 0 || decoded.data_size > kAc18MaxPageDataSize) {
      note_page_damage(input, name,
                       "AC18: Invalid compressed size " + decimal(static_cast<int32_t>(decoded.data_size)) +
                           " for page " + page_number + in_section);
      continue;
    }
    if (decoded.start_offset >= size) {
      note_page_damage(input, name,
                       "AC18: page " + page_number + in_section + " starts at " +
                           decimal(decoded.start_offset) + ", not below the section's size " + decimal(size) +
                           "; the page is skipped");
      continue;
    }
    const uint64_t room = location->second.size - std::min(location->second.size, kAc18DataPageHeaderSize);
    uint64_t data_size = decoded.data_size;
    if (data_size > room) {
      note_page_damage(input, name,
                       "AC18: page " + page_number + in_section + " claims " + decimal(data_size) +
                           " data bytes where the page map gives it " + decimal(room) +
                           "; only those are read");
      data_size = room;
      if (data_size == 0) continue;
    }
    const uint64_t data_offset = cursor.pos;
    if (Result<void> data = cursor.skip(data_size); !data) {
      input.position = cursor.pos;
      return std::unexpected(data.error());
    }
    // A page cut to its range has already been reported; its checksum would only say so again.
    if (data_size == decoded.data_size) {
      const uint32_t computed = ac18_page_checksum(
          0, input.data.subspan(static_cast<std::size_t>(data_offset), static_cast<std::size_t>(data_size)));
      if (computed != decoded.data_checksum) {
        note_checksum_mismatch(input, stage, name, "Data of AC18 page " + page_number + in_section,
                               decoded.data_checksum, computed);
      }
    }
    plans.push_back(
        Ac18PagePlan{page.page_number, data_offset, static_cast<uint32_t>(data_size), decoded.start_offset});
  }
  input.position = cursor.pos;
  // A compressed page fills at most the page size; a skipped page keeps its range, as zeros.
  const uint64_t unclaimed = unclaimed_page_bytes(state, descriptor, 0, input.data.size());
  const uint64_t fillable = compressed
                                ? std::min(ac18_expansion_bound(unclaimed),
                                           saturating_mul(descriptor->pages.size(),
                                                              static_cast<uint64_t>(descriptor->max_size)))
                                : unclaimed;
  if (size > fillable && size - fillable > kMaxUnbackedBytes) {
    return std::unexpected(Error::invalid_format("AC18 section " + quoted_name(name) + " of size " +
                                                 decimal(size) + " is larger than its pages can fill (" +
                                                 decimal(fillable) + ")"));
  }

  // The section takes its bytes from the read's allowance; past it the section ends early, and
  // the pages that start after that end are not decoded.
  const uint64_t kept = read_allowance(input).take_up_to(size);
  const auto past_cut = [&](const Ac18PagePlan& plan) { return plan.start_offset >= kept; };
  const auto cut_pages = static_cast<uint64_t>(std::count_if(plans.begin(), plans.end(), past_cut));
  std::erase_if(plans, past_cut);

  // The section is filled front to back once: asked for in huge pages, it costs a fault per 2 MiB.
  std::vector<uint8_t> out;
  out.reserve(static_cast<std::size_t>(kept));
  advise_huge_pages(out.data(), out.capacity());
  out.resize(static_cast<std::size_t>(kept));
  const auto page_bytes = [&](const Ac18PagePlan& plan) {
    return input.data.subspan(static_cast<std::size_t>(plan.data_offset), plan.data_size);
  };
  if (!compressed) {
    (void)note_page_coverage(input, name, plans, kept, [&](const Ac18PagePlan& plan) {
      return std::min<uint64_t>(plan.data_size, kept - plan.start_offset);
    });
    for (const Ac18PagePlan& plan : plans) {
      const uint64_t n = std::min<uint64_t>(kept - plan.start_offset, plan.data_size);
      std::copy_n(page_bytes(plan).begin(), static_cast<std::size_t>(n),
                  out.begin() + static_cast<std::ptrdiff_t>(plan.start_offset));
    }
    if (kept < size) note_section_cut(input, name, kept, size, cut_pages);
    return out;
  }
  // A page expands to the page size or to the end of the section, whichever comes first, and never
  // to more than its data can expand to.
  const uint64_t max_size = static_cast<uint64_t>(descriptor->max_size);
  const auto expected = [&](const Ac18PagePlan& plan) {
    return std::min(max_size, kept - plan.start_offset);
  };
  const auto decode = [&](const Ac18PagePlan& plan) {
    return decompress_ac18_into(page_bytes(plan),
                                std::span<uint8_t>(out).subspan(static_cast<std::size_t>(plan.start_offset),
                                                                static_cast<std::size_t>(expected(plan))));
  };
  // A page that falls short is damaged: the zeros left in its range are not the section's content.
  const auto check_expansion = [&](const Ac18PagePlan& plan, std::size_t produced) -> Result<void> {
    const uint64_t needed = expected(plan);
    if (produced >= needed) return {};
    const std::string shortfall =
        decimal(static_cast<int32_t>(plan.page_number)) + " of section " + quoted_name(name) +
        " expands to " + decimal(static_cast<uint64_t>(produced)) + " of " + decimal(needed) + " bytes";
    if (!input.fail_safe) return std::unexpected(Error::decompression("AC18 page " + shortfall));
    note_page_damage(input, name, "Failsafe: AC18 page " + shortfall + "; the rest of its range stays zero");
    return {};
  };
  // Pages whose ranges are their own are decoded straight into them, in any order. Where two pages
  // share bytes the later one in the list must win: then every page is decoded into its range in
  // list order, one after another, and since bytes are written more than once, each page takes its
  // bytes from the allowance as well; a page they are not left for is not decoded.
  if (note_page_coverage(input, name, plans, kept, expected)) {
    uint64_t not_decoded = cut_pages;
    for (const Ac18PagePlan& plan : plans) {
      if (!read_allowance(input).take(std::min(expected(plan), ac18_expansion_bound(plan.data_size)))) {
        ++not_decoded;
        continue;
      }
      if (Result<void> r = check_expansion(plan, decode(plan)); !r) return std::unexpected(r.error());
    }
    if (kept < size || not_decoded > 0) note_section_cut(input, name, kept, size, not_decoded);
    return out;
  }
  const auto cost = [&](const Ac18PagePlan& plan) {
    return std::min(expected(plan), ac18_expansion_bound(plan.data_size));
  };
  const std::vector<std::size_t> ends =
      batch_ends(plans.size(), batch_page_limit(), [&](std::size_t i) { return cost(plans[i]); });
  std::size_t first = 0;
  for (const std::size_t end : ends) {
    const std::span<const Ac18PagePlan> batch(plans.data() + first, end - first);
    uint64_t work = 0;
    for (const Ac18PagePlan& plan : batch) work += cost(plan);
    const std::vector<std::size_t> produced = map_jobs(batch, work, decode);
    for (std::size_t k = 0; k < produced.size(); ++k) {
      if (Result<void> r = check_expansion(batch[k], produced[k]); !r) return std::unexpected(r.error());
    }
    first = end;
  }
  if (kept < size) note_section_cut(input, name, kept, size, cut_pages);
  return out;
}

// --- R2007: pages appended in order ---------------------------------------------------------------

struct Ac21PageJob {
  int64_t page_number = 0;
  uint64_t uncompressed_size = 0;
  uint64_t compressed_size = 0;
  // The page's place in the section: its offset and the bytes it fills there (its size, or less
  // where the section ends first).
  uint64_t offset = 0;
  uint64_t length = 0;
  Ac21PageGeometry geometry;
  // Ready bytes, the text of a failure, or the encoded bytes to decode.
  enum class Kind : uint8_t { Ready, Failed, Encoded } kind = Kind::Ready;
  std::vector<uint8_t> bytes;
  std::string error;
};

struct Ac21PageResult {
  std::vector<uint8_t> bytes;
  bool in_place = false;  // decoded straight into the section; `bytes` is empty
  uint64_t expanded = 0;  // what a compressed page expanded to before it was cut to its size
  ReedSolomonCheck check;  // what the page's code found
  std::optional<std::string> error;
};

// The decompressor may read and write this many bytes past a page's data (reed_solomon.h).
constexpr uint64_t kAc21Slack = 64;

// What decoding a page that fills `length` bytes of its section takes of the read's allowance: those
// bytes, and every buffer of the page's own. A stored page is copied out of the file. A coded page
// is copied out with its codewords (encoded size), de-interleaved (padded size, with the slack when
// it is compressed) and, when it does not fill its place exactly and so cannot be decompressed
// straight into it, decompressed into a buffer of its size and slack.
uint64_t ac21_page_cost(const SectionPage& page, const Ac21PageGeometry& geometry, uint64_t length,
                        bool stored) {
  if (stored) return saturating_add(page.uncompressed_size, length);
  uint64_t cost = saturating_add(saturating_add(geometry.encoded_size, geometry.padded_size), length);
  if (page.compressed_size != page.uncompressed_size) {
    cost = saturating_add(cost, kAc21Slack);
    if (length != page.uncompressed_size) cost = saturating_add(cost, page.uncompressed_size + kAc21Slack);
  }
  return cost;
}

// A page of the section's plan: its entry, its place in the section, where it lies in the file,
// and, for a page that fails in fail-safe mode, why.
struct Ac21PagePlace {
  const SectionPage* page = nullptr;
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t file_offset = 0;
  Ac21PageGeometry geometry;
  std::optional<std::string> failure;
};

Result<std::vector<uint8_t>> extract_ac21_section(DwgReadInput& input, std::string_view name,
                                                  const DwgContainerState& state) {
  const auto descriptor = std::find_if(state.sections.begin(), state.sections.end(),
                                       [&](const SectionDescriptor& d) { return d.name == name; });
  if (descriptor == state.sections.end()) {
    return std::unexpected(Error::parse("Section " + quoted_name(name) + " not found in file"));
  }
  const uint64_t size = descriptor->size;
  if (negative_size(size)) {
    return std::unexpected(Error::invalid_format("Invalid AC21 size " + decimal(static_cast<int64_t>(size)) +
                                                 " of section " + quoted_name(name)));
  }
  for (const SectionPage& page : descriptor->pages) {
    if (negative_size(page.compressed_size) || negative_size(page.uncompressed_size)) {
      return std::unexpected(Error::invalid_format(
          "Invalid AC21 sizes of page " + decimal(page.page_number) + " in section " + quoted_name(name) +
          ": compressed=" + decimal(static_cast<int64_t>(page.compressed_size)) +
          ", uncompressed=" + decimal(static_cast<int64_t>(page.uncompressed_size))));
    }
  }
  if (const std::optional<int64_t> repeated = repeated_page(*descriptor)) {
    return std::unexpected(Error::invalid_format(
        "AC21 page " + decimal(*repeated) + " is listed more than once in section " + quoted_name(name)));
  }
  // Skipped pages are zero-filled to their declared size, so the section's size, not its pages'
  // output, is what the bytes its pages occupy must back. These are the limits of what the format
  // can express, not of what a read may cost: that is the read's allowance.
  const uint64_t fillable =
      ac21_expansion_bound(unclaimed_page_bytes(state, descriptor, kAc21PageAreaOffset, input.data.size()));
  if (size > fillable) {
    return std::unexpected(Error::invalid_format("AC21 section " + quoted_name(name) + " of size " +
                                                 decimal(size) + " is larger than its pages can fill (" +
                                                 decimal(fillable) + ")"));
  }
  const bool stored = descriptor->encoding == 1;
  const std::vector<SectionPage>& pages = descriptor->pages;

  // Pages follow one another in the section. A page listed after the section's end holds none of
  // its bytes and is not looked at. The others are checked, in list order, and take what their
  // decoding fills from the read's allowance (a page that fails fills its place with zeros alone);
  // the first page the allowance is not left for ends the section.
  std::vector<Ac21PagePlace> plan;
  plan.reserve(pages.size());
  uint64_t place = 0;
  uint64_t past_end = 0;
  uint64_t cut = 0;  // pages not decoded for want of allowance
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (place >= size) {
      past_end = pages.size() - i;
      break;
    }
    const SectionPage& page = pages[i];
    Ac21PagePlace planned;
    planned.page = &page;
    planned.offset = place;
    planned.length = std::min<uint64_t>(page.uncompressed_size, size - place);
    const auto fail_page = [&](const Error& e) -> std::optional<Error> {
      if (!input.fail_safe) return e;
      planned.failure = e.to_string();
      return std::nullopt;
    };
    const auto location = state.page_map.find(page_key(page));
    if (location == state.page_map.end()) {
      if (!input.fail_safe) {
        return std::unexpected(Error::parse("Page " + decimal(page.page_number) + " not found in page map"));
      }
      planned.failure = "page " + decimal(page.page_number) + " not found in page map";
    } else {
      const uint64_t offset = location->second.offset;
      planned.file_offset = offset > std::numeric_limits<uint64_t>::max() - kAc21PageAreaOffset
                                ? input.data.size()
                                : kAc21PageAreaOffset + offset;
    }
    if (!planned.failure && !stored) {
      Result<Ac21PageGeometry> geometry =
          ac21_page_geometry(page.compressed_size, 1, kAc21DataBytesPerCodeword);
      if (!geometry) {
        if (auto e = fail_page(geometry.error())) return std::unexpected(*e);
      } else {
        planned.geometry = *geometry;
      }
    }
    if (!planned.failure && !stored && page.compressed_size != page.uncompressed_size) {
      // The page's compressed bytes are those it has in the file; a page cannot declare more
      // than they can expand to.
      const ByteRange held = page_bytes_in_file(state, page, kAc21PageAreaOffset, input.data.size());
      const uint64_t compressed_held = std::min(page.compressed_size, held.end - held.begin);
      if (page.uncompressed_size > ac21_expansion_bound(compressed_held)) {
        const Error e = Error::invalid_format("AC21 page " + decimal(page.page_number) + " declares " +
                                              decimal(page.uncompressed_size) + " bytes, more than its " +
                                              decimal(compressed_held) + " compressed bytes can expand to");
        if (auto failed = fail_page(e)) return std::unexpected(*failed);
      }
    }
    const uint64_t cost =
        planned.failure ? planned.length : ac21_page_cost(page, planned.geometry, planned.length, stored);
    if (!read_allowance(input).take(cost)) {
      cut = pages.size() - i;
      break;
    }
    place += planned.length;
    plan.push_back(std::move(planned));
  }

  std::vector<uint8_t> out;
  out.reserve(static_cast<std::size_t>(place));
  advise_huge_pages(out.data(), out.capacity());  // filled front to back, as the R2004 output
  uint32_t skipped = 0;
  const std::vector<std::size_t> ends = batch_ends(plan.size(), batch_page_limit(), [&](std::size_t i) {
    // The encoded bytes, the decoded bytes and the output of one page.
    const SectionPage& page = *plan[i].page;
    return stored ? page.uncompressed_size : 3 * std::max(page.compressed_size, page.uncompressed_size);
  });
  std::size_t first = 0;
  for (const std::size_t end : ends) {
    std::vector<Ac21PageJob> jobs;
    uint64_t work = 0;
    jobs.reserve(end - first);
    for (std::size_t i = first; i < end; ++i) {
      Ac21PagePlace& planned = plan[i];
      const SectionPage& page = *planned.page;
      Ac21PageJob& job = jobs.emplace_back();
      job.page_number = page.page_number;
      job.uncompressed_size = page.uncompressed_size;
      job.compressed_size = page.compressed_size;
      job.offset = planned.offset;
      job.length = planned.length;
      work += page.uncompressed_size;
      const auto fail_page = [&](const Error& e) -> std::optional<Error> {
        if (!input.fail_safe) return e;
        job.kind = Ac21PageJob::Kind::Failed;
        job.error = e.to_string();
        return std::nullopt;
      };
      if (planned.failure) {
        job.kind = Ac21PageJob::Kind::Failed;
        job.error = std::move(*planned.failure);
        continue;
      }
      if (stored) {
        ByteCursor cursor = input_cursor(input);
        Result<void> at = cursor.seek(planned.file_offset);
        Result<std::span<const uint8_t>> bytes =
            at ? cursor.take(page.uncompressed_size) : std::unexpected(at.error());
        input.position = cursor.pos;
        if (!bytes) {
          if (auto e = fail_page(bytes.error())) return std::unexpected(*e);
          continue;
        }
        job.bytes.assign(bytes->begin(), bytes->end());
        continue;
      }
      // A page cut short by the end of the file is completed with zeros.
      Result<Ac21EncodedPage> encoded =
          read_ac21_encoded_page(input, planned.file_offset, planned.geometry.encoded_size);
      if (!encoded) {
        const Error e =
            Error::invalid_format("AC21 page " + decimal(page.page_number) + ": " + encoded.error().text);
        if (auto failed = fail_page(e)) return std::unexpected(*failed);
        continue;
      }
      job.kind = Ac21PageJob::Kind::Encoded;
      job.geometry = planned.geometry;
      job.bytes = std::move(encoded->bytes);
    }

    // Every page's place in the section is known before its bytes are: the section grows by the
    // batch at once (zeros, which a skipped page keeps), and a page that fills its place exactly is
    // decoded straight into it, so a large page needs no buffer of its own beside the section.
    out.resize(static_cast<std::size_t>(jobs.back().offset + jobs.back().length));
    uint8_t* const section = out.data();
    std::vector<Ac21PageResult> results =
        map_jobs(std::span<Ac21PageJob>(jobs), work, [section](Ac21PageJob& job) {
          Ac21PageResult r;
          switch (job.kind) {
            case Ac21PageJob::Kind::Ready:
              r.bytes = std::move(job.bytes);
              break;
            case Ac21PageJob::Kind::Failed:
              r.error = std::move(job.error);
              break;
            case Ac21PageJob::Kind::Encoded: {
              if (job.length == job.uncompressed_size) {
                const std::span<uint8_t> destination(section + job.offset,
                                                     static_cast<std::size_t>(job.length));
                Result<bool> decoded = reed_solomon_decode_page_into(
                    job.bytes, job.geometry.padded_size, job.geometry.codeword_count,
                    kAc21DataBytesPerCodeword, job.compressed_size, destination, &r.expanded, &r.check);
                if (!decoded) {
                  r.error = decoded.error().to_string();
                } else if (*decoded) {
                  r.in_place = true;
                }
                if (!decoded || *decoded) {
                  std::vector<uint8_t>().swap(job.bytes);  // the encoded bytes are done with
                  break;
                }
              }
              Result<std::vector<uint8_t>> decoded = reed_solomon_decode_pages(
                  job.bytes, job.geometry.padded_size, job.geometry.codeword_count, kAc21DataBytesPerCodeword,
                  job.compressed_size, job.uncompressed_size, &r.expanded, &r.check);
              std::vector<uint8_t>().swap(job.bytes);
              if (decoded) {
                r.bytes = std::move(*decoded);
              } else {
                r.error = decoded.error().to_string();
              }
              break;
            }
          }
          return r;
        });

    for (std::size_t k = 0; k < results.size(); ++k) {
      note_reed_solomon_check(
          input, section_stage(name), name,
          "AC21 page " + decimal(jobs[k].page_number) + " of section " + quoted_name(name), results[k].check);
      const Ac21PageJob& job = jobs[k];
      const auto at = out.begin() + static_cast<std::ptrdiff_t>(job.offset);
      if (!results[k].error) {
        // A compressed page expands to its declared size, or at least to the end of the section;
        // one that falls short is damaged, and the zeros after its output are not the section's.
        const uint64_t needed = job.length;
        if (job.kind == Ac21PageJob::Kind::Encoded && results[k].expanded < needed) {
          const std::string shortfall = decimal(job.page_number) + " of section " + quoted_name(name) +
                                        " expands to " + decimal(results[k].expanded) + " of " +
                                        decimal(needed) + " bytes";
          if (!input.fail_safe) return std::unexpected(Error::decompression("AC21 page " + shortfall));
          note_page_damage(input, name,
                           "Failsafe: AC21 page " + shortfall + "; the rest of the page stays zero");
        }
        if (!results[k].in_place) {
          std::copy_n(results[k].bytes.begin(),
                      std::min<std::size_t>(results[k].bytes.size(), static_cast<std::size_t>(job.length)),
                      at);
        }
        continue;
      }
      if (!input.fail_safe) {
        return std::unexpected(Error::decompression("AC21 page " + decimal(jobs[k].page_number) +
                                                    " of section " + quoted_name(name) +
                                                    ": compressed data runs past its buffers"));
      }
      ++skipped;
      note_page_damage(input, name,
                       "Failsafe: skipped corrupt page " + decimal(jobs[k].page_number) + " in section " +
                           quoted_name(name) + ": " + *results[k].error);
      // A page that failed in its place may have written part of it: its place is zeros.
      std::fill_n(at, static_cast<std::size_t>(job.length), uint8_t{0});
    }
    first = end;
  }
  if (skipped > 0) {
    push_reader_note(input.notes, kNoteLevelInfo,
                     "Failsafe: " + decimal(skipped) + " of " + decimal(static_cast<uint64_t>(pages.size())) +
                         " pages skipped in section " + quoted_name(name));
  }
  if (past_end > 0) {
    note_page_damage(input, name,
                     "AC21: " + decimal(past_end) + " of the " +
                         decimal(static_cast<uint64_t>(pages.size())) + " pages of section " +
                         quoted_name(name) + " are listed after its end (" + decimal(size) +
                         " bytes) and are not decoded");
  }
  if (cut > 0) note_section_cut(input, name, place, size, cut);
  return out;
}

}  // namespace

Result<std::vector<uint8_t>> read_sections_parallel(DwgReadInput& input, std::string_view section_name,
                                                    const DwgContainerState& state) {
  if (!state.section_directory.entries.empty()) return read_located_section(input, section_name, state);
  if (!state.r2004_layout) return extract_ac21_section(input, section_name, state);
  return extract_ac18_section(input, section_name, state);
}

bool has_section(const DwgContainerState& state, std::string_view section_name) {
  if (!state.section_directory.entries.empty())
    return find_section_locator(state.section_directory, section_name).has_value();
  return std::any_of(state.sections.begin(), state.sections.end(),
                     [&](const SectionDescriptor& d) { return d.name == section_name; });
}

}  // namespace korvidan
