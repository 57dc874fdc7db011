#pragma once

// Readers of the OBJECTS section's extended objects: foreign wrapper objects kept with their groups,
// the definition and component objects of complex linetypes, proxy objects, the typed values of
// fields, and the render, view and point-cloud family. Each starts behind the record's group 0 and
// stops at the next group 0, which it gives back, or at the end of the stream. Only a failure of the
// code reader fails them, and then the record is dropped; missing or malformed values give defaults.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korvidan/document/diagnostics.h"
#include "korvidan/document/dwg_build_indexes.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/objects/object_records.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"

namespace korvidan {

// --- Objects kept with their groups ---------------------------------------------------------------

// Handle from the first 5 while it is still 0, owner from the first 330 outside a 102 group,
// reactors from "{ACAD_REACTORS", the extension dictionary from "{ACAD_XDICTIONARY" (the last one);
// every other group becomes a TypedPair under the latest subclass marker, in file order.
[[nodiscard]] Result<dxf_objects::GenericObject> read_generic_object(DxfCodeReader& reader,
                                                                     std::string_view record_name);

// Removes and returns the first value of (marker, code); none when there is none.
std::optional<TypedValue> take_typed_value(std::vector<TypedPair>& values, std::string_view marker,
                                           int32_t code);
// Removes and returns every value of (marker, code), in list order.
std::vector<TypedValue> take_all_typed_values(std::vector<TypedPair>& values, std::string_view marker,
                                              int32_t code);

// Readings of a taken value: each gives its default for a value of another kind or for none.
std::string typed_text(const std::optional<TypedValue>& value);
int32_t typed_int(const std::optional<TypedValue>& value, int32_t fallback = 0);  // Byte, Int16, Int32
bool typed_bool(const std::optional<TypedValue>& value);
double typed_real(const std::optional<TypedValue>& value, double fallback = 0.0);
Handle typed_handle(const std::optional<TypedValue>& value);
std::array<uint8_t, 16> typed_identifier(const std::optional<TypedValue>& value);  // zero-padded

// --- Complex linetypes ----------------------------------------------------------------------------

// The stroke settings and strokes under `marker`, taken out of `values`. The list ends at the stroke
// count (93) or at the first stroke for which none of the ten stroke groups has a value left:
// strokes past the data would be all defaults. A list that ends before its count sets
// `lists_past_end`.
dxf_objects::LinetypeStrokeData read_linetype_stroke_data(std::vector<TypedPair>& values,
                                                          std::string_view marker, bool& lists_past_end);

// LSDEFINITION and the five component objects (name compared after upper-casing). A list that ends
// before its count gives the record one note in `notes` (list_past_end_note).
[[nodiscard]] Result<dxf_objects::LinetypeRecord> read_linetype_component_objects(
    DxfCodeReader& reader, std::string_view record_name, ReaderNotes& notes);

// --- Proxy objects --------------------------------------------------------------------------------

// ACAD_PROXY_OBJECT: class numbers, format fields, the 310 data joined and cut into chunks with the
// bit count of 93, and the references of 330 (after the owner), 340, 350 and 360 outside the 102
// groups, each with its reference kind (ProxyObjectReference: 1 soft owner 350, 2 hard owner 360,
// 3 soft pointer 330, 4 hard pointer 340). An object whose data is written as the groups of its own
// classes (70 = 1) lists them after a subclass marker other than "AcDbProxyObject"; the record keeps
// their references, not their values, and `data_groups`, when given, receives how many groups they
// took (their markers included), so that the caller can say what was not kept.
[[nodiscard]] Result<ProxyObject> read_id_list_object(DxfCodeReader& reader, uint32_t* data_groups = nullptr);

// --- Field values ---------------------------------------------------------------------------------

// One typed value of a FIELD object's pair list, starting at `position`, which it advances past what
// the value used. Drawings of AC1021 or later carry a flags group before the value and unit, format
// and value texts after it; Unknown counts as older. Numbers are read after trimming white space.
// Never fails; the position never passes `count`.
dxf_objects::FieldValue read_field_value(const std::vector<std::pair<int32_t, std::string>>& pairs,
                                         std::size_t count, std::size_t& position, DwgVersion version);

// --- Render, view and point-cloud objects ---------------------------------------------------------

// Collects the object's pairs (handle, owner, reactors and extension dictionary taken apart) and
// reads the payload of the kind that the name, upper-cased, selects; a name outside the table gives
// the Unrecognised kind. A counted list ends at its count or at the first entry for which none of
// its groups has a value left; count fields keep the value read. A list that ends before its count
// gives the object one note in `notes` (list_past_end_note).
[[nodiscard]] Result<dxf_objects::RenderViewObject> read_render_objects(DxfCodeReader& reader,
                                                                        std::string_view name,
                                                                        ReaderNotes& notes);

// The values of a section view style that the document keeps.
SectionViewStyleData section_view_style_data(const dxf_objects::SectionViewStyle& style);

}  // namespace korvidan
