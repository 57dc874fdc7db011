// Actions, networks, variables and the part that parameter-based action bodies share; dependencies
// and the dimension dependency body.
#include "korvidan/io/dxf/reader/section_reader/associative/assoc_readers.h"

#include "korvidan/support/hex_values.h"

namespace korvidan::dxf_assoc {

namespace {

// The next pair whose code is 330 or 360, whichever comes first; (0, false) when none.
ActionDependencyRef next_dependency_ref(PairCursor& cursor) {
  // Pairs with other codes are consumed on the way, so the cursor cannot come back to them.
  while (!cursor.at_end()) {
    const SubclassPair& pair = cursor.pairs[cursor.position++];
    if (pair.code == 330 || pair.code == 360)
      return ActionDependencyRef{parse_handle_hex(pair.text), pair.code == 360};
  }
  // The empty reference alone looks like a stored 330 with handle 0; this flag tells the two
  // apart.
  cursor.ran_out = true;
  return ActionDependencyRef{};
}

// The count stands before the handles and is taken from the same cursor, so it must be read first.
// As it is file data, the reservation goes through reserve_for, and entry_left is asked again
// before each entry.
std::vector<Handle> read_counted_handles(PairCursor& cursor, int32_t code) {
  const uint32_t count = next_count(cursor);
  std::vector<Handle> handles;
  handles.reserve(reserve_for(cursor, count));
  for (uint32_t i = 0; cursor.entry_left(i, count); ++i) handles.push_back(next_code_handle(cursor, code));
  return handles;
}

// Same layout as a counted handle list, but 330 and 360 may be mixed and their order is kept: a
// count of 2 followed by a 360 and a 330 gives two references, the first with its flag true, the
// second false.
std::vector<ActionDependencyRef> read_dependency_refs(PairCursor& cursor) {
  const uint32_t count = next_count(cursor);
  std::vector<ActionDependencyRef> refs;
  refs.reserve(reserve_for(cursor, count));
  for (uint32_t i = 0; cursor.entry_left(i, count); ++i) refs.push_back(next_dependency_ref(cursor));
  return refs;
}

// The count is a parameter because the callers get it differently: read_action_fields takes it
// with next_count, while read_param_based_body_data must first test its sign.
std::vector<ActionValueParam> read_value_params(PairCursor& cursor, uint32_t count) {
  std::vector<ActionValueParam> params;
  params.reserve(reserve_for(cursor, count));
  for (uint32_t i = 0; cursor.entry_left(i, count); ++i) params.push_back(read_action_value_param(cursor));
  return params;
}

// Codes 90, 330 and 360 repeat, so a field is known by its position alone. Moving, adding or
// dropping one read shifts the fields after it.
void read_action_fields(PairCursor& cursor, ActionData& action) {
  // Narrowed to 16 bits, so 65537 becomes 1 and counts as version 1 in the test below.
  action.version = static_cast<int16_t>(next_code_i32(cursor, 90));
  action.int90_b = next_code_i32(cursor, 90);
  action.handle330 = next_code_handle(cursor, 330);
  action.handle360 = next_code_handle(cursor, 360);
  action.int90_c = next_code_i32(cursor, 90);
  action.int90_d = next_code_i32(cursor, 90);
  action.dependencies = read_dependency_refs(cursor);
  // Versions up to 1 end here; owned_handles and value_params keep their initial values.
  if (action.version <= 1) return;
  (void)next_code_i32(cursor, 90);
  // The 90 dropped just before stands between the dependencies and this list's count; without that
  // read the list would start one field early.
  action.owned_handles = read_counted_handles(cursor, 360);
  (void)next_code_i32(cursor, 90);
  action.value_params = read_value_params(cursor, next_count(cursor));
}

}  // namespace

// Each value is followed by its own 330, and one more 330 after the list belongs to the parameter
// itself. With a count of 2, three 330s are read, the last into param.handle330.
ActionValueParam read_action_value_param(PairCursor& cursor) {
  ActionValueParam param;
  param.int90_a = next_code_i32(cursor, 90);
  param.name = next_code_text(cursor, 1);
  param.int90_b = next_code_i32(cursor, 90);
  const uint32_t count = next_count(cursor);
  param.values.reserve(reserve_for(cursor, count));
  for (uint32_t i = 0; cursor.entry_left(i, count); ++i) {
    ActionValueEntry entry;
    entry.value = read_typed_value(cursor);
    entry.handle = next_code_handle(cursor, 330);
    param.values.push_back(std::move(entry));
  }
  param.handle330 = next_code_handle(cursor, 330);
  return param;
}

// Makes its own cursor from the pairs, so a caller may run it before or after its own fields:
// read_variable_data calls it first, read_network_data last.
ActionData read_action_data(const SubclassPairs& pairs) {
  PairCursor cursor = subclass_cursor(pairs, "AcDbAssocAction");
  ActionData action;
  read_action_fields(cursor, action);
  return action;
}

// Moves the caller's cursor over the fields that read_action_fields reads, keeping none of them.
// The two must change together, or whatever is read next from this cursor starts at the wrong
// pair.
void skip_action_data(PairCursor& cursor) {
  const auto version = static_cast<int16_t>(next_code_i32(cursor, 90));
  (void)next_code_i32(cursor, 90);
  (void)cursor.next_with_code(330);
  (void)cursor.next_with_code(360);
  (void)cursor.next_with_code(90);
  (void)cursor.next_with_code(90);
  const uint32_t count = next_count(cursor);
  // A dependency may be a 330 or a 360, so the code at the cursor picks which one to look for;
  // asking for 330 each time would run past a 360 entry.
  for (uint32_t i = 0; cursor.entry_left(i, count); ++i) {
    (void)cursor.next_with_code(cursor.code_at(360) ? 360 : 330);
  }
  if (version <= 1) return;
  (void)cursor.next_with_code(90);
  const uint32_t owned = next_count(cursor);
  for (uint32_t i = 0; cursor.entry_left(i, owned); ++i) (void)cursor.next_with_code(360);
  (void)cursor.next_with_code(90);
  const uint32_t params = next_count(cursor);
  // Read in full and discarded, because a parameter's length depends on its own value count and
  // cannot be skipped as a fixed number of pairs.
  for (uint32_t i = 0; cursor.entry_left(i, params); ++i) (void)read_action_value_param(cursor);
}

ParamBasedBodyData read_param_based_body_data(const SubclassPairs& pairs) {
  PairCursor cursor = subclass_cursor(pairs, "AcDbAssocParamBasedActionBody");
  ParamBasedBodyData body;
  body.int90_a = next_code_i32(cursor, 90);
  body.int90_b = next_code_i32(cursor, 90);
  body.handles360 = read_counted_handles(cursor, 360);
  body.int90_c = next_code_i32(cursor, 90);
  const int32_t n = next_code_i32(cursor, 90);
  // A positive number is the count of parameters that follow; zero or less means a single 90 and
  // 330 stand there instead. So 3 reads three parameters and leaves int90_d and handle330 as they
  // were, while 0 reads those two and leaves value_params empty.
  if (n > 0) {
    body.value_params = read_value_params(cursor, pair_list_count(n));
  } else {
    body.int90_d = next_code_i32(cursor, 90);
    body.handle330 = next_code_handle(cursor, 330);
  }
  return body;
}

// The mixed reference list comes before the plain 330 list, and the second count is found where
// the first list ends, so these two reads cannot change places.
NetworkData read_network_data(const SubclassPairs& pairs) {
  PairCursor cursor = subclass_cursor(pairs, "AcDbAssocNetwork");
  NetworkData network;
  network.network_int90_a = next_code_i32(cursor, 90);
  network.network_int90_b = next_code_i32(cursor, 90);
  network.actions = read_dependency_refs(cursor);
  network.handles330 = read_counted_handles(cursor, 330);
  network.action = read_action_data(pairs);
  return network;
}

VariableData read_variable_data(const SubclassPairs& pairs) {
  VariableData variable;
  variable.action = read_action_data(pairs);
  PairCursor cursor = subclass_cursor(pairs, "AcDbAssocVariable");
  variable.int90_a = next_code_i32(cursor, 90);
  variable.text_1 = next_code_text(cursor, 1);
  variable.text_2 = next_code_text(cursor, 1);
  variable.text_3 = next_code_text(cursor, 1);
  variable.text_4 = next_code_text(cursor, 1);
  variable.value = read_typed_value(cursor);
  // This 290 says whether a fifth text follows. Groups 290 = 1, 1 = "x", 290 = 0, 90 = 4 give
  // text_5 "x", flag290 false and int90_b 4. With a leading 0 no text may be asked for, or the
  // search for a code 1 would pass the fields below.
  variable.has_text_5 = next_code_i32(cursor, 290) != 0;
  if (variable.has_text_5) variable.text_5 = next_code_text(cursor, 1);
  variable.flag290 = next_code_i32(cursor, 290) != 0;
  variable.int90_b = next_code_i32(cursor, 90);
  return variable;
}

DependencyData read_dependency_data(const SubclassPairs& pairs) {
  PairCursor cursor = subclass_cursor(pairs, "AcDbAssocDependency");
  DependencyData dependency;
  dependency.version = static_cast<int16_t>(next_code_i32(cursor, 90));
  dependency.int90_b = next_code_i32(cursor, 90);
  dependency.flag290_a = next_code_i32(cursor, 290) != 0;
  dependency.flag290_b = next_code_i32(cursor, 290) != 0;
  dependency.flag290_c = next_code_i32(cursor, 290) != 0;
  dependency.flag290_d = next_code_i32(cursor, 290) != 0;
  dependency.int90_c = next_code_i32(cursor, 90);
  dependency.handle330_a = next_code_handle(cursor, 330);
  // This flag is not stored; it decides whether a name is read before the next 330. Without one
  // the name keeps its initial value.
  if (next_code_i32(cursor, 290) != 0) dependency.name = next_code_text(cursor, 1);
  dependency.handle330_b = next_code_handle(cursor, 330);
  dependency.handle330_c = next_code_handle(cursor, 330);
  dependency.handle360 = next_code_handle(cursor, 360);
  dependency.int90_d = next_code_i32(cursor, 90);
  return dependency;
}

// The general dependency and the value part stand under different markers, so each gets a cursor
// of its own.
ValueDependencyData read_value_dependency(const SubclassPairs& pairs) {
  ValueDependencyData data;
  data.dependency = read_dependency_data(pairs);
  PairCursor cursor = subclass_cursor(pairs, "AcDbAssocValueDependency");
  data.value_int90 = next_code_i32(cursor, 90);
  data.value_name = next_code_text(cursor, 1);
  data.value = read_typed_value(cursor);
  return data;
}

// The geometry dependency's subclass holds its own 90 and 290, then the persistent subentity it
// follows: the subentity's class name (1), its numbers (a 90 each: none for a single edge, three for
// a simple or ASM-based subentity) and a last 290. The subentity has no subclass marker of its own.
// Its numbers are taken in one pass over the marker's 90s: fetching each by its position walked the
// pairs from the start every time, and a record of many numbers cost their square.
GeomDependencyData read_geom_dependency(const SubclassPairs& pairs) {
  constexpr std::string_view kMarker = "AcDbAssocGeomDependency";
  GeomDependencyData data;
  data.dependency = read_dependency_data(pairs);
  const std::vector<std::string_view> numbers = pairs.group_values(kMarker, 90);
  data.geom_int90 = static_cast<int16_t>(pairs.group_nth_i32(kMarker, 90, 0));
  data.geom_flag290 = pairs.group_nth_i32(kMarker, 290, 0) != 0;
  data.subent_text = pairs.group_first_text(kMarker);
  // The first 90 is geom_int90, the rest belong to the subentity: 90s of 1, 5, 6, 7 give
  // subent_values 5, 6, 7. The size test also keeps subspan(1) from being called on an empty list.
  if (numbers.size() > 1) data.subent_values = collect_parsed_i32_list(std::span(numbers).subspan(1));
  data.subent_flag290 = pairs.group_nth_i32(kMarker, 290, 1) != 0;
  return data;
}

// The record holds a 90 under each of three markers, so the marker, not the position, tells them
// apart and the index is 0 for all three.
DimDependencyBodyData read_dim_dependency_body(const SubclassPairs& pairs) {
  DimDependencyBodyData data;
  data.body_int90 = static_cast<int16_t>(pairs.group_nth_i32("AcDbAssocDependencyBody", 90, 0));
  data.base_int90 = static_cast<int16_t>(pairs.group_nth_i32("AcDbImpAssocDimDependencyBodyBase", 90, 0));
  data.base_text = pairs.group_first_text("AcDbImpAssocDimDependencyBodyBase");
  data.dim_int90 = static_cast<int16_t>(pairs.group_nth_i32("AcDbAssocDimDependencyBody", 90, 0));
  return data;
}

}  // namespace korvidan::dxf_assoc
