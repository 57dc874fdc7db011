/*
 * Reads, checks and writes TPF0 component streams, and converts single property values between
 * their stored bytes and C++ types. One recursive reader serves memory and callback sources; it
 * builds a tree in which each property value stays in its encoded form, to be decoded on request.
 * The writer copies those encoded values back after checking them, then runs the same reader over
 * its result, so what is written also reads under the same limits. The public read and write
 * functions work on a local result and move it to the caller on success, so a failure leaves the
 * caller's tree or buffer as it was.
 */
#include "control/component_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "control/little_endian.h"

namespace orvane::control {
namespace {

constexpr uint8_t kSignature[4] = {'T', 'P', 'F', '0'};
// The most one callback is asked for, and also the least number of consumed bytes worth removing
// from the buffer.
constexpr uint32_t kMaxCallbackRead = 65536;
// A class name of 240 bytes or more would have a length byte that reads back as a prefix byte.
constexpr size_t kMaxClassNameLength = 239;

// Reported whenever a single byte is missing, so a cut-off value tag or string length gives this
// message too.
constexpr const char* kTruncatedTerminator = "Truncated TPF0 terminator";
constexpr const char* kElementLimit = "TPF0 element limit exceeded";

// The first byte of an encoded value. Zero also ends lists and collections, so a list cannot hold
// a kNull value: the reader takes it for the end.
enum Tag : uint8_t {
  kNull = 0,
  kList = 1,
  kInt8 = 2,
  kInt16 = 3,
  kInt32 = 4,
  kExtended = 5,
  kString = 6,
  kIdentifier = 7,
  kFalse = 8,
  kTrue = 9,
  kBinary = 10,
  kSet = 11,
  kLongString = 12,
  kNil = 13,
  kCollection = 14,
  kSingle = 15,
  kCurrency = 16,
  kDate = 17,
  kWideString = 18,
  kInt64 = 19,
  kUtf8String = 20,
  kDouble = 21,
};

void set_error(ComponentStreamError& error, uint64_t position, const char* message) {
  // Clamped, so a position beyond 32 bits is reported as the largest value and does not wrap to a
  // small one.
  error.position = static_cast<uint32_t>(std::min<uint64_t>(position, std::numeric_limits<uint32_t>::max()));
  error.message = message;
}

}  // namespace

// The read cursor over memory or over the bytes a callback has delivered so far. Every failure
// records its position and message and makes every later step fail too, so the recursive readers
// only pass a bool up. Outputs are optional: without one the reader only validates.
//
// Positions are absolute. Through a callback the reader keeps only the bytes from the earliest one
// it still needs (a property being read, a child position) to the end of what was delivered, so a
// large stream is never held twice: its properties are copied out as they are read.
class ComponentStreamReader {
 public:
  // All bytes count as delivered from the start and callback_ stays null, which makes require fail
  // at the end of the data. The limits and the error are held by reference and must outlive the
  // reader.
  ComponentStreamReader(const uint8_t* bytes, uint64_t size, const ComponentStreamLimits& limits,
                        ComponentStreamError& error)
      : data_(bytes), available_(size), limits_(limits), error_(error) {}
  ComponentStreamReader(ComponentStreamReadCallback callback, void* user, const ComponentStreamLimits& limits,
                        ComponentStreamError& error)
      : limits_(limits), error_(error), callback_(callback), user_(user) {}

  uint64_t position() const { return pos_; }
  uint32_t elements() const { return elements_; }

  bool fail(const char* message) { return fail_at(pos_, message); }
  bool fail_at(uint64_t position, const char* message) {
    set_error(error_, position, message);
    return false;
  }

  // Makes n bytes available at the position, from memory or by asking the callback.
  bool require(uint64_t n, const char* message) {
    // The position is compared first because max_size - pos_ is unsigned and would wrap. The limit
    // comes before any fetch, so a huge declared length is refused without asking the source for
    // it.
    if (pos_ > limits_.max_size || n > limits_.max_size - pos_) return fail("TPF0 input size limit exceeded");
    // A callback may deliver less than asked, so this repeats; each successful fetch adds at least
    // one byte, which ends the loop.
    while (available_ - pos_ < n) {
      if (callback_ == nullptr) return fail(message);
      if (!fetch(pos_ + n - available_, message)) return false;
    }
    return true;
  }

  bool skip(uint64_t n) {
    // The position moves only once all n bytes are there, so a failure is reported at the start of
    // the cut-off part.
    if (!require(n, "Truncated TPF0 token")) return false;
    pos_ += n;
    return true;
  }

  bool peek_byte(uint8_t& out) {
    if (!require(1, kTruncatedTerminator)) return false;
    out = *at(pos_);
    return true;
  }

  bool take_byte(uint8_t& out) {
    if (!peek_byte(out)) return false;
    ++pos_;
    return true;
  }

  // A short string: its bytes' position and length.
  bool read_short_string(uint64_t& offset, uint8_t& length) {
    // Gives a position rather than a pointer because a later fetch can move the buffer. Without a
    // pin the bytes must be copied before the next read.
    if (!take_byte(length)) return false;
    if (!require(length, "Truncated TPF0 short string")) return false;
    offset = pos_;
    pos_ += length;
    return true;
  }

  bool read_length(uint32_t& out) {
    if (!require(4, "Truncated TPF0 length")) return false;
    out = load_u32(at(pos_));
    pos_ += 4;
    return true;
  }

  bool count_element() {
    // Components, properties, values, collection items and each string read of a set count,
    // including the empty one that ends it. A set of three names thus costs 1 + 4 = 5 elements.
    if (elements_ >= limits_.max_elements) return fail(kElementLimit);
    ++elements_;
    return true;
  }

  bool read_signature_from_source() {
    if (!require(4, "Truncated TPF0 signature")) return false;
    // Position 0 is still in the buffer here, as nothing has been consumed yet.
    if (std::memcmp(at(0), kSignature, 4) != 0) return fail_at(0, "Unsupported component stream signature");
    pos_ = 4;
    return true;
  }

  void start_after_signature() { pos_ = 4; }

  bool read_component(StreamComponent* out, uint32_t depth);
  bool read_property_list(std::vector<StreamProperty>* out, uint32_t depth);
  bool read_value(uint32_t depth);

 private:
  // Keeps the bytes from `position` on while it lives; pins nest, the earliest one counts.
  class Pin {
   public:
    // Taking the minimum lets an inner pin leave an earlier one in force: with 100 pinned, a pin
    // at 140 keeps 100. The destructor puts the previous value back, so pins must end in reverse
    // order, as scopes do.
    Pin(ComponentStreamReader& reader, uint64_t position) : reader_(reader), previous_(reader.pin_) {
      reader_.pin_ = std::min(previous_, position);
    }
    ~Pin() { reader_.pin_ = previous_; }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

   private:
    ComponentStreamReader& reader_;
    uint64_t previous_;
  };

  // Valid for positions from base_ up to what was delivered; the pointer holds until the next
  // fetch, which may reallocate or shift the buffer.
  const uint8_t* at(uint64_t position) const { return data_ + (position - base_); }

  // Bytes before the earliest one still needed go once they make up a good part of the buffer, so
  // the moves stay cheap against what is read.
  void drop_consumed() {
    const uint64_t keep = std::min(pin_, pos_);
    const uint64_t consumed = keep - base_;
    // With 200,000 bytes buffered, 70,000 consumed ones stay because they are less than half,
    // while 120,000 are erased. Only base_ moves then, since the other positions are absolute.
    if (consumed < kMaxCallbackRead || consumed < buffer_.size() / 2) return;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(consumed));
    base_ = keep;
  }

  // The callback fills a chunk of its own, and only what it delivered joins the buffer, which grows
  // by doubling: memory follows the bytes the source gave. A buffer grown by what each call is asked
  // for would be allocated afresh (up to 64 KiB) for every call that delivers a few bytes of a long
  // value: 17 MB for a stream of a kilobyte read in short pieces.
  bool fetch(uint64_t missing, const char* message) {
    drop_consumed();
    // Asks for no more than the missing bytes, never ahead, so the source is not read past the end
    // of the component and its owner can go on reading right behind it.
    const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(missing, kMaxCallbackRead));
    if (chunk_.size() < wanted) {
      // Grows by doubling up to the cap: a chunk of 100 bytes asked for 120 becomes 200.
      chunk_.resize(std::min<size_t>(std::max<size_t>(wanted, chunk_.size() * 2), kMaxCallbackRead));
    }
    uint32_t delivered = 0;
    const bool ok = callback_(user_, chunk_.data(), wanted, &delivered);
    // Must come before the insert, which would otherwise copy from beyond the chunk.
    if (delivered > wanted) return fail("Invalid TPF0 source read count");
    buffer_.insert(buffer_.end(), chunk_.data(), chunk_.data() + delivered);
    // The insert may have reallocated the buffer, so the pointer is taken anew before anything
    // reads through it.
    data_ = buffer_.data();
    if (!ok) return fail("Unable to read TPF0 source");
    // A successful call that delivers nothing means the end of the source; the caller's message
    // then names what was cut off.
    if (delivered == 0) return fail(message);
    available_ += delivered;
    return true;
  }

  const uint8_t* data_ = nullptr;  // the byte at position base_
  // Stays 0 when reading from memory. The reader keeps base_ <= pos_ <= available_, which the
  // unsigned subtractions in at and require rely on.
  uint64_t base_ = 0;
  uint64_t available_ = 0;  // the position after the last byte delivered
  uint64_t pos_ = 0;
  // The largest value means that nothing is pinned, so drop_consumed goes by the read position
  // alone.
  uint64_t pin_ = std::numeric_limits<uint64_t>::max();
  uint32_t elements_ = 0;
  const ComponentStreamLimits& limits_;
  ComponentStreamError& error_;
  ComponentStreamReadCallback callback_ = nullptr;
  void* user_ = nullptr;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> chunk_;  // what one call of the callback fills
  // A component's properties are gathered here first, so its own list is allocated once.
  std::vector<StreamProperty> scratch_;
};

// Reads an optional prefix, the class name, the object name, the properties and then the children.
// The root is at depth 0, and children and property lists are one deeper than their component,
// which bounds the recursion.
bool ComponentStreamReader::read_component(StreamComponent* out, uint32_t depth) {
  if (depth > limits_.max_depth) return fail("TPF0 component nesting limit exceeded");
  if (!count_element()) return false;

  uint8_t first = 0;
  if (!peek_byte(first)) return false;
  // The writer keeps an unprefixed class name below 240 bytes, so a first byte of 0xF0 or more is
  // a prefix with the flags in its low four bits: 0xF2 is flags 2.
  if (first >= 0xF0) {
    ++pos_;
    const uint8_t flags = first & 0x0F;
    if (out) {
      out->has_prefix = true;
      out->flags = flags;
    }
    if (flags & 2) {
      const uint64_t start = pos_;
      // Reading the value may fetch more and drop old bytes; the pin keeps its first byte until
      // the copy below.
      Pin pin(*this, start);
      if (!read_value(depth + 1)) return false;
      EncodedValue position(at(start), at(pos_));
      int64_t ignored = 0;
      // read_value accepts any well-formed value, but a child position must be one of the integer
      // forms.
      if (!DecodeIntegerValue(position, ignored)) return fail("Invalid TPF0 child position");
      if (out) out->child_position = std::move(position);
    }
  }

  uint64_t offset = 0;
  uint8_t length = 0;
  const bool class_read = read_short_string(offset, length);
  if (!class_read || length == 0) {
    // The missing class replaces the reason a cut-off name gave, at the position reading stopped.
    return fail_at(class_read ? pos_ : error_.position, "Missing TPF0 component class");
  }
  // Copied at once: the name is not pinned, so reading the object name may discard its bytes.
  if (out) out->class_name.assign(reinterpret_cast<const char*>(at(offset)), length);
  if (!read_short_string(offset, length)) return false;
  if (out) out->object_name.assign(reinterpret_cast<const char*>(at(offset)), length);

  if (!read_property_list(out ? &out->properties : nullptr, depth + 1)) return false;

  // A child begins with a prefix or a class name length that is not zero, so a zero byte can only
  // end the list. The byte is peeked because otherwise it belongs to the child.
  for (;;) {
    uint8_t next = 0;
    if (!peek_byte(next)) return false;
    if (next == 0) {
      ++pos_;
      return true;
    }
    if (out) {
      // The child is filled in place. A failure leaves it half read in the tree, which the public
      // functions then discard.
      out->children.emplace_back();
      if (!read_component(&out->children.back(), depth + 1)) return false;
    } else if (!read_component(nullptr, depth + 1)) {
      return false;
    }
  }
}

bool ComponentStreamReader::read_property_list(std::vector<StreamProperty>* out, uint32_t depth) {
  if (depth > limits_.max_depth) return fail("TPF0 nesting limit exceeded");
  // Only a component's own list is kept; lists inside values (collection items) are checked only,
  // so the scratch list is never in use twice.
  if (out) scratch_.clear();
  for (;;) {
    uint64_t offset = 0;
    uint8_t length = 0;
    if (!read_short_string(offset, length)) return false;
    // An empty name ends the list and is not counted; each real property costs one element here
    // and at least one more for its value.
    if (length == 0) break;
    if (!count_element()) return false;
    const uint64_t start = pos_;
    if (!out) {
      if (!read_value(depth + 1)) return false;
      continue;
    }
    // Pinned from the name rather than the value, because both are copied only after the whole
    // value has been read.
    Pin pin(*this, offset);
    if (!read_value(depth + 1)) return false;
    scratch_.push_back(StreamProperty{std::string(reinterpret_cast<const char*>(at(offset)), length),
                                      EncodedValue(at(start), at(pos_))});
  }
  if (out) {
    out->reserve(out->size() + scratch_.size());
    // The list is finished before the component's children are read, so they can use the same
    // scratch list in their turn.
    for (StreamProperty& property : scratch_) out->push_back(std::move(property));
    scratch_.clear();
  }
  return true;
}

// Moves past one value and checks its structure without decoding it. Callers that want the bytes
// copy them between the positions before and after.
bool ComponentStreamReader::read_value(uint32_t depth) {
  if (depth > limits_.max_depth) return fail("TPF0 value nesting limit exceeded");
  if (!count_element()) return false;
  uint8_t tag = 0;
  if (!take_byte(tag)) return false;
  switch (tag) {
    case kNull:
    case kFalse:
    case kTrue:
    case kNil:
      return true;
    case kInt8:
      return skip(1);
    case kInt16:
      return skip(2);
    case kInt32:
    case kSingle:
      return skip(4);
    case kExtended:
      // Eight bytes of mantissa and two of sign and exponent.
      return skip(10);
    case kCurrency:
    case kDate:
    case kInt64:
    case kDouble:
      return skip(8);
    case kString:
    case kIdentifier: {
      uint64_t offset = 0;
      uint8_t length = 0;
      return read_short_string(offset, length);
    }
    case kBinary:
    case kLongString:
    case kUtf8String: {
      uint32_t length = 0;
      return read_length(length) && skip(length);
    }
    case kWideString: {
      uint32_t count = 0;
      if (!read_length(count)) return false;
      if (count > std::numeric_limits<uint32_t>::max() / 2) return fail("Invalid TPF0 wide string length");
      // Multiplied in 64 bits; in 32 bits a large count would wrap and skip too little.
      return skip(uint64_t{count} * 2);
    }
    case kList:
      for (;;) {
        uint8_t next = 0;
        if (!peek_byte(next)) return false;
        if (next == 0) {
          ++pos_;
          return true;
        }
        // Each nested list goes one deeper, so the depth limit stops a long run of list tags from
        // exhausting the stack.
        if (!read_value(depth + 1)) return false;
      }
    case kSet:
      for (;;) {
        if (!count_element()) return false;
        uint64_t offset = 0;
        uint8_t length = 0;
        if (!read_short_string(offset, length)) return false;
        if (length == 0) return true;
      }
    case kCollection:
      for (;;) {
        uint8_t next = 0;
        if (!peek_byte(next)) return false;
        if (next == 0) {
          ++pos_;
          return true;
        }
        // An item may have an integer in front of its marker, in one of these three forms; kInt64
        // is refused. The byte after it is peeked into next again, so the marker check below
        // applies with or without the integer.
        if (next == kInt8 || next == kInt16 || next == kInt32) {
          if (!read_value(depth + 1) || !peek_byte(next)) return false;
        }
        if (next != 1) return fail("Invalid TPF0 collection item marker");
        ++pos_;
        if (!count_element()) return false;
        // The items' properties are only checked here; their bytes are kept as part of the
        // enclosing value.
        if (!read_property_list(nullptr, depth + 1)) return false;
      }
    default:
      return fail("Unknown TPF0 value type");
  }
}

namespace {

// Runs one read and turns memory exhaustion into the codec's own messages.
template <class Read>
bool guarded_read(ComponentStreamError& error, Read&& read) {
  // Only the message is set for an allocation failure; the position stays at the 0 the callers'
  // reset gave it.
  try {
    return read();
  } catch (const std::bad_alloc&) {
    error.message = "Unable to allocate TPF0 component state";
  } catch (const std::length_error&) {
    error.message = "TPF0 allocation length overflow";
  }
  return false;
}

bool parse_in_memory(const uint8_t* bytes, size_t length, StreamComponent* out, ComponentStreamError& error,
                     const ComponentStreamLimits& limits) {
  if (bytes == nullptr || length < 4 || length > limits.max_size) {
    set_error(error, 0, "Invalid TPF0 stream size");
    return false;
  }
  if (std::memcmp(bytes, kSignature, 4) != 0) {
    set_error(error, 0, "Unsupported component stream signature");
    return false;
  }
  ComponentStreamReader reader(bytes, length, limits, error);
  reader.start_after_signature();
  if (!reader.read_component(out, 0)) return false;
  // In memory the component must fill the input exactly, whereas the callback form reports how
  // much it consumed and leaves what follows to the source's owner.
  if (reader.position() != length) return reader.fail("Trailing bytes after TPF0 component");
  return true;
}

// One value over exactly these bytes, with limits and an element count of its own.
bool is_one_value(const uint8_t* bytes, size_t length, uint32_t depth, const ComponentStreamLimits& limits) {
  // The error goes to a local that is dropped, because callers report a message of their own.
  ComponentStreamError scratch;
  ComponentStreamReader reader(bytes, length, limits, scratch);
  return reader.read_value(depth) && reader.position() == length;
}

}  // namespace

bool ParseComponentStream(const uint8_t* bytes, size_t length, StreamComponent& out,
                          ComponentStreamError& error, const ComponentStreamLimits& limits) {
  error = {};
  return guarded_read(error, [&] {
    StreamComponent root;
    if (!parse_in_memory(bytes, length, &root, error, limits)) return false;
    out = std::move(root);
    return true;
  });
}

// On failure consumed stays 0 and elements is not written. On success both describe the stream
// including what was only checked, such as nested collection items; elements may be null.
bool ReadComponentStream(ComponentStreamReadCallback callback, void* user, StreamComponent& out,
                         uint32_t& consumed, ComponentStreamError& error, const ComponentStreamLimits& limits,
                         uint32_t* elements) {
  error = {};
  consumed = 0;
  if (callback == nullptr || limits.max_size <= 3) {
    set_error(error, 0, "Invalid TPF0 source");
    return false;
  }
  return guarded_read(error, [&] {
    ComponentStreamReader reader(callback, user, limits, error);
    if (!reader.read_signature_from_source()) return false;
    StreamComponent root;
    if (!reader.read_component(&root, 0)) return false;
    consumed = static_cast<uint32_t>(reader.position());
    if (elements != nullptr) *elements = reader.elements();
    out = std::move(root);
    return true;
  });
}

// The output cursor. It counts components and properties (values are counted when the result is
// read back) and never grows the output past the size limit.
class ComponentStreamWriter {
 public:
  ComponentStreamWriter(std::vector<uint8_t>& out, ComponentStreamError& error,
                        const ComponentStreamLimits& limits)
      : out_(out), error_(error), limits_(limits) {}

  bool fail(const char* message) {
    set_error(error_, out_.size(), message);
    return false;
  }

  bool append(const void* bytes, size_t n) {
    // n is compared first, since limits_.max_size - n would wrap for an n above the limit.
    if (n > limits_.max_size || out_.size() > limits_.max_size - n)
      return fail("TPF0 output size limit exceeded");
    const auto* p = static_cast<const uint8_t*>(bytes);
    out_.insert(out_.end(), p, p + n);
    return true;
  }

  bool append_byte(uint8_t b) { return append(&b, 1); }

  bool append_short_string(const std::string& text, size_t min_length, size_t max_length) {
    // Callers pass a max_length of at most 255, which is what lets the length fit into its single
    // byte.
    if (text.size() < min_length || text.size() > max_length) return fail("Invalid TPF0 short-string length");
    return append_byte(static_cast<uint8_t>(text.size())) && append(text.data(), text.size());
  }

  bool count_element() {
    if (++elements_ > limits_.max_elements) return fail(kElementLimit);
    return true;
  }

  bool write_encoded_value(const EncodedValue& bytes, uint32_t depth) {
    if (bytes.empty()) return fail("Missing encoded TPF0 property value");
    // The bytes are copied as they stand, so a value cut short or followed by extra bytes would
    // make the reader misread everything after it.
    if (!is_one_value(bytes.data(), bytes.size(), depth, limits_))
      return fail("Invalid encoded TPF0 property value");
    return append(bytes.data(), bytes.size());
  }

  bool write_component(const StreamComponent& component, uint32_t depth) {
    if (depth > limits_.max_depth) return fail("TPF0 component nesting limit exceeded");
    if (!count_element()) return false;
    // Flags without has_prefix still force the prefix byte, as there is no other place to store
    // them.
    const bool prefixed = component.has_prefix || component.flags != 0;
    if (prefixed) {
      // Larger flags would run into the 0xF0 marker: 0x12 would be written as 0xF2 and read back
      // as 2.
      if (component.flags > 15) return fail("Invalid TPF0 component flags");
      if (!append_byte(static_cast<uint8_t>(0xF0 | component.flags))) return false;
      if (component.flags & 2) {
        int64_t ignored = 0;
        if (!DecodeIntegerValue(component.child_position, ignored))
          return fail("Invalid TPF0 child position");
        if (!write_encoded_value(component.child_position, depth + 1)) return false;
      }
    }
    // After a prefix byte the class name's length byte cannot be taken for a prefix, and the reader
    // accepts any length there: a stream that reads must write back.
    if (!append_short_string(component.class_name, 1, prefixed ? 255 : kMaxClassNameLength)) return false;
    if (!append_short_string(component.object_name, 0, 255)) return false;
    for (const StreamProperty& property : component.properties) {
      if (!count_element()) return false;
      if (property.name.empty()) return fail("Empty TPF0 property name");
      if (!append_short_string(property.name, 1, 255)) return false;
      if (!write_encoded_value(property.value, depth + 1)) return false;
    }
    // Ends the properties; the zero at the end of the method ends the children, so a component
    // without children closes with two zero bytes.
    if (!append_byte(0)) return false;
    for (const StreamComponent& child : component.children) {
      if (!write_component(child, depth + 1)) return false;
    }
    return append_byte(0);
  }

 private:
  std::vector<uint8_t>& out_;
  ComponentStreamError& error_;
  const ComponentStreamLimits& limits_;
  uint32_t elements_ = 0;
};

namespace {

// The bytes a component takes, so the output is allocated once. Bounded by the depth limit, which
// the writer checks on the same walk; a deeper tree only makes this an estimate.
uint64_t encoded_size(const StreamComponent& component, uint32_t depth, uint32_t max_depth) {
  // Two length bytes and two end bytes besides the names: "TShape" with object "Shape1" and
  // nothing else takes 2 + 12 + 2 = 16.
  uint64_t size = 2 + component.class_name.size() + component.object_name.size() + 2;
  if (component.has_prefix || component.flags != 0) size += 1 + component.child_position.size();
  for (const StreamProperty& property : component.properties)
    size += 1 + property.name.size() + property.value.size();
  if (depth < max_depth) {
    for (const StreamComponent& child : component.children) size += encoded_size(child, depth + 1, max_depth);
  }
  return size;
}

}  // namespace

bool WriteComponentStream(const StreamComponent& component, std::vector<uint8_t>& out,
                          ComponentStreamError& error, const ComponentStreamLimits& limits) {
  error = {};
  std::vector<uint8_t> bytes;
  ComponentStreamWriter writer(bytes, error, limits);
  if (limits.max_size <= 3) return writer.fail("TPF0 output size limit exceeded");
  try {
    // Four more bytes for the signature. The limit caps the reservation, so a tree too large to
    // write does not first claim its full size.
    bytes.reserve(static_cast<size_t>(
        std::min<uint64_t>(4 + encoded_size(component, 0, limits.max_depth), limits.max_size)));
    if (!writer.append(kSignature, 4) || !writer.write_component(component, 0)) return false;
    // Reading the result back catches what only the reader counts, such as the element limit over
    // values. It validates without building a second tree.
    if (!parse_in_memory(bytes.data(), bytes.size(), nullptr, error, limits)) return false;
  } catch (const std::bad_alloc&) {
    error.message = "Unable to allocate TPF0 component stream";
    return false;
  } catch (const std::length_error&) {
    error.message = "TPF0 allocation length overflow";
    return false;
  }
  out = std::move(bytes);
  return true;
}

// Accepts the four integer tags, each with its exact size, and leaves out unchanged for anything
// else.
bool DecodeIntegerValue(const EncodedValue& bytes, int64_t& out) {
  if (bytes.empty()) return false;
  const uint8_t* p = bytes.data() + 1;
  switch (bytes[0]) {
    case kInt8:
      if (bytes.size() != 2) return false;
      out = static_cast<int8_t>(p[0]);
      return true;
    case kInt16:
      if (bytes.size() != 3) return false;
      // The cast to a signed 16-bit type restores the sign: the bytes FE FF form 0xFFFE and become
      // -2.
      out = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
      return true;
    case kInt32:
      if (bytes.size() != 5) return false;
      out = static_cast<int32_t>(load_u32(p));
      return true;
    case kInt64:
      if (bytes.size() != 9) return false;
      out = static_cast<int64_t>(load_u64(p));
      return true;
    default:
      return false;
  }
}

// Handles the forms with a one-byte and a four-byte length. The stored length must match the size
// exactly, and the bytes are handed over without any character conversion, so callers must tell
// the forms apart by the tag.
bool DecodeNarrowStringValue(const EncodedValue& bytes, std::string& out) {
  if (bytes.size() < 2) return false;
  const auto* text = reinterpret_cast<const char*>(bytes.data());
  if (bytes[0] == kString || bytes[0] == kIdentifier) {
    if (bytes.size() != size_t{bytes[1]} + 2) return false;
    out.assign(text + 2, bytes[1]);
    return true;
  }
  if (bytes[0] == kLongString || bytes[0] == kUtf8String) {
    if (bytes.size() < 5 || bytes.size() - 5 != load_u32(bytes.data() + 1)) return false;
    out.assign(text + 5, bytes.size() - 5);
    return true;
  }
  return false;
}

bool DecodeWideStringValue(const EncodedValue& bytes, std::u16string& out) {
  // One tag byte, four count bytes and two per unit always make an odd size: five units take 15
  // bytes. An even size is therefore malformed.
  if (bytes.size() <= 4 || bytes[0] != kWideString || bytes.size() % 2 == 0) return false;
  const size_t count = (bytes.size() - 5) / 2;
  if (load_u32(bytes.data() + 1) != count) return false;
  out.resize(count);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<char16_t>(bytes[5 + 2 * i] | bytes[6 + 2 * i] << 8);
  return true;
}

// An empty set is the tag and one zero byte, the shortest form accepted. Names are gathered
// locally, so out changes only when the zero that ends the set is also the last byte.
bool DecodeSetValue(const EncodedValue& bytes, std::vector<std::string>& out) {
  if (bytes.size() < 2 || bytes[0] != kSet) return false;
  std::vector<std::string> names;
  size_t pos = 1;
  while (pos < bytes.size()) {
    const size_t length = bytes[pos++];
    if (length == 0) {
      if (pos != bytes.size()) return false;
      out = std::move(names);
      return true;
    }
    if (length > bytes.size() - pos) return false;
    names.emplace_back(reinterpret_cast<const char*>(bytes.data() + pos), length);
    pos += length;
  }
  return false;
}

namespace {

// A finite double for the float tags, or none (non-finite values and the extended form's
// exponent 0x7FFF are no floats).
std::optional<double> decode_float(const EncodedValue& bytes) {
  // Does no size checks: the value must already have passed is_one_value, as DecodePropertyValue
  // makes sure.
  const uint8_t* p = bytes.data() + 1;
  double value = 0.0;
  switch (bytes[0]) {
    case kSingle: {
      float f = 0.0f;
      const uint32_t bits = load_u32(p);
      std::memcpy(&f, &bits, sizeof f);
      value = f;
      break;
    }
    case kDouble:
    case kDate: {
      const uint64_t bits = load_u64(p);
      std::memcpy(&value, &bits, sizeof value);
      break;
    }
    case kCurrency:
      // Stored as a whole number of ten-thousandths: 12500 is 1.25.
      value = static_cast<double>(static_cast<int64_t>(load_u64(p))) / 10000.0;
      break;
    case kExtended: {
      const uint64_t mantissa = load_u64(p);
      const uint16_t word = static_cast<uint16_t>(p[8] | p[9] << 8);
      const int exponent = word & 0x7FFF;
      if (exponent == 0x7FFF) return std::nullopt;
      // The mantissa is a 64-bit integer with its leading one stored, so the scale is the exponent
      // less the bias 16383 and less 63. For 1.0 the mantissa is 2^63 and the exponent 16383,
      // giving 2^63 * 2^-63. Exponent 0 uses the scale of exponent 1.
      value = std::ldexp(static_cast<double>(mantissa), std::max(exponent, 1) - 16446);
      if (word & 0x8000) value = -value;
      break;
    }
    default:
      return std::nullopt;
  }
  // An extended value beyond the range of double turns infinite in ldexp and is refused here.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

bool DecodePropertyValue(const EncodedValue& bytes, DecodedValue& out) {
  // Checks the whole value first, so the decoders below, tried in turn, see well-formed bytes
  // only.
  if (bytes.empty() || !is_one_value(bytes.data(), bytes.size(), 0, kComponentStreamLimits)) return false;
  DecodedValue value;
  const uint8_t tag = bytes[0];
  if (tag == kNull || tag == kNil) {
    value.kind = DecodedValueKind::None;
  } else if (tag == kFalse || tag == kTrue) {
    value.kind = DecodedValueKind::Boolean;
    value.boolean = tag == kTrue;
  } else if (DecodeIntegerValue(bytes, value.integer)) {
    value.kind = DecodedValueKind::Integer;
  } else if (std::optional<double> number = decode_float(bytes)) {
    value.kind = DecodedValueKind::Float;
    value.number = *number;
  } else if (DecodeNarrowStringValue(bytes, value.text)) {
    value.kind = tag == kIdentifier ? DecodedValueKind::Identifier : DecodedValueKind::String;
  } else if (DecodeWideStringValue(bytes, value.wide_text)) {
    value.kind = DecodedValueKind::WideString;
  } else if (DecodeSetValue(bytes, value.identifiers)) {
    value.kind = DecodedValueKind::Set;
  } else {
    // Lists and collections end up here, and so do floats that decode_float refused; all are Other
    // and still count as decoded.
    value.kind = tag == kBinary ? DecodedValueKind::Binary : DecodedValueKind::Other;
  }
  out = std::move(value);
  return true;
}

// Counts the elements of one value but stops at cap. A result equal to cap can mean exactly that
// many, more, or a malformed value: a set of three names, 5 elements, gives 3 for a cap of 3.
uint32_t ValueElementsUpTo(const EncodedValue& bytes, uint32_t cap) {
  if (bytes.empty() || cap == 0 || bytes.size() > std::numeric_limits<uint32_t>::max()) return cap;
  ComponentStreamError scratch;
  const ComponentStreamLimits limits{static_cast<uint32_t>(bytes.size()), kComponentStreamLimits.max_depth,
                                     cap};
  ComponentStreamReader reader(bytes.data(), bytes.size(), limits, scratch);
  if (!reader.read_value(0) || reader.position() != bytes.size()) return cap;
  return reader.elements();
}

std::vector<DecodedProperty> DecodeComponentProperties(const StreamComponent& component) {
  std::vector<DecodedProperty> decoded;
  decoded.reserve(component.properties.size());
  for (const StreamProperty& property : component.properties) {
    DecodedValue value;
    // Malformed values are left out, so the result can be shorter than the component's list and
    // indexes need not match.
    if (DecodePropertyValue(property.value, value)) decoded.push_back({property.name, std::move(value)});
  }
  return decoded;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Folds only A to Z, independent of the locale; other bytes must be equal.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The first match wins when names repeat. The pointer leads into the component's own list and is
// invalid once that list reallocates.
const StreamProperty* FindStreamProperty(const StreamComponent& component, std::string_view name) {
  for (const StreamProperty& property : component.properties) {
    if (EqualIgnoringAsciiCase(property.name, name)) return &property;
  }
  return nullptr;
}

// Replaces the value of the first match, the one FindStreamProperty returns, keeping its place and
// the spelling of its name; otherwise appends. The bytes are not checked until the component is
// written.
void SetStreamProperty(StreamComponent& component, std::string_view name, EncodedValue bytes) {
  for (StreamProperty& property : component.properties) {
    if (EqualIgnoringAsciiCase(property.name, name)) {
      property.value = std::move(bytes);
      return;
    }
  }
  component.properties.push_back({std::string(name), std::move(bytes)});
}

namespace {

void append_u32(EncodedValue& out, uint32_t v) {
  // Lowest byte first by shifting, whatever the byte order of the machine.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void append_u64(EncodedValue& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// Picks the shortest form that holds the value: 120 takes two bytes in all, 300 becomes the kInt16
// tag with 2C 01, and 80000 needs kInt32 with 80 38 01 00.
EncodedValue EncodeIntegerValue(int64_t value) {
  EncodedValue out;
  if (value >= -128 && value <= 127) {
    out = {kInt8, static_cast<uint8_t>(value)};
  } else if (value >= -32768 && value <= 32767) {
    out = {kInt16, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  } else if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
    out = {kInt32};
    append_u32(out, static_cast<uint32_t>(value));
  } else {
    out = {kInt64};
    append_u64(out, static_cast<uint64_t>(value));
  }
  return out;
}

EncodedValue EncodeBooleanValue(bool value) {
  // The tag is the whole value; no bytes follow it.
  return {value ? kTrue : kFalse};
}

// Widens a double to the ten-byte form by moving its bits, so no precision is lost and the sign of
// a negative zero survives.
EncodedValue EncodeExtendedValue(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  const unsigned exponent11 = static_cast<unsigned>(bits >> 52) & 0x7FF;
  uint64_t mantissa = 0;
  unsigned exponent = 0;
  if (exponent11 == 0) {
    if (fraction != 0) {
      // A subnormal double is normalised: its highest set bit becomes the explicit integer bit.
      const int highest = 63 - __builtin_clzll(fraction);
      // For the smallest subnormal, 2^-1074, the highest bit is 0, and 15309 less the bias 16383
      // is -1074.
      exponent = 15309 + static_cast<unsigned>(highest);
      mantissa = fraction << (63 - highest);
    }
  } else {
    // 15360 is the difference of the biases, 16383 - 1023, so 1.0 goes from 1023 to 16383.
    // Infinities and NaNs get 0x7FFF, which decode_float does not accept as a number.
    exponent = exponent11 == 0x7FF ? 0x7FFF : exponent11 + 15360;
    // A double leaves its leading one out, but this form stores it; the shift by 11 brings it from
    // bit 52 to bit 63.
    mantissa = ((uint64_t{1} << 52) | fraction) << 11;
  }
  const uint16_t word = static_cast<uint16_t>(exponent | ((bits >> 63) << 15));
  EncodedValue out = {kExtended};
  append_u64(out, mantissa);
  out.push_back(static_cast<uint8_t>(word));
  out.push_back(static_cast<uint8_t>(word >> 8));
  return out;
}

EncodedValue EncodeIdentifierValue(std::string_view value) {
  // The length has one byte. A longer text gives an empty value, which the writer refuses as
  // missing.
  if (value.size() > 255) return {};
  EncodedValue out = {kIdentifier, static_cast<uint8_t>(value.size())};
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

EncodedValue EncodeWideStringValue(std::u16string_view value) {
  EncodedValue out = {kWideString};
  out.reserve(5 + 2 * value.size());
  // The count is in UTF-16 units, so a character stored as a surrogate pair counts as two.
  append_u32(out, static_cast<uint32_t>(value.size()));
  for (char16_t unit : value) {
    out.push_back(static_cast<uint8_t>(unit));
    out.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return out;
}

}  // namespace orvane::control
