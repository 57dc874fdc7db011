#include "korvidan/io/dwg/class_object_readers/misc_class_object.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/io/dwg/class_object_readers/class_fields.h"
#include "korvidan/io/dwg/class_object_readers/misc_kinds.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan::dwg_class {

// --- Field primitives ----------------------------------------------------------------------------

std::vector<uint8_t> read_byte_vec(ObjectRecordReader& record, std::size_t n) {
  return record.data.read_byte_run(n);
}

uint64_t ClassFields::rd_bits() {
  std::array<uint8_t, 8> bytes{};
  record_.data.read_raw_bytes(bytes);
  uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}

double ClassFields::rd() {
  return std::bit_cast<double>(rd_bits());
}

EntityColor ClassFields::cmc() {
  return object_reader::read_cmc(record_);
}

uint32_t ClassFields::count() {
  return object_reader::clamp_count(bl());
}

namespace {

// An R2007+ text stream walks its string data while its own position stays where the data begins,
// so what is left is the string data after the next text; a stream without string data (every
// text empty) has nothing left.
uint64_t text_bits_left(const BitReader& text) {
  if (text.string_pos() < 0) return text.bits_remaining();
  return text.string_end() > text.string_pos() ? static_cast<uint64_t>(text.string_end() - text.string_pos())
                                               : 0;
}

}  // namespace

uint64_t ClassFields::bits_left(uint8_t streams) {
  uint64_t bits = 0;
  // The data part ends where the record's string data or handle stream begins; bits past it belong
  // to those streams, not to the fields of the data stream.
  const auto data_left = [this] {
    const int64_t end = record_.data_end > 0 ? record_.data_end : record_.handle_start;
    const uint64_t size = record_.data.size_in_bits();
    const uint64_t limit = end > 0 ? std::min<uint64_t>(static_cast<uint64_t>(end), size) : size;
    const uint64_t position = record_.data.bit_position();
    return position < limit ? limit - position : uint64_t{0};
  };
  if ((streams & kDataStream) != 0) bits += data_left();
  if ((streams & kTextStream) != 0) bits += record_.text ? text_bits_left(*record_.text) : data_left();
  if ((streams & kHandleStream) != 0) {
    if (record_.handles) {
      const uint64_t left = record_.handles->bits_remaining();
      bits += left >= 8 ? left : 0;
    } else {
      bits += data_left();
    }
  }
  return bits;
}

bool ClassFields::at_data_part_end() const {
  const int64_t end = record_.data_end > 0 ? record_.data_end : record_.handle_start;
  const uint64_t size = record_.data.size_in_bits();
  const uint64_t part_end = end > 0 ? std::min<uint64_t>(static_cast<uint64_t>(end), size) : size;
  return record_.data.bit_position() == part_end;
}

std::string ClassFields::t() {
  if (record_.text) {
    const BitReader& text = *record_.text;
    if (text.string_pos() >= 0 && text.string_pos() >= text.string_end()) return {};
  }
  return record_.read_text();
}

uint64_t ClassFields::progress() const {
  uint64_t position = record_.data.bit_position();
  if (record_.text) {
    const BitReader& text = *record_.text;
    position += text.string_pos() >= 0 ? static_cast<uint64_t>(text.string_pos()) : text.bit_position();
  }
  if (record_.handles) position += record_.handles->bit_position();
  return position;
}

bool ClassFields::any_left(uint8_t streams) {
  return bits_left(streams) > 0;
}

std::size_t ClassFields::reserve_bound(uint32_t count, uint8_t streams, uint32_t min_bits) {
  const uint64_t backed = bits_left(streams) / std::max<uint32_t>(min_bits, 1);
  return static_cast<std::size_t>(std::min<uint64_t>(count, backed));
}

// --- Names ---------------------------------------------------------------------------------------

namespace {

struct MiscClassName {
  std::string_view name;
  MiscKind kind;
};

// Sorted by name for a binary search.
constexpr std::array kMiscClassNames = std::to_array<MiscClassName>({
    {"ACDBCURVEPATH", MiscKind::CurvePath},
    {"ACDBDETAILVIEWSTYLE", MiscKind::DetailViewStyle},
    {"ACDBMOTIONPATH", MiscKind::MotionPath},
    {"ACDBPERSSUBENTMANAGER", MiscKind::PersSubentManager},
    {"ACDBPOINTCLOUDCOLORMAP", MiscKind::PointCloudColorMap},
    {"ACDBPOINTCLOUDDEF", MiscKind::PointCloudDef},
    {"ACDBPOINTCLOUDDEFEX", MiscKind::PointCloudDefEx},
    {"ACDBPOINTCLOUDDEF_REACTOR", MiscKind::PointCloudDefReactor},
    {"ACDBPOINTCLOUDDEF_REACTOR_EX", MiscKind::PointCloudDefReactorEx},
    {"ACDBPOINTPATH", MiscKind::PointPath},
    {"ACDBSECTIONVIEWSTYLE", MiscKind::SectionViewStyle},
    {"ACDBSYMODELSPACEVIEWSELSET", MiscKind::ModelSpaceViewSelSet},
    {"ACDBVIEWREP", MiscKind::ViewRep},
    {"ACDBVIEWREPMODELSPACESOURCE", MiscKind::ViewRepModelSpaceSource},
    {"ACDBVIEWREPORIENTATION", MiscKind::ViewRepOrientation},
    {"ACDBVIEWREPORIENTATIONDEF", MiscKind::ViewRepOrientationDef},
    {"ACDBVIEWREPSECTIONDEFINITION", MiscKind::ViewRepSectionDefinition},
    {"ACDBVIEWREPSOURCEMGR", MiscKind::ViewRepSourceMgr},
    {"ACDBVIEWREPSTANDARD", MiscKind::ViewRepStandard},
    {"ACMECOMMANDHISTORY", MiscKind::AcmeCommandHistory},
    {"ACMESCOPE", MiscKind::AcmeScope},
    {"ACMESTATEMGR", MiscKind::AcmeStateMgr},
    {"CONTEXTDATAMANAGER", MiscKind::ContextDataManager},
    {"COORDINATION_MODEL_DEFINITION", MiscKind::CoordinationModelDefinition},
    {"CSACDOCUMENTOPTIONS", MiscKind::CsacDocumentOptions},
    {"CURVEPATH", MiscKind::CurvePath},
    {"DATALINK", MiscKind::DataLink},
    {"DATATABLE", MiscKind::DataTable},
    {"DETAILVIEWSTYLE", MiscKind::DetailViewStyle},
    {"GEOMAPIMAGE", MiscKind::GeoMapImage},
    {"GRADIENT_BACKGROUND", MiscKind::GradientBackground},
    {"GROUND_PLANE_BACKGROUND", MiscKind::GroundPlaneBackground},
    {"IBL_BACKGROUND", MiscKind::IblBackground},
    {"IMAGE_BACKGROUND", MiscKind::ImageBackground},
    {"LAYERFILTER", MiscKind::LayerFilter},
    {"LIGHTLIST", MiscKind::LightList},
    {"MENTALRAYRENDERSETTINGS", MiscKind::MentalRayRenderSettings},
    {"MOTIONPATH", MiscKind::MotionPath},
    {"NAVISWORKSMODELDEF", MiscKind::CoordinationModelDefinition},
    {"PARTIAL_VIEWING_INDEX", MiscKind::PartialViewingIndex},
    {"PERSUBENTMGR", MiscKind::PersSubentManager},
    {"POINTCLOUDCOLORMAP", MiscKind::PointCloudColorMap},
    {"POINTCLOUDDEF", MiscKind::PointCloudDef},
    {"POINTCLOUDDEFEX", MiscKind::PointCloudDefEx},
    {"POINTCLOUDDEF_REACTOR", MiscKind::PointCloudDefReactor},
    {"POINTCLOUDDEF_REACTOR_EX", MiscKind::PointCloudDefReactorEx},
    {"POINTPATH", MiscKind::PointPath},
    {"RAPIDRTRENDERENVIRONMENT", MiscKind::IblBackground},
    {"RAPIDRTRENDERSETTINGS", MiscKind::RapidRtRenderSettings},
    {"RENDERENTRY", MiscKind::RenderEntry},
    {"RENDERENVIRONMENT", MiscKind::RenderEnvironment},
    {"RENDERGLOBAL", MiscKind::RenderGlobal},
    {"RENDERSETTINGS", MiscKind::RenderSettings},
    {"SECTIONVIEWSTYLE", MiscKind::SectionViewStyle},
    {"SECTION_MANAGER", MiscKind::SectionManager},
    {"SECTION_SETTINGS", MiscKind::SectionSettings},
    {"SKYLIGHT_BACKGROUND", MiscKind::SkylightBackground},
    {"SOLID_BACKGROUND", MiscKind::SolidBackground},
    {"SPATIAL_INDEX", MiscKind::SpatialIndex},
    {"SUN", MiscKind::Sun},
    {"SUNSTUDY", MiscKind::SunStudy},
    {"TVDEVICEPROPERTIES", MiscKind::TvDeviceProperties},
    {"VBA_PROJECT", MiscKind::VbaProject},
});
static_assert(kMiscClassNames.size() == 63);
static_assert(std::is_sorted(kMiscClassNames.begin(), kMiscClassNames.end(),
                             [](const MiscClassName& a, const MiscClassName& b) { return a.name < b.name; }));
// read_misc_class_object upper-cases names of up to 32 bytes on the stack.
static_assert(std::all_of(kMiscClassNames.begin(), kMiscClassNames.end(),
                          [](const MiscClassName& n) { return n.name.size() <= 32; }));

std::optional<MiscKind> misc_kind_of(std::string_view upper) {
  // Every accepted name has 3 or 8 to 29 characters.
  if (upper.size() != 3 && (upper.size() < 8 || upper.size() > 29)) return std::nullopt;
  const auto found =
      std::lower_bound(kMiscClassNames.begin(), kMiscClassNames.end(), upper,
                       [](const MiscClassName& entry, std::string_view key) { return entry.name < key; });
  if (found == kMiscClassNames.end() || found->name != upper) return std::nullopt;
  return found->kind;
}

// The project's bytes go to the compound-file reader, which never fails; nothing in them is run.
// The byte count is held to the bytes left in the record's data part, so a project of any size is
// kept whole and a damaged count copies nothing that is not there.
VbaProject read_vba_project_record(ClassFields& f) {
  const int32_t stored = f.bl();
  const uint64_t wanted = stored > 0 ? static_cast<uint64_t>(stored) : 0;
  const uint64_t available = f.reserve_bound(std::numeric_limits<uint32_t>::max(), kDataStream, 8);
  const std::vector<uint8_t> bytes =
      read_byte_vec(f.record(), static_cast<std::size_t>(std::min(wanted, available)));
  VbaProject project;
  project.project = CompoundFile::parse(bytes);
  return project;
}

// The document options hold a byte count (BS) and that many bytes of named settings. The count is
// held to the bytes left in the record's data part, so a damaged count copies nothing that is not
// there.
CsacDocumentOptions read_document_options(ClassFields& f) {
  CsacDocumentOptions options;
  options.settings_size = static_cast<uint16_t>(f.bs());
  const uint64_t available = f.reserve_bound(std::numeric_limits<uint32_t>::max(), kDataStream, 8);
  options.settings = read_byte_vec(
      f.record(), static_cast<std::size_t>(std::min<uint64_t>(options.settings_size, available)));
  return options;
}

template <class Marker>
Marker read_marker_record(ClassFields& f) {
  Marker marker;
  marker.class_version = f.bs();
  return marker;
}

MiscObjectKinds read_misc_kind(MiscKind kind, ClassFields& f) {
  switch (kind) {
    case MiscKind::AcmeCommandHistory:
      return read_marker_record<AcmeCommandHistory>(f);
    case MiscKind::AcmeScope:
      return read_marker_record<AcmeScope>(f);
    case MiscKind::AcmeStateMgr:
      return read_marker_record<AcmeStateMgr>(f);
    case MiscKind::CsacDocumentOptions:
      return read_document_options(f);
    case MiscKind::VbaProject:
      return read_vba_project_record(f);
    case MiscKind::RenderSettings:
    case MiscKind::MentalRayRenderSettings:
    case MiscKind::RapidRtRenderSettings:
    case MiscKind::RenderEntry:
    case MiscKind::RenderEnvironment:
    case MiscKind::RenderGlobal:
    case MiscKind::GradientBackground:
    case MiscKind::GroundPlaneBackground:
    case MiscKind::IblBackground:
    case MiscKind::ImageBackground:
    case MiscKind::SkylightBackground:
    case MiscKind::SolidBackground:
      return read_render_family(kind, f);
    case MiscKind::Sun:
    case MiscKind::SunStudy:
    case MiscKind::LightList:
    case MiscKind::MotionPath:
    case MiscKind::CurvePath:
    case MiscKind::PointPath:
    case MiscKind::PointCloudDef:
    case MiscKind::PointCloudDefEx:
    case MiscKind::PointCloudDefReactor:
    case MiscKind::PointCloudDefReactorEx:
    case MiscKind::PointCloudColorMap:
      return read_sun_path_cloud_family(kind, f);
    case MiscKind::SectionViewStyle:
    case MiscKind::DetailViewStyle:
    case MiscKind::SectionManager:
    case MiscKind::SectionSettings:
      return read_section_family(kind, f);
    case MiscKind::ViewRepSourceMgr:
    case MiscKind::ViewRepStandard:
    case MiscKind::ViewRepOrientationDef:
    case MiscKind::ViewRepOrientation:
    case MiscKind::ViewRepSectionDefinition:
    case MiscKind::ModelSpaceViewSelSet:
    case MiscKind::ViewRep:
    case MiscKind::ViewRepModelSpaceSource:
      return read_view_rep_family(kind, f);
    case MiscKind::SpatialIndex:
    case MiscKind::PartialViewingIndex:
    case MiscKind::LayerFilter:
    case MiscKind::DataTable:
    case MiscKind::DataLink:
    case MiscKind::TvDeviceProperties:
    case MiscKind::CoordinationModelDefinition:
    case MiscKind::GeoMapImage:
    case MiscKind::ContextDataManager:
    case MiscKind::PersSubentManager:
      return read_data_index_family(kind, f);
  }
  return read_marker_record<AcmeScope>(f);  // not reached: the switch names every kind
}

}  // namespace

std::optional<MiscObjectRecord> read_misc_class_object(ObjectRecordReader& record,
                                                       std::string_view class_name,
                                                       DwgFormatClass format_class, DwgVersion version) {
  // ASCII names, which every accepted name is, are upper-cased in place on the stack; any other
  // name takes the full Unicode mapping (a long s, for one, becomes S).
  std::array<char, 32> ascii{};
  // No character upper-cases to fewer than half its bytes, and no accepted name is longer than the
  // buffer: a name more than twice as long cannot be one, and is not upper-cased for every record.
  if (class_name.size() > 2 * ascii.size()) return std::nullopt;
  std::string other;
  std::string_view upper;
  const bool plain = class_name.size() <= ascii.size() &&
                     std::all_of(class_name.begin(), class_name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (plain) {
    for (std::size_t i = 0; i < class_name.size(); ++i) {
      const char c = class_name[i];
      ascii[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    upper = std::string_view(ascii.data(), class_name.size());
  } else {
    other = unicode_upper(class_name);
    upper = other;
  }
  const std::optional<MiscKind> kind = misc_kind_of(upper);
  if (!kind) return std::nullopt;
  if (*kind == MiscKind::VbaProject && format_class == DwgFormatClass::R13R14) return std::nullopt;
  ClassFields fields(record, version, format_class);
  MiscObjectRecord out{read_misc_kind(*kind, fields)};
  return out;
}

}  // namespace korvidan::dwg_class
