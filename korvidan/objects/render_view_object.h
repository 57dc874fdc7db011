/*
 * Holds one DXF object as its common handles plus a variant whose active alternative says which
 * kind of object it is. The payload structs are plain values with defaults: a reader fills them,
 * and a value it never sets keeps its default. Larger payloads are built from smaller structs by
 * value, while links to other objects are handles to be looked up, not pointers. The structs check
 * nothing themselves, so ranges and the agreement of counts with lists are for the code that fills
 * or uses them. Equality is memberwise throughout, from the nested structs up to the whole object.
 */
#pragma once

// The render, background, sun, path, point-cloud, view-representation, view-style, section,
// data-table and bookkeeping objects that the DXF reader keeps as one record with a payload per
// kind. Fields are kept in reading order; where the format does not settle a value's meaning, the
// name says only where it was read. Every counted list holds at most the entries that the object's
// values back (see the reader), never more than its limit.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/objects/data_table_cell.h"
#include "korvidan/support/error.h"

namespace korvidan::dxf_objects {

// Memberwise equality for the struct named, which must be the enclosing one: a defaulted
// comparison of another type does not compile. A new member joins the comparison by itself, but
// its type needs its own ==. Doubles compare exactly, so a struct with a NaN in a double member is
// not equal even to its own copy. The macro leaves out the closing semicolon, and it is undefined
// after the last payload so that it does not reach including files.
#define KORVIDAN_RECORD_EQ(T) friend bool operator==(const T&, const T&) = default

// --- Render settings, environment, entry, global -------------------------------------------------

struct RenderSettingsBase {
  // The version of the common part; the structs that embed this base and have a `version` of their
  // own keep the two apart.
  int32_t version = 0;
  std::string name;
  bool fog_enabled = false;
  bool fog_background_enabled = false;
  bool backfaces_enabled = false;
  bool environment_image_enabled = false;
  std::string environment_image_file;
  std::string description;
  int32_t display_index = 0;
  bool predefined = false;
  KORVIDAN_RECORD_EQ(RenderSettingsBase);
};

// Adds nothing to the base but a type of its own, which lets the variant tell plain render
// settings from the renderer-specific ones below.
struct RenderSettings {
  RenderSettingsBase base;
  KORVIDAN_RECORD_EQ(RenderSettings);
};

struct MentalRayRenderSettings {
  RenderSettingsBase base;
  // Separate from base.version: the common part and this part each carry a number, and one must
  // not be written in place of the other.
  int32_t version = 0;
  int32_t sampling_min = 0;
  int32_t sampling_max = 0;
  int16_t sampling_filter_type = 0;
  double filter_width = 0.0;
  double filter_height = 0.0;
  // Four doubles, unlike the fog colour of RenderEnvironment, which is three bytes; the two need a
  // conversion before they can be compared or copied.
  std::array<double, 4> sampling_contrast_color{};  // red, green, blue, alpha
  int16_t shadow_mode = 0;
  bool shadow_maps_enabled = false;
  bool ray_tracing_enabled = false;
  int32_t ray_trace_depth_reflections = 0;
  int32_t ray_trace_depth_refractions = 0;
  int32_t ray_trace_depth_max = 0;
  bool global_illumination_enabled = false;
  int32_t gi_sample_count = 0;
  bool gi_sample_radius_enabled = false;
  double gi_sample_radius = 0.0;
  int32_t gi_photons_per_light = 0;
  int32_t photon_trace_depth_reflections = 0;
  int32_t photon_trace_depth_refractions = 0;
  int32_t photon_trace_depth_max = 0;
  bool final_gathering_enabled = false;
  int32_t fg_ray_count = 0;
  // The two radius switches are independent of the radii further down, so a radius can be stored
  // while its switch is off. Keep both when copying, or the stored number is lost.
  bool fg_radius_min_enabled = false;
  bool fg_radius_max_enabled = false;
  bool fg_radius_in_pixels = false;
  double fg_radius_min = 0.0;
  double fg_radius_max = 0.0;
  double light_luminance_scale = 0.0;
  int16_t diagnostics_mode = 0;
  int16_t diagnostics_grid_mode = 0;
  double diagnostics_grid_size = 0.0;
  int16_t diagnostics_photon_mode = 0;
  int16_t diagnostics_bsp_mode = 0;
  bool export_statistics_enabled = false;
  std::string statistics_file;
  int32_t tile_size = 0;
  int16_t tile_order = 0;
  int32_t memory_limit = 0;
  bool energy_multiplier_enabled = false;
  double energy_multiplier = 0.0;
  KORVIDAN_RECORD_EQ(MentalRayRenderSettings);
};

// Holds three sources of state: the embedded base, its own version, and one base field that this
// part sets. Code that reads the base after this part would overwrite that field.
struct RapidRtRenderSettings {
  RenderSettingsBase base;  // its `predefined` comes from this part's group 290
  int32_t version = 0;
  int32_t render_target = 0;
  int32_t render_level = 0;
  int32_t render_time = 0;
  int32_t lighting_model = 0;
  int32_t filter_type = 0;
  double filter_width = 0.0;
  double filter_height = 0.0;
  KORVIDAN_RECORD_EQ(RapidRtRenderSettings);
};

// Repeats the fog and image fields of RenderSettingsBase for an object of its own; nothing links
// the two sets, so a change to one does not reach the other.
struct RenderEnvironment {
  int32_t version = 0;
  bool fog_enabled = false;
  bool fog_background_enabled = false;
  std::array<uint8_t, 3> fog_color{};  // red, green, blue
  double fog_density_near = 0.0;
  double fog_density_far = 0.0;
  double near_distance = 0.0;
  double far_distance = 0.0;
  bool environment_image_enabled = false;
  std::string environment_image_file;
  KORVIDAN_RECORD_EQ(RenderEnvironment);
};

struct RenderEntry {
  int32_t version = 0;
  std::string image_file;
  std::string preset_name;
  std::string view_name;
  int32_t width = 0;
  int32_t height = 0;
  // Kept as fourteen raw shorts in reading order and not joined into a date type, so no value is
  // lost or normalised. The braces set them to zero.
  std::array<int16_t, 14> time_parts{};
  double render_time = 0.0;
  int32_t memory_amount = 0;
  int32_t material_count = 0;
  int32_t light_count = 0;
  int32_t triangle_count = 0;
  int32_t display_index = 0;
  KORVIDAN_RECORD_EQ(RenderEntry);
};

struct RenderGlobal {
  int32_t version = 0;
  int32_t procedure = 0;
  int32_t destination = 0;
  bool save_enabled = false;
  std::string save_file;
  int32_t image_width = 0;
  int32_t image_height = 0;
  bool predefined_presets_first = false;
  bool high_info_level = false;
  KORVIDAN_RECORD_EQ(RenderGlobal);
};

// --- Backgrounds (colours are the 32-bit numbers of the file) -------------------------------------

struct SolidBackground {
  int32_t version = 0;
  // Signed, so a file number with its highest bit set is negative here: 0xFF000000 is held as
  // -16777216. Convert to uint32_t before shifting out bytes, or the sign bit is carried along.
  int32_t color = 0;
  KORVIDAN_RECORD_EQ(SolidBackground);
};

struct GradientBackground {
  // The three colours that follow are ordered top, middle, bottom; since they share one type,
  // swapping two of them in an initialiser compiles without a warning.
  int32_t version = 0;
  int32_t color_top = 0;
  int32_t color_middle = 0;
  int32_t color_bottom = 0;
  double horizon = 0.0;
  double height = 0.0;
  double rotation = 0.0;
  KORVIDAN_RECORD_EQ(GradientBackground);
};

struct GroundPlaneBackground {
  int32_t version = 0;
  int32_t color_sky_zenith = 0;
  int32_t color_sky_horizon = 0;
  int32_t color_underground_horizon = 0;
  int32_t color_underground_azimuth = 0;
  int32_t color_ground_plane_near = 0;
  int32_t color_ground_plane_far = 0;
  KORVIDAN_RECORD_EQ(GroundPlaneBackground);
};

struct ImageBackground {
  int32_t version = 0;
  std::string image_file;
  bool fit_to_screen = false;
  bool maintain_aspect_ratio = false;
  bool use_tiling = false;
  // Two plain doubles, as is the scale below. An untouched record has scale (0, 0), not (1, 1), so
  // the default is no neutral scale.
  std::array<double, 2> offset{};
  std::array<double, 2> scale{};
  KORVIDAN_RECORD_EQ(ImageBackground);
};

struct SkyBackground {
  int32_t version = 0;
  // Only the number of the sun object; the Sun payload lives in a RenderViewObject of its own and
  // must be found through that handle. It is 0 until a reader sets it.
  Handle sun_handle = 0;
  KORVIDAN_RECORD_EQ(SkyBackground);
};

struct IblBackground {
  int32_t version = 0;
  bool enabled = false;
  std::string image_name;
  double rotation = 0.0;
  bool display_image = false;
  // Refers to another background object by handle. Code that follows these handles from object to
  // object should guard against a loop, as nothing in the types rules one out.
  Handle secondary_background_handle = 0;
  KORVIDAN_RECORD_EQ(IblBackground);
};

// --- Sun, sun study, light list -------------------------------------------------------------------

struct Sun {
  int32_t version = 0;
  bool is_on = false;
  // Set to by-block explicitly, so a sun without a colour value does not depend on the default of
  // EntityColor.
  EntityColor color = EntityColor::by_block();
  double intensity = 0.0;
  bool has_shadows = false;
  int32_t julian_day = 0;
  // Held apart from the day and not normalised: a value of 86400 or more, a whole day in seconds,
  // does not move julian_day on.
  int32_t seconds_past_midnight = 0;
  bool daylight_saving = false;
  int32_t shadow_type = 0;
  int16_t shadow_map_size = 0;
  uint8_t shadow_softness = 0;
  KORVIDAN_RECORD_EQ(Sun);
};

// Keeps a day and its time together as one list entry, so that sorting or removing dates cannot
// pair a day with the wrong time.
struct SunStudyDate {
  int32_t julian_day = 0;
  int32_t seconds_past_midnight = 0;
  KORVIDAN_RECORD_EQ(SunStudyDate);
};

struct SunStudy {
  int32_t version = 0;
  std::string name;
  std::string description;
  int32_t output_type = 0;
  bool use_subset = false;
  std::string sheet_set_name;
  std::string sheet_subset_name;
  bool select_dates_from_calendar = false;
  std::vector<SunStudyDate> dates;
  bool select_range_of_dates = false;
  int32_t start_time = 0;
  int32_t end_time = 0;
  int32_t interval = 0;
  // A std::vector<bool> packs its values into bits: its elements cannot be bound to a bool
  // reference, and there is no array of bool to hand on. Read them by value.
  std::vector<bool> hours;
  int32_t shade_plot_type = 0;
  int32_t frames_per_second = 0;
  int32_t total_frames = 0;
  int32_t value_77 = 0;
  double step_size = 0.0;
  bool lock_flag = false;
  bool save_flag = false;
  Handle page_setup_handle = 0;
  Handle view_handle = 0;
  Handle visual_style_handle = 0;
  Handle text_style_handle = 0;
  KORVIDAN_RECORD_EQ(SunStudy);
};

struct LightListEntry {
  // The handle identifies the light; the name beside it is text stored in the list, and nothing
  // here keeps it in step with the light's own data.
  Handle handle = 0;
  std::string name;
  KORVIDAN_RECORD_EQ(LightListEntry);
};

struct LightList {
  int32_t version = 0;
  std::vector<LightListEntry> lights;
  KORVIDAN_RECORD_EQ(LightList);
};

// --- Paths ---------------------------------------------------------------------------------------

struct MotionPath {
  int32_t version = 0;
  Handle camera_path_handle = 0;
  Handle target_path_handle = 0;
  Handle view_handle = 0;
  // Sixteen bits, so 32767 is the largest frame count this holds; widen the field before accepting
  // larger numbers.
  int16_t frame_count = 0;
  int16_t frame_rate = 0;
  bool corner_deceleration = false;
  KORVIDAN_RECORD_EQ(MotionPath);
};

struct CurvePath {
  int32_t version = 0;
  Handle entity_handle = 0;
  KORVIDAN_RECORD_EQ(CurvePath);
};

struct PointPath {
  // Sixteen bits here but 32 in MotionPath and CurvePath, so shared code should not assume one
  // version type for the paths.
  int16_t version = 0;
  Vector3 point{};
  KORVIDAN_RECORD_EQ(PointPath);
};

// --- Point clouds --------------------------------------------------------------------------------

struct PointCloudDefinition {
  // This shared body is not an alternative of the variant; PointCloudDef and PointCloudDefEx wrap
  // it, and a field added here reaches both.
  int32_t version = 0;
  std::string source_file;
  bool is_loaded = false;
  // Needs 64 bits because a count may pass 2147483647, the limit of int32_t; do not narrow it when
  // passing it on.
  int64_t point_count = 0;
  // Both corners start at the origin, so an unread box looks the same as a real one of zero size
  // there.
  Vector3 extents_min{};
  Vector3 extents_max{};
  KORVIDAN_RECORD_EQ(PointCloudDefinition);
};

struct PointCloudDef {
  PointCloudDefinition definition;
  KORVIDAN_RECORD_EQ(PointCloudDef);
};

// Has the same content as PointCloudDef but must stay a distinct type. With an alias the variant
// would list one type twice, and std::get or std::holds_alternative by that type would no longer
// compile.
struct PointCloudDefEx {
  PointCloudDefinition definition;
  KORVIDAN_RECORD_EQ(PointCloudDefEx);
};

struct PointCloudColorScheme {
  int16_t header_value = 0;
  std::vector<std::string> names;
  KORVIDAN_RECORD_EQ(PointCloudColorScheme);
};

struct PointCloudColorMap {
  int16_t version = 0;
  std::string default_intensity_scheme;
  std::string default_elevation_scheme;
  std::string default_classification_scheme;
  // This list and the next share an element type, so only the member name tells them apart;
  // passing them in the wrong order compiles.
  std::vector<PointCloudColorScheme> color_schemes;
  std::vector<PointCloudColorScheme> classification_schemes;
  KORVIDAN_RECORD_EQ(PointCloudColorMap);
};

// --- Spatial index, layer filter, VBA project ----------------------------------------------------

struct SpatialIndex {
  // Day and milliseconds are stored as two integers; combining them in a double first could cost
  // exactness when the record is compared.
  int32_t timestamp_day = 0;
  int32_t timestamp_milliseconds = 0;
  std::array<double, 6> index_values{};
  std::vector<Handle> entity_handles;
  KORVIDAN_RECORD_EQ(SpatialIndex);
};

struct LayerFilter {
  std::vector<std::string> layer_names;
  KORVIDAN_RECORD_EQ(LayerFilter);
};

// The project's compound file is kept as parsed; nothing in it is run.
struct VbaProject {
  CompoundFile project;
  KORVIDAN_RECORD_EQ(VbaProject);
};

// --- Section manager and settings ----------------------------------------------------------------

struct SectionManager {
  bool requires_full_update = false;
  std::vector<Handle> section_handles;
  KORVIDAN_RECORD_EQ(SectionManager);
};

// The innermost of three levels: SectionSettings holds type settings, and each of those holds a
// list of these.
struct SectionGeometrySettings {
  int32_t geometry_type = 0;
  int32_t geometry_extra = 0;
  int32_t flags = 0;
  EntityColor color = EntityColor::by_block();
  std::string layer;
  std::string linetype;
  double linetype_scale = 0.0;
  std::string plot_style;
  int32_t line_weight = 0;
  int16_t face_transparency = 0;
  int16_t edge_transparency = 0;
  int16_t hatch_pattern_type = 0;
  std::string hatch_pattern_name;
  double hatch_angle = 0.0;
  double hatch_scale = 0.0;
  double hatch_spacing = 0.0;
  KORVIDAN_RECORD_EQ(SectionGeometrySettings);
};

struct SectionTypeSettings {
  int32_t section_type = 0;
  int32_t generation_options = 0;
  std::vector<Handle> source_handles;
  // The block handle and the file name are both stored whatever is in use, so neither being set
  // tells by itself which destination applies.
  Handle destination_block_handle = 0;
  std::string destination_file;
  std::vector<SectionGeometrySettings> geometry_settings;
  KORVIDAN_RECORD_EQ(SectionTypeSettings);
};

struct SectionSettings {
  // Stands beside the section_type of each entry in type_settings; the outer number and the inner
  // ones are independent fields and may differ.
  int32_t section_type = 0;
  std::vector<SectionTypeSettings> type_settings;
  KORVIDAN_RECORD_EQ(SectionSettings);
};

// --- Data table and data link --------------------------------------------------------------------

// A column's cells are of its type (data_table_cell.h); a column of a type the reader does not know
// keeps no cells.
struct DataTableColumn {
  // Kept even when the type is unknown and `cells` stays empty, so the column still holds its
  // place and its name.
  int32_t column_type = 0;
  std::string name;
  std::vector<DataTableCell> cells;
  KORVIDAN_RECORD_EQ(DataTableColumn);
};

struct DataTable {
  int16_t version = 0;
  // Do not use this as a loop bound over cells: with a row_count of 5, a column of unknown type
  // still has 0 cells. Take the bound from each column's cells.size().
  int32_t row_count = 0;  // as read
  std::string name;
  std::vector<DataTableColumn> columns;
  KORVIDAN_RECORD_EQ(DataTable);
};

struct DataLinkEntry {
  Handle handle = 0;
  std::string key;
  KORVIDAN_RECORD_EQ(DataLinkEntry);
};

// Equality takes in the connection string as well, so code that reports how two links differ must
// not print the members it compared.
struct DataLink {
  std::string adapter_name;
  std::string description;
  std::string tooltip;
  // Kept only: it may hold a password, so it is never opened, logged or shown.
  std::string connection_string;
  int32_t options = 0;
  int32_t update_option = 0;
  int32_t update_flags = 0;
  // Eight shorts against the fourteen of RenderEntry::time_parts, so the two arrays are not
  // interchangeable and one conversion routine cannot serve both unchanged.
  std::array<int16_t, 8> update_time_parts{};
  int32_t update_status = 0;
  std::string update_message;
  std::vector<DataLinkEntry> custom_entries;
  Handle owned_handle = 0;
  KORVIDAN_RECORD_EQ(DataLink);
};

// --- Context data manager, map image, device properties ------------------------------------------

struct ContextDataEntry {
  Handle handle = 0;
  std::string name;
  KORVIDAN_RECORD_EQ(ContextDataEntry);
};

// The middle level of the context data: a manager lists submanagers, and each lists named entries.
// Each level has handles of its own.
struct ContextDataSubmanager {
  Handle handle = 0;
  std::vector<ContextDataEntry> entries;
  KORVIDAN_RECORD_EQ(ContextDataSubmanager);
};

struct ContextDataManager {
  // A value from the payload, distinct from RenderViewObject::handle, which identifies the object
  // that holds it.
  Handle manager_handle = 0;
  std::vector<ContextDataSubmanager> submanagers;
  KORVIDAN_RECORD_EQ(ContextDataManager);
};

struct GeomapImage {
  int32_t version = 0;
  Vector3 insertion_point{};
  std::array<double, 2> image_size{};
  int16_t display_properties = 0;
  bool clipping_enabled = false;
  uint8_t brightness = 0;
  uint8_t contrast = 0;
  uint8_t fade = 0;
  KORVIDAN_RECORD_EQ(GeomapImage);
};

// Most members are named by DXF group code. Groups 160 to 162 carry 64-bit integers, which is why
// those three are wider than 91 and 92.
struct TvDeviceProperties {
  int32_t version = 0;
  int16_t flags = 0;
  int32_t value_91 = 0;
  int64_t value_160 = 0;
  int64_t value_161 = 0;
  int64_t value_162 = 0;
  int32_t value_92 = 0;
  double value_40 = 0.0;
  double value_41 = 0.0;
  KORVIDAN_RECORD_EQ(TvDeviceProperties);
};

// --- View representations -------------------------------------------------------------------------

struct ViewRepStandard {
  int32_t version = 0;
  std::array<int32_t, 5> values{};
  KORVIDAN_RECORD_EQ(ViewRepStandard);
};

struct ViewRepArcGeometry {  // node type 11
  std::array<Vector3, 3> points{};
  std::array<double, 4> reals{};
  KORVIDAN_RECORD_EQ(ViewRepArcGeometry);
};

struct ViewRepLineGeometry {  // node types 19 and 23
  std::array<Vector3, 2> points{};
  KORVIDAN_RECORD_EQ(ViewRepLineGeometry);
};

struct ViewRepSplineGeometry {  // node type 42
  bool flag_1 = false;
  bool flag_2 = false;
  int32_t degree = 0;
  double tolerance = 0.0;
  // The count is kept as read, while `knots` may hold fewer entries, so loop over knots.size().
  // Before evaluating the curve, check the usual relation of knots to control points plus degree
  // plus 1: 4 points at degree 3 need 8 knots.
  std::array<int32_t, 3> knot_info{};  // the first is the knot count
  std::vector<double> knots;
  std::array<int32_t, 3> weight_info{};
  std::vector<double> weights;
  std::array<int32_t, 3> point_info{};
  std::vector<Vector3> control_points;
  KORVIDAN_RECORD_EQ(ViewRepSplineGeometry);
};

using ViewRepGeometry =
    std::variant<std::monostate, ViewRepArcGeometry, ViewRepLineGeometry, ViewRepSplineGeometry>;

struct ViewRepNode {
  std::array<int32_t, 2> int_values{};
  // The flag belongs to the handle in the same pair; order is kept and nothing removes duplicates.
  std::vector<std::pair<Handle, bool>> references;
  int32_t int_value = 0;
  bool flag = false;
  // Must agree with the alternative in `geometry`: 11 goes with the arc, 19 and 23 with the line,
  // 42 with the spline. Nothing enforces this, so change both together and test the alternative
  // before reading it. A new node starts with type 0 and no geometry.
  int32_t node_type = 0;
  ViewRepGeometry geometry;
  bool trailing_flag = false;
  KORVIDAN_RECORD_EQ(ViewRepNode);
};

struct ViewRepGroup {
  std::string name;
  std::vector<Handle> handles;
  KORVIDAN_RECORD_EQ(ViewRepGroup);
};

struct ViewRepExtraEntry {
  // Group 281 stands before 280 because members follow reading order, not the order of the codes;
  // both are bytes, so sorting them would go unnoticed in an initialiser.
  uint8_t byte_281 = 0;
  uint8_t byte_280 = 0;
  Handle handle_332 = 0;
  KORVIDAN_RECORD_EQ(ViewRepExtraEntry);
};

struct ViewRepExtra {
  std::string name;
  int32_t int_value = 0;
  std::vector<ViewRepExtraEntry> entries;
  KORVIDAN_RECORD_EQ(ViewRepExtra);
};

struct ViewRep {
  int32_t version = 0;
  // The letter suffixes in this struct only number values of like type in the order they occur:
  // int_values_a, then int_value_b, and so on. Members with the same letter, such as flag_a and
  // handle_a, are not thereby related.
  std::array<int32_t, 4> header_values{};
  std::string name;
  std::array<int32_t, 2> int_values_a{};
  std::string description;
  int64_t id_a = 0;
  bool flag_a = false;
  int32_t int_value_b = 0;
  int64_t id_b = 0;
  int32_t int_value_c = 0;
  std::array<int16_t, 2> short_values{};
  std::array<uint8_t, 8> byte_values{};
  uint8_t byte_value = 0;
  // Starts as sixteen zeros, not as the identity. Applying an unread transform would collapse each
  // point to the origin, so make sure it was filled first.
  std::array<double, 16> transform{};
  int32_t int_value_d = 0;
  int64_t id_c = 0;
  std::array<int32_t, 2> int_values_e{};
  std::vector<ViewRepNode> nodes;
  std::array<Handle, 7> related_handles{};
  std::array<double, 2> position{};
  double real_value = 0.0;
  Handle handle_a = 0;
  bool flag_b = false;
  int16_t short_value = 0;
  std::array<Handle, 2> handles_b{};
  std::vector<ViewRepGroup> groups;
  int32_t source_marker = 0;
  // Empty means that no handle was given, which is not the same as a stored handle 0; the two
  // compare unequal. Test has_value() before use.
  std::optional<Handle> source_handle;
  bool flag_c = false;
  Handle handle_c = 0;
  std::array<int32_t, 2> int_values_f{};
  int64_t id_d = 0;
  std::array<int32_t, 2> int_values_g{};
  int64_t id_e = 0;
  // Absent differs from present with no name and no entries, and equality keeps that difference.
  std::optional<ViewRepExtra> extra;
  Handle handle_d = 0;
  KORVIDAN_RECORD_EQ(ViewRep);
};

struct ViewRepSourceMgr {
  bool flag = false;
  Handle handle_350 = 0;
  int32_t integer = 0;
  KORVIDAN_RECORD_EQ(ViewRepSourceMgr);
};

struct ViewRepOrientation {
  Vector3 first_point{};
  Vector3 second_point{};
  Vector3 vector_210{};
  KORVIDAN_RECORD_EQ(ViewRepOrientation);
};

struct ViewRepModelSpaceViewSelSet {
  int32_t integer = 0;
  std::vector<Handle> handles;
  KORVIDAN_RECORD_EQ(ViewRepModelSpaceViewSelSet);
};

struct ViewRepModelSpaceSource {
  bool flag = false;
  // The numbering starts at 1 and the index at 0, so integer 4 is integers[3] and integer 11 is
  // integers[10].
  std::array<int32_t, 11> integers{};  // integers 1 to 11 in reading order
  std::array<double, 16> reals{};
  Handle handle_5 = 0;
  std::array<int16_t, 2> values_70{};
  std::array<uint8_t, 8> bytes{};
  Handle handle_1 = 0;
  Handle handle_2 = 0;
  Handle handle_350 = 0;
  KORVIDAN_RECORD_EQ(ViewRepModelSpaceSource);
};

struct ViewRepSectionDefinition {
  int32_t integer_1 = 0;
  double real = 0.0;
  int32_t integer_2 = 0;
  int32_t integer_3 = 0;
  KORVIDAN_RECORD_EQ(ViewRepSectionDefinition);
};

// --- Model-documentation view styles --------------------------------------------------------------

struct ModelDocViewStyle {
  int16_t value_70 = 0;
  std::string text_3;
  bool flag_290 = false;
  std::string text_300;
  int32_t value_90 = 0;
  KORVIDAN_RECORD_EQ(ModelDocViewStyle);
};

// Members numbered by the order in which the reader takes them.
struct SectionViewStyle {
  ModelDocViewStyle model_doc;
  std::array<int32_t, 8> integers{};  // integer 1 .. integer 8
  std::array<Handle, 6> handles{};    // handle 1 .. handle 6
  // Each of the seven is spelled out because an element left off the list takes EntityColor's own
  // default instead. When the size changes, change the list too: too many entries fail to compile,
  // but too few pass silently.
  std::array<EntityColor, 7> colors{EntityColor::by_block(), EntityColor::by_block(), EntityColor::by_block(),
                                    EntityColor::by_block(), EntityColor::by_block(), EntityColor::by_block(),
                                    EntityColor::by_block()};
  std::array<double, 10> reals{};  // real 1 .. real 10
  std::array<std::string, 3> texts{};
  // The only list of free length in this style; it is separate from the ten fixed reals above, and
  // its size may be 0.
  std::vector<double> real_list;
  int16_t value_70 = 0;
  bool boolean_1 = false;
  bool boolean_2 = false;
  KORVIDAN_RECORD_EQ(SectionViewStyle);
};

// Named counterpart of SectionViewStyle: the settings run in groups for identifier, arrow,
// boundary, view label, connection and border, mostly a handle, a colour and a measure.
struct DetailViewStyle {
  ModelDocViewStyle model_doc;
  int32_t flags = 0;
  Handle identifier_text_style = 0;
  EntityColor identifier_color = EntityColor::by_block();
  double identifier_height = 0.0;
  Handle arrow_symbol = 0;
  EntityColor arrow_symbol_color = EntityColor::by_block();
  double arrow_symbol_size = 0.0;
  std::string identifier_exclude_characters;
  double identifier_offset = 0.0;
  uint8_t identifier_placement = 0;
  Handle boundary_linetype = 0;
  int32_t boundary_line_weight = 0;
  EntityColor boundary_color = EntityColor::by_block();
  Handle view_label_text_style = 0;
  EntityColor view_label_color = EntityColor::by_block();
  double view_label_height = 0.0;
  int32_t view_label_attachment = 0;
  double view_label_offset = 0.0;
  int32_t view_label_alignment = 0;
  std::string view_label_pattern;
  // Sits in the middle because members keep reading order. It is this part's number, separate from
  // the values in model_doc.
  int16_t version = 0;
  Handle connection_linetype = 0;
  int32_t connection_line_weight = 0;
  EntityColor connection_color = EntityColor::by_block();
  Handle border_linetype = 0;
  int32_t border_line_weight = 0;
  EntityColor border_color = EntityColor::by_block();
  uint8_t model_edge = 0;
  KORVIDAN_RECORD_EQ(DetailViewStyle);
};

// --- Point-cloud reactors, coordination models, partial viewing, subentity manager ----------------

struct PointCloudDefReactor {
  int32_t integer = 0;
  KORVIDAN_RECORD_EQ(PointCloudDefReactor);
};

// Same layout as PointCloudDefReactor, kept as a second type so that the active alternative still
// tells the two object kinds apart.
struct PointCloudDefReactorEx {
  int32_t integer = 0;
  KORVIDAN_RECORD_EQ(PointCloudDefReactorEx);
};

struct NavisworksModelDef {
  int16_t value_70 = 0;
  std::string text_1;
  // The two flags lie on either side of the points in reading order; exchanging them compiles but
  // gives each the other's value.
  bool flag_1 = false;
  Vector3 first_point{};
  Vector3 second_point{};
  bool flag_2 = false;
  KORVIDAN_RECORD_EQ(NavisworksModelDef);
};

struct PartialViewingEntry {
  Vector3 first_point{};
  Vector3 second_point{};
  Handle handle = 0;
  KORVIDAN_RECORD_EQ(PartialViewingEntry);
};

struct PartialViewingIndex {
  std::vector<PartialViewingEntry> entries;
  bool flag = false;
  KORVIDAN_RECORD_EQ(PartialViewingIndex);
};

struct PersSubentManagerData {
  // By their names the five integers share group 90, so only their order tells them apart. One
  // read skipped or added shifts those after it without any type error.
  int32_t int90_a = 0;
  int32_t int90_b = 0;
  int32_t int90_c = 0;
  int32_t int90_d = 0;
  int32_t int90_e = 0;
  // Use the size of each list for its length, not one of the integers above, since no member here
  // ties a count to a list.
  std::vector<int32_t> list_a;
  std::vector<int32_t> list_b;
  KORVIDAN_RECORD_EQ(PersSubentManagerData);
};

struct PersSubentManager {
  PersSubentManagerData data;
  KORVIDAN_RECORD_EQ(PersSubentManager);
};

// --- Markers without content ----------------------------------------------------------------------

struct AcMeCommandHistory {
  KORVIDAN_RECORD_EQ(AcMeCommandHistory);
};
struct AcMeScope {
  KORVIDAN_RECORD_EQ(AcMeScope);
};
struct AcMeStateMgr {
  KORVIDAN_RECORD_EQ(AcMeStateMgr);
};
struct CsAcDocumentOptions {
  KORVIDAN_RECORD_EQ(CsAcDocumentOptions);
};
struct ViewRepOrientationDef {
  KORVIDAN_RECORD_EQ(ViewRepOrientationDef);
};
// A name outside the family's table: only the common fields are kept.
struct Unrecognised {
  // The unknown name itself is not stored here, so two objects with different unknown names have
  // equal payloads and differ only in their common fields.
  KORVIDAN_RECORD_EQ(Unrecognised);
};

#undef KORVIDAN_RECORD_EQ

// One alternative per kind, in the order of the name table.
using RenderViewKind = std::variant<
    ViewRep, ViewRepStandard, SpatialIndex, LayerFilter, VbaProject, SectionManager, SectionSettings,
    RenderSettings, MentalRayRenderSettings, RapidRtRenderSettings, RenderEnvironment, RenderEntry,
    RenderGlobal, GradientBackground, GroundPlaneBackground, IblBackground, ImageBackground, SkyBackground,
    SolidBackground, Sun, SunStudy, LightList, MotionPath, CurvePath, PointPath, PointCloudDef,
    PointCloudDefEx, PointCloudColorMap, DataTable, DataLink, ContextDataManager, GeomapImage,
    TvDeviceProperties, DetailViewStyle, SectionViewStyle, PartialViewingIndex, PersSubentManager,
    PointCloudDefReactor, PointCloudDefReactorEx, NavisworksModelDef, ViewRepSourceMgr, ViewRepOrientation,
    ViewRepSectionDefinition, ViewRepModelSpaceViewSelSet, ViewRepModelSpaceSource, AcMeCommandHistory,
    AcMeScope, AcMeStateMgr, CsAcDocumentOptions, ViewRepOrientationDef, Unrecognised>;

// The variant stores its payload in place, so each object is at least as large as the largest
// kind, even for an empty marker. ExtendedObject therefore gains from holding it through a Box,
// and large lists of these objects are costly by value.
struct RenderViewObject {
  std::optional<Handle> xdictionary_handle;
  // Initialised explicitly because a default-constructed variant takes its first alternative, here
  // ViewRep; an object not yet filled would then pass for a view representation.
  RenderViewKind kind{Unrecognised{}};
  std::vector<Handle> reactor_handles;
  // ExtendedObject, which holds this record, has a handle and an owner of its own; a change of
  // handle has to be made in both places.
  Handle handle = 0;
  Handle owner_handle = 0;

  // Compares the common handles too, so equal payloads under different handles are unequal
  // objects; compare `kind` alone to match content. Variants with different active alternatives
  // are unequal without their payloads being compared.
  friend bool operator==(const RenderViewObject&, const RenderViewObject&) = default;
};

}  // namespace korvidan::dxf_objects
