#pragma once

// The groups that mean the same in every DXF record: handle, owner, linetype, true colour,
// transparency, visual styles, the reactor and extension-dictionary groups opened by group 102,
// and the extended data of registered applications (groups 1000-1071).
//
// A 102 group that is never closed ends at the next group 0, which is given back: a damaged
// group never swallows the records after it.

#include <optional>
#include <vector>

#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/support/error.h"

namespace korvidan {

// The body of a "{ACAD_REACTORS" group: every readable 330 handle up to the closing 102 group
// (consumed, whatever its value), the next group 0 (given back) or the end of the stream.
[[nodiscard]] Result<std::vector<Handle>> read_reactor_handles(DxfCodeReader& reader);

// The body of a "{ACAD_XDICTIONARY" group: the last readable 360 handle, or none; it ends like
// read_reactor_handles.
[[nodiscard]] Result<std::optional<Handle>> read_xdictionary_handle(DxfCodeReader& reader);

// The body of an application's 102 group ("{APPNAME"): dropped up to and including the next 102
// group whose trimmed value is "}", or up to the next group 0 (given back) or the end of the stream.
[[nodiscard]] Result<void> skip_application_group(DxfCodeReader& reader);

}  // namespace korvidan
