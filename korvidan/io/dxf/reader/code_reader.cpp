/*
 * Puts a text or a binary pair source behind one interface with a single slot of look-ahead.
 * Opening picks the source; the overloads that take a vector build the reader over a view first
 * and then give it the buffer. Pairs are read straight into the result, and peeking parks one in
 * the slot, from where the next read takes it.
 */
#include "korvidan/io/dxf/reader/code_reader.h"

namespace korvidan {

DxfCodeReader DxfCodeReader::text(std::span<const uint8_t> bytes) {
  return DxfCodeReader(DxfTextReader(bytes));
}

Result<DxfCodeReader> DxfCodeReader::binary(std::span<const uint8_t> bytes) {
  Result<DxfBinaryReader> reader = DxfBinaryReader::open(bytes);
  if (!reader) return std::unexpected(std::move(reader.error()));
  return DxfCodeReader(std::move(*reader));
}

Result<DxfCodeReader> DxfCodeReader::open(std::span<const uint8_t> bytes) {
  // The signature alone decides, so a file that has it but a damaged sentinel fails instead of
  // being read as text.
  if (DxfBinaryReader::has_binary_signature(bytes)) return binary(bytes);
  return text(bytes);
}

DxfCodeReader DxfCodeReader::text(std::vector<uint8_t>&& bytes) {
  std::vector<uint8_t> owned = std::move(bytes);
  DxfCodeReader reader = text(std::span<const uint8_t>(owned));
  // The source already views these bytes. Moving the vector keeps its buffer in place, where a
  // copy would leave the views dangling once `owned` is destroyed.
  reader.owned_bytes_ = std::move(owned);
  return reader;
}

Result<DxfCodeReader> DxfCodeReader::binary(std::vector<uint8_t>&& bytes) {
  std::vector<uint8_t> owned = std::move(bytes);
  Result<DxfCodeReader> reader = binary(std::span<const uint8_t>(owned));
  if (reader) reader->owned_bytes_ = std::move(owned);
  return reader;
}

Result<DxfCodeReader> DxfCodeReader::open(std::vector<uint8_t>&& bytes) {
  if (DxfBinaryReader::has_binary_signature(bytes)) return binary(std::move(bytes));
  return text(std::move(bytes));
}

Result<std::optional<CodePair>> DxfCodeReader::read_from_source() {
  // Starts out holding an empty pair for the source to fill; an error replaces it and a clean end
  // resets it.
  Result<std::optional<CodePair>> result(std::in_place, std::in_place);
  CodePair& pair = **result;
  Result<bool> got = std::holds_alternative<DxfTextReader>(source_)
                         ? std::get_if<DxfTextReader>(&source_)->read_pair(pair, location_)
                         : std::get_if<DxfBinaryReader>(&source_)->read_pair(pair, location_);
  // One named result returned on every path, so that it is built in the caller's place: a pair
  // copied out just after it was stored field by field stalls on reading its fields back.
  if (!got) {
    result = std::unexpected(std::move(got.error()));
  } else if (!*got) {
    result->reset();
  }
  return result;
}

// Repeated peeks read nothing more while the slot is full. The location already describes the
// peeked pair, though nobody has taken it yet.
Result<std::optional<int32_t>> DxfCodeReader::peek_code() {
  if (!pushed_back_) {
    Result<std::optional<CodePair>> next = read_from_source();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return std::optional<int32_t>();
    pushed_back_ = **next;
  }
  return std::optional<int32_t>(pushed_back_->code);
}

Result<void> DxfCodeReader::rewind() {
  // A pair held from the old position would otherwise come out before the first one of the file.
  pushed_back_.reset();
  // The sink lives inside the location state, so it has to be carried over the reset.
  RecordHandleSink* const handles = location_.handles;
  location_ = LocationState{};
  location_.handles = handles;
  if (auto* text_reader = std::get_if<DxfTextReader>(&source_)) {
    text_reader->rewind();
    return {};
  }
  return std::get_if<DxfBinaryReader>(&source_)->rewind();
}

void DxfCodeReader::set_encoding(TextEncoding encoding) {
  std::visit([&](auto& source) { source.set_encoding(encoding); }, source_);
}

// Affects later reads only: a pair waiting in the slot keeps the text it was decoded with.
void DxfCodeReader::set_text_escapes(bool decode) {
  std::visit([&](auto& source) { source.set_text_escapes(decode); }, source_);
}

bool DxfCodeReader::text_escapes() const {
  return std::visit([](const auto& source) { return source.text_escapes(); }, source_);
}

}  // namespace korvidan
