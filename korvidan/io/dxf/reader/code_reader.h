#pragma once

// DxfCodeReader: the source of DXF groups for every section reader, over a text or a binary file,
// with one pair of look-ahead and the location of the latest pair for diagnostics. The form of
// the file is chosen once, when the reader is opened; nothing per pair asks again.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "korvidan/document/read_work.h"
#include "korvidan/entities/name.h"
#include "korvidan/io/dxf/reader/binary_reader.h"
#include "korvidan/io/dxf/reader/code_pair.h"
#include "korvidan/io/dxf/reader/reader_location.h"
#include "korvidan/io/dxf/reader/text_reader.h"
#include "korvidan/support/error.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan {

class DxfCodeReader {
 public:
  // A reader of text DXF over borrowed bytes, which must outlive the reader and every pair it
  // yields; or over bytes that the reader keeps.
  static DxfCodeReader text(std::span<const uint8_t> bytes);
  static DxfCodeReader text(std::vector<uint8_t>&& bytes);
  // A reader of binary DXF; fails when the sentinel is wrong or the file ends inside it.
  [[nodiscard]] static Result<DxfCodeReader> binary(std::span<const uint8_t> bytes);
  [[nodiscard]] static Result<DxfCodeReader> binary(std::vector<uint8_t>&& bytes);
  // Binary when the bytes start with "AutoCAD Binary DXF", text otherwise.
  [[nodiscard]] static Result<DxfCodeReader> open(std::span<const uint8_t> bytes);
  [[nodiscard]] static Result<DxfCodeReader> open(std::vector<uint8_t>&& bytes);

  // The next pair: a pair given back with push_back first, else the next one of the file. None when
  // the file ended cleanly before a new pair; an Error for a malformed pair or a truncated value.
  [[nodiscard]] Result<std::optional<CodePair>> next_pair() {
    if (pushed_back_) {
      std::optional<CodePair> pair = pushed_back_;
      pushed_back_.reset();
      return pair;
    }
    return read_from_source();
  }

  // The code of the next pair without taking it (it waits in the push-back slot).
  [[nodiscard]] Result<std::optional<int32_t>> peek_code();

  // Gives one pair back; the next next_pair returns it. One slot: a pair already held is replaced.
  void push_back(const CodePair& pair) { pushed_back_ = pair; }

  // Back to the start of the file; the push-back slot, the location and the counters are
  // forgotten, the encoding and the handle sink are kept. Binary files have their sentinel checked again.
  [[nodiscard]] Result<void> rewind();

  // The legacy encoding of text values that are not UTF-8, in text and binary files alike.
  void set_encoding(TextEncoding encoding);
  // Whether string values have their "\U+" and "\M+" escapes decoded, as every text of a drawing
  // before AC1021 is (decode_value_escapes in dxf_text.h); the HEADER reader sets it from
  // "$ACADVER". Off at the start, kept by rewind.
  void set_text_escapes(bool decode);
  bool text_escapes() const;

  ReaderLocation location() const { return location_.snapshot(); }
  // From now on the handle of every record read goes to `sink` (RecordHandleSink); null stops it.
  void hold_handles(RecordHandleSink* sink) { location_.handles = sink; }
  // The first byte of the latest pair alone: location() copies the record type, which a damaged
  // file can make long, so code that asks once per pair asks only for this.
  std::optional<uint64_t> byte_offset() const { return location_.byte_offset; }

  bool is_binary() const { return std::holds_alternative<DxfBinaryReader>(source_); }

  // The shared Name of a layer, linetype, style or block name read from the file: one per distinct
  // text, from the pool given with use_names (the document's), so records that name the same layer
  // share one text and none of them allocates for it.
  Name name(std::string_view text) {
    if (!names_) names_ = std::make_shared<NamePool>();
    return names_->intern(text);
  }
  void use_names(std::shared_ptr<NamePool> names) { names_ = std::move(names); }

  // Where the readers count their work (the document's, read_work.h), or null.
  void count_work(ReadWork* work) { work_ = work; }
  ReadWork* work() const { return work_; }

 private:
  explicit DxfCodeReader(DxfTextReader text) : source_(std::move(text)) {}
  explicit DxfCodeReader(DxfBinaryReader binary) : source_(std::move(binary)) {}

  Result<std::optional<CodePair>> read_from_source();

  // Bytes the reader keeps (moving a vector keeps its buffer, so the views stay valid).
  std::vector<uint8_t> owned_bytes_;
  std::variant<DxfTextReader, DxfBinaryReader> source_;
  std::optional<CodePair> pushed_back_;
  LocationState location_;
  std::shared_ptr<NamePool> names_;
  ReadWork* work_ = nullptr;
};

}  // namespace korvidan
