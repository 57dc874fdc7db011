// The entity records kept as one extended record: the choice of a reader by the record name, the
// common groups they share, the parameter and grip entities, and the small records (camera, remote
// text, OLE frame, coordination model, layout print configuration, format, sequence control).
#include <array>
#include <string>
#include <vector>

#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/io/dxf/reader/section_reader/extended_readers.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {

// The fallback step of read_extended_groups: it sees only the pairs that a record's own callback
// has refused. Layer, colour and line weight are settled here and every other code goes on to the
// common code. A callback that returns true for 8, 62 or 370 therefore keeps that value out of the
// common data.
Result<void> apply_basic_entity_code(DxfCodeReader& reader, const CodePair& pair, EntityCommon& common) {
  switch (pair.code) {
    case 8:
      common.layer = reader.name(pair.value);
      return {};
    case 62:
      if (const std::optional<int16_t> v = pair.int16_value()) common.color = EntityColor::from_aci(*v);
      return {};
    case 370:
      if (const std::optional<int16_t> v = pair.int16_value()) common.line_weight = line_weight_of(*v);
      return {};
    default: {
      // Only an error ends the record. Whether the common code knew the group is not looked at, so
      // a group that nobody takes is passed over silently and the loop goes on with the next pair.
      Result<bool> taken = apply_common_entity_code(reader, pair, common);
      if (!taken) return std::unexpected(std::move(taken.error()));
      return {};
    }
  }
}

namespace {

// Chooses the branch of the switch in read_extended_entity. Several record names may share one
// value; where the reader still has to tell them apart, the name is used again: as an argument for
// SequenceControl, and through extended_entity_kind for ParameterOrGrip.
enum class ExtendedReader : uint8_t {
  SequenceControl,
  RText,
  Camera,
  Format,
  OleFrame,
  CoordinationModel,
  LayoutPrintConfig,
  SectionObject,
  PointCloud,
  PointCloudEx,
  ArcAlignedText,
  PositionMarker,
  ProxyEntity,
  AngularConstraint,
  ParameterOrGrip,
};

// One row of the dispatch table. The name is compared exactly with the upper-cased record name, so
// a row with a lower-case letter would never match.
struct NamedExtendedReader {
  std::string_view name;  // upper case
  ExtendedReader reader;
};

// Searched from the top, and the first equal name wins. A name added with ParameterOrGrip must
// also be one for which extended_entity_kind gives a kind, because read_extended_entity
// dereferences that result without testing it.
constexpr std::array kExtendedReaders = {
    NamedExtendedReader{"LOAD", ExtendedReader::SequenceControl},
    NamedExtendedReader{"JUMP", ExtendedReader::SequenceControl},
    NamedExtendedReader{"REPEAT", ExtendedReader::SequenceControl},
    NamedExtendedReader{"ENDREP", ExtendedReader::SequenceControl},
    NamedExtendedReader{"RTEXT", ExtendedReader::RText},
    NamedExtendedReader{"CAMERA", ExtendedReader::Camera},
    NamedExtendedReader{"FORMAT", ExtendedReader::Format},
    NamedExtendedReader{"OLEFRAME", ExtendedReader::OleFrame},
    NamedExtendedReader{"NAVISWORKSMODEL", ExtendedReader::CoordinationModel},
    NamedExtendedReader{"COORDINATION_MODEL", ExtendedReader::CoordinationModel},
    NamedExtendedReader{"LAYOUTPRINTCONFIG", ExtendedReader::LayoutPrintConfig},
    NamedExtendedReader{"SECTIONOBJECT", ExtendedReader::SectionObject},
    NamedExtendedReader{"POINTCLOUD", ExtendedReader::PointCloud},
    NamedExtendedReader{"ACDBPOINTCLOUD", ExtendedReader::PointCloud},
    NamedExtendedReader{"POINTCLOUDEX", ExtendedReader::PointCloudEx},
    NamedExtendedReader{"ACDBPOINTCLOUDEX", ExtendedReader::PointCloudEx},
    NamedExtendedReader{"ARCALIGNEDTEXT", ExtendedReader::ArcAlignedText},
    NamedExtendedReader{"POSITIONMARKER", ExtendedReader::PositionMarker},
    NamedExtendedReader{"GEOPOSITIONMARKER", ExtendedReader::PositionMarker},
    NamedExtendedReader{"ACAD_PROXY_ENTITY", ExtendedReader::ProxyEntity},
    NamedExtendedReader{"BLOCKANGULARCONSTRAINTPARAMETERENTITY", ExtendedReader::AngularConstraint},
    NamedExtendedReader{"ALIGNMENTPARAMETERENTITY", ExtendedReader::ParameterOrGrip},
    NamedExtendedReader{"BASEPOINTPARAMETERENTITY", ExtendedReader::ParameterOrGrip},
    NamedExtendedReader{"FLIPPARAMETERENTITY", ExtendedReader::ParameterOrGrip},
    NamedExtendedReader{"LINEARPARAMETERENTITY", ExtendedReader::ParameterOrGrip},
    NamedExtendedReader{"POINTPARAMETERENTITY", ExtendedReader::ParameterOrGrip},
    NamedExtendedReader{"ROTATIONPARAMETERENTITY", ExtendedReader::ParameterOrGrip},
    NamedExtendedReader{"VISIBILITYPARAMETERENTITY", ExtendedReader::ParameterOrGrip},
    NamedExtendedReader{"XYPARAMETERENTITY", ExtendedReader::ParameterOrGrip},
    NamedExtendedReader{"FLIPGRIPENTITY", ExtendedReader::ParameterOrGrip},
    NamedExtendedReader{"LINEARGRIPENTITY", ExtendedReader::ParameterOrGrip},
    NamedExtendedReader{"POLARGRIPENTITY", ExtendedReader::ParameterOrGrip},
    NamedExtendedReader{"ROTATIONGRIPENTITY", ExtendedReader::ParameterOrGrip},
    NamedExtendedReader{"VISIBILITYGRIPENTITY", ExtendedReader::ParameterOrGrip},
    NamedExtendedReader{"XYGRIPENTITY", ExtendedReader::ParameterOrGrip},
};

// The dynamic-block parameter and grip entities carry nothing but their common data.
Result<ExtendedEntity> read_parameter_or_grip(DxfCodeReader& reader, ExtendedEntityKind kind) {
  ExtendedEntity entity;
  entity.kind = kind;
  // The callback claims only the subclass markers, which keeps them away from the common code.
  // Every other pair falls through to apply_basic_entity_code and fills `entity.common`.
  Result<RecordEnd> read =
      read_extended_groups(reader, entity.common, [](const CodePair& pair) { return pair.code == 100; });
  if (!read) return std::unexpected(std::move(read.error()));
  return entity;
}

}  // namespace

// Looks the upper-cased name up in kExtendedReaders and hands the record to the reader of the
// matching row, which consumes it up to the next group 0. An error of that reader is returned as
// it is; it never turns into the empty optional, which stands only for an unlisted name.
Result<std::optional<ExtendedEntity>> read_extended_entity(DxfCodeReader& reader, std::string_view name) {
  // The upper-cased copy serves the lookup and the kind; `name` itself stays as it was read and is
  // passed on in that form to read_sequence_control.
  std::string upper(name);
  for (char& c : upper) c = ascii_upper(c);
  const NamedExtendedReader* found = nullptr;
  for (const NamedExtendedReader& entry : kExtendedReaders) {
    if (entry.name == upper) {
      found = &entry;
      break;
    }
  }
  // Nothing has been taken from `reader` yet, so the caller can still give the same record to
  // another reader.
  if (found == nullptr) return std::optional<ExtendedEntity>();
  // The lambda is called on the spot, so that each case can simply return its reader's result
  // while the error check and the wrapping in an optional are written once below.
  Result<ExtendedEntity> entity = [&]() -> Result<ExtendedEntity> {
    switch (found->reader) {
      case ExtendedReader::SequenceControl:
        return read_sequence_control(reader, name);
      case ExtendedReader::RText:
        return read_rtext(reader);
      case ExtendedReader::Camera:
        return read_camera(reader);
      case ExtendedReader::Format:
        return read_format_record(reader);
      case ExtendedReader::OleFrame:
        return read_ole_frame_record(reader);
      case ExtendedReader::CoordinationModel:
        return read_coordination_model(reader);
      case ExtendedReader::LayoutPrintConfig:
        return read_layout_print_config(reader);
      case ExtendedReader::SectionObject:
        return read_section_object(reader);
      case ExtendedReader::PointCloud:
        return read_point_cloud(reader);
      case ExtendedReader::PointCloudEx:
        return read_point_cloud_ex(reader);
      case ExtendedReader::ArcAlignedText:
        return read_arc_aligned_text(reader);
      case ExtendedReader::PositionMarker:
        return read_position_marker(reader);
      case ExtendedReader::ProxyEntity:
        return read_dxf_proxy_entity(reader);
      case ExtendedReader::AngularConstraint:
        return read_angular_constraint_parameter(reader);
      case ExtendedReader::ParameterOrGrip:
        // Leaves the switch for the shared reader below it, the one branch that needs the entity
        // kind worked out from the name.
        break;
    }
    return read_parameter_or_grip(reader, *extended_entity_kind(upper));
  }();
  if (!entity) return std::unexpected(std::move(entity.error()));
  return std::optional<ExtendedEntity>(std::move(*entity));
}

// Takes the view handle from group 340 and leaves everything else, subclass markers included, to
// the common code. If 340 is repeated, the last one counts.
Result<ExtendedEntity> read_camera(DxfCodeReader& reader) {
  ExtendedEntity entity;
  entity.kind = ExtendedEntityKind::Camera;
  CameraData data;
  Result<RecordEnd> read = read_extended_groups(reader, entity.common, [&](const CodePair& pair) {
    if (pair.code != 340) return false;
    data.view_handle = extended_handle(pair);
    return true;
  });
  if (!read) return std::unexpected(std::move(read.error()));
  entity.data = data;
  return entity;
}

// Strings and numbers go straight into the record, while the two points are gathered one component
// at a time, since X, Y and Z arrive as separate pairs. They can be resolved only after the loop,
// when it is known which components came.
Result<ExtendedEntity> read_rtext(DxfCodeReader& reader) {
  ExtendedEntity entity;
  entity.kind = ExtendedEntityKind::RText;
  RTextData data;
  PointAccumulator insertion;
  PointAccumulator normal;
  Result<RecordEnd> read = read_extended_groups(reader, entity.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 1:
        data.contents = pair.value;
        return true;
      case 7:
        data.style_name = pair.value;
        return true;
      case 10:
      case 20:
      case 30:
        pair.point_component(insertion);
        return true;
      case 40:
        data.height = extended_real(pair);
        return true;
      // A file value of 90 is stored as about 1.5708.
      case 50:  // degrees in the file, radians in the record, as TEXT and a DWG read keep it
        data.rotation = extended_real(pair) * kRadiansPerDegree;
        return true;
      case 70:
        data.flags = extended_int16(pair);
        return true;
      case 100:
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      default:
        return false;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // X and Y decide whether the point counts: 10 and 20 without 30 give Z 0, but 10 alone gives the
  // whole fallback. The same holds for the normal, where 210 without 220 yields (0, 0, 1).
  data.insertion_point = extended_point_or(insertion, {0, 0, 0});
  data.normal = extended_point_or(normal, {0, 0, 1});
  // No group taken above supplies this field, so it gets a fixed value.
  data.further_real = 0.0;
  entity.data = std::move(data);
  return entity;
}

// The binary data may be spread over many groups from 310 to 319. All of them go into one buffer,
// in file order, and it is parsed only after the record has ended, since a single group may hold
// just a part of the file.
Result<ExtendedEntity> read_ole_frame_record(DxfCodeReader& reader) {
  ExtendedEntity entity;
  entity.kind = ExtendedEntityKind::OleFrame;
  OleFrameData data;
  std::vector<uint8_t> bytes;
  Result<RecordEnd> read = read_extended_groups(reader, entity.common, [&](const CodePair& pair) {
    if (pair.code >= 310 && pair.code <= 319) {
      hex_text_to_bytes(bytes, pair.value);
      return true;
    }
    switch (pair.code) {
      case 70:
        data.first_number = extended_int16(pair);
        return true;
      case 71:
        data.second_number = extended_int16(pair);
        return true;
      case 90:  // the byte count: the groups that follow are what counts
      case 100:
        return true;
      default:
        return false;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // This also runs when no data group came, and then parses an empty buffer.
  data.file = CompoundFile::parse(bytes);
  entity.data = std::move(data);
  return entity;
}

Result<ExtendedEntity> read_coordination_model(DxfCodeReader& reader) {
  ExtendedEntity entity;
  entity.kind = ExtendedEntityKind::CoordinationModel;
  CoordinationModelData data;
  // Only the first 17 reals have a place; later ones are dropped as they come.
  std::size_t reals = 0;
  Result<RecordEnd> read = read_extended_groups(reader, entity.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 40:
        // The order of these three tests matters, because the counter may move only after the
        // value is placed. Reals 0 to 15 fill the transform, real 16 becomes the unit factor, and
        // the counter then rests at 17, where neither test matches. If it stopped at 16, each
        // later real would overwrite the unit factor. A malformed real is stored as 0 and still
        // uses up its place, so those behind it do not shift.
        if (reals < data.transform.size()) data.transform[reals] = extended_real(pair);
        if (reals == data.transform.size()) data.unit_factor = extended_real(pair);
        if (reals <= data.transform.size()) ++reals;
        return true;
      case 70:
        data.flags = extended_int16(pair);
        return true;
      case 100:
        return true;
      case 340:
        data.definition_handle = extended_handle(pair);
        return true;
      default:
        return false;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  entity.data = data;
  return entity;
}

// Group 93 is the only value kept for this kind; markers are swallowed and the rest goes to the
// common code.
Result<ExtendedEntity> read_layout_print_config(DxfCodeReader& reader) {
  ExtendedEntity entity;
  entity.kind = ExtendedEntityKind::LayoutPrintConfig;
  LayoutPrintConfigData data;
  Result<RecordEnd> read = read_extended_groups(reader, entity.common, [&](const CodePair& pair) {
    if (pair.code == 93) {
      data.second_number = extended_int16(pair);
      return true;
    }
    return pair.code == 100;
  });
  if (!read) return std::unexpected(std::move(read.error()));
  entity.data = data;
  return entity;
}

Result<ExtendedEntity> read_format_record(DxfCodeReader& reader) {
  ExtendedEntity entity;
  entity.kind = ExtendedEntityKind::Format;
  FormatData data;
  // Every group is kept; all but the subclass marker also apply to the common data.
  Result<RecordEnd> read = read_extended_groups(reader, entity.common, [&](const CodePair& pair) {
    // The pair is recorded before the return value lets it through, so a group 8 ends up both in
    // this list and as the entity's layer. Pairs that the record loop takes as proxy graphics do
    // not reach this callback and are not listed.
    data.groups.push_back(TextGroup{pair.code, std::string(pair.value)});
    return pair.code == 100;
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // These three values are not read from any group: they are the same for each record read here,
  // with all 64 bits set in the first.
  data.first_value = ~uint64_t{0};
  data.second_value = 0;
  data.byte_value = 255;
  entity.data = std::move(data);
  return entity;
}

// The four record names share one set of group codes, so the loop gathers all values into locals
// and the name decides afterwards which of them are used. Values that the chosen kind has no place
// for are dropped, such as the text of a REPEAT.
Result<ExtendedEntity> read_sequence_control(DxfCodeReader& reader, std::string_view name) {
  ExtendedEntity entity;
  entity.kind = ExtendedEntityKind::SequenceControl;
  std::string text;
  double first_real = 0.0;
  double second_real = 0.0;
  int16_t first_number = 0;
  int16_t second_number = 0;
  int32_t count = 0;
  Result<RecordEnd> read = read_extended_groups(reader, entity.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 1:
        text = pair.value;
        return true;
      case 40:
        first_real = extended_real(pair);
        return true;
      case 41:
        second_real = extended_real(pair);
        return true;
      case 70:
        first_number = extended_int16(pair);
        return true;
      case 71:
        second_number = extended_int16(pair);
        return true;
      case 90:
        // A negative count becomes 0. Without this, -1 would turn into 65535 in the cast to 16
        // unsigned bits for REPEAT.
        count = std::max(extended_int32(pair), 0);
        return true;
      case 100:
        return true;
      default:
        return false;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // The name comes in the letter case of the file, so it is upper-cased again before the
  // comparisons.
  std::string upper(name);
  for (char& c : upper) c = ascii_upper(c);
  if (upper == "REPEAT") {
    entity.data = SequenceControlData(SequenceRepeat{static_cast<uint16_t>(count)});
  } else if (upper == "ENDREP") {
    entity.data =
        SequenceControlData(SequenceEndRepeat{first_number, second_number, first_real, second_real});
  } else if (upper == "LOAD") {
    entity.data = SequenceControlData(SequenceLoad{std::move(text)});
  } else {
    // Through read_extended_entity only JUMP gets here, but the branch does not test for it: a new
    // name mapped to SequenceControl would become a jump unless it gets a branch of its own.
    entity.data = SequenceControlData(SequenceJump{count});
  }
  return entity;
}

}  // namespace korvidan
