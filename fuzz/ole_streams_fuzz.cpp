// The decoders of VBA projects and property sets over arbitrary bytes. The first byte picks the
// decoder: 0 the MS-OVBA container, 1 a VBA dir stream, 2 a VBA module (the next two bytes give its
// text offset), 3 a property set, anything else a whole compound file. Nothing may crash, memory
// stays bounded, and what was read writes back to bytes that read and write again unchanged (for
// property sets, from the second write on).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/compound_file/property_set.h"
#include "korvidan/compound_file/vba.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void fuzz_container(std::span<const uint8_t> input) {
  const std::optional<std::vector<uint8_t>> plain = korvidan::ovba_decompress(input);
  if (!plain) return;
  check(plain->size() <= korvidan::kOvbaMaxOutput);
  check(korvidan::ovba_decompress(korvidan::ovba_store_uncompressed(*plain)) == plain);
}

void fuzz_dir(std::span<const uint8_t> input) {
  const std::optional<korvidan::VbaDirStream> dir = korvidan::decode_vba_dir(input);
  if (!dir) return;
  const std::vector<uint8_t> written = korvidan::encode_vba_dir(*dir);
  check(written == std::vector<uint8_t>(input.begin(), input.end()));
  // Serialised afresh (a new code page re-encodes every text), the records keep their framing.
  korvidan::VbaDirStream recoded = *dir;
  recoded.code_page = dir->code_page == 1252 ? 1251 : 1252;
  const std::optional<korvidan::VbaDirStream> again =
      korvidan::decode_vba_dir(korvidan::encode_vba_dir(recoded));
  check(again.has_value() && again->records.size() == dir->records.size());
  for (std::size_t i = 0; i < dir->records.size(); ++i) check(again->records[i].id == dir->records[i].id);
}

void fuzz_module(std::span<const uint8_t> input) {
  if (input.size() < 2) return;
  const uint32_t offset = input[0] | (input[1] << 8);
  const std::span<const uint8_t> stream = input.subspan(2);
  const std::optional<korvidan::VbaModuleStream> module = korvidan::decode_vba_module(stream, offset, 932);
  if (!module) return;
  check(korvidan::encode_vba_stream(*module) == std::vector<uint8_t>(stream.begin(), stream.end()));
  korvidan::VbaModuleStream changed = *module;
  changed.source += "x";
  const std::vector<uint8_t> written = korvidan::encode_vba_stream(changed);
  const std::optional<korvidan::VbaModuleStream> again = korvidan::decode_vba_module(written, offset, 932);
  check(again.has_value() && korvidan::encode_vba_stream(*again) == written);
}

void fuzz_property_set(std::span<const uint8_t> input) {
  const std::optional<korvidan::ole_props::PropertySet> set = korvidan::ole_props::read_property_set(input);
  if (!set) return;
  // A value cut short by the next value's offset is padded on the first write, and may then read as
  // a value of its type: the second write is the one that must hold still.
  const std::vector<uint8_t> written = korvidan::ole_props::write_property_set(*set);
  const std::optional<korvidan::ole_props::PropertySet> again =
      korvidan::ole_props::read_property_set(written);
  check(again.has_value());
  const std::vector<uint8_t> rewritten = korvidan::ole_props::write_property_set(*again);
  const std::optional<korvidan::ole_props::PropertySet> third =
      korvidan::ole_props::read_property_set(rewritten);
  check(third.has_value() && korvidan::ole_props::write_property_set(*third) == rewritten);
}

void fuzz_compound_file(std::span<const uint8_t> input) {
  const korvidan::CompoundFile first = korvidan::CompoundFile::parse(input);
  const std::vector<uint8_t> written = first.to_bytes();
  const korvidan::CompoundFile second = korvidan::CompoundFile::parse(written);
  check(!first.contents || second.contents.has_value());
  const std::vector<uint8_t> rewritten = second.to_bytes();
  check(korvidan::CompoundFile::parse(rewritten).to_bytes() == rewritten);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> input(data + 1, size - 1);
  switch (data[0]) {
    case 0:
      fuzz_container(input);
      break;
    case 1:
      fuzz_dir(input);
      break;
    case 2:
      fuzz_module(input);
      break;
    case 3:
      fuzz_property_set(input);
      break;
    default:
      fuzz_compound_file(input);
      break;
  }
  return 0;
}
