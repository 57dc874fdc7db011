/*
 * Defines passive value records for decoded objects, along with the small structs nested in them.
 * A decoded object becomes one alternative of MiscObjectKinds inside a MiscObjectRecord, and code
 * that uses it asks for it back by type through get_if. Lists and texts are owned by value, while
 * a Handle only refers to another object and is not resolved here. No method checks ranges or
 * keeps a stored count, a flag and its list in step, so code that fills or uses a record has to do
 * so. Equality is member by member throughout.
 */
#pragma once

// The records that the DWG reader of miscellaneous registered classes makes: render settings and
// render objects, backgrounds, sun, sun studies and light lists, paths, point clouds, section and
// detail view styles, section managers and settings, view representations, data tables and links,
// indexes, layer filters, device, coordination-model and map-image objects, managers, four marker
// classes and the VBA project. Fields are kept as the format stores them, in reading order; where the
// format does not settle a value's meaning, the name says only where it was read.
//
// The types live in the DWG class readers' namespace: `Guid` is not the Windows GUID, and
// `SpatialIndex` is not the control's index of drawn geometry.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/objects/data_table_cell.h"
#include "korvidan/support/error.h"

namespace korvidan::dwg_class {

// A 16-byte identifier: BL, BS, BS, then eight bytes in stream order.
struct Guid {
  // The parts add up to 4 + 2 + 2 + 8 = 16 bytes. The first three are numbers and data4 is bytes,
  // so a byte image of the identifier has to be built part by part; copying the struct's memory
  // would depend on the machine's byte order.
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};

  friend bool operator==(const Guid&, const Guid&) = default;
};

// --- View representations ------------------------------------------------------------------------

struct NoCurve {
  // Two edges without a curve compare equal on this part. The type comes first in ViewRepCurve,
  // which makes it the curve of a default-constructed edge.
  friend bool operator==(const NoCurve&, const NoCurve&) = default;
};

// Curve codes 19 and 23: two vectors of three doubles.
struct LineCurve {
  // Both codes share this layout, so the code has to travel with the vectors: finding a LineCurve
  // in the variant does not tell whether 19 or 23 was read. The 19 here is only the default.
  int32_t type_code = 19;
  std::array<Vector3, 2> vectors{};

  friend bool operator==(const LineCurve&, const LineCurve&) = default;
};

// Curve code 11: thirteen doubles.
struct ArcCurve {
  // An index from 0 to 12 is the position in reading order; no element is given a role here.
  std::array<double, 13> values{};

  // Doubles are compared exactly, here and in the other records that hold them. There is no
  // tolerance, 0.0 equals -0.0, and a record with a NaN in a double is unequal even to its own
  // copy.
  friend bool operator==(const ArcCurve&, const ArcCurve&) = default;
};

// Curve code 42. Each list keeps its count as stored (before any bound) and the two values after it.
struct NurbsCurve {
  bool flag_a = false;
  bool flag_b = false;
  int16_t degree = 0;
  double value = 0.0;
  // Can differ from knots.size(), and being signed it can be negative; the same goes for the other
  // two counts. Loop over the vectors, never up to a stored count.
  int32_t knot_count = 0;
  std::array<int32_t, 2> knot_values{};
  std::vector<double> knots;
  int32_t weight_count = 0;
  std::array<int32_t, 2> weight_values{};
  // Nothing here ensures one weight for each control point, so compare both sizes before pairing
  // them by index.
  std::vector<double> weights;
  int32_t control_point_count = 0;
  std::array<int32_t, 2> control_point_values{};
  std::vector<Vector3> control_points;

  friend bool operator==(const NurbsCurve&, const NurbsCurve&) = default;
};

using ViewRepCurve = std::variant<NoCurve, LineCurve, ArcCurve, NurbsCurve>;

struct ViewRepEdge {
  int32_t value_a = 0;
  int32_t value_b = 0;
  // A vector of pairs and not a map: reading order and repeated handles survive, and two edges
  // with the same sources in another order are unequal.
  std::vector<std::pair<Handle, bool>> sources;
  int32_t value_c = 0;
  bool flag_a = false;
  // Test which curve is held with std::get_if or std::visit before use; std::get for a type that
  // is not held throws std::bad_variant_access.
  ViewRepCurve curve;
  bool flag_b = false;

  friend bool operator==(const ViewRepEdge&, const ViewRepEdge&) = default;
};

// A named list of handles: one more handle than its stored count.
struct NamedHandleList {
  std::string name;
  // A stored count of 0 goes with one handle and a count of 3 with four. Code that writes the list
  // back must store handles.size() - 1, and an empty vector has no count that describes it.
  std::vector<Handle> handles;

  friend bool operator==(const NamedHandleList&, const NamedHandleList&) = default;
};

// The optional tail of a ViewRepRecord. The two bytes of an entry have no names and differ only by
// place: std::get<0> is the first, std::get<1> the second and std::get<2> the handle. Swapping the
// two bytes would still compile.
struct ViewRepExtra {
  std::string name;
  int32_t value = 0;
  std::vector<std::tuple<uint8_t, uint8_t, Handle>> entries;

  friend bool operator==(const ViewRepExtra&, const ViewRepExtra&) = default;
};

// The letter suffixes number the fields of one type in reading order: id_a is the first 64-bit id
// and id_b the second. A shared letter does not link two fields; value_b and flag_b, for example,
// sit far apart. Moving a member changes the order that the names and the layout both follow.
struct ViewRepRecord {
  std::array<int32_t, 5> header_values{};
  std::string name;
  int32_t value_a = 0;
  int32_t value_b = 0;
  std::string second_name;
  uint64_t id_a = 0;
  bool flag_a = false;
  int32_t value_c = 0;
  uint64_t id_b = 0;
  Guid guid;
  uint8_t kind = 0;
  // Sixteen doubles in reading order, so index 4 starts the second group of four. The type does
  // not say whether a group is a row or a column; settle that before multiplying with it.
  std::array<double, 16> matrix{};
  int32_t value_d = 0;
  uint64_t id_c = 0;
  int32_t value_e = 0;
  int32_t value_f = 0;
  std::vector<ViewRepEdge> edges;
  std::array<Handle, 7> handles{};
  double raw_a = 0.0;
  double raw_b = 0.0;
  double double_value = 0.0;
  Handle handle_a = 0;
  bool flag_b = false;
  int16_t short_value = 0;
  Handle handle_b = 0;
  Handle handle_c = 0;
  std::vector<NamedHandleList> named_handle_lists;
  int32_t reference_flag = 0;
  // An empty optional and a present handle of 0 are different states and compare unequal. Test
  // has_value() before use, as reference_flag is a separate number that the type does not tie to
  // it.
  std::optional<Handle> reference;
  bool flag_c = false;
  Handle handle_d = 0;
  int32_t value_g = 0;
  int32_t value_h = 0;
  uint64_t id_d = 0;
  int32_t value_i = 0;
  int32_t value_j = 0;
  uint64_t id_e = 0;
  // Separate from the optional below, so code that sets one has to set the other; before reading
  // the tail, test extra itself.
  bool has_extra = false;
  std::optional<ViewRepExtra> extra;
  Handle last_handle = 0;

  friend bool operator==(const ViewRepRecord&, const ViewRepRecord&) = default;
};

struct ViewRepSourceMgr {
  bool flag = false;
  Handle handle = 0;
  int32_t int_a = 0;

  friend bool operator==(const ViewRepSourceMgr&, const ViewRepSourceMgr&) = default;
};

// Six numbers known only by position: an index into the array is the place in reading order.
struct ViewRepStandard {
  std::array<int32_t, 6> values{};

  friend bool operator==(const ViewRepStandard&, const ViewRepStandard&) = default;
};

// Carries no data. Its place in the variant, kind 45 and so index 44, is all it tells, and two of
// them are equal.
struct ViewRepOrientationDef {
  friend bool operator==(const ViewRepOrientationDef&, const ViewRepOrientationDef&) = default;
};

// Nothing here ensures that the three vectors have unit length or stand at right angles, so check
// them before using them as axes.
struct ViewRepOrientation {
  Vector3 vector_a;
  Vector3 vector_b;
  Vector3 vector_c;

  friend bool operator==(const ViewRepOrientation&, const ViewRepOrientation&) = default;
};

struct ViewRepSectionDefinition {
  int32_t int_a = 0;
  double double_a = 0.0;
  int32_t int_b = 0;
  int32_t int_c = 0;

  friend bool operator==(const ViewRepSectionDefinition&, const ViewRepSectionDefinition&) = default;
};

struct ModelSpaceViewSelSet {
  int32_t int_a = 0;
  std::vector<Handle> entities;

  friend bool operator==(const ModelSpaceViewSelSet&, const ModelSpaceViewSelSet&) = default;
};

// Adds no data of its own; the fields are reached through get_if<ViewRep>()->record.
struct ViewRep {
  ViewRepRecord record;

  friend bool operator==(const ViewRep&, const ViewRep&) = default;
};

struct ViewRepModelSpaceSource {
  bool flag = false;
  std::array<int32_t, 6> ints{};
  // The same flat form as ViewRepRecord::matrix. The default is sixteen zeros and not the
  // identity, so applying an unfilled transform would collapse the geometry instead of leaving it
  // in place.
  std::array<double, 16> transform{};
  int32_t int_a = 0;
  int32_t int_b = 0;
  Handle handle_a = 0;  // always from the data stream
  Guid guid;
  Handle handle_b = 0;
  Handle handle_c = 0;
  int32_t int_c = 0;
  int32_t int_d = 0;
  Handle handle_d = 0;

  friend bool operator==(const ViewRepModelSpaceSource&, const ViewRepModelSpaceSource&) = default;
};

// --- Render settings and render objects ----------------------------------------------------------

// The start shared by the three render-settings classes.
struct RenderSettingsCommon {
  int32_t class_version = 0;  // as stored, adjusted by the drawing's version
  std::string name;
  std::array<bool, 4> flags{};
  std::string second_text;
  std::string third_text;
  int32_t index_value = 0;
  bool last_flag = false;

  friend bool operator==(const RenderSettingsCommon&, const RenderSettingsCommon&) = default;
};

// Holds the shared start and nothing more. The start is a member and not a parent class, so the
// other two settings records cannot be used through a RenderSettings pointer; code that serves all
// three asks get_if for each and takes its base.
struct RenderSettings {
  RenderSettingsCommon base;

  friend bool operator==(const RenderSettings&, const RenderSettings&) = default;
};

struct MentalRayRenderSettings {
  RenderSettingsCommon base;
  // A second version number beside base.class_version. Both are stored, so name the one that is
  // meant in full.
  int32_t class_version = 0;
  // Nothing keeps this at or below max_samples; order or clamp the two before looping from one to
  // the other.
  int32_t min_samples = 0;
  int32_t max_samples = 0;
  int16_t filter_type = 0;
  double filter_width = 0.0;
  double filter_height = 0.0;
  double contrast_red = 0.0;
  double contrast_green = 0.0;
  double contrast_blue = 0.0;
  double contrast_alpha = 0.0;
  int16_t shadow_mode = 0;
  bool shadow_maps_enabled = false;
  bool ray_tracing_enabled = false;
  int32_t ray_trace_depth_reflections = 0;
  int32_t ray_trace_depth_refractions = 0;
  int32_t ray_trace_depth_max = 0;
  bool global_illumination_enabled = false;
  int32_t gi_sample_count = 0;
  // The switch and the radius are separate: a radius can be present while the switch is false, so
  // do not read 0.0 as switched off or a nonzero radius as switched on.
  bool gi_sample_radius_enabled = false;
  double gi_sample_radius = 0.0;
  int32_t gi_photons_per_light = 0;
  int32_t photon_trace_depth_reflections = 0;
  int32_t photon_trace_depth_refractions = 0;
  int32_t photon_trace_depth_max = 0;
  bool final_gathering_enabled = false;
  int32_t fg_ray_count = 0;
  bool fg_radius_min_enabled = false;
  bool fg_radius_max_enabled = false;
  bool fg_radius_in_pixels = false;
  double fg_sample_radius_min = 0.0;
  double fg_sample_radius_max = 0.0;
  double light_luminance_scale = 0.0;
  int16_t diagnostics_mode = 0;
  int16_t diagnostics_grid_mode = 0;
  double diagnostics_grid_size = 0.0;
  int16_t diagnostics_photon_mode = 0;
  int16_t diagnostics_bsp_mode = 0;
  bool export_mi_enabled = false;
  std::string mi_file_name;
  int32_t tile_size = 0;
  int16_t tile_order = 0;
  int32_t memory_limit = 0;
  bool diagnostics_samples_mode = false;
  double energy_multiplier = 0.0;

  friend bool operator==(const MentalRayRenderSettings&, const MentalRayRenderSettings&) = default;
};

struct RapidRtRenderSettings {
  RenderSettingsCommon base;
  int32_t class_version = 0;
  int32_t render_target = 0;
  int32_t render_level = 0;
  int32_t render_time = 0;
  int32_t lighting_model = 0;
  // 32-bit here but 16-bit in MentalRayRenderSettings. The numbers belong to two different
  // classes, so do not assume that one code means the same in both.
  int32_t filter_type = 0;
  double filter_width = 0.0;
  double filter_height = 0.0;
  bool flag = false;

  friend bool operator==(const RapidRtRenderSettings&, const RapidRtRenderSettings&) = default;
};

// Colours take three forms in these records: these separate bytes, the 32-bit numbers of the
// backgrounds, and EntityColor. Comparing a colour across them needs a conversion first.
struct RgbBytes {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  friend bool operator==(const RgbBytes&, const RgbBytes&) = default;
};

struct RenderEnvironment {
  int32_t class_version = 0;
  bool fog_enabled = false;
  bool fog_background_enabled = false;
  RgbBytes fog_color;
  double fog_density_near = 0.0;
  double fog_density_far = 0.0;
  double fog_distance_near = 0.0;
  double fog_distance_far = 0.0;
  bool environment_image_enabled = false;
  std::string environment_image_file_name;

  friend bool operator==(const RenderEnvironment&, const RenderEnvironment&) = default;
};

struct RenderGlobal {
  int32_t class_version = 0;
  int32_t procedure = 0;
  int32_t destination = 0;
  bool save_enabled = false;
  std::string save_file_name;
  // Signed and unbounded here, so check both sizes before allocating from them. Their product also
  // overflows int32_t early: 46341 by 46341 is already too large.
  int32_t image_width = 0;
  int32_t image_height = 0;
  bool predefined_presets_first = false;
  bool high_info_level = false;

  friend bool operator==(const RenderGlobal&, const RenderGlobal&) = default;
};

struct RenderEntry {
  int32_t class_version = 0;
  std::string image_file_name;
  std::string preset_name;
  std::string view_name;
  int32_t dimension_x = 0;
  int32_t dimension_y = 0;
  // Both date-times share one flat array in reading order, start before end. All zeros is the
  // unfilled state and not a valid date.
  std::array<int16_t, 14> time_parts{};  // start and end date-times of the render
  double render_time = 0.0;
  int32_t memory_amount = 0;
  int32_t material_count = 0;
  int32_t light_count = 0;
  int32_t triangle_count = 0;
  int32_t display_index = 0;

  friend bool operator==(const RenderEntry&, const RenderEntry&) = default;
};

// --- Backgrounds ---------------------------------------------------------------------------------

// Colours read as BL keep the stored 32-bit value.
struct SolidBackground {
  int32_t class_version = 0;
  // Signed only as storage: a value with its top bit set shows as negative. 0xC2FF0000, for
  // instance, is kept as -1023475712, so cast to uint32_t before shifting out single bytes.
  int32_t color = 0;

  friend bool operator==(const SolidBackground&, const SolidBackground&) = default;
};

struct GradientBackground {
  int32_t class_version = 0;
  int32_t color_top = 0;
  int32_t color_middle = 0;
  int32_t color_bottom = 0;
  double horizon = 0.0;
  double height = 0.0;
  double rotation = 0.0;

  friend bool operator==(const GradientBackground&, const GradientBackground&) = default;
};

struct ImageBackground {
  int32_t class_version = 0;
  std::string file_name;
  bool fit_to_screen = false;
  bool maintain_aspect_ratio = false;
  bool use_tiling = false;
  Vector2 offset;
  Vector2 scale;

  friend bool operator==(const ImageBackground&, const ImageBackground&) = default;
};

// Its six colours have the same 32-bit form as SolidBackground::color, and the same care with the
// sign applies.
struct GroundPlaneBackground {
  int32_t class_version = 0;
  int32_t color_sky_zenith = 0;
  int32_t color_sky_horizon = 0;
  int32_t color_underground_horizon = 0;
  int32_t color_underground_azimuth = 0;
  int32_t color_near = 0;
  int32_t color_far = 0;

  friend bool operator==(const GroundPlaneBackground&, const GroundPlaneBackground&) = default;
};

struct SkylightBackground {
  int32_t class_version = 0;
  // The sun is a separate object found by this handle. The handle may be 0 or name an object of
  // another kind, so look it up and test get_if<Sun>() before use.
  Handle sun = 0;

  friend bool operator==(const SkylightBackground&, const SkylightBackground&) = default;
};

struct IblBackground {
  int32_t class_version = 0;
  bool enabled = false;
  std::string image_name;
  double rotation = 0.0;
  bool display_image = false;
  // The object named here may itself be an IblBackground. Code that follows these handles needs a
  // limit or a visited list, as they can form a loop.
  Handle secondary_background = 0;

  friend bool operator==(const IblBackground&, const IblBackground&) = default;
};

// --- Sun, sun study, light list ------------------------------------------------------------------

struct Sun {
  int32_t class_version = 0;
  bool is_on = false;
  EntityColor color;
  double intensity = 0.0;
  bool has_shadow = false;
  // Day and time of day are separate numbers, so ordering two moments compares julian_day first
  // and time only when the days are equal.
  int32_t julian_day = 0;
  int32_t time = 0;  // time of day
  bool daylight_saving = false;
  int32_t shadow_type = 0;
  int16_t shadow_map_size = 0;
  uint8_t shadow_softness = 0;

  friend bool operator==(const Sun&, const Sun&) = default;
};

// The name is stored beside the handle, so it is a copy that can differ from what the light object
// holds; identify the light by its handle.
struct LightListEntry {
  Handle light = 0;
  std::string name;

  friend bool operator==(const LightListEntry&, const LightListEntry&) = default;
};

struct LightList {
  int32_t class_version = 0;
  std::vector<LightListEntry> lights;

  friend bool operator==(const LightList&, const LightList&) = default;
};

struct SunStudyDate {
  int32_t julian_day = 0;
  int32_t time = 0;

  friend bool operator==(const SunStudyDate&, const SunStudyDate&) = default;
};

struct SunStudy {
  int32_t class_version = 0;
  std::string setup_name;
  std::string description;
  int32_t output_type = 0;
  bool use_subset = false;
  std::string sheet_set_name;
  std::string sheet_subset_name;
  bool select_dates_from_calendar = false;
  std::vector<SunStudyDate> dates;
  bool select_range_of_dates = false;
  // Nothing keeps start_time before end_time or interval above 0. A loop that steps by interval
  // would never end with the default of 0, so check it first.
  int32_t start_time = 0;
  int32_t end_time = 0;
  int32_t interval = 0;
  // std::vector<bool> packs its elements: no bool reference or pointer into it exists, and auto h
  // = hours[i] on a non-const vector gives a proxy that follows later changes. The length is not
  // fixed, so index within size().
  std::vector<bool> hours;
  int32_t shade_plot_type = 0;
  int32_t viewports_per_page = 0;
  // The rows and columns are stored beside viewports_per_page, so 4 per page next to 2 rows and 3
  // columns is possible. Do not derive one from the others.
  int32_t viewport_rows = 0;
  int32_t viewport_columns = 0;
  double spacing = 0.0;
  bool lock_viewports = false;
  bool label_viewports = false;
  Handle page_setup_wizard = 0;
  Handle view = 0;
  Handle visual_style = 0;
  Handle text_style = 0;

  friend bool operator==(const SunStudy&, const SunStudy&) = default;
};

// --- Paths ---------------------------------------------------------------------------------------

struct MotionPath {
  int32_t class_version = 0;
  Handle camera_path = 0;
  Handle target_path = 0;
  Handle view = 0;
  int16_t frame_count = 0;
  // Defaults to 0, so guard any division by it.
  int16_t frame_rate = 0;
  bool corner_deceleration = false;

  friend bool operator==(const MotionPath&, const MotionPath&) = default;
};

struct CurvePath {
  int32_t class_version = 0;
  Handle curve = 0;

  friend bool operator==(const CurvePath&, const CurvePath&) = default;
};

struct PointPath {
  // 16-bit here but 32-bit in CurvePath and MotionPath. The widths follow the format, so do not
  // unify them: reading a number in the wrong form would put the fields after it out of place.
  int16_t class_version = 0;
  Vector3 point;

  friend bool operator==(const PointPath&, const PointPath&) = default;
};

// --- Point clouds --------------------------------------------------------------------------------

struct PointCloudDefBody {
  int32_t class_version = 0;
  std::string source_file_name;  // kept, never opened
  bool is_loaded = false;
  // Only the number of points, as the points themselves are not held here. Values above 2147483647
  // are lost when it is narrowed to int32_t.
  uint64_t point_count = 0;
  // The six zeros of the default also describe a box of no size at the origin, so they cannot
  // serve as a sign that no extents were read.
  double extents_min_x = 0.0;
  double extents_min_y = 0.0;
  double extents_min_z = 0.0;
  double extents_max_x = 0.0;
  double extents_max_y = 0.0;
  double extents_max_z = 0.0;

  friend bool operator==(const PointCloudDefBody&, const PointCloudDefBody&) = default;
};

// This and PointCloudDefEx hold the same body and differ only in type. std::get_if accepts a type
// only if it occurs once in the variant, so the two wrappers are what keeps the kinds apart.
struct PointCloudDef {
  PointCloudDefBody body;

  friend bool operator==(const PointCloudDef&, const PointCloudDef&) = default;
};

struct PointCloudDefEx {
  PointCloudDefBody body;

  friend bool operator==(const PointCloudDefEx&, const PointCloudDefEx&) = default;
};

struct PointCloudDefReactor {
  int32_t class_version = 0;

  friend bool operator==(const PointCloudDefReactor&, const PointCloudDefReactor&) = default;
};

// The same single field as PointCloudDefReactor, yet records of the two kinds are unequal even
// with equal versions, because they hold different alternatives.
struct PointCloudDefReactorEx {
  int32_t class_version = 0;

  friend bool operator==(const PointCloudDefReactorEx&, const PointCloudDefReactorEx&) = default;
};

struct PointCloudColorRamp {
  int16_t class_version = 0;
  std::vector<std::string> scheme_names;

  friend bool operator==(const PointCloudColorRamp&, const PointCloudColorRamp&) = default;
};

struct PointCloudColorMap {
  int16_t class_version = 0;
  // The three defaults are texts and not indexes, and nothing here ensures that such a name occurs
  // in a ramp's scheme_names.
  std::string default_intensity_scheme;
  std::string default_elevation_scheme;
  std::string default_classification_scheme;
  std::vector<PointCloudColorRamp> color_ramps;
  // A ramp does not say which of the two lists it came from, so keep them apart when copying or
  // merging.
  std::vector<PointCloudColorRamp> classification_color_ramps;

  friend bool operator==(const PointCloudColorMap&, const PointCloudColorMap&) = default;
};

// --- Section and detail view styles --------------------------------------------------------------

struct ModelDocViewStyleHeader {
  int16_t doc_class_version = 0;
  std::string description;
  bool modified_for_recompute = false;
  // In drawings of other versions this and the flags keep their defaults. An empty name or flags
  // of 0 can thus mean either that nothing was stored or that a blank was.
  std::string display_name;      // AC1032 only
  int32_t view_style_flags = 0;  // AC1032 only

  friend bool operator==(const ModelDocViewStyleHeader&, const ModelDocViewStyleHeader&) = default;
};

struct SectionViewStyle {
  ModelDocViewStyleHeader header;
  // The version of this class's own part, separate from header.doc_class_version.
  int16_t class_version = 0;
  int32_t flags = 0;
  Handle identifier_style = 0;
  EntityColor identifier_color;
  double identifier_height = 0.0;
  // Symbols, text styles and line types are held as handles, with 0 as the default, so each needs
  // a lookup that can fail.
  Handle arrow_start_symbol = 0;
  Handle arrow_end_symbol = 0;
  EntityColor arrow_symbol_color;
  double arrow_symbol_size = 0.0;
  std::string identifier_exclude_characters;
  double arrow_symbol_extension_length = 0.0;
  Handle plane_line_type = 0;
  int32_t plane_line_weight = 0;
  EntityColor plane_line_color;
  Handle bend_line_type = 0;
  int32_t bend_line_weight = 0;
  EntityColor bend_line_color;
  double bend_line_length = 0.0;
  double end_line_overshoot = 0.0;
  Handle view_label_text_style = 0;
  EntityColor view_label_text_color;
  double view_label_text_height = 0.0;
  int32_t view_label_attachment = 0;
  double view_label_offset = 0.0;
  int32_t view_label_alignment = 0;
  std::string view_label_pattern;
  EntityColor hatch_color;
  EntityColor hatch_background_color;
  std::string hatch_pattern;
  double hatch_scale = 0.0;
  int32_t hatch_transparency = 0;
  // From here to double_b the names give only type and order. The order has to stay, as it is the
  // one thing that ties each member to its stored value.
  bool flag_a = false;
  bool flag_b = false;
  int32_t int_a = 0;
  double double_a = 0.0;
  int32_t int_b = 0;
  double double_b = 0.0;
  // Can hold several angles or none; test for an empty list before taking the first.
  std::vector<double> hatch_angles;

  friend bool operator==(const SectionViewStyle&, const SectionViewStyle&) = default;
};

// Many members share their names with SectionViewStyle, but only the header is a common type and
// the reading order differs: identifier_exclude_characters comes after the arrow fields there and
// before them here. One routine for the fields cannot serve both.
struct DetailViewStyle {
  ModelDocViewStyleHeader header;
  int16_t class_version = 0;
  int32_t flags = 0;
  Handle identifier_style = 0;
  EntityColor identifier_color;
  double identifier_height = 0.0;
  std::string identifier_exclude_characters;
  double identifier_offset = 0.0;
  uint8_t identifier_placement = 0;
  Handle arrow_symbol = 0;
  EntityColor arrow_symbol_color;
  double arrow_symbol_size = 0.0;
  Handle boundary_line_type = 0;
  int32_t boundary_line_weight = 0;
  EntityColor boundary_line_color;
  Handle view_label_text_style = 0;
  EntityColor view_label_text_color;
  double view_label_text_height = 0.0;
  int32_t view_label_attachment = 0;
  double view_label_offset = 0.0;
  int32_t view_label_alignment = 0;
  std::string view_label_pattern;
  Handle connection_line_type = 0;
  int32_t connection_line_weight = 0;
  EntityColor connection_line_color;
  Handle border_line_type = 0;
  int32_t border_line_weight = 0;
  EntityColor border_line_color;
  uint8_t model_edge = 0;

  friend bool operator==(const DetailViewStyle&, const DetailViewStyle&) = default;
};

// --- Section manager and settings ----------------------------------------------------------------

struct SectionManager {
  bool requires_full_update = false;
  std::vector<Handle> sections;

  friend bool operator==(const SectionManager&, const SectionManager&) = default;
};

struct SectionGeometrySettings {
  int32_t int_a = 0;
  int32_t int_b = 0;
  int32_t flags = 0;
  EntityColor color;
  // Layer, line type and plot style are texts here, whereas the view styles above refer to line
  // types by handle. They have to be matched by name, and a name may match nothing.
  std::string layer;
  std::string line_type;
  double line_type_scale = 0.0;
  std::string plot_style;
  int32_t line_weight = 0;  // 0 in R13/R14 drawings, which do not store it
  int16_t face_transparency = 0;
  int16_t edge_transparency = 0;
  int16_t hatch_type = 0;
  std::string hatch_pattern;
  double hatch_angle = 0.0;
  double hatch_spacing = 0.0;
  double hatch_scale = 0.0;

  friend bool operator==(const SectionGeometrySettings&, const SectionGeometrySettings&) = default;
};

struct SectionTypeSettings {
  int32_t section_type = 0;
  int32_t generation_flags = 0;
  std::vector<Handle> sources;
  Handle destination_block = 0;
  std::string destination_file;  // kept, never opened
  std::vector<SectionGeometrySettings> geometry_settings;

  friend bool operator==(const SectionTypeSettings&, const SectionTypeSettings&) = default;
};

// The settings nest: this record lists section types, and each type lists its geometry settings.
// Nothing ties current_type to an entry of type_settings, so a lookup with it must allow for no
// match, above all when the list is empty.
struct SectionSettings {
  int32_t current_type = 0;
  std::vector<SectionTypeSettings> type_settings;

  friend bool operator==(const SectionSettings&, const SectionSettings&) = default;
};

// --- Data tables and data links ------------------------------------------------------------------

// A column's cells are of its type (data_table_cell.h); a column of a type the reader does not know
// keeps no cells.
struct DataTableColumn {
  // The code stays even when the reader does not know the type, so it can tell such a column from
  // one of a known type that merely has no cells.
  int32_t value_type = 0;
  std::string name;
  std::vector<DataTableCell> cells;

  friend bool operator==(const DataTableColumn&, const DataTableColumn&) = default;
};

struct DataTable {
  int16_t flags = 0;
  // Not a bound for the cells: with 5 rows stored, a column of an unknown type still has none. Use
  // cells.size() of the column being read.
  int32_t row_count = 0;  // as stored
  std::string name;
  std::vector<DataTableColumn> columns;

  friend bool operator==(const DataTable&, const DataTable&) = default;
};

struct DataLinkCustomData {
  Handle target = 0;
  std::string text;

  friend bool operator==(const DataLinkCustomData&, const DataLinkCustomData&) = default;
};

// The link of a table to an outside source. The connection string names a file and may hold a
// password: it is only stored, never opened, resolved, logged or shown.
struct DataLink {
  std::string data_adapter;
  std::string description;
  std::string tooltip;
  // Takes part in copies and in operator== like the other members. Code that dumps or logs a
  // DataLink therefore has to leave this member out itself.
  std::string connection_string;
  int32_t option = 0;
  int32_t update_option = 0;
  int32_t int_a = 0;
  // The seven parts are plain numbers with no range kept: month may be 13, and its default of 0 is
  // no month at all. Check them before building a date.
  int16_t year = 0;
  int16_t month = 0;
  int16_t day = 0;
  int16_t hour = 0;
  int16_t minute = 0;
  int16_t second = 0;
  int16_t millisecond = 0;
  int16_t path_option = 0;
  int32_t int_b = 0;
  std::string update_status;
  std::vector<DataLinkCustomData> custom_data;
  Handle hard_owner = 0;

  friend bool operator==(const DataLink&, const DataLink&) = default;
};

// --- Indexes and layer filter --------------------------------------------------------------------

struct SpatialIndex {
  // A time difference needs both parts. One day is 86400000 ms, so a sum in int32_t overflows from
  // 25 days on; compute it in 64 bits.
  int32_t time_stamp_day = 0;
  int32_t time_stamp_ms = 0;
  // Six doubles in reading order. Unlike the named extents of PointCloudDefBody, they do not say
  // which are minimum and which are maximum.
  std::array<double, 6> extents{};
  std::vector<Handle> entries;  // always from the data stream

  friend bool operator==(const SpatialIndex&, const SpatialIndex&) = default;
};

struct PartialViewingEntry {
  std::array<double, 6> extents{};
  Handle handle = 0;

  friend bool operator==(const PartialViewingEntry&, const PartialViewingEntry&) = default;
};

struct PartialViewingIndex {
  // Not the same as a test for an empty list: true with no entries and false with no entries are
  // two different records and compare unequal.
  bool has_entries = false;
  std::vector<PartialViewingEntry> entries;

  friend bool operator==(const PartialViewingIndex&, const PartialViewingIndex&) = default;
};

struct LayerFilter {
  // Layers are held by name and not by handle, so an entry does not follow a layer that is
  // renamed.
  std::vector<std::string> layer_names;

  friend bool operator==(const LayerFilter&, const LayerFilter&) = default;
};

// --- Device, coordination model, map image -------------------------------------------------------

struct TvDeviceProperties {
  int32_t flags = 0;
  int16_t short_a = 0;
  int32_t int_a = 0;
  uint64_t long_a = 0;
  uint64_t long_b = 0;
  uint64_t long_c = 0;
  int32_t int_b = 0;
  double double_a = 0.0;
  double double_b = 0.0;

  friend bool operator==(const TvDeviceProperties&, const TvDeviceProperties&) = default;
};

struct CoordinationModelDefinition {
  int16_t flags = 0;
  std::string path;  // kept, never opened
  bool status = false;
  double extents_min_x = 0.0;
  double extents_min_y = 0.0;
  double extents_min_z = 0.0;
  double extents_max_x = 0.0;
  double extents_max_y = 0.0;
  double extents_max_z = 0.0;
  bool host_drawing_visibility = false;

  friend bool operator==(const CoordinationModelDefinition&, const CoordinationModelDefinition&) = default;
};

// Position and size keep the 64-bit patterns of their raw doubles.
struct GeoMapImage {
  int32_t class_version = 0;
  // Use std::bit_cast<double> to get a number: the pattern 0x3FF0000000000000 is 1.0, while a
  // numeric cast of the same integer gives about 4.6e18. Equality works on the patterns too, so
  // identical NaNs match and 0.0 differs from -0.0.
  std::array<uint64_t, 3> position{};
  std::array<uint64_t, 2> size{};
  int16_t display_properties = 0;
  bool clipping = false;
  uint8_t brightness = 0;
  uint8_t contrast = 0;
  uint8_t fade = 0;

  friend bool operator==(const GeoMapImage&, const GeoMapImage&) = default;
};

// --- Managers ------------------------------------------------------------------------------------

struct ContextDataEntry {
  Handle handle = 0;
  std::string name;

  friend bool operator==(const ContextDataEntry&, const ContextDataEntry&) = default;
};

struct ContextDataSubManager {
  Handle handle = 0;
  std::vector<ContextDataEntry> entries;

  friend bool operator==(const ContextDataSubManager&, const ContextDataSubManager&) = default;
};

// Two levels of lists: each sub-manager has a handle of its own and a list of named handles. The
// lists are vectors, so names can repeat and order counts in comparisons.
struct ContextDataManager {
  Handle object_context = 0;
  std::vector<ContextDataSubManager> sub_managers;

  friend bool operator==(const ContextDataManager&, const ContextDataManager&) = default;
};

// The persistent sub-entity manager: five values and two lists of values, as stored.
struct PersSubentManagerRecord {
  std::array<int32_t, 5> header_values{};
  // The two lists have lengths of their own, so do not pair them by index without comparing their
  // sizes.
  std::vector<int32_t> first_ids;
  std::vector<int32_t> second_ids;

  friend bool operator==(const PersSubentManagerRecord&, const PersSubentManagerRecord&) = default;
};

struct PersSubentManager {
  PersSubentManagerRecord record;

  friend bool operator==(const PersSubentManager&, const PersSubentManager&) = default;
};

// --- Markers, document options and the VBA project -----------------------------------------------

struct AcmeCommandHistory {
  int16_t class_version = 0;

  friend bool operator==(const AcmeCommandHistory&, const AcmeCommandHistory&) = default;
};

// Has the same shape as AcmeCommandHistory and AcmeStateMgr but must stay a distinct type. With
// one shared type the variant would hold it three times, and get_if for it would not compile.
struct AcmeScope {
  int16_t class_version = 0;

  friend bool operator==(const AcmeScope&, const AcmeScope&) = default;
};

struct AcmeStateMgr {
  int16_t class_version = 0;

  friend bool operator==(const AcmeStateMgr&, const AcmeStateMgr&) = default;
};

// Another application's document options: its named settings (each name ends in NUL and is
// followed by a typed value), kept as the record holds them, and the byte count the record gives.
struct CsacDocumentOptions {
  // At most 65535, and it can differ from settings.size(). When splitting the settings, take the
  // vector's own size as the limit, also while searching for the NUL that ends a name.
  uint16_t settings_size = 0;
  std::vector<uint8_t> settings;

  friend bool operator==(const CsacDocumentOptions&, const CsacDocumentOptions&) = default;
};

// The project's compound file, parsed and never run.
struct VbaProject {
  // Held by value, so copying the record copies the parsed project with it; pass the record by
  // reference where a copy is not needed. The defaulted comparison below depends on CompoundFile
  // having an operator== of its own.
  CompoundFile project;

  friend bool operator==(const VbaProject&, const VbaProject&) = default;
};

// The kinds in their fixed order (the variant index is the kind number less one).
using MiscObjectKinds = std::variant<SpatialIndex,                 // 1
                                     LayerFilter,                  // 2
                                     PartialViewingIndex,          // 3
                                     VbaProject,                   // 4
                                     SectionManager,               // 5
                                     SectionSettings,              // 6
                                     LightList,                    // 7
                                     Sun,                          // 8
                                     RenderSettings,               // 9
                                     MentalRayRenderSettings,      // 10
                                     RapidRtRenderSettings,        // 11
                                     GradientBackground,           // 12
                                     GroundPlaneBackground,        // 13
                                     IblBackground,                // 14
                                     ImageBackground,              // 15
                                     SkylightBackground,           // 16
                                     SolidBackground,              // 17
                                     RenderEntry,                  // 18
                                     RenderEnvironment,            // 19
                                     RenderGlobal,                 // 20
                                     MotionPath,                   // 21
                                     CurvePath,                    // 22
                                     PointPath,                    // 23
                                     TvDeviceProperties,           // 24
                                     PointCloudDef,                // 25
                                     PointCloudDefEx,              // 26
                                     PointCloudDefReactor,         // 27
                                     PointCloudDefReactorEx,       // 28
                                     PointCloudColorMap,           // 29
                                     CoordinationModelDefinition,  // 30
                                     ContextDataManager,           // 31
                                     SunStudy,                     // 32
                                     DataTable,                    // 33
                                     DataLink,                     // 34
                                     PersSubentManager,            // 35
                                     GeoMapImage,                  // 36
                                     DetailViewStyle,              // 37
                                     SectionViewStyle,             // 38
                                     AcmeCommandHistory,           // 39
                                     AcmeScope,                    // 40
                                     AcmeStateMgr,                 // 41
                                     CsacDocumentOptions,          // 42
                                     ViewRepSourceMgr,             // 43
                                     ViewRepStandard,              // 44
                                     ViewRepOrientationDef,        // 45
                                     ViewRepOrientation,           // 46
                                     ViewRepSectionDefinition,     // 47
                                     ModelSpaceViewSelSet,         // 48
                                     ViewRep,                      // 49
                                     ViewRepModelSpaceSource>;     // 50

// One record of the miscellaneous classes.
struct MiscObjectRecord {
  // A default-constructed record holds an empty SpatialIndex, index 0 and so kind 1, and looks
  // like a real one until it is filled. Add a new kind at the end of the list: inserting it
  // earlier would shift the number of each kind after it.
  MiscObjectKinds value;

  // Returns a pointer into value, or null when another kind is held: for a record with a Sun,
  // get_if<Sun>() points at it and get_if<LightList>() is null. The pointer ends with the record
  // and is also invalid once value is given another kind. K has to be one of the listed types,
  // otherwise the call does not compile.
  template <class K>
  const K* get_if() const {
    return std::get_if<K>(&value);
  }

  // The variant compares the kinds first and the contents only if they match, so records of two
  // kinds are unequal whatever they hold.
  friend bool operator==(const MiscObjectRecord&, const MiscObjectRecord&) = default;
};

}  // namespace korvidan::dwg_class
