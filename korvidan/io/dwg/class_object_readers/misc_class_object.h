#pragma once

// The last reader of the DWG class-name route: render settings and objects, backgrounds, sun, sun
// studies and light lists, paths, point clouds, section and detail view styles, section managers
// and settings, view representations, data tables and links, indexes, layer filters, device,
// coordination-model and map-image objects, managers, three marker classes, another application's
// document options and the VBA project (fixed type 81, offered under the name "VBA_PROJECT").
//
// Every reader here takes the record positioned after its common object data and never fails: a
// record shorter than its fields reads zeros, false, empty texts and null handles in its later
// fields and is returned all the same; nothing checks that the streams are used up. Lists keep
// what the record holds: they stop where the streams they read from end (class_fields.h).

#include <optional>
#include <string_view>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/objects/misc_object_record.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan::dwg_class {

// The record of a class of this family, or none, having read nothing, when the name (upper-cased
// with full Unicode rules here, whatever case it comes in) is not one of the 63 accepted names, and
// for VBA_PROJECT in an R13/R14 drawing.
std::optional<MiscObjectRecord> read_misc_class_object(ObjectRecordReader& record,
                                                       std::string_view class_name,
                                                       DwgFormatClass format_class, DwgVersion version);

// A 16-byte identifier: BL, BS, BS and eight RC.
Guid read_guid(ObjectRecordReader& record);

// A view representation record (class ACDBVIEWREP).
ViewRepRecord read_view_rep(ObjectRecordReader& record);

// The start shared by the render-settings classes; `rapid_rt` for RAPIDRTRENDERSETTINGS. The class
// version is adjusted by the drawing's version: -1 from AC1027 on for the two other classes, +1 for
// AC1027 exactly for the rapid-RT class.
RenderSettingsCommon read_render_settings_common(ObjectRecordReader& record, DwgVersion version,
                                                 bool rapid_rt);

// The body shared by the two point-cloud definition classes.
PointCloudDefBody read_point_cloud_def_body(ObjectRecordReader& record);

// A count, then that many colour ramps of a point-cloud colour map.
std::vector<PointCloudColorRamp> read_point_cloud_color_ramps(ObjectRecordReader& record);

}  // namespace korvidan::dwg_class
