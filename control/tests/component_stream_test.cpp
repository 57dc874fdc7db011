/*
 * Tests the TPF0 component stream code from both ends: parsing from memory or through a callback,
 * writing a tree, and encoding and decoding single property values. Inputs are literal bytes or
 * built with StreamBytes, and ChunkedSource plays the callback source. Readable streams go through
 * WriteBack and are compared byte for byte with the input, while the failure tables pin the
 * message and the byte offset. Those offsets depend on the exact layout of the built streams, so a
 * byte added to a helper shifts the expected positions.
 */
#include "control/component_stream.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview/tests/allocation_probe.h"

namespace orvane::control {
namespace component_stream_test {

using Bytes = std::vector<uint8_t>;

// Builds stream bytes piece by piece: raw bytes, short strings and little-endian lengths.
struct StreamBytes {
  Bytes bytes;
  StreamBytes& raw(std::initializer_list<uint8_t> b) {
    bytes.insert(bytes.end(), b);
    return *this;
  }
  StreamBytes& text(std::string_view s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // The length is narrowed to one byte, so the text may have at most 255 bytes; a longer one would
  // get a wrong length without notice.
  StreamBytes& short_string(std::string_view s) {
    bytes.push_back(static_cast<uint8_t>(s.size()));
    return text(s);
  }
  StreamBytes& u32(uint32_t v) {
    // Lowest byte first: 3000 is 0x0BB8 and becomes B8 0B 00 00.
    return raw({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  }
  StreamBytes& value(const EncodedValue& v) {
    bytes.insert(bytes.end(), v.begin(), v.end());
    return *this;
  }
};

// "TPF0", a root of class X without object name, then the given property bytes and the two ends.
Bytes RootWithProperty(std::string_view name, std::initializer_list<uint8_t> value_bytes) {
  // Nothing is appended after the value bytes. With the name "P" the value's tag lands at offset
  // 9: four bytes of signature, two of class, one of object name and two of property name. The
  // positions in ReadFailures count from there.
  return StreamBytes{}
      .text("TPF0")
      .short_string("X")
      .short_string("")
      .short_string(name)
      .raw(value_bytes)
      .bytes;
}

// Signature, class "X", an empty object name, the end of the properties and the end of the children.
const Bytes kMinimal = {'T', 'P', 'F', '0', 1, 'X', 0, 0, 0};

// A callback source over bytes that hands out at most `chunk` bytes per call and remembers the
// furthest byte it was asked for.
struct ChunkedSource {
  Bytes bytes;
  size_t chunk = 1;
  size_t pos = 0;
  size_t furthest_asked = 0;
  bool fail = false;
  bool over_deliver = false;

  static bool Read(void* user, uint8_t* buffer, uint32_t wanted, uint32_t* delivered) {
    auto* self = static_cast<ChunkedSource*>(user);
    // This records what was asked for, not what was delivered, and it does so before the failure
    // switches, so a reader that fetches ahead shows up even when the source has nothing more to
    // give.
    self->furthest_asked = std::max(self->furthest_asked, self->pos + wanted);
    if (self->fail) return false;
    // The buffer and pos stay untouched; the reader has to reject the call from the reported count
    // alone.
    if (self->over_deliver) {
      *delivered = wanted + 1;
      return true;
    }
    // pos never passes the size, so the subtraction cannot wrap. Once the bytes are used up this
    // gives 0 and the call still returns true, which is how the source signals its end.
    const size_t n = std::min({size_t{wanted}, self->chunk, self->bytes.size() - self->pos});
    std::memcpy(buffer, self->bytes.data() + self->pos, n);
    self->pos += n;
    *delivered = static_cast<uint32_t>(n);
    return true;
  }
};

// A failed write is recorded as a test failure, but the function still returns, so the caller's
// comparison also runs.
Bytes WriteBack(const StreamComponent& component) {
  Bytes out;
  ComponentStreamError error;
  EXPECT_TRUE(WriteComponentStream(component, out, error, kComponentStreamLimits)) << error.message;
  return out;
}

TEST(ComponentStream, MinimalStreamReadsAndWritesTheSameBytes) {
  StreamComponent root;
  ComponentStreamError error;
  ASSERT_TRUE(ParseComponentStream(kMinimal.data(), kMinimal.size(), root, error, kComponentStreamLimits))
      << error.message;
  EXPECT_EQ(root.class_name, "X");
  EXPECT_EQ(root.object_name, "");
  EXPECT_TRUE(root.properties.empty());
  EXPECT_TRUE(root.children.empty());
  // The class length byte is 1, below 0xF0, so there is no prefix, and the writer must not add
  // one.
  EXPECT_FALSE(root.has_prefix);
  EXPECT_EQ(WriteBack(root), kMinimal);
}

TEST(ComponentStream, ACallbackStopsAtTheEndOfTheRoot) {
  // From memory a byte after the root is trailing garbage; through a callback it is never asked for.
  Bytes longer = kMinimal;
  // The root ends after nine bytes, offsets 0 to 8, so the extra byte sits at offset 9, the
  // position expected below.
  longer.push_back(0x55);
  StreamComponent root;
  ComponentStreamError error;
  EXPECT_FALSE(ParseComponentStream(longer.data(), longer.size(), root, error, kComponentStreamLimits));
  EXPECT_EQ(error.message, "Trailing bytes after TPF0 component");
  EXPECT_EQ(error.position, 9u);

  ChunkedSource source{longer, 4};
  uint32_t consumed = 0;
  ASSERT_TRUE(
      ReadComponentStream(&ChunkedSource::Read, &source, root, consumed, error, kComponentStreamLimits))
      << error.message;
  EXPECT_EQ(consumed, 9u);
  // Asking for even one byte beyond the root would make this 10. A caller can therefore go on
  // reading its own data right after the component.
  EXPECT_EQ(source.furthest_asked, 9u);
  EXPECT_EQ(root.class_name, "X");
}

// A stream with every kind of value the format has, a prefix with unknown flag bits and a child
// position, children, and a collection whose items carry indexes.
Bytes RichStream() {
  StreamBytes s;
  // 0xF7 is the prefix mark 0xF0 with flags 7 in the low four bits. Flag 2 is among them, so an
  // encoded integer, the child position, comes before the class name.
  s.text("TPF0").raw({0xF7}).value(EncodeIntegerValue(3)).short_string("TForm").short_string("Main");
  s.short_string("Null").raw({0});
  // The outer list holds the integer 5 (tag 2) and an inner list of the one-byte values 9 and 8;
  // the first 0 closes the inner list, the second the outer one.
  s.short_string("List").raw({1, 2, 5, 1, 9, 8, 0, 0});
  s.short_string("I16").value(EncodeIntegerValue(-300));
  s.short_string("I32").value(EncodeIntegerValue(70000));
  // This is too large for 32 bits, so it brings the eight-byte integer form into the stream.
  s.short_string("I64").value(EncodeIntegerValue(int64_t{1} << 40));
  s.short_string("Ext").value(EncodeExtendedValue(2.5));
  s.short_string("Str").raw({6}).short_string("abc");
  s.short_string("Id").value(EncodeIdentifierValue("clRed"));
  s.short_string("Bin").raw({10}).u32(3).raw({0xDE, 0xAD, 0xBE});
  s.short_string("Set").raw({11}).short_string("fsBold").short_string("fsItalic").raw({0});
  s.short_string("Long").raw({12}).u32(2).text("hi");
  s.short_string("Nil").raw({13});
  // The first item has the index 4 (tag 2) before its marker 1, then the property "A" and a 0 that
  // ends its properties. The second item has no index and no properties: marker 1, then 0. The
  // last 0 closes the collection.
  s.short_string("Coll").raw({14, 2, 4, 1}).short_string("A").raw({9, 0}).raw({1, 0, 0});
  s.short_string("Single").raw({15, 0, 0, 0x80, 0x3F});
  // A 64-bit integer counting ten-thousandths, low half first: 12345 stands for 1.2345.
  s.short_string("Cur").raw({16}).u32(12345).u32(0);
  s.short_string("Date").raw({17, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  s.short_string("Wide").value(EncodeWideStringValue(u"\u4E2D\u6587"));
  // The length counts bytes, not characters: these three bytes are the single character U+4E2D.
  s.short_string("Utf8").raw({20}).u32(3).raw({0xE4, 0xB8, 0xAD});
  // A NaN is unequal to itself, so the round trip can only be judged on the bytes, as WriteBack's
  // callers do.
  s.short_string("Dbl").raw({21, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F});
  // This ends the root's properties; what follows up to the last 0 are its children.
  s.raw({0});
  // Flags 1 lack the bit for a child position, so the class name follows the prefix directly. The
  // two zeros end the child's empty property list and its empty child list.
  s.raw({0xF1}).short_string("TChild").short_string("c1").raw({0, 0});
  s.short_string("TChild").short_string("c2").short_string("Tag").value(EncodeIntegerValue(7)).raw({0, 0});
  s.raw({0});
  return s.bytes;
}

TEST(ComponentStream, EveryReadableStreamIsWrittenBackByteForByte) {
  const Bytes input = RichStream();
  StreamComponent root;
  ComponentStreamError error;
  ASSERT_TRUE(ParseComponentStream(input.data(), input.size(), root, error, kComponentStreamLimits))
      << error.message << " at " << error.position;
  EXPECT_TRUE(root.has_prefix);
  EXPECT_EQ(root.flags, 7);
  // The child position is kept in encoded form, tag included, here the bytes 2 and 3.
  EXPECT_EQ(root.child_position, EncodeIntegerValue(3));
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].flags, 1);
  EXPECT_EQ(root.children[1].properties.size(), 1u);
  EXPECT_EQ(WriteBack(root), input);

  // The same tree through a callback that delivers one byte per call.
  ChunkedSource source{input, 1};
  StreamComponent through_callback;
  uint32_t consumed = 0;
  ASSERT_TRUE(ReadComponentStream(&ChunkedSource::Read, &source, through_callback, consumed, error,
                                  kComponentStreamLimits))
      << error.message;
  // One byte per call forces tokens of several bytes to be put together from several reads; the
  // count must still match the whole stream.
  EXPECT_EQ(consumed, input.size());
  EXPECT_EQ(WriteBack(through_callback), input);
}

TEST(ComponentStream, AClassNameLengthOf0xF0OrMoreIsAPrefix) {
  // 0xF0 is taken as a prefix with no flags, so the next byte is the class name's length.
  const Bytes input = StreamBytes{}.text("TPF0").raw({0xF0}).short_string("X").raw({0, 0, 0}).bytes;
  StreamComponent root;
  ComponentStreamError error;
  ASSERT_TRUE(ParseComponentStream(input.data(), input.size(), root, error, kComponentStreamLimits));
  // With flags 0 the tree differs from one without a prefix in has_prefix alone. If the reader
  // dropped it, the 0xF0 byte would be lost on writing.
  EXPECT_TRUE(root.has_prefix);
  EXPECT_EQ(root.flags, 0);
  EXPECT_EQ(WriteBack(root), input);

  StreamComponent long_class;
  // 239 is 0xEF, the largest length byte that cannot be taken for a prefix. 240 is 0xF0 and would
  // be read back as one, so the writer has to refuse it here.
  long_class.class_name.assign(239, 'C');
  Bytes out;
  EXPECT_TRUE(WriteComponentStream(long_class, out, error, kComponentStreamLimits)) << error.message;
  long_class.class_name.assign(240, 'C');
  EXPECT_FALSE(WriteComponentStream(long_class, out, error, kComponentStreamLimits));
  EXPECT_EQ(error.message, "Invalid TPF0 short-string length");

  // After a prefix a length byte of 0xF0 or more is the class name's, so such a stream reads, and it
  // writes back.
  Bytes prefixed = StreamBytes{}.text("TPF0").raw({0xF0}).bytes;
  // The length byte 250 is 0xFA. It is unambiguous here because the prefix has already been read,
  // and WriteBack can write it because root now has has_prefix set.
  prefixed.push_back(250);
  prefixed.insert(prefixed.end(), 250, 'C');
  prefixed.insert(prefixed.end(), {0, 0, 0});
  ASSERT_TRUE(ParseComponentStream(prefixed.data(), prefixed.size(), root, error, kComponentStreamLimits))
      << error.message;
  EXPECT_EQ(root.class_name.size(), 250u);
  EXPECT_EQ(WriteBack(root), prefixed);
}

// One damaged stream with the failure it must give. The limits come last and have a default, so a
// row names them just when it needs tighter ones.
struct ReadFailure {
  Bytes bytes;
  const char* message;
  uint32_t position;
  const char* why;
  ComponentStreamLimits limits = kComponentStreamLimits;
};

std::vector<ReadFailure> ReadFailures() {
  Bytes deep_values = StreamBytes{}.text("TPF0").short_string("X").short_string("").short_string("P").bytes;
  // The list tags fill the offsets 9 to 136, so the expected position 136 is that of the innermost
  // tag.
  deep_values.insert(deep_values.end(), 128, 1);  // lists inside lists: the innermost at depth 129
  Bytes deep_components = StreamBytes{}.text("TPF0").bytes;
  // Each round opens a component inside the previous one: class "X", an empty object name and the
  // 0 that ends its properties. Counted from 0, component n starts at 4 + 4n, and its property
  // list is at 4 + 4n + 3; for n = 128 that is 519.
  for (int i = 0; i < 130; ++i) deep_components.insert(deep_components.end(), {1, 'X', 0, 0});
  // A token cut short is reported where it starts, not where the input ends: after the tag at 9,
  // the integer {4, 1, 2} fails at 10. When the length was read but the data is missing, the
  // position is behind the length: 11 for a short string, 14 for a four-byte length. The wide
  // string's count 0x80000000 doubles to 2^32, which no longer fits in 32 bits. The child position
  // row fails at 8, after the whole string value was read.
  return {
      {{'T', 'P', 'F'}, "Invalid TPF0 stream size", 0, "fewer than four bytes"},
      {{'T', 'P', 'F', '1', 1, 'X', 0, 0, 0},
       "Unsupported component stream signature",
       0,
       "another signature"},
      {{'T', 'P', 'F', '0'}, "Truncated TPF0 terminator", 4, "the signature alone"},
      {{'T', 'P', 'F', '0', 0, 0, 0, 0}, "Missing TPF0 component class", 5, "an empty class name"},
      {{'T', 'P', 'F', '0', 3, 'X'}, "Missing TPF0 component class", 5, "a cut-off class name"},
      {RootWithProperty("P", {22}), "Unknown TPF0 value type", 10, "tag 22"},
      {RootWithProperty("P", {18, 0, 0, 0, 0x80}), "Invalid TPF0 wide string length", 14,
       "2 x count overflows"},
      {RootWithProperty("P", {4, 1, 2}), "Truncated TPF0 token", 10, "a cut-off 32-bit integer"},
      {RootWithProperty("P", {10, 1, 0}), "Truncated TPF0 length", 10, "a cut-off binary length"},
      {RootWithProperty("P", {10, 9, 0, 0, 0, 1}), "Truncated TPF0 token", 14,
       "binary data shorter than its length"},
      {RootWithProperty("P", {6, 5, 'a', 'b'}), "Truncated TPF0 short string", 11, "a cut-off string"},
      {RootWithProperty("P", {14, 5, 0}), "Invalid TPF0 collection item marker", 10,
       "an item without marker 1"},
      {RootWithProperty("P", {14, 2, 7, 5}), "Invalid TPF0 collection item marker", 12,
       "an indexed item without 1"},
      {RootWithProperty("P", {1, 2}), "Truncated TPF0 token", 11, "a list cut inside an element"},
      {{'T', 'P', 'F', '0', 0xF2, 6, 1, 'a', 1, 'X', 0, 0, 0},
       "Invalid TPF0 child position",
       8,
       "a child position that is a string"},
      {deep_values, "TPF0 value nesting limit exceeded", 136, "lists nested past the depth limit"},
      {deep_components, "TPF0 nesting limit exceeded", 4 + 128 * 4 + 3,
       "a component at depth 128 reads its property list at depth 129"},
      {RootWithProperty("P", {9, 0, 0}), "TPF0 element limit exceeded", 9,
       "component, property, then the value", ComponentStreamLimits{64u << 20, 128, 2}},
  };
}

TEST(ComponentStream, DamagedStreamsFailWithPositionAndMessage) {
  for (const ReadFailure& row : ReadFailures()) {
    StreamComponent root;
    // A marker that a parser filling the output as it goes would overwrite before it meets the
    // damage.
    root.class_name = "untouched";
    ComponentStreamError error;
    EXPECT_FALSE(ParseComponentStream(row.bytes.data(), row.bytes.size(), root, error, row.limits))
        << row.why;
    EXPECT_EQ(error.message, row.message) << row.why;
    EXPECT_EQ(error.position, row.position) << row.why;
    EXPECT_EQ(root.class_name, "untouched") << row.why << ": the output is left as it was";
  }
}

TEST(ComponentStream, CallbackSourcesThatMisbehaveFail) {
  struct Row {
    ChunkedSource source;
    ComponentStreamLimits limits;
    const char* message;
    uint32_t position;
    const char* why;
  };
  const Bytes fine = {'T', 'P', 'F', '0', 1, 'X', 0, 0, 0};
  // ChunkedSource is filled by position: bytes, chunk, pos, furthest_asked, fail, over_deliver. A
  // fifth value of true thus makes the read fail, and a sixth makes it report too much. The size
  // limit 6 is reached right after the signature and the class name, four and two bytes.
  Row rows[] = {
      {ChunkedSource{{'T', 'P'}, 1}, kComponentStreamLimits, "Truncated TPF0 signature", 0,
       "the source ends early"},
      {ChunkedSource{fine, 8, 0, 0, true}, kComponentStreamLimits, "Unable to read TPF0 source", 0,
       "a read fails"},
      {ChunkedSource{fine, 8, 0, 0, false, true}, kComponentStreamLimits, "Invalid TPF0 source read count", 0,
       "the source reports more than it was asked for"},
      {ChunkedSource{fine, 8}, ComponentStreamLimits{6, 128, 100}, "TPF0 input size limit exceeded", 6,
       "the stream is longer than the size limit"},
      {ChunkedSource{fine, 8}, ComponentStreamLimits{3, 128, 100}, "Invalid TPF0 source", 0,
       "a size limit that cannot hold the signature"},
  };
  // The rows are not const because Read advances the source inside them.
  for (Row& row : rows) {
    StreamComponent root;
    // A start value other than 0 shows that a failed read resets the count.
    uint32_t consumed = 99;
    ComponentStreamError error;
    EXPECT_FALSE(ReadComponentStream(&ChunkedSource::Read, &row.source, root, consumed, error, row.limits))
        << row.why;
    EXPECT_EQ(error.message, row.message) << row.why;
    EXPECT_EQ(error.position, row.position) << row.why;
    EXPECT_EQ(consumed, 0u) << row.why;
  }
  StreamComponent root;
  uint32_t consumed = 0;
  ComponentStreamError error;
  EXPECT_FALSE(ReadComponentStream(nullptr, nullptr, root, consumed, error, kComponentStreamLimits));
  EXPECT_EQ(error.message, "Invalid TPF0 source");
}

// A source that delivers one byte per call is asked for the rest of a long value each time: the
// bytes it delivers join the buffer, which grows by doubling, so reading asks for a few memory blocks
// and not one per call (a block of up to 64 KiB each, 17 MB for a stream of a kilobyte). Both a
// binary value read whole and one that claims a million bytes and is cut after 3,000.
TEST(ComponentStream, AShortReadingSourceCostsMemoryByWhatItDelivers) {
  if (!preview::testing::AllocationCount::available())
    GTEST_SKIP() << "allocations are counted under the address sanitizer";
  const Bytes payload(3000, 0xAB);
  StreamBytes whole;
  whole.text("TPF0").short_string("X").short_string("").short_string("Bin").raw({10}).u32(3000);
  whole.bytes.insert(whole.bytes.end(), payload.begin(), payload.end());
  // These zeros end the properties and the children, so this stream is complete; the one below
  // stops inside its value.
  whole.raw({0, 0});
  StreamBytes cut;
  cut.text("TPF0").short_string("X").short_string("").short_string("Bin").raw({10}).u32(1'000'000);
  cut.bytes.insert(cut.bytes.end(), payload.begin(), payload.end());
  const struct {
    Bytes bytes;
    bool reads;
    const char* why;
  } rows[] = {{whole.bytes, true, "a value read whole"}, {cut.bytes, false, "a long claim cut short"}};
  for (const auto& row : rows) {
    // The source and its copy of the bytes are made before counting starts, so their memory is not
    // charged to the reader.
    ChunkedSource source{row.bytes, 1};
    StreamComponent root;
    uint32_t consumed = 0;
    ComponentStreamError error;
    std::size_t blocks = 0;
    {
      const preview::testing::AllocationCount count;
      EXPECT_EQ(
          ReadComponentStream(&ChunkedSource::Read, &source, root, consumed, error, kComponentStreamLimits),
          row.reads)
          << row.why << ": " << error.message;
      blocks = count.blocks();
    }
    // This holds for the cut stream too: the reader must take in all 3,000 bytes before it learns
    // that the rest of the million is not coming.
    EXPECT_EQ(source.pos, row.bytes.size()) << row.why << ": every byte was read";
    // Doubling from one byte to 4,096 takes 12 steps, so 64 leaves room for the names and the
    // tree. One block per call would come to about 3,000.
    EXPECT_LT(blocks, 64u) << row.why;
  }
}

TEST(ComponentStream, TreesThatCannotBeWrittenFail) {
  struct Row {
    StreamComponent component;
    ComponentStreamLimits limits;
    const char* message;
    uint32_t position;
    const char* why;
  };
  // Starts from the smallest component that can be written, so a row fails for its own change and
  // nothing else.
  const auto with = [](auto change) {
    StreamComponent c;
    c.class_name = "X";
    change(c);
    return c;
  };
  StreamComponent deep = with([](StreamComponent&) {});
  StreamComponent* tip = &deep;
  // Each vector receives a single child, so tip is not invalidated by later growth. Counted from 0
  // at the root, the last component is number 129 and starts at 4 + 129 * 4, the expected
  // position.
  for (int i = 0; i < 129; ++i) {
    tip->children.push_back(with([](StreamComponent&) {}));
    tip = &tip->children.back();
  }
  // Positions are offsets in the output: the signature takes 4 bytes, class "X" brings it to 6,
  // the empty object name to 7 and a property name "P" to 9. Flags of 16 do not fit into the low
  // four bits of a prefix byte.
  Row rows[] = {
      {with([](StreamComponent&) {}), ComponentStreamLimits{3, 128, 100}, "TPF0 output size limit exceeded",
       0, "a size limit below the signature"},
      {with([](StreamComponent&) {}), ComponentStreamLimits{7, 128, 100}, "TPF0 output size limit exceeded",
       7, "the last zero byte does not fit"},
      {with([](StreamComponent& c) { c.flags = 16; }), kComponentStreamLimits, "Invalid TPF0 component flags",
       4, "flags above 15"},
      {with([](StreamComponent& c) { c.class_name.clear(); }), kComponentStreamLimits,
       "Invalid TPF0 short-string length", 4, "no class name"},
      {with([](StreamComponent& c) { c.object_name.assign(256, 'o'); }), kComponentStreamLimits,
       "Invalid TPF0 short-string length", 6, "an object name of 256 bytes"},
      {with([](StreamComponent& c) {
         // An empty name would be written as a 0 byte, which a reader takes for the end of the
         // properties.
         c.properties.push_back({"", EncodeBooleanValue(true)});
       }),
       kComponentStreamLimits, "Empty TPF0 property name", 7, "a property without name"},
      {with([](StreamComponent& c) {
         c.properties.push_back({"P", {}});
       }),
       kComponentStreamLimits, "Missing encoded TPF0 property value", 9, "a property without value bytes"},
      {with([](StreamComponent& c) {
         // Tag 4 needs four bytes after it, and there is one.
         c.properties.push_back({"P", {4, 1}});
       }),
       kComponentStreamLimits, "Invalid encoded TPF0 property value", 9, "a cut-off value"},
      {with([](StreamComponent& c) {
         // Written as it is, the second 9 would be read back as the length of the next property
         // name.
         c.properties.push_back({"P", {9, 9}});
       }),
       kComponentStreamLimits, "Invalid encoded TPF0 property value", 9, "two values where one belongs"},
      {with([](StreamComponent& c) {
         // Just flags is set, not has_prefix. The expected position 5 lies behind a prefix byte at
         // 4, so nonzero flags alone make the writer emit one.
         c.flags = 2;
         c.child_position = EncodeIdentifierValue("a");
       }),
       kComponentStreamLimits, "Invalid TPF0 child position", 5, "a child position that is no integer"},
      {with([](StreamComponent& c) {
         c.properties.push_back({"P", EncodeBooleanValue(true)});
       }),
       ComponentStreamLimits{64u << 20, 128, 1}, "TPF0 element limit exceeded", 7,
       "the writer counts the component and the property"},
      {with([](StreamComponent& c) {
         // The same tree passes the writer's own count of two, then fails when the output is read
         // back and the value makes three. Output that the reader would refuse under the same
         // limits is thus not handed out.
         c.properties.push_back({"P", EncodeBooleanValue(true)});
       }),
       ComponentStreamLimits{64u << 20, 128, 2}, "TPF0 element limit exceeded", 9,
       "reading the output back also counts the value"},
      {deep, kComponentStreamLimits, "TPF0 component nesting limit exceeded", 4 + 129 * 4,
       "children nested past the depth limit"},
  };
  for (const Row& row : rows) {
    Bytes out = {42};
    ComponentStreamError error;
    EXPECT_FALSE(WriteComponentStream(row.component, out, error, row.limits)) << row.why;
    EXPECT_EQ(error.message, row.message) << row.why;
    EXPECT_EQ(error.position, row.position) << row.why;
    EXPECT_EQ(out, Bytes{42}) << row.why << ": the output is left as it was";
  }
}

TEST(ComponentStream, IntegersAreEncodedInTheSmallestForm) {
  // The rows sit on both sides of each limit: 127 fits one signed byte and 128 needs two. Likewise
  // 2^31 needs the eight-byte tag 19, while -2^31 still fits the four bytes of tag 4.
  const struct {
    int64_t value;
    Bytes bytes;
  } rows[] = {
      {127, {2, 0x7F}},
      {-128, {2, 0x80}},
      {128, {3, 0x80, 0x00}},
      {-129, {3, 0x7F, 0xFF}},
      {int64_t{1} << 31, {19, 0, 0, 0, 0x80, 0, 0, 0, 0}},
      {-(int64_t{1} << 31), {4, 0, 0, 0, 0x80}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(EncodeIntegerValue(row.value), row.bytes) << row.value;
    int64_t back = 0;
    EXPECT_TRUE(DecodeIntegerValue(row.bytes, back));
    EXPECT_EQ(back, row.value);
  }
}

TEST(ComponentStream, ExtendedFloatsAreConvertedExactly) {
  // After the tag come eight bytes of significand, lowest first, whose top bit is the explicit
  // leading 1, then two bytes of sign and exponent. The exponent bias is 16383, so 1.0 has the
  // exponent field 0x3FFF.
  EXPECT_EQ(EncodeExtendedValue(1.0), (Bytes{5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
  EXPECT_EQ(EncodeExtendedValue(0.0), (Bytes{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The sign bit must survive even though -0.0 equals 0.0, so the bytes are compared rather than
  // the numbers.
  EXPECT_EQ(EncodeExtendedValue(-0.0), (Bytes{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}));
  const Bytes infinity = EncodeExtendedValue(std::numeric_limits<double>::infinity());
  EXPECT_EQ(infinity, (Bytes{5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}));
  // denorm_min and min() / 3 are subnormal as doubles but normal in the wider exponent range of
  // this format, so the conversion has to shift their significands both ways without losing a bit.
  for (double value : {1.0, -2.5, 1e300, -1e-300, std::numeric_limits<double>::denorm_min(),
                       std::numeric_limits<double>::min() / 3, std::numeric_limits<double>::max()}) {
    DecodedValue decoded;
    ASSERT_TRUE(DecodePropertyValue(EncodeExtendedValue(value), decoded)) << value;
    EXPECT_EQ(decoded.kind, DecodedValueKind::Float) << value;
    EXPECT_EQ(decoded.number, value);
  }
  DecodedValue decoded;
  ASSERT_TRUE(DecodePropertyValue(infinity, decoded));
  EXPECT_EQ(decoded.kind, DecodedValueKind::Other) << "exponent 0x7FFF is no float";
}

TEST(ComponentStream, ValuesDecodeByTag) {
  // Builds the values whose tag is followed by a 32-bit byte count: long string, UTF-8 string and
  // binary.
  const auto lengthy = [](uint8_t tag, std::string_view text) {
    return StreamBytes{}.raw({tag}).u32(static_cast<uint32_t>(text.size())).text(text).bytes;
  };
  struct Row {
    Bytes bytes;
    DecodedValueKind kind;
    const char* why;
  };
  const Row rows[] = {
      {{0}, DecodedValueKind::None, "null"},
      {{13}, DecodedValueKind::None, "nil"},
      {{9}, DecodedValueKind::Boolean, "true"},
      {EncodeIntegerValue(-5), DecodedValueKind::Integer, "integer"},
      {{15, 0, 0, 0xC0, 0x3F}, DecodedValueKind::Float, "single 1.5"},
      {{21, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F}, DecodedValueKind::Other, "a NaN double"},
      {{6, 2, 'h', 'i'}, DecodedValueKind::String, "string"},
      {EncodeIdentifierValue("poNone"), DecodedValueKind::Identifier, "identifier"},
      {lengthy(12, "long"), DecodedValueKind::String, "long string"},
      {lengthy(20, "utf8"), DecodedValueKind::String, "UTF-8 string"},
      {EncodeWideStringValue(u"w"), DecodedValueKind::WideString, "wide string"},
      {{11, 1, 'a', 0}, DecodedValueKind::Set, "set"},
      {lengthy(10, "\x01\x02"), DecodedValueKind::Binary, "binary"},
      {{1, 9, 0}, DecodedValueKind::Other, "list"},
      {{14, 0}, DecodedValueKind::Other, "collection"},
  };
  for (const Row& row : rows) {
    DecodedValue value;
    ASSERT_TRUE(DecodePropertyValue(row.bytes, value)) << row.why;
    EXPECT_EQ(value.kind, row.kind) << row.why;
    // This covers the Boolean row as well: a true value does not also appear as 1 in integer.
    if (row.kind != DecodedValueKind::Integer) {
      EXPECT_EQ(value.integer, 0) << row.why;
    }
  }
  DecodedValue currency;
  // 12345 ten-thousandths are 1.2345, which has no exact binary form, hence the comparison with a
  // tolerance below.
  ASSERT_TRUE(DecodePropertyValue(StreamBytes{}.raw({16}).u32(12345).u32(0).bytes, currency));
  EXPECT_EQ(currency.kind, DecodedValueKind::Float);
  EXPECT_DOUBLE_EQ(currency.number, 1.2345);

  DecodedValue untouched;
  EXPECT_FALSE(DecodePropertyValue({}, untouched));
  EXPECT_FALSE(DecodePropertyValue({2}, untouched)) << "a cut-off integer";
  EXPECT_FALSE(DecodePropertyValue({9, 9}, untouched)) << "bytes after the value";
}

TEST(ComponentStream, TypedDecodersCheckTagAndLength) {
  std::vector<std::string> set;
  EXPECT_TRUE(DecodeSetValue({11, 0}, set));
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(DecodeSetValue({11, 1, 'a'}, set)) << "no ending zero";
  // The empty name at the second byte already ends the set, which leaves three bytes over.
  EXPECT_FALSE(DecodeSetValue({11, 0, 1, 'a', 0}, set)) << "a zero byte before the end";
  EXPECT_FALSE(DecodeSetValue({11, 5, 'a', 0}, set)) << "a name longer than the bytes";
  std::u16string wide;
  EXPECT_TRUE(DecodeWideStringValue(EncodeWideStringValue(u"ab"), wide));
  EXPECT_EQ(wide, u"ab");
  // Two units need four bytes, but two follow the count.
  EXPECT_FALSE(DecodeWideStringValue({18, 2, 0, 0, 0, 'a', 0}, wide)) << "count larger than the units";
  std::string narrow;
  EXPECT_FALSE(DecodeNarrowStringValue({6, 3, 'a'}, narrow));
  // A length of 256 does not fit into the one length byte, so the encoder returns no bytes at all,
  // which the writer refuses as a missing value. With 255 characters the size is 257, counting the
  // tag and the length byte.
  EXPECT_TRUE(EncodeIdentifierValue(std::string(256, 'i')).empty());
  EXPECT_EQ(EncodeIdentifierValue(std::string(255, 'i')).size(), 257u);
}

TEST(ComponentStream, PropertiesAreFoundIgnoringCaseAndReplacedInPlace) {
  StreamComponent c;
  c.properties = {{"Width", EncodeIntegerValue(1)}, {"Color", EncodeIdentifierValue("clRed")}};
  const StreamProperty* found = FindStreamProperty(c, "color");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "Color");
  // The match ignores case, and the entry keeps its place and its stored spelling while the value
  // changes even its type, from identifier to integer.
  SetStreamProperty(c, "COLOR", EncodeIntegerValue(255));
  ASSERT_EQ(c.properties.size(), 2u);
  EXPECT_EQ(c.properties[1].name, "Color");
  EXPECT_EQ(c.properties[1].value, EncodeIntegerValue(255));
  SetStreamProperty(c, "Height", EncodeIntegerValue(2));
  ASSERT_EQ(c.properties.size(), 3u);
  EXPECT_EQ(c.properties[2].name, "Height");
  EXPECT_EQ(FindStreamProperty(c, "Colour"), nullptr);

  c.children.push_back(StreamComponent{});
  c.children[0].properties = {{"Inner", EncodeBooleanValue(true)}};
  // Tag 4 without its four bytes cannot be decoded. Of the four properties now on the component
  // three remain, in their stored order, so "Height" is still at index 2.
  c.properties.push_back({"Broken", {4}});
  const std::vector<DecodedProperty> decoded = DecodeComponentProperties(c);
  ASSERT_EQ(decoded.size(), 3u) << "children are not looked at, undecodable values are left out";
  EXPECT_EQ(decoded[2].name, "Height");
}

}  // namespace
}  // namespace orvane::control
