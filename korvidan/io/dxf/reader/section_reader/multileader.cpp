// MULTILEADER (and MLEADER) records: the style overrides, block attribute values and arrowhead
// overrides around the context block, which read_mleader_context_data reads.
#include <algorithm>

#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/io/dxf/reader/section_reader/mleader_context.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/text_trim.h"

namespace korvidan {

using entity_groups::read_entity_groups;
using entity_groups::take_style_group;

namespace {

// An application group of a multileader after its 102 "{NAME" group: reactors and the extension
// dictionary are kept. It ends at its closing 102 "}"; a group that is never closed ends at the next
// group 0, which is given back, so it never swallows the records that follow.
Result<void> read_multileader_application_group(DxfCodeReader& reader, std::string_view name,
                                                EntityCommon& common) {
  // Handles are gathered here and handed over after the loop, so a group cut short by a group 0 or
  // the end of the stream still keeps its reactors. A read error returns before that.
  std::vector<Handle> reactors;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      break;
    }
    if (pair.code == 102 && trim_whitespace(pair.value) == "}") break;
    const std::optional<Handle> h = parse_hex_digits(trim_whitespace(pair.value));
    // The name is compared with its opening brace, as the 102 group gives it. Groups under any
    // other name are read up to the closing brace and dropped, so their 330 or 360 handles never
    // reach the switch in read_multileader.
    if (name == "{ACAD_REACTORS" && pair.code == 330 && h) reactors.push_back(*h);
    if (name == "{ACAD_XDICTIONARY" && pair.code == 360 && h) common.set_xdictionary(*h);
  }
  append_reactors(reader, common, std::move(reactors));
  return {};
}

}  // namespace

Result<MultiLeader> read_multileader(DxfCodeReader& reader) {
  MultiLeader leader;
  std::string subclass;
  // The block attribute being read: a 330 group opens it, 177 and 44 fill it, and 302 gives its
  // text and closes it.
  std::optional<MultiLeaderBlockAttribute> pending;
  PointAccumulator scale;
  Result<void> read = read_entity_groups(reader, leader.common, [&](const CodePair& pair) -> Result<bool> {
    // The value is tried as each type up front. A case acts only on a result that is there, so an
    // unreadable value leaves the field as it was.
    const std::optional<int16_t> small = pair.int16_value();
    const std::optional<int32_t> number = pair.int32_value();
    const std::optional<bool> flag = pair.boolean_value();
    switch (pair.code) {
      case 10:
      case 20:
      case 30:
        pair.point_component(scale);
        return true;
      case 41:
        set_real(pair, leader.dogleg_length);
        return true;
      case 42:
        set_real(pair, leader.arrow_size);
        return true;
      case 43:
        set_real(pair, leader.block_content_rotation);
        return true;
      case 45:
        set_real(pair, leader.scale);
        return true;
      case 44:
        // Code 44 has two meanings: the width of the open attribute or, when none is open, the
        // width of the multileader itself. It therefore depends on 302 having reset pending.
        set_real(pair, pending ? pending->width : leader.attribute_width);
        return true;
      case 90:
        if (number) leader.property_override_flags = static_cast<uint32_t>(*number);
        return true;
      case 91:
        // The packed value uses the top bit, so colours with a method arrive as negative numbers:
        // 0xC2FF0000, an RGB colour, reads as -1023475712.
        if (number) leader.leader_line_color = packed_mleader_color(*number);
        return true;
      case 93:
        if (number) leader.block_content_color = packed_mleader_color(*number);
        return true;
      case 92:
        if (number) leader.text_color = packed_mleader_color(*number);
        return true;
      case 94:
        // A 94 group opens an arrowhead override with handle 0, which the next 345 group fills in.
        // The last member is true just for the number 0.
        if (number) leader.arrowheads.push_back(MultiLeaderArrowhead{*number, 0, *number == 0});
        return true;
      case 95:
        if (number) {
          // Only the low 16 bits count, and values above 10 become 2: 65539 gives 3, while 11 and
          // -1 (65535 after the mask) give 2.
          const auto low = static_cast<uint16_t>(static_cast<uint32_t>(*number) & 0xFFFF);
          leader.text_right_attachment = low < 11 ? low : 2;
        }
        return true;
      case 100:
        // Remembered because the meaning of a 330 group depends on the subclass it stands in.
        subclass = std::string(pair.value);
        return true;
      case 102: {
        const std::string_view name = trim_whitespace(pair.value);
        // Only a name with an opening brace starts an application group; a stray closing brace or
        // an empty value is skipped.
        if (name.empty() || name.front() != '{') return true;
        Result<void> group = read_multileader_application_group(reader, name, leader.common);
        if (!group) return std::unexpected(std::move(group.error()));
        return true;
      }
      case 170:
        if (small) leader.leader_type = static_cast<uint16_t>(*small == 0 || *small == 2 ? *small : 1);
        return true;
      case 171:
        if (small) leader.leader_line_weight = line_weight_of(*small);
        return true;
      case 172:
        if (small) leader.content_type = static_cast<uint16_t>(*small == 1 || *small == 2 ? *small : 0);
        return true;
      case 173:
      case 272:
      case 273:
        if (small) {
          // The three attachments share one range: 0 to 10 is kept and anything else becomes 2.
          const auto value = static_cast<uint16_t>(*small >= 0 && *small <= 10 ? *small : 2);
          (pair.code == 173   ? leader.text_left_attachment
           : pair.code == 272 ? leader.text_bottom_attachment
                              : leader.text_top_attachment) = value;
        }
        return true;
      case 174:
        if (small) leader.text_angle_type = static_cast<uint16_t>(*small == 0 || *small == 2 ? *small : 1);
        return true;
      case 175:
        if (small)
          leader.text_alignment_type = static_cast<uint16_t>(*small == 1 || *small == 2 ? *small : 0);
        return true;
      case 176:
        if (small) leader.block_connection_type = *small == 1 ? 1 : 0;
        return true;
      case 177:
        // Outside an attribute the group is reported as not taken, as is a 302 below.
        if (!pending) return false;
        if (small) pending->index = *small;
        return true;
      case 178:
        if (small) leader.text_align_in_ipe = static_cast<uint16_t>(*small);
        return true;
      case 270:
        if (small) leader.version = static_cast<uint16_t>(*small);
        return true;
      case 179:
        if (small)
          leader.text_attachment_point = static_cast<uint16_t>(*small == 1 || *small == 3 ? *small : 2);
        return true;
      case 271:
        if (small) leader.text_attachment_direction = *small == 1 ? 1 : 0;
        return true;
      case 290:
      case 291:
      case 292:
      case 293:
      case 294:
      case 295:
        if (flag) {
          // The array must stay in code order, since the code less 290 is the index: 293 gives 3,
          // enable_annotation_scale.
          bool* const flags[] = {&leader.enable_landing,          &leader.enable_dogleg,
                                 &leader.enable_frame_text,       &leader.enable_annotation_scale,
                                 &leader.text_direction_negative, &leader.extend_leader_to_text};
          *flags[pair.code - 290] = *flag;
        }
        return true;
      case 300: {
        if (!pair.value.starts_with("CONTEXT_DATA")) return false;
        // This consumes everything up to the closing 301, so the codes inside the context are not
        // mistaken for the multileader's own.
        Result<void> context = read_mleader_context_data(reader, leader.context);
        if (!context) return std::unexpected(std::move(context.error()));
        return true;
      }
      case 302:
        if (!pending) return false;
        pending->text = std::string(pair.value);
        leader.block_attributes.push_back(std::move(*pending));
        pending.reset();
        return true;
      case 330:
        // Before the AcDbMLeader subclass marker a 330 is not an attribute and is left untaken.
        if (subclass != "AcDbMLeader") return false;
        // An attribute that never got its 302 group is kept, with whatever it has, when the next
        // one opens.
        if (pending) leader.block_attributes.push_back(std::move(*pending));
        pending.emplace();
        // An unreadable handle becomes 0, so the attribute still opens and its 177, 44 and 302
        // groups have a place to go.
        pending->attribute_definition_handle = parse_hex_digits(trim_whitespace(pair.value)).value_or(0);
        return true;
      case 340:
      case 341:
      case 343:
      case 344:
        if (const std::optional<Handle> h = parse_hex_digits(pair.value)) {
          (pair.code == 340   ? leader.leader_style_handle
           : pair.code == 341 ? leader.line_type_handle
           : pair.code == 343 ? leader.text_style_handle
                              : leader.block_content_handle) = *h;
        }
        return true;
      case 342:
        // Unlike the handles above, a 0 here is ignored and leaves arrowhead_handle unchanged.
        if (const std::optional<Handle> h = parse_hex_digits(pair.value); h && *h != 0) {
          leader.arrowhead_handle = *h;
        }
        return true;
      case 345:
        if (const std::optional<Handle> h = parse_hex_digits(trim_whitespace(pair.value));
            h && !leader.arrowheads.empty()) {
          leader.arrowheads.back().arrowhead_handle = *h;
        }
        return true;
      default:
        return take_style_group(reader, pair, leader.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  take_point(scale, leader.block_content_scale);
  // The last attribute may also lack its 302 group, and no further 330 comes to store it.
  if (pending) leader.block_attributes.push_back(std::move(*pending));
  return leader;
}

}  // namespace korvidan
