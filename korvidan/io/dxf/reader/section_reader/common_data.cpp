#include "korvidan/io/dxf/reader/section_reader/common_data.h"

#include <algorithm>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

namespace {

// Reads the pairs of a 102 brace group until its end, handing each inner pair to `apply`. The
// group ends at a 102 for which `closes` is true (consumed), at a group 0 (given back: a brace
// group never spans records) or at the end of the stream.
template <class Apply, class Closes>
Result<void> read_brace_group(DxfCodeReader& reader, Apply apply, Closes closes) {
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      return {};
    }
    if (pair.code == 102 && closes(pair)) return {};
    apply(pair);
  }
}

}  // namespace

Result<std::vector<Handle>> read_reactor_handles(DxfCodeReader& reader) {
  std::vector<Handle> handles;
  Result<void> done = read_brace_group(
      reader,
      [&](const CodePair& pair) {
        if (pair.code != 330) return;
        if (const std::optional<Handle> h = pair.handle_value()) handles.push_back(*h);
      },
      [](const CodePair&) { return true; });
  if (!done) return std::unexpected(std::move(done.error()));
  return handles;
}

void append_reactors(DxfCodeReader& reader, EntityCommon& common, std::vector<Handle>&& reactors) {
  if (reactors.empty()) return;
  if (ReadWork* work = reader.work()) work->reactor_handles_copied += reactors.size();
  common.edit_extras([&reactors](EntityCommonExtras& extras) {
    if (extras.reactors.empty()) {
      extras.reactors = std::move(reactors);
    } else {
      extras.reactors.insert(extras.reactors.end(), reactors.begin(), reactors.end());
    }
  });
}

Result<std::optional<Handle>> read_xdictionary_handle(DxfCodeReader& reader) {
  std::optional<Handle> handle;
  Result<void> done = read_brace_group(
      reader,
      [&](const CodePair& pair) {
        if (pair.code != 360) return;
        if (const std::optional<Handle> h = pair.handle_value()) handle = *h;
      },
      [](const CodePair&) { return true; });
  if (!done) return std::unexpected(std::move(done.error()));
  return handle;
}

Result<void> skip_application_group(DxfCodeReader& reader) {
  return read_brace_group(
      reader, [](const CodePair&) {},
      [](const CodePair& pair) { return trim_value_text(pair.value) == "}"; });
}

namespace {

// The bytes of an extended-data chunk: the untrimmed text cut into two-character pieces from its
// start (the last may have one); each piece that reads as a hexadecimal number gives one byte: two
// digits, "+" and one digit (that digit's value), or a last digit alone. Other pieces are skipped.
std::vector<uint8_t> chunk_bytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2 + 1);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::string_view piece = text.substr(i, 2);
    const int hi = hex_digit_value(piece[0]);
    if (piece.size() == 1) {
      if (hi >= 0) bytes.push_back(static_cast<uint8_t>(hi));
      continue;
    }
    const int lo = hex_digit_value(piece[1]);
    if (piece[0] == '+' && lo >= 0) {
      bytes.push_back(static_cast<uint8_t>(lo));
    } else if (hi >= 0 && lo >= 0) {
      bytes.push_back(static_cast<uint8_t>((hi << 4) | lo));
    }
  }
  return bytes;
}

bool is_extended_data_code(int32_t code) {
  return (code >= 1000 && code <= 1005) || (code >= 1010 && code <= 1013) || (code >= 1020 && code <= 1023) ||
         (code >= 1030 && code <= 1033) || (code >= 1040 && code <= 1042) || code == 1070 || code == 1071;
}

template <ExtendedDataKind Kind, class Value>
void append_value(ExtendedDataEntry& app, Value&& value) {
  app.values.emplace_back(std::in_place_index<extended_data_index(Kind)>, std::forward<Value>(value));
}

// A point of the extended data whose X group came: complete once its Z group comes, or, for the
// writers that store 2D points, as soon as any other group comes, with z 0.
class PendingPoint {
 public:
  // Feeds an X, Y or Z group of a point.
  void take(const CodePair& pair) {
    if (pair.code >= 1010 && pair.code <= 1013) point_ = PointAccumulator{};  // an X group starts a point
    pair.point_component(point_);
  }
  // True when the point has its X and Y and `code` is none of its Y and Z groups: the point is
  // complete without them.
  bool ended_by(int32_t code) const {
    return point_.has_xy() && point_.point && code != *point_.point + 10 && code != *point_.point + 20;
  }
  // Appends the point when its X and Y came, and starts over.
  void flush(ExtendedDataEntry& app) {
    if (point_.has_xy() && point_.point) {
      const Vector3 p{*point_.x, *point_.y, point_.z.value_or(0.0)};
      switch (*point_.point) {
        case 1010:
          append_value<ExtendedDataKind::Point>(app, p);
          break;
        case 1011:
          append_value<ExtendedDataKind::WorldPosition>(app, p);
          break;
        case 1012:
          append_value<ExtendedDataKind::WorldDisplacement>(app, p);
          break;
        default:
          append_value<ExtendedDataKind::WorldDirection>(app, p);
          break;
      }
    }
    point_ = PointAccumulator{};
  }

 private:
  PointAccumulator point_;
};

}  // namespace

Result<ExtendedDataRun> read_extended_data(DxfCodeReader& reader) {
  ExtendedDataRun run;
  ExtendedDataEntry app;
  bool app_open = false;  // values before the first 1001 belong to no application
  PendingPoint point;
  const auto close = [&] {
    if (app_open) {
      point.flush(app);
      run.applications.push_back(std::move(app));
    }
    app = ExtendedDataEntry{};
    app_open = false;
  };
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (!is_extended_data_code(pair.code)) {
      run.following = pair;
      break;
    }
    if (pair.code == 1001) {
      close();
      app_open = true;
      app.application_name = pair.value;
      continue;
    }
    if (!app_open) continue;
    // A point whose X and Y came is complete at the first group that is none of its own, so a
    // point stored without Z is kept before the value that follows it.
    if (point.ended_by(pair.code)) point.flush(app);
    switch (pair.code) {
      case 1000:
        append_value<ExtendedDataKind::String>(app, std::string(pair.value));
        break;
      case 1002:
        append_value<ExtendedDataKind::ControlString>(app, std::string(pair.value));
        break;
      case 1003:
        append_value<ExtendedDataKind::LayerReference>(app, std::string(pair.value));
        break;
      case 1004:
        append_value<ExtendedDataKind::BinaryChunk>(app, chunk_bytes(pair.value));
        break;
      case 1005:
        if (const std::optional<Handle> h = parse_hex_digits(pair.value)) {
          append_value<ExtendedDataKind::DatabaseHandle>(app, Handle{*h});
        }
        break;
      case 1040:
      case 1041:
      case 1042:
        if (const std::optional<double> v = pair.real_value()) {
          if (pair.code == 1040) append_value<ExtendedDataKind::Real>(app, *v);
          if (pair.code == 1041) append_value<ExtendedDataKind::Distance>(app, *v);
          if (pair.code == 1042) append_value<ExtendedDataKind::ScaleValue>(app, *v);
        }
        break;
      case 1070:
        if (const std::optional<int16_t> v = pair.int16_value())
          append_value<ExtendedDataKind::Integer16>(app, *v);
        break;
      case 1071:
        if (const std::optional<int32_t> v = pair.int32_value())
          append_value<ExtendedDataKind::Integer32>(app, *v);
        break;
      default:
        // Points: an X group starts a point, a Z group completes it.
        point.take(pair);
        if (pair.code >= 1030 && pair.code <= 1033) point.flush(app);
        break;
    }
  }
  close();
  return run;
}

Result<bool> apply_common_entity_code(DxfCodeReader& reader, const CodePair& pair, EntityCommon& common) {
  switch (pair.code) {
    case 5:
      // The first good 5 is the record's handle. A later one is no common group: a record of an
      // unknown kind keeps it with its own groups, and it never moves the record to another handle.
      if (common.handle != 0) return false;
      if (const std::optional<Handle> h = pair.handle_value()) common.handle = *h;
      return true;
    case 6:
      common.linetype = reader.name(pair.value);
      return true;
    case 48:
      if (const std::optional<double> v = pair.real_value()) common.linetype_scale = *v;
      return true;
    case 60:
      if (const std::optional<int16_t> v = pair.int16_value()) common.invisible = *v != 0;
      return true;
    case 67:
      if (pair.int64_value() == 1) common.entity_mode = 1;  // paper space
      return true;
    case 102: {
      const std::string_view marker = trim_value_text(pair.value);
      if (marker == "{ACAD_REACTORS") {
        Result<std::vector<Handle>> reactors = read_reactor_handles(reader);
        if (!reactors) return std::unexpected(std::move(reactors.error()));
        common.set_reactors(std::move(*reactors));
      } else if (marker == "{ACAD_XDICTIONARY") {
        Result<std::optional<Handle>> dictionary = read_xdictionary_handle(reader);
        if (!dictionary) return std::unexpected(std::move(dictionary.error()));
        common.set_xdictionary(*dictionary);
      } else if (marker.starts_with("{")) {
        Result<void> skipped = skip_application_group(reader);
        if (!skipped) return std::unexpected(std::move(skipped.error()));
      }
      return true;
    }
    case 330:
      if (const std::optional<Handle> h = pair.handle_value()) common.owner = *h;
      return true;
    case 347:
      // A material given by handle: the material flags of a DWG record say so with 3.
      if (const std::optional<Handle> h = pair.handle_value()) {
        common.set_material(*h);
        common.material_flags = 3;
      }
      return true;
    case 348: {
      const std::optional<Handle> h = pair.handle_value();
      if (!h) return true;
      if (!common.full_visual_style()) {
        common.set_full_visual_style(*h);
      } else if (!common.face_visual_style()) {
        common.set_face_visual_style(*h);
      } else if (!common.edge_visual_style()) {
        common.set_edge_visual_style(*h);
      }
      return true;
    }
    case 420:
      if (const std::optional<int32_t> v = pair.int32_value()) {
        const auto bits = static_cast<uint32_t>(*v);
        common.color = EntityColor::from_rgb(static_cast<uint8_t>(bits >> 16),
                                             static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits));
      }
      return true;
    case 430:
      common.set_color_name(std::string(pair.value));
      return true;
    case 440:
      if (const std::optional<int32_t> v = pair.int32_value()) {
        const auto bits = static_cast<uint32_t>(*v);
        // Bit 25 alone among the top seven bits marks a transparency given by alpha.
        common.transparency =
            (bits & 0xFE000000u) == 0x02000000u ? static_cast<uint8_t>(255 - (bits & 0xFF)) : 0;
      }
      return true;
    case 1001: {
      reader.push_back(pair);
      Result<ExtendedDataRun> run = read_extended_data(reader);
      if (!run) return std::unexpected(std::move(run.error()));
      common.set_extended_data(std::move(run->applications));
      if (run->following) reader.push_back(*run->following);
      return true;
    }
    default:
      return false;
  }
}

bool ProxyGraphicsGroups::take(const CodePair& pair) {
  if (pair.code == 100) {
    under_entity_ = pair.value == "AcDbEntity";
    return false;
  }
  if (!under_entity_) return false;
  switch (pair.code) {
    case 92:
    case 160:
      count_ = static_cast<uint64_t>(std::max<int64_t>(pair.int64_value().value_or(0), 0));
      given_ = true;
      return true;
    case 310:
      hex_text_to_bytes(bytes_, pair.value);
      given_ = true;
      return true;
    default:
      return false;
  }
}

void ProxyGraphicsGroups::apply(EntityCommon& common) {
  if (!given_) return;
  if (bytes_.size() > count_) bytes_.resize(static_cast<std::size_t>(count_));
  common.set_graphics_data(std::move(bytes_));
  given_ = false;
}

}  // namespace korvidan
