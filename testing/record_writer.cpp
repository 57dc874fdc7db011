#include "testing/record_writer.h"

#include <array>

#include "testing/dwg_container_writer.h"

namespace orvane::testing {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;

namespace {

DwgFormatClass class_of(DwgVersion version) {
  return korvidan::from_version(version).value_or(DwgFormatClass::R2000);
}

}  // namespace

void append_bits(BitWriter& out, const BitWriter& in) {
  const uint64_t bits = in.bit_count();
  const std::vector<uint8_t>& bytes = in.bytes();
  for (uint64_t i = 0; i < bits / 8; ++i) out.write_raw_char(bytes[i]);
  const unsigned rest = static_cast<unsigned>(bits % 8);
  if (rest != 0) out.write_bits(bytes[bits / 8] >> (8 - rest), rest);
}

RecordWriter::RecordWriter(DwgVersion version) : version_(version), format_class_(class_of(version)) {
  segments_.emplace_back();
}

void RecordWriter::text(std::string_view value) {
  if (version_ < DwgVersion::AC1021) {
    data().write_variable_text(value, version_);
    return;
  }
  strings_.write_variable_text(value, version_);
  has_strings_ = true;
}

std::pair<std::vector<uint8_t>, uint64_t> RecordWriter::body(uint16_t type) const {
  BitWriter type_bits;
  type_bits.write_object_type(type, format_class_);
  uint64_t data_bits = 0;
  for (const BitWriter& s : segments_) data_bits += s.bit_count();
  data_bits += 32 * (segments_.size() - 1);

  BitWriter out;
  append_bits(out, type_bits);
  uint64_t handle_start = 0;
  switch (format_class_) {
    case DwgFormatClass::R13R14:
      for (std::size_t i = 0; i < segments_.size(); ++i) {
        if (i > 0) out.write_raw_long(static_cast<int32_t>(type_bits.bit_count() + data_bits));
        append_bits(out, segments_[i]);
      }
      handle_start = out.bit_count();
      break;
    case DwgFormatClass::R2000:
    case DwgFormatClass::R2004:
      handle_start = type_bits.bit_count() + 32 + data_bits;
      out.write_raw_long(static_cast<int32_t>(handle_start));
      for (const BitWriter& s : segments_) append_bits(out, s);
      break;
    default: {
      BitWriter strings;
      if (has_strings_) {
        append_bits(strings, strings_);
        const uint64_t size = strings_.bit_count();
        if (size < 0x8000) {
          strings.write_raw_short(static_cast<int16_t>(size));
        } else {
          strings.write_raw_short(static_cast<int16_t>(size >> 15));
          strings.write_raw_short(static_cast<int16_t>((size & 0x7FFF) | 0x8000));
        }
      }
      strings.write_bit(has_strings_);
      if (format_class_ == DwgFormatClass::R2007) {
        handle_start = type_bits.bit_count() + 32 + data_bits + strings.bit_count();
        out.write_raw_long(static_cast<int32_t>(handle_start));
      } else {
        handle_start = type_bits.bit_count() + data_bits + strings.bit_count();
      }
      for (const BitWriter& s : segments_) append_bits(out, s);
      append_bits(out, strings);
      break;
    }
  }
  append_bits(out, handles_);
  return {out.bytes(), handle_start};
}

std::vector<uint8_t> RecordWriter::finish(uint16_t type) const {
  const auto [bytes, handle_start] = body(type);
  std::vector<uint8_t> record;
  append_modular_short(record, bytes.size());
  if (format_class_ == DwgFormatClass::R2010Plus)
    append_modular_char(record, 8 * bytes.size() - handle_start);
  record.insert(record.end(), bytes.begin(), bytes.end());
  record.push_back(0);
  record.push_back(0);
  return record;
}

namespace {

void write_header_and_eed(RecordWriter& record, uint64_t handle, const std::vector<ExtendedDataSpec>& eed) {
  BitWriter& d = record.data();
  d.write_handle_reference(0, handle);
  for (const ExtendedDataSpec& block : eed) {
    d.write_bit_short(static_cast<int16_t>(block.bytes.size()));
    d.write_handle_reference(5, block.application);
    for (const uint8_t b : block.bytes) d.write_raw_char(b);
  }
  d.write_bit_short(0);
}

void write_reactors_and_dictionary(RecordWriter& record, const std::vector<uint64_t>& reactors, int32_t count,
                                   const std::optional<uint64_t>& xdictionary) {
  record.data().write_bit_long(count >= 0 ? count : static_cast<int32_t>(reactors.size()));
  for (const uint64_t r : reactors) record.handle(4, r);
  if (record.format_class() <= DwgFormatClass::R2000) {
    record.handle(3, xdictionary.value_or(0));
  } else {
    record.data().write_bit(!xdictionary.has_value());
    if (xdictionary) record.handle(3, *xdictionary);
  }
}

}  // namespace

void write_entity_common(RecordWriter& record, const EntityCommonSpec& spec) {
  const DwgFormatClass fc = record.format_class();
  write_header_and_eed(record, spec.handle, spec.extended_data);
  BitWriter* d = &record.data();
  d->write_bit(spec.graphics.has_value());
  if (spec.graphics) {
    const uint64_t size =
        spec.graphics_size_override != 0 ? spec.graphics_size_override : spec.graphics->size();
    if (fc < DwgFormatClass::R2010Plus) {
      d->write_raw_long(static_cast<int32_t>(size));
    } else {
      d->write_bit_long_long(size);
    }
    for (const uint8_t b : *spec.graphics) d->write_raw_char(b);
  }
  if (fc == DwgFormatClass::R13R14) {
    record.data_size_field();
    d = &record.data();
  }
  d->write_bits(spec.entity_mode, 2);
  if (spec.entity_mode == 0) record.handle(4, spec.owner);
  write_reactors_and_dictionary(record, spec.reactors, spec.reactor_count_override, spec.xdictionary);
  if (record.version() >= DwgVersion::AC1027) d->write_bit(spec.has_binary_data);
  if (fc == DwgFormatClass::R13R14) {
    record.handle(5, spec.layer);
    d->write_bit(spec.linetype_flags != 3);
    if (spec.linetype_flags == 3) record.handle(5, spec.linetype);
  }
  if (fc <= DwgFormatClass::R2000) d->write_bit(true);  // no links
  if (fc == DwgFormatClass::R13R14) {
    d->write_bit_short(spec.color_number);
  } else if (record.version() < DwgVersion::AC1018) {
    d->write_bit_short(spec.color_number);
  } else {
    d->write_entity_color(static_cast<uint16_t>(spec.color_number), 0, 0);
  }
  d->write_bit_double(spec.linetype_scale);
  if (fc >= DwgFormatClass::R2000) {
    record.handle(5, spec.layer);
    d->write_bits(spec.linetype_flags, 2);
    if (spec.linetype_flags == 3) record.handle(5, spec.linetype);
  }
  if (fc >= DwgFormatClass::R2007) {
    d->write_bits(0, 2);
    d->write_raw_char(0);
  }
  if (fc >= DwgFormatClass::R2000) d->write_bits(0, 2);
  if (fc >= DwgFormatClass::R2010Plus) d->write_bits(0, 3);
  d->write_bit_short(static_cast<int16_t>(spec.invisible));
  if (fc >= DwgFormatClass::R2000) d->write_raw_char(spec.line_weight);
}

void write_object_common(RecordWriter& record, const ObjectCommonSpec& spec) {
  write_header_and_eed(record, spec.handle, spec.extended_data);
  if (record.format_class() == DwgFormatClass::R13R14) record.data_size_field();
  record.handle(4, spec.owner);
  write_reactors_and_dictionary(record, spec.reactors, -1, spec.xdictionary);
  if (record.version() >= DwgVersion::AC1027) record.data().write_bit(false);
}

int64_t ObjectsSectionWriter::add(uint64_t handle, const std::vector<uint8_t>& record) {
  const auto offset = static_cast<int64_t>(bytes_.size());
  bytes_.insert(bytes_.end(), record.begin(), record.end());
  offsets_[handle] = offset;
  return offset;
}

std::vector<uint8_t> handles_section(const std::map<uint64_t, int64_t>& offsets, int64_t base) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> block;
  uint64_t last_handle = 0;
  int64_t last_offset = 0;
  const auto flush = [&] {
    const std::size_t size = block.size() + 2;
    out.push_back(static_cast<uint8_t>(size >> 8));
    out.push_back(static_cast<uint8_t>(size));
    out.insert(out.end(), block.begin(), block.end());
    const uint16_t crc = crc16(0xC0C1, std::span<const uint8_t>(out).last(block.size() + 2));
    out.push_back(static_cast<uint8_t>(crc >> 8));  // big-endian, like the block size
    out.push_back(static_cast<uint8_t>(crc));
    block.clear();
    last_handle = 0;
    last_offset = 0;
  };
  for (const auto& [handle, offset] : offsets) {
    if (block.size() > 2000) flush();
    append_modular_char(block, handle - last_handle);
    append_signed_modular_char(block, offset + base - last_offset);
    last_handle = handle;
    last_offset = offset + base;
  }
  if (!block.empty()) flush();
  flush();  // the closing empty block
  return out;
}

std::vector<uint8_t> framed_section(bool classes, std::span<const uint8_t> data, bool high_size_word) {
  static constexpr std::array<uint8_t, 16> kHeader = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                                      0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
  static constexpr std::array<uint8_t, 16> kClasses = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                                       0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
  const std::array<uint8_t, 16>& sentinel = classes ? kClasses : kHeader;
  std::vector<uint8_t> out(sentinel.begin(), sentinel.end());
  const auto size = static_cast<uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
  if (high_size_word) out.insert(out.end(), 4, 0);
  out.insert(out.end(), data.begin(), data.end());
  const uint16_t crc = crc16(0xC0C1, std::span<const uint8_t>(out).subspan(16));
  out.push_back(static_cast<uint8_t>(crc));
  out.push_back(static_cast<uint8_t>(crc >> 8));
  for (const uint8_t b : sentinel) out.push_back(static_cast<uint8_t>(~b));
  return out;
}

}  // namespace orvane::testing
