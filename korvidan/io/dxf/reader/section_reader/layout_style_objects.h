#pragma once

// Readers of the OBJECTS records that describe layouts, page setups, styles, underlay definitions
// and clip filters. Each starts behind its record's group 0 and stops at the next group 0, which it
// gives back to the code reader, or at the end of the stream. Only a failure of the code reader
// fails them; values of the wrong kind are ignored and the field keeps what it had.
//
// Handle texts are read as they stand (one optional "+" and hexadecimal digits, nothing trimmed);
// a bad text leaves the field as it was.

#include <string_view>

#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/objects/layout.h"
#include "korvidan/objects/object_records.h"
#include "korvidan/objects/styles.h"
#include "korvidan/support/error.h"

namespace korvidan {

// LAYOUT: the groups before the first subclass marker are the common part (5 the handle, the first
// 330 the owner), those after "AcDbLayout" the layout data (read from the typed values) and those
// after "AcDbPlotSettings" the page setup, kept as (code, text) and interpreted from their texts
// once the record has ended; numbers there are read with white space trimmed, as text files pad
// them. A "{ACAD_XDICTIONARY" or "{ACAD_REACTORS" group ends at its closing 102 or, when that is
// missing, at the next group 0. The viewport handles are left to the end of the section.
[[nodiscard]] Result<Layout> read_layout(DxfCodeReader& reader);

// PLOTSETTINGS: every group by its code alone, whatever subclass marker stands before it. The
// enumerations keep the values they define (paper units 0-2, rotation and shade plot mode 0-3, plot
// type 0-5, shade plot resolution 0-5, standard scale type 0 and 16-31) and give their default, or
// 1 for the scale type, otherwise.
[[nodiscard]] Result<PlotSettings> read_plot_settings(DxfCodeReader& reader);

// TABLESTYLE: from the "Standard" table style; every group is kept in `groups`. Up to three cell
// styles, each opened by a group 7, fill the three slots in the order the file gives them; their
// groups before the first 7 are ignored and a fourth 7 is ignored (its groups go to the third).
[[nodiscard]] Result<TableStyle> read_table_style(DxfCodeReader& reader);

// MLINESTYLE: one element per group 49 that holds a real; a 62 or 6 applies to the latest element,
// a 62 before the first element is the fill colour. Group 70 gives the fill, miter and cap flags;
// the angles (degrees in the file) are kept in radians.
[[nodiscard]] Result<MLineStyle> read_mline_style(DxfCodeReader& reader);

// MLEADERSTYLE: the style's handles, texts, sizes, colours and the settings in their ranges; an
// out-of-range setting takes the style's default.
[[nodiscard]] Result<MLeaderStyle> read_mleader_style_object(DxfCodeReader& reader);

// PDFDEFINITION, DWFDEFINITION, DGNDEFINITION: the file (1), the sheet or model name (2) and the
// kind, from the record name.
[[nodiscard]] Result<UnderlayDefinition> read_underlay_definition(DxfCodeReader& reader,
                                                                  std::string_view record_name);

// SPATIAL_FILTER: the boundary from pairs of 10 and 20, plane and clip distances, and the two
// transforms from the 40 values that are not the front clip distance.
[[nodiscard]] Result<SpatialFilter> read_spatial_filter_object(DxfCodeReader& reader);

}  // namespace korvidan
