// Complex linetypes: the definition object and the five component objects, read as kept groups and
// then taken apart by subclass marker and group code. What no field takes stays in the record's
// leftover values.
#include <algorithm>
#include <array>
#include <utility>

#include "korvidan/io/dxf/reader/section_reader/extended_objects.h"
#include "korvidan/io/dxf/reader/section_reader/grouped_values.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {
namespace {

using dxf_objects::LinetypeComponentKind;

// The values of one group taken out of the record, handed out front first.
class LinetypeValueQueue {
 public:
  // Building a queue removes the values of this marker and code from the record's list, which is
  // why they do not show up among the leftovers.
  LinetypeValueQueue(std::vector<TypedPair>& values, std::string_view marker, int32_t code)
      : values_(take_all_typed_values(values, marker, code)) {}
  bool empty() const { return next_ >= values_.size(); }
  // A queue that has run dry gives nullopt rather than failing, so an entry can be read even when
  // some of its values are absent.
  std::optional<TypedValue> next() {
    if (empty()) return std::nullopt;
    return std::move(values_[next_++]);
  }

 private:
  std::vector<TypedValue> values_;
  std::size_t next_ = 0;
};

// The entries a counted list asks for: none below 1. The list also ends with the values.
std::size_t linetype_entry_count(int32_t count) {
  // The test comes before the cast because a negative count would turn into a huge size: -1 gives
  // 0 entries here.
  return count < 1 ? 0 : static_cast<std::size_t>(count);
}

// The number of queues is a template parameter because the callers differ: strokes use ten, points
// fourteen.
template <std::size_t N>
bool linetype_any_left(const std::array<LinetypeValueQueue*, N>& queues) {
  return std::any_of(queues.begin(), queues.end(), [](const LinetypeValueQueue* q) { return !q->empty(); });
}

// Whether entry `i` of a list whose count asks for `count` entries is read: below the count while a
// value of an entry is left. A list that its values end before its count sets `cut`, which the read
// notes.
template <std::size_t N>
bool linetype_entry_left(std::size_t i, std::size_t count, const std::array<LinetypeValueQueue*, N>& queues,
                         bool& cut) {
  // The count is tested first, so a list that ends exactly at its count is not reported as cut.
  // With a count of 3 and values for two entries, i = 2 is below the count, the queues are empty,
  // and `cut` is set after two entries. The flag is never cleared here, so one variable can serve
  // several lists.
  if (i >= count) return false;
  if (linetype_any_left(queues)) return true;
  cut = true;
  return false;
}

// Ties a record name to the component kind it creates and to the subclass marker under which its
// values stand.
struct LinetypeComponentName {
  std::string_view name;
  LinetypeComponentKind kind;
  std::string_view marker;
};

// The names must stay in upper case, because the lookup compares them with the upper-cased record
// name.
constexpr std::array kLinetypeComponentNames = std::to_array<LinetypeComponentName>({
    {"LSSYMBOLCOMPONENT", LinetypeComponentKind::Symbol, "AcDbLSSymbolComponent"},
    {"LSCOMPOUNDCOMPONENT", LinetypeComponentKind::Compound, "AcDbLSCompoundComponent"},
    {"LSSTROKEPATTERNCOMPONENT", LinetypeComponentKind::StrokePattern, "AcDbLSStrokePatternComponent"},
    {"LSPOINTCOMPONENT", LinetypeComponentKind::Point, "AcDbLSPointComponent"},
    {"LSINTERNALCOMPONENT", LinetypeComponentKind::Internal, "AcDbLSInternalComponent"},
});

// Each take removes the value it finds from `values`, so what remains afterwards is what no field
// wanted.
dxf_objects::LinetypeDefinition take_linetype_definition(std::vector<TypedPair>& values) {
  constexpr std::string_view m = "AcDbLSDefinition";
  dxf_objects::LinetypeDefinition d;
  d.name = typed_text(take_typed_value(values, m, 1));
  d.int_90 = typed_int(take_typed_value(values, m, 90));
  d.int_91 = typed_int(take_typed_value(values, m, 91));
  d.identifier = typed_identifier(take_typed_value(values, m, 310));
  d.bool_290 = typed_bool(take_typed_value(values, m, 290));
  d.real_40 = typed_real(take_typed_value(values, m, 40));
  d.real_41 = typed_real(take_typed_value(values, m, 41));
  d.int_92 = typed_int(take_typed_value(values, m, 92));
  d.bool_291 = typed_bool(take_typed_value(values, m, 291));
  d.bool_292 = typed_bool(take_typed_value(values, m, 292));
  d.bool_293 = typed_bool(take_typed_value(values, m, 293));
  d.bool_294 = typed_bool(take_typed_value(values, m, 294));
  d.handle_340 = typed_handle(take_typed_value(values, m, 340));
  return d;
}

std::vector<dxf_objects::LinetypeCompoundEntry> take_compound_entries(std::vector<TypedPair>& values,
                                                                      std::string_view m) {
  std::vector<TypedValue> reals = take_all_typed_values(values, m, 41);
  std::vector<TypedValue> handles = take_all_typed_values(values, m, 340);
  // No count is read for this list; the longer of the two value lists sets its length. Three
  // handles and one real give three entries, of which only the first gets a real from the file.
  std::vector<dxf_objects::LinetypeCompoundEntry> entries(std::max(reals.size(), handles.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i < handles.size()) entries[i].handle = typed_handle(handles[i]);
    if (i < reals.size()) entries[i].real = typed_real(reals[i]);
  }
  return entries;
}

dxf_objects::LinetypePointData take_point_data(std::vector<TypedPair>& values, std::string_view m,
                                               bool& cut) {
  dxf_objects::LinetypePointData point;
  // The count is only an upper limit, since the loop below also stops when the values run out. A
  // corrupt, very large count therefore cannot create entries without end.
  const int32_t count = typed_int(take_typed_value(values, m, 93));
  point.handle_340 = typed_handle(take_typed_value(values, m, 340));
  // There is one queue per group code, and each entry takes the front value of each. Values are
  // thus matched by their position within their own code, not by which groups stand next to each
  // other in the file.
  LinetypeValueQueue h341(values, m, 341), b290(values, m, 290), b291(values, m, 291), b292(values, m, 292),
      b293(values, m, 293), b294(values, m, 294), b295(values, m, 295), i92(values, m, 92),
      i94(values, m, 94), i95(values, m, 95), r41(values, m, 41), r42(values, m, 42), r43(values, m, 43),
      i96(values, m, 96);
  // Holds pointers so that the check sees the queues drain. A new entry field needs its queue, its
  // place in this array with the size raised, and its read in the loop; a queue missing here would
  // not keep the list going.
  const std::array<LinetypeValueQueue*, 14> all{&h341, &b290, &b291, &b292, &b293, &b294, &b295,
                                                &i92,  &i94,  &i95,  &r41,  &r42,  &r43,  &i96};
  const std::size_t limit = linetype_entry_count(count);
  // Each round takes at least one value, because the check has just found a queue that is not
  // empty, so the loop always ends.
  for (std::size_t i = 0; linetype_entry_left(i, limit, all, cut); ++i) {
    dxf_objects::LinetypePointEntry& e = point.entries.emplace_back();
    e.handle_341 = typed_handle(h341.next());
    e.bool_290 = typed_bool(b290.next());
    e.bool_291 = typed_bool(b291.next());
    e.bool_292 = typed_bool(b292.next());
    e.bool_293 = typed_bool(b293.next());
    e.bool_294 = typed_bool(b294.next());
    e.bool_295 = typed_bool(b295.next());
    e.int_92 = typed_int(i92.next());
    e.int_94 = typed_int(i94.next());
    e.int_95 = typed_int(i95.next());
    e.real_41 = typed_real(r41.next());
    e.real_42 = typed_real(r42.next());
    e.real_43 = typed_real(r43.next());
    e.int_96 = typed_int(i96.next());
  }
  return point;
}

}  // namespace

// Serves both the stroke pattern and the internal component, which keep their strokes under the
// same codes; the caller passes the marker that tells them apart. `lists_past_end` is set when the
// list is cut and otherwise left alone.
dxf_objects::LinetypeStrokeData read_linetype_stroke_data(std::vector<TypedPair>& values, std::string_view m,
                                                          bool& lists_past_end) {
  dxf_objects::LinetypeStrokeData data;
  data.bool_290 = typed_bool(take_typed_value(values, m, 290));
  data.bool_291 = typed_bool(take_typed_value(values, m, 291));
  data.int_92 = typed_int(take_typed_value(values, m, 92));
  data.real_41 = typed_real(take_typed_value(values, m, 41));
  data.real_42 = typed_real(take_typed_value(values, m, 42));
  // Only the two lowest bits are kept: 6 gives 2, and 3 stays 3.
  data.bits_281 = static_cast<uint8_t>(typed_int(take_typed_value(values, m, 281)) & 3);
  const int32_t count = typed_int(take_typed_value(values, m, 93));
  LinetypeValueQueue b292(values, m, 292), b293(values, m, 293), b294(values, m, 294), b295(values, m, 295),
      b296(values, m, 296), r43(values, m, 43), r44(values, m, 44), r45(values, m, 45), i94(values, m, 94),
      i95(values, m, 95);
  // Must name every queue read in the loop below, for the same reason as in take_point_data.
  const std::array<LinetypeValueQueue*, 10> all{&b292, &b293, &b294, &b295, &b296,
                                                &r43,  &r44,  &r45,  &i94,  &i95};
  const std::size_t limit = linetype_entry_count(count);
  for (std::size_t i = 0; linetype_entry_left(i, limit, all, lists_past_end); ++i) {
    dxf_objects::LinetypeStroke& s = data.strokes.emplace_back();
    s.bool_292 = typed_bool(b292.next());
    s.bool_293 = typed_bool(b293.next());
    s.bool_294 = typed_bool(b294.next());
    s.bool_295 = typed_bool(b295.next());
    s.bool_296 = typed_bool(b296.next());
    s.real_43 = typed_real(r43.next());
    s.real_44 = typed_real(r44.next());
    s.real_45 = typed_real(r45.next());
    s.int_94 = typed_int(i94.next());
    s.int_95 = typed_int(i95.next());
  }
  return data;
}

// Reads the whole record as generic groups first, then moves values from there into typed fields.
// Only a failure of that first read makes it fail; a list shorter than its count gives a note.
Result<dxf_objects::LinetypeRecord> read_linetype_component_objects(DxfCodeReader& reader,
                                                                    std::string_view record_name,
                                                                    ReaderNotes& notes) {
  Result<dxf_objects::GenericObject> generic = read_generic_object(reader, record_name);
  if (!generic) return std::unexpected(std::move(generic.error()));
  // A reference, not a copy: every take below shrinks this list, and what is left of it becomes
  // the record's leftover values.
  std::vector<TypedPair>& values = generic->values;
  dxf_objects::LinetypeRecord record;
  bool lists_past_end = false;
  const std::string upper = unicode_upper(record_name);
  const auto named = std::find_if(kLinetypeComponentNames.begin(), kLinetypeComponentNames.end(),
                                  [&](const LinetypeComponentName& entry) { return entry.name == upper; });
  // Any name outside the table is read as a linetype definition, so the caller decides which
  // records come here.
  if (named == kLinetypeComponentNames.end()) {
    record.content = take_linetype_definition(values);
  } else {
    const std::string_view m = named->marker;
    dxf_objects::LinetypeComponent component;
    component.kind = named->kind;
    component.name = typed_text(take_typed_value(values, m, 1));
    // A negative number keeps its bits, so -1 becomes 4294967295.
    component.int_90 = static_cast<uint32_t>(typed_int(take_typed_value(values, m, 90)));
    // Taken all the same, so that it does not turn up among the leftover values.
    take_typed_value(values, m, 91);  // carries nothing the component keeps
    component.identifier = typed_identifier(take_typed_value(values, m, 310));
    // Passes 1.0 as the fallback for a record without this value, as the two reals of the symbol
    // do.
    component.real_40 = typed_real(take_typed_value(values, m, 40), 1.0);
    component.byte_280 = static_cast<uint8_t>(typed_int(take_typed_value(values, m, 280)));
    switch (named->kind) {
      case LinetypeComponentKind::Symbol: {
        dxf_objects::LinetypeSymbolData symbol;
        symbol.real_41 = typed_real(take_typed_value(values, m, 41), 1.0);
        symbol.real_42 = typed_real(take_typed_value(values, m, 42), 1.0);
        symbol.handle_340 = typed_handle(take_typed_value(values, m, 340));
        symbol.bool_290 = typed_bool(take_typed_value(values, m, 290));
        symbol.bool_291 = typed_bool(take_typed_value(values, m, 291));
        component.data = std::move(symbol);
        break;
      }
      case LinetypeComponentKind::Compound:
        component.data = take_compound_entries(values, m);
        break;
      case LinetypeComponentKind::StrokePattern:
        component.data = read_linetype_stroke_data(values, m, lists_past_end);
        break;
      case LinetypeComponentKind::Point:
        component.data = take_point_data(values, m, lists_past_end);
        break;
      case LinetypeComponentKind::Internal: {
        dxf_objects::LinetypeInternalData internal;
        // The codes read after the strokes (96, 97, 297 and 98) are not used by the stroke data,
        // so neither side takes values from the other.
        internal.strokes = read_linetype_stroke_data(values, m, lists_past_end);
        internal.int_96 = typed_int(take_typed_value(values, m, 96));
        internal.int_97 = typed_int(take_typed_value(values, m, 97));
        const bool has_98 = typed_bool(take_typed_value(values, m, 297));
        // Taken whether or not 297 is set, so it never stays among the leftovers. The field
        // receives it only when the flag says it counts; otherwise int_98 is left unset.
        const int32_t value_98 = typed_int(take_typed_value(values, m, 98));
        if (has_98) internal.int_98 = value_98;
        component.data = std::move(internal);
        break;
      }
    }
    record.content = std::move(component);
  }
  record.xdictionary = generic->xdictionary;
  record.reactors = std::move(generic->reactors);
  // Has to follow all the takes, since `values` refers to the generic object's list and is emptied
  // into the record here.
  record.values = std::move(values);
  record.handle = generic->handle;
  record.owner = generic->owner;
  // Comes after the handle is set, because the note names it. There is one note per record at
  // most.
  if (lists_past_end) push_reader_note(notes, kNoteWarning, list_past_end_note(record_name, record.handle));
  return record;
}

}  // namespace korvidan
