/*
 * Builds component streams in memory, hands them to a fresh control through IPersistStreamInit and
 * checks the outcome from two sides: the settings, extent and font held by the control object, and
 * the tree parsed from the bytes it saves. Encode and Load carry a tree of properties into the
 * control; Save and Parse carry its state back out. What a load leaves behind is shared by later
 * property puts and saves on the same control, so tests that need a clean state create another
 * control. Numeric expectations rest on 96 dpi, HIMETRIC extents and font sizes in ten-thousandths
 * of a point.
 */
#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/component_stream.h"
#include "control/legacy_values.h"
#include "control/tests/control_test_support.h"
#include "testing/chunked_stream.h"

// Legacy component streams as the control's state: what a loaded stream sets, what it never sets,
// and the stream a later save writes back. Fonts are ones the test machine has (the font object
// reports the face it found).

namespace orvane::control {
namespace legacy_state_test {

using orvane::testing::ChunkedStream;
using testing::ComPtr;
using testing::ControlOf;
using testing::CreateControl;
using testing::Get;
using testing::Put;
using testing::Text;
using testing::Variant;

using Bytes = std::vector<uint8_t>;

// Built through a string: GCC 12 warns wrongly about inserting into a vector made from a list.
EncodedValue FromText(const std::string& bytes) {
  return EncodedValue(bytes.begin(), bytes.end());
}

// Tag 6, one length byte, then the characters: "Cut" becomes 06 03 43 75 74. The single length
// byte limits the text to 255 bytes.
EncodedValue Narrow(std::string_view text) {
  return FromText(std::string(1, '\x06') + static_cast<char>(text.size()) + std::string(text));
}

// Tag 0x0B, then each name behind its length byte, closed by a zero byte where the next length
// would stand: {"fsBold"} gives 0B 06, the six letters, 00. The names are written in the order
// given, which matters where a test compares a saved style byte for byte.
EncodedValue Set(std::initializer_list<std::string_view> names) {
  std::string bytes(1, '\x0B');
  for (std::string_view name : names) bytes += static_cast<char>(name.size()) + std::string(name);
  // The terminator is added as a char. The string literal "\0" would count as empty and append
  // nothing, leaving the set without its end.
  return FromText(bytes + '\0');
}

// The root of a legacy stream as an older host saved it.
StreamComponent Root(std::vector<StreamProperty> properties) {
  StreamComponent root;
  root.class_name = "TOrvaneTqX";
  root.object_name = "Viewer1";
  root.properties = std::move(properties);
  return root;
}

// Writes under the plain stream limits, so a tree that is meant to go beyond them needs its own
// WriteComponentStream call. A failure is recorded with EXPECT because ASSERT cannot be used in a
// function that returns a value; the caller then goes on with whatever bytes there are.
Bytes Encode(const StreamComponent& root) {
  Bytes bytes;
  ComponentStreamError error;
  EXPECT_TRUE(WriteComponentStream(root, bytes, error, kComponentStreamLimits)) << error.message;
  return bytes;
}

// Returns the control's own HRESULT unchecked, since several tests expect a load to fail. per_read
// becomes the stream's max_read; the default is the largest ULONG, and 1 makes the reader put
// every multi-byte field together from separate reads.
HRESULT Load(IDispatch* control, const Bytes& bytes, ULONG per_read = 0xFFFFFFFF) {
  auto stream = ChunkedStream::Create(bytes);
  stream->max_read = per_read;
  ComPtr<IPersistStreamInit> persist;
  control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(persist.GetAddressOf()));
  return persist->Load(stream.Get());
}

// Each call writes into a new stream, so the returned bytes are those of one save alone. The
// save's result is checked here, which means tests that expect a failing save have to call
// IPersistStreamInit themselves.
Bytes Save(IDispatch* control) {
  auto stream = ChunkedStream::Create();
  ComPtr<IPersistStreamInit> persist;
  control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(persist.GetAddressOf()));
  EXPECT_EQ(persist->Save(stream.Get(), TRUE), S_OK);
  return stream->bytes();
}

// Holds the bytes to the plain stream limits. A save of a state loaded at those limits can exceed
// them, and has to be parsed with LegacyStateLimits instead.
StreamComponent Parse(const Bytes& bytes) {
  StreamComponent root;
  ComponentStreamError error;
  EXPECT_TRUE(ParseComponentStream(bytes.data(), bytes.size(), root, error, kComponentStreamLimits))
      << error.message;
  return root;
}

// A copy of the font's values, so that it can be compared after the font object has changed or
// gone. The size is the int64 of a CY, ten-thousandths of a point: 12 points are 120000.
struct FontState {
  std::wstring name;
  int64_t size = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  SHORT charset = 0;
};

// Gives nullopt when the control holds no legacy font, which tests use to tell "no font was built"
// from a font with default values. The pointer from legacy_font() is not released here; only the
// IFont obtained from it is owned, by the ComPtr.
std::optional<FontState> LegacyFont(IDispatch* control) {
  IFontDisp* font_disp = ControlOf(control)->legacy_font();
  if (font_disp == nullptr) return std::nullopt;
  ComPtr<IFont> font;
  EXPECT_EQ(font_disp->QueryInterface(IID_IFont, reinterpret_cast<void**>(font.GetAddressOf())), S_OK);
  FontState state;
  BSTR name = nullptr;
  CY size{};
  BOOL flag = FALSE;
  font->get_Name(&name);
  // A null BSTR stands for an empty string, and a std::wstring must not be built from a null
  // pointer. The text is copied before the BSTR is freed; SysFreeString accepts null.
  state.name = name ? name : L"";
  SysFreeString(name);
  font->get_Size(&size);
  state.size = size.int64;
  font->get_Bold(&flag);
  state.bold = flag;
  font->get_Italic(&flag);
  state.italic = flag;
  font->get_Underline(&flag);
  state.underline = flag;
  font->get_Strikethrough(&flag);
  state.strikethrough = flag;
  font->get_Charset(&state.charset);
  return state;
}

// Covers one property of each kind in a single load. Tag and ScaleFactor have no expectation of
// their own: they are there to show that the load still succeeds with them in the stream.
TEST(LegacyState, ColoursExtentAndPropertiesAreApplied) {
  const Bytes stream = Encode(Root({
      {"Color", EncodeIdentifierValue("clRed")},
      {"Width", EncodeIntegerValue(400)},
      {"Height", EncodeIntegerValue(300)},
      {"Caption", Narrow("Floor plan")},
      {"KeyPreview", EncodeBooleanValue(true)},
      {"PrintScale", EncodeIdentifierValue("poPrintToFit")},
      {"AxBorderStyle", EncodeIdentifierValue("afbSunken")},
      {"ScaleFactor", EncodeExtendedValue(2.5)},
      {"Tag", EncodeIntegerValue(7)},
  }));
  // The same bytes are loaded once with unrestricted reads and once a byte at a time, because a
  // stream may deliver less than was asked for and the result must not depend on it.
  for (ULONG per_read : {0xFFFFFFFFu, 1u}) {
    ComPtr<IDispatch> control = CreateControl();
    ASSERT_EQ(Load(control.Get(), stream, per_read), S_OK);
    const OrvaneControl* self = ControlOf(control.Get());
    EXPECT_EQ(self->settings().background_color, 0x000000FFu);
    // Pixels x 2540 / 96, rounded to the nearest whole HIMETRIC.
    EXPECT_EQ(self->extent().cx, 10583) << "400 pixels at 96 dpi: 10583.33";
    EXPECT_EQ(self->extent().cy, 7938) << "300 pixels: 7937.5, a half goes up";
    EXPECT_EQ(self->settings().caption, L"Floor plan");
    EXPECT_TRUE(self->settings().key_preview);
    EXPECT_EQ(self->settings().print_scale, 2);
    EXPECT_EQ(self->settings().ax_border_style, 2);
    EXPECT_TRUE(self->has_legacy_state());
  }
}

// Each row loads a stream of one property and checks both colours, so that a value landing in the
// wrong one of the two is noticed as well.
TEST(LegacyState, ColourForms) {
  const struct {
    StreamProperty property;
    uint32_t background;
    uint32_t default_color;
    const char* why;
  } rows[] = {
      {{"Color", Narrow("$ff8000")}, 0x00FF8000, 0x00FFFFFF, "dollar hexadecimal"},
      {{"Color", Narrow("$")}, 0, 0x00FFFFFF, "a dollar sign alone: put as text, which is no number"},
      {{"Color", Narrow("$0000000FF")}, 0, 0x00FFFFFF, "nine digits: put as text, which is no number"},
      {{"Color", EncodeIntegerValue(4294967295)}, 0xFFFFFFFF, 0x00FFFFFF, "the largest colour integer"},
      {{"Color", EncodeIntegerValue(4294967296)},
       0,
       0x00FFFFFF,
       "out of range: put as an integer, low 32 bits"},
      {{"backgroundcolor", EncodeIdentifierValue("clWindow")},
       0x80000005,
       0x00FFFFFF,
       "any case, a system colour"},
      {{"DefaultColor", EncodeIdentifierValue("clRed")}, 0x123456, 0x000000FF, "the default colour"},
      {{"defaultcolor", EncodeIntegerValue(0x0000FF00)},
       0x123456,
       0x0000FF00,
       "not the exact name: put as property"},
      {{"color", EncodeIntegerValue(255)}, 255, 0x00FFFFFF, "lower case: put as property, names ignore case"},
      {{"color", EncodeIdentifierValue("clRed")},
       0x123456,
       0x00FFFFFF,
       "lower case and an identifier: skipped"},
  };
  for (const auto& row : rows) {
    ComPtr<IDispatch> control = CreateControl();
    // The background starts at a value that no row loads. That separates the outcomes: 0x123456
    // afterwards means the property was skipped or went to the default colour, while 0 means it
    // was put and came out as zero, as for 4294967296, whose low 32 bits are all clear.
    ASSERT_EQ(Put(control.Get(), -501, Variant::UInt(0x123456)), S_OK);
    ASSERT_EQ(Load(control.Get(), Encode(Root({row.property}))), S_OK) << row.why;
    EXPECT_EQ(ControlOf(control.Get())->settings().background_color, row.background) << row.why;
    EXPECT_EQ(ControlOf(control.Get())->settings().default_color, row.default_color) << row.why;
  }
}

// Every property named "Color" takes the value of the first property whose name matches "Color"
// in any case, which is looked up once for the whole stream: a stream of tens of thousands of
// properties before and after it loads at once, not with a walk of the list per "Color". (The others
// are event names, which a load skips.)
TEST(LegacyState, ManyColourPropertiesTakeTheFirstMatchingOne) {
  std::vector<StreamProperty> properties;
  for (int i = 0; i < 40000; ++i) properties.push_back({"OnTag" + std::to_string(i), EncodeIntegerValue(i)});
  // On its own a lower-case "color" with an identifier is skipped, as ColourForms shows. Here it
  // still supplies the value, because the exact "Color" entries after it look up the first match
  // in any case. Blue, 0x00FF0000, would show that an entry had used its own value.
  properties.push_back({"color", EncodeIdentifierValue("clRed")});
  for (int i = 0; i < 40000; ++i) properties.push_back({"Color", EncodeIdentifierValue("clBlue")});
  ComPtr<IDispatch> control = CreateControl();
  ASSERT_EQ(Load(control.Get(), Encode(Root(std::move(properties)))), S_OK);
  EXPECT_EQ(ControlOf(control.Get())->settings().background_color, 0x000000FFu)
      << "the colour of the first name that matches, red";
}

TEST(LegacyState, NothingFromAStreamOpensAFile) {
  ComPtr<IDispatch> control = CreateControl();
  OrvaneControl* self = ControlOf(control.Get());
  // Decided on the member a name resolves to, in any spelling.
  const struct {
    const char* name;
    std::optional<DISPID> target;
  } rows[] = {
      {"FileName", std::nullopt}, {"FILENAME", std::nullopt},   {"filename", std::nullopt},
      {"LoadFile", std::nullopt}, {"openfile", std::nullopt},   {"Caption", -518},
      {"caption", -518},          {"NoSuchName", std::nullopt}, {"DirectParseLimitMB", 351},
  };
  // nullopt is the answer both for members that a stream may not reach and for names that do not
  // exist, so a load can treat the two alike.
  for (const auto& row : rows) EXPECT_EQ(self->ResolveLegacyProperty(row.name), row.target) << row.name;

  // The load returns S_OK although none of the four properties is applied: a property that is
  // refused or of the wrong kind is passed over and does not fail the stream.
  ASSERT_EQ(Load(control.Get(), Encode(Root({{"FileName", Narrow("C:\\a.dwg")},
                                             {"OPENFILE", Narrow("C:\\b.dwg")},
                                             {"OnClick", Narrow("Handler")},
                                             {"Caption", EncodeIdentifierValue("Id")}}))),
            S_OK);
  EXPECT_EQ(self->settings().file_name, L"");
  EXPECT_EQ(self->settings().caption, L"OrvaneTq") << "an identifier for Caption is skipped";
}

// Both properties are known but their identifiers are not, so each setting stays at 0. Unlike
// colour names, which match in any case, "poprinttofit" does not stand for "poPrintToFit".
TEST(LegacyState, IdentifiersOnlyForTheirProperties) {
  ComPtr<IDispatch> control = CreateControl();
  ASSERT_EQ(Load(control.Get(), Encode(Root({{"PrintScale", EncodeIdentifierValue("poprinttofit")},
                                             {"AxBorderStyle", EncodeIdentifierValue("afbNowhere")}}))),
            S_OK);
  EXPECT_EQ(ControlOf(control.Get())->settings().print_scale, 0) << "names are compared exactly";
  EXPECT_EQ(ControlOf(control.Get())->settings().ax_border_style, 0);
}

// The font depends on Font.Name: with a name, an unusable height falls back to a default, and
// without one no font is built, whatever else the stream says about it.
TEST(LegacyState, TheFontIsBuiltFromItsProperties) {
  ComPtr<IDispatch> control = CreateControl();
  ASSERT_EQ(Load(control.Get(), Encode(Root({{"Font.Name", Narrow("DejaVu Sans Mono")},
                                             {"Font.Height", EncodeIntegerValue(-16)},
                                             {"Font.Style", Set({"fsBold", "fsItalic"})}}))),
            S_OK);
  std::optional<FontState> font = LegacyFont(control.Get());
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(font->name, L"DejaVu Sans Mono");
  // The height of -16 counts as 16 pixels, and a pixel at 96 dpi is 0.75 point, or 7500 units: 16
  // x 7500 = 120000.
  EXPECT_EQ(font->size, 120000) << "12 points";
  EXPECT_TRUE(font->bold);
  EXPECT_TRUE(font->italic);
  EXPECT_FALSE(font->underline);

  // All rows expect the fallback of 12 pixels, 12 x 7500 = 90000, and still expect the name to be
  // used. INT64_MIN is the extreme case, as its magnitude does not fit an int64 even before the
  // multiplication.
  const struct {
    std::vector<StreamProperty> properties;
    int64_t size;
    const char* why;
  } sizes[] = {
      {{{"Font.Name", EncodeWideStringValue(u"DejaVu Serif")}},
       90000,
       "without a height: 12 pixels, 9 points"},
      {{{"Font.Name", Narrow("DejaVu Serif")}, {"Font.Height", EncodeIntegerValue(INT64_MIN)}},
       90000,
       "a height whose size would overflow counts as none"},
      {{{"Font.Name", Narrow("DejaVu Serif")}, {"Font.Height", Narrow("-16")}},
       90000,
       "a height that is no integer"},
  };
  for (const auto& row : sizes) {
    ComPtr<IDispatch> fresh = CreateControl();
    ASSERT_EQ(Load(fresh.Get(), Encode(Root(row.properties))), S_OK) << row.why;
    font = LegacyFont(fresh.Get());
    ASSERT_TRUE(font.has_value()) << row.why;
    EXPECT_EQ(font->name, L"DejaVu Serif") << row.why;
    EXPECT_EQ(font->size, row.size) << row.why;
  }

  ComPtr<IDispatch> no_name = CreateControl();
  ASSERT_EQ(Load(no_name.Get(), Encode(Root({{"Font.Height", EncodeIntegerValue(-16)}}))), S_OK);
  EXPECT_FALSE(LegacyFont(no_name.Get()).has_value()) << "without Font.Name the font is untouched";
  // The save works from the loaded tree, so Font.Height comes back because the stream had it. As
  // no font was built, the save adds no font properties of its own.
  const StreamComponent saved = Parse(Save(no_name.Get()));
  EXPECT_NE(FindStreamProperty(saved, "Font.Height"), nullptr) << "the stream's own font property stays";
  EXPECT_EQ(FindStreamProperty(saved, "Font.Name"), nullptr);
  EXPECT_EQ(FindStreamProperty(saved, "Font.Style"), nullptr);
}

// A dimension that does not fit becomes 0 and the load goes on. That differs from a stream without
// Width and Height, which leaves the control at its 5000 by 3500 HIMETRIC. 81164736 pixels give
// 2147483640, the last result below 2^31; one pixel more adds about 26.
TEST(LegacyState, AnExtentThatDoesNotFitCountsAsNone) {
  ComPtr<IDispatch> control = CreateControl();
  ASSERT_EQ(Load(control.Get(), Encode(Root({{"Width", EncodeIntegerValue(int64_t{1} << 40)},
                                             {"Height", EncodeIntegerValue(81164737)}}))),
            S_OK);
  EXPECT_EQ(ControlOf(control.Get())->extent().cx, 0) << "x 2540 does not wrap around";
  EXPECT_EQ(ControlOf(control.Get())->extent().cy, 0) << "a result above 2^31 - 1";
}

// A form that a host loads and saves again and again keeps its control's size: each save writes the
// pixels that were loaded.
TEST(LegacyState, TheSizeSurvivesLoadsAndSaves) {
  for (const int64_t pixels : {1, 23, 24, 399, 400, 1000}) {
    Bytes stream =
        Encode(Root({{"Width", EncodeIntegerValue(pixels)}, {"Height", EncodeIntegerValue(pixels)}}));
    // The second round loads what the first one saved, so a drift that needs two conversions to
    // show would be caught. Rounding to HIMETRIC is off by at most half a unit, about 0.02 pixel,
    // which the way back rounds off: 23 pixels are 608.54, stored as 609, and 609 is 23.02 pixels.
    for (int round = 1; round <= 2; ++round) {
      ComPtr<IDispatch> control = CreateControl();
      ASSERT_EQ(Load(control.Get(), stream), S_OK);
      stream = Save(control.Get());
      const StreamComponent saved = Parse(stream);
      SCOPED_TRACE(std::to_string(pixels) + " pixels, save " + std::to_string(round));
      ASSERT_NE(FindStreamProperty(saved, "Width"), nullptr);
      EXPECT_EQ(FindStreamProperty(saved, "Width")->value, EncodeIntegerValue(pixels));
      EXPECT_EQ(FindStreamProperty(saved, "Height")->value, EncodeIntegerValue(pixels));
    }
  }
}

TEST(LegacyState, ABrokenStreamChangesNothing) {
  Bytes cut = Encode(Root({{"Color", EncodeIdentifierValue("clRed")}, {"Caption", Narrow("Cut")}}));
  // The stream ends in 06 03 43 75 74 00 00: the caption's value, then the ends of the property
  // list and of the child list. Taking six bytes away leaves only the value's tag, without its
  // length.
  cut.resize(cut.size() - 6);  // inside the Caption property
  ComPtr<IDispatch> control = CreateControl();
  EXPECT_EQ(Load(control.Get(), cut), STG_E_INVALIDHEADER);
  // The Color property before the cut is complete and readable, yet it is not applied: the whole
  // stream has to parse before the control takes anything from it.
  EXPECT_EQ(ControlOf(control.Get())->settings().background_color, 0u);
  EXPECT_FALSE(ControlOf(control.Get())->has_legacy_state());

  // The signature comes through, then the stream fails: its own result is reported.
  auto failing = ChunkedStream::Create(Encode(Root({{"Caption", Narrow("Unread")}})));
  failing->read_result = STG_E_READFAULT;
  // Four bytes are the length of the signature "TPF0", so the format is recognised before the
  // reads begin to fail. The stream's error must then come back as it is and not as
  // STG_E_INVALIDHEADER.
  failing->fail_reads_from = 4;
  ComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(control.As(&persist), S_OK);
  EXPECT_EQ(persist->Load(failing.Get()), STG_E_READFAULT);
  EXPECT_FALSE(ControlOf(control.Get())->has_legacy_state());
}

// The tree holds things the control does not use, such as a child component, an event name, a
// binary value, a prefix and flags. All of them have to survive the save, because the host would
// otherwise lose parts of its form.
TEST(LegacyState, SavingWritesTheLoadedTreeBackWithTheCurrentValues) {
  StreamComponent child;
  child.class_name = "TPanel";
  child.object_name = "Panel1";
  child.properties = {{"Align", EncodeIdentifierValue("alTop")}};
  StreamComponent loaded_root = Root({
      {"Left", EncodeIntegerValue(8)},
      {"Color", EncodeIdentifierValue("clBlue")},
      {"OnClick", EncodeIdentifierValue("ViewerClick")},
      {"PrintScale", EncodeIdentifierValue("poProportional")},
      {"Hint", {10, 2, 0, 0, 0, 0xCA, 0xFE}},
  });
  loaded_root.children.push_back(child);
  // With the prefix and a flag value other than zero, the byte comparison below also covers the
  // part of the root that precedes its class name.
  loaded_root.has_prefix = true;
  loaded_root.flags = 1;
  const Bytes input = Encode(loaded_root);

  ComPtr<IDispatch> control = CreateControl();
  ASSERT_EQ(Load(control.Get(), input), S_OK);
  // Values changed after the load must win over the stream's. The caption is missing from the
  // loaded tree and so is appended; member 271 comes back as BorderWidth.
  ASSERT_EQ(Put(control.Get(), -518, Variant::Text(L"Saved")), S_OK);
  ASSERT_EQ(Put(control.Get(), 271, Variant::Int(2)), S_OK);

  // What the save should be: the loaded bytes with the listed properties updated in place and the
  // missing ones appended in their order.
  StreamComponent want = loaded_root;
  // The order of these calls matters, as SetStreamProperty replaces a property where it stands and
  // appends one that is missing. Color and PrintScale keep their places while the others line up
  // after Hint in call order. The colour was loaded as an identifier but is written as an integer:
  // clBlue is 0x00FF0000.
  SetStreamProperty(want, "Color", EncodeIntegerValue(0x00FF0000));
  SetStreamProperty(want, "Caption", EncodeWideStringValue(u"Saved"));
  SetStreamProperty(want, "KeyPreview", EncodeBooleanValue(false));
  SetStreamProperty(want, "PixelsPerInch", EncodeIntegerValue(96));
  SetStreamProperty(want, "PrintScale", EncodeIdentifierValue("poProportional"));
  SetStreamProperty(want, "Scaled", EncodeBooleanValue(true));
  SetStreamProperty(want, "BackgroundColor", EncodeIntegerValue(0x00FF0000));
  SetStreamProperty(want, "BorderWidth", EncodeIntegerValue(2));
  SetStreamProperty(want, "Width", EncodeIntegerValue(189));  // 5000 HIMETRIC, 188.98 pixels
  SetStreamProperty(want, "Height", EncodeIntegerValue(132));
  const Bytes saved = Save(control.Get());
  EXPECT_EQ(saved, Encode(want));
  const StreamComponent back = Parse(saved);
  // The loaded properties take the indexes 0 to 4, Left to Hint, so the first one appended is at
  // 5.
  EXPECT_EQ(back.properties[5].name, "Caption") << "appended after the loaded ones";
  EXPECT_EQ(back.properties.back().name, "Height");

  ComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(control.As(&persist), S_OK);
  ULARGE_INTEGER size{};
  ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, saved.size()) << "the size of the stream a save writes";

  // An own record loaded later does not switch the control back to it.
  Bytes record = {'O', 'R', 'N', '3'};
  record.resize(24, 0);
  ASSERT_EQ(Load(control.Get(), record), S_OK);
  const Bytes again = Save(control.Get());
  ASSERT_GE(again.size(), 4u);
  EXPECT_EQ(std::memcmp(again.data(), "TPF0", 4), 0);
}

// Member 207 accepts numbers that no identifier stands for, here 7 and -1, and the stream can hold
// only identifiers for this property. The save therefore leaves PrintScale as the tree has it,
// present or absent, and still writes everything else.
TEST(LegacyState, APrintScaleWithoutNameKeepsTheLoadedValue) {
  ComPtr<IDispatch> with = CreateControl();
  ASSERT_EQ(Load(with.Get(), Encode(Root({{"PrintScale", EncodeIdentifierValue("poPrintToFit")}}))), S_OK);
  ASSERT_EQ(Put(with.Get(), 207, Variant::Int(7)), S_OK);
  ASSERT_EQ(Put(with.Get(), -518, Variant::Text(L"Still saved")), S_OK);
  const StreamComponent saved = Parse(Save(with.Get()));
  ASSERT_NE(FindStreamProperty(saved, "PrintScale"), nullptr);
  EXPECT_EQ(FindStreamProperty(saved, "PrintScale")->value, EncodeIdentifierValue("poPrintToFit"));
  ASSERT_NE(FindStreamProperty(saved, "Caption"), nullptr) << "the rest of the state is saved";
  EXPECT_EQ(FindStreamProperty(saved, "Caption")->value, EncodeWideStringValue(u"Still saved"));

  ComPtr<IDispatch> without = CreateControl();
  ASSERT_EQ(Load(without.Get(), Encode(Root({}))), S_OK);
  ASSERT_EQ(Put(without.Get(), 207, Variant::Int(-1)), S_OK);
  const StreamComponent no_scale = Parse(Save(without.Get()));
  EXPECT_EQ(FindStreamProperty(no_scale, "PrintScale"), nullptr) << "none written when the stream had none";
  EXPECT_NE(FindStreamProperty(no_scale, "Width"), nullptr);
}

// A state loaded at the element limit saves, through a stream, a storage and GetSizeMax, though the
// save appends the control's own properties that the tree lacks (those of the limits' table, in its
// order, and no other); what it saves loads again and saves the same. The room beyond the stream
// limits is that of the control's own properties alone: one list item more does not load.
TEST(LegacyState, AStateLoadedAtTheLimitsSavesAndLoadsAgain) {
  // What the control keeps: the root, the items' property and their list (3 elements) and each item.
  // The font's name is one of the control's own properties, within its room.
  const auto state = [](size_t items) {
    // Tag 1 opens the list. With n items the root, the property and the list make n + 3 elements,
    // so 999,997 items reach exactly 1,000,000.
    std::string list(1, '\x01');
    list.append(items, '\x0D');  // nil values; a zero byte would end the list
    list += '\0';
    Bytes bytes;
    ComponentStreamError error;
    // Font.Name adds two elements to that count, which is more than the plain limits allow, so
    // Encode would fail here and the raised limits are needed.
    EXPECT_TRUE(WriteComponentStream(Root({{"Font.Name", Narrow("DejaVu Sans")}, {"Items", FromText(list)}}),
                                     bytes, error, LegacyStateLimits(kComponentStreamLimits)))
        << error.message;
    return bytes;
  };
  ComPtr<IDispatch> full = CreateControl();
  ASSERT_EQ(Load(full.Get(), state(1'000'000 - 3)), S_OK);
  const Bytes saved = Save(full.Get());
  ASSERT_FALSE(saved.empty());
  StreamComponent tree;
  ComponentStreamError error;
  ASSERT_TRUE(ParseComponentStream(saved.data(), saved.size(), tree, error,
                                   LegacyStateLimits(kComponentStreamLimits)))
      << error.message;
  std::vector<std::string> appended;
  // Starts at 2 because Font.Name and Items, at 0 and 1, were loaded. Font.Name is updated in its
  // place and not appended, which is why the expected list leaves it out.
  for (size_t i = 2; i < tree.properties.size(); ++i) appended.push_back(tree.properties[i].name);
  std::vector<std::string> own;
  for (const LegacyOwnProperty& property : kLegacyOwnProperties) {
    if (property.name != "Font.Name") own.emplace_back(property.name);
  }
  EXPECT_EQ(appended, own);

  ComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(full.As(&persist), S_OK);
  ULARGE_INTEGER size{};
  EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, saved.size());
  // A compound file held in memory, so the test leaves nothing on disk. TRUE lets the ILockBytes
  // free its memory when it is released.
  ComPtr<ILockBytes> memory;
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, memory.GetAddressOf()), S_OK);
  ComPtr<IStorage> storage;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(memory.Get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                         storage.GetAddressOf()),
            S_OK);
  ComPtr<IPersistStorage> persist_storage;
  ASSERT_EQ(full.As(&persist_storage), S_OK);
  // FALSE tells the control that this storage is not the one it was loaded from, so it has to
  // write its full state.
  EXPECT_EQ(persist_storage->Save(storage.Get(), FALSE), S_OK);

  ComPtr<IDispatch> again = CreateControl();
  ASSERT_EQ(Load(again.Get(), saved), S_OK);
  // Equal bytes show that a save is stable: the second save finds the control's own properties in
  // the tree, updates them in place and adds nothing.
  EXPECT_EQ(Save(again.Get()), saved);

  ComPtr<IDispatch> over = CreateControl();
  // With the font name this stream has 1,000,003 elements, still within the raised limit of
  // 1,000,033 for reading. It is refused because, without the control's own properties, 1,000,001
  // remain.
  EXPECT_EQ(Load(over.Get(), state(1'000'000 - 2)), STG_E_INVALIDHEADER);
  EXPECT_FALSE(ControlOf(over.Get())->has_legacy_state());
}

TEST(LegacyState, SavesThatCannotBeWrittenWriteNothing) {
  ComPtr<IPersistStreamInit> persist;
  ComPtr<IDispatch> control = CreateControl();
  ASSERT_EQ(Load(control.Get(), Encode(Root({}))), S_OK);
  ASSERT_EQ(control.As(&persist), S_OK);
  auto short_writes = ChunkedStream::Create();
  // Ten bytes are fewer than the signature and the root's names need, so no save can go through in
  // one such write. A write that takes less than it was given without an error of its own is
  // reported as STG_E_WRITEFAULT.
  short_writes->max_write = 10;
  EXPECT_EQ(persist->Save(short_writes.Get(), TRUE), STG_E_WRITEFAULT);
  auto failing = ChunkedStream::Create();
  failing->write_result = STG_E_MEDIUMFULL;
  EXPECT_EQ(persist->Save(failing.Get(), TRUE), STG_E_MEDIUMFULL) << "a failing Write: its own result";
}

// The first control starts from hand-made properties and the second from what the first one saved,
// so reading and writing are checked against each other as well as against fixed values.
TEST(LegacyState, LoadingASavedStreamRestoresTheState) {
  ComPtr<IDispatch> first = CreateControl();
  ASSERT_EQ(Load(first.Get(), Encode(Root({{"Color", EncodeIdentifierValue("clTeal")},
                                           {"Font.Name", Narrow("DejaVu Sans")},
                                           {"Font.Height", EncodeIntegerValue(-13)},
                                           {"Font.Style", Set({"fsUnderline", "fsStrikeOut", "fsBold"})}}))),
            S_OK);
  const Bytes saved = Save(first.Get());
  const StreamComponent tree = Parse(saved);
  EXPECT_EQ(FindStreamProperty(tree, "Width")->value, EncodeIntegerValue(189));
  EXPECT_EQ(FindStreamProperty(tree, "Font.Height")->value, EncodeIntegerValue(-13))
      << "9.75 points back to 13 pixels";
  // Compared with what the font object reports, as the character set depends on the font found on
  // the machine.
  EXPECT_EQ(FindStreamProperty(tree, "Font.Charset")->value,
            EncodeIntegerValue(LegacyFont(first.Get())->charset));
  // The style was loaded as underline, strike-out, bold. The save builds it anew from the font's
  // flags in a fixed order, so the loaded order is not kept.
  EXPECT_EQ(FindStreamProperty(tree, "Font.Style")->value, Set({"fsBold", "fsUnderline", "fsStrikeOut"}));

  ComPtr<IDispatch> second = CreateControl();
  ASSERT_EQ(Load(second.Get(), saved), S_OK);
  EXPECT_EQ(ControlOf(second.Get())->settings().background_color, 0x00808000u);
  // 189 x 2540 / 96 is 5000.63, rounded to 5001. The one unit gained does not grow with further
  // saves, because 5001 HIMETRIC are 189.01 pixels and are written as 189 again.
  EXPECT_EQ(ControlOf(second.Get())->extent().cx, 5001) << "5000 HIMETRIC through 189 pixels";
  const std::optional<FontState> font = LegacyFont(second.Get());
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(font->name, L"DejaVu Sans");
  EXPECT_EQ(font->size, 97500) << "13 pixels are 9.75 points";
  EXPECT_TRUE(font->bold);
  EXPECT_TRUE(font->underline);
  EXPECT_TRUE(font->strikethrough);
  EXPECT_FALSE(font->italic);
}

}  // namespace legacy_state_test
}  // namespace orvane::control
