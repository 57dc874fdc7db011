// ACAD_PROXY_OBJECT: an object of a class the writing program lacked, kept with its class numbers,
// its format, its data bytes and the handles it refers to.
#include <cstdint>
#include <utility>

#include "korvidan/io/dxf/reader/section_reader/extended_objects.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {
namespace {

// The pair's integer when it was read as one that fits 32 bits.
std::optional<int32_t> proxy_int32(const CodePair& pair) {
  return pair.int32_value();
}

// The groups of the proxy's own class and format fields.
bool is_proxy_header_code(int32_t code) {
  switch (code) {
    case 70:
    case 71:
    case 90:
    case 91:
    case 93:
    case 95:
    case 97:
      return true;
    default:
      return false;
  }
}

}  // namespace

Result<ProxyObject> read_id_list_object(DxfCodeReader& reader, uint32_t* data_groups) {
  ProxyObject proxy;
  proxy.code = 499;
  std::vector<uint8_t> bytes;
  uint32_t bit_count = 0;
  int32_t drawing_version = 0;
  int32_t maintenance_version = 0;
  std::string group;  // the open 102 group; empty when none is open
  bool owner_taken = false;
  // After the proxy's own part, writers list the object's data as groups of its own classes; their
  // numbers are no class or format fields of the proxy and must not replace them. Drawings of R13
  // and R14 write the proxy's own part under "AcDbZombieObject".
  bool in_object_data = false;
  uint32_t object_data_groups = 0;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      break;
    }
    const bool outside = group.empty();
    if (pair.code == 100)
      in_object_data = pair.value != "AcDbProxyObject" && pair.value != "AcDbZombieObject";
    if (in_object_data && object_data_groups < UINT32_MAX) ++object_data_groups;
    if (in_object_data && is_proxy_header_code(pair.code)) continue;
    switch (pair.code) {
      case 5:
        if (proxy.handle == 0) proxy.handle = parse_handle_hex(pair.value);
        break;
      case 102:
        group = pair.value == "}" ? std::string() : std::string(pair.value);
        break;
      case 330:
        if (group == "{ACAD_REACTORS") {
          proxy.reactors.push_back(parse_handle_hex(pair.value));
        } else if (outside && !owner_taken) {
          proxy.owner = parse_handle_hex(pair.value);
          owner_taken = true;
        } else if (outside) {
          proxy.references.push_back({parse_handle_hex(pair.value), 3});  // soft pointer
        }
        break;
      case 340:
        if (outside) proxy.references.push_back({parse_handle_hex(pair.value), 4});  // hard pointer
        break;
      case 350:
        if (outside) proxy.references.push_back({parse_handle_hex(pair.value), 1});  // soft owner
        break;
      case 360:
        if (group == "{ACAD_XDICTIONARY") {
          proxy.xdictionary = parse_handle_hex(pair.value);
        } else if (outside) {
          proxy.references.push_back({parse_handle_hex(pair.value), 2});  // hard owner
        }
        break;
      case 310:
        hex_text_to_bytes(bytes, pair.value);
        break;
      case 70: {
        const std::optional<int16_t> flag = pair.int16_value();
        proxy.dxf_data_flag = flag && *flag != 0;
        proxy.flag = proxy.dxf_data_flag;  // the flag a DWG record holds in its place
        break;
      }
      case 71:
        drawing_version = proxy_int32(pair).value_or(0);
        break;
      case 90:
        proxy.class_id = proxy_int32(pair).value_or(499);
        break;
      case 91:
        proxy.application_class_id = proxy_int32(pair).value_or(499);
        break;
      case 93: {
        const std::optional<int32_t> bits = proxy_int32(pair);
        bit_count = bits && *bits > 0 ? static_cast<uint32_t>(*bits) : 0;
        break;
      }
      case 95:
        proxy.drawing_format = proxy_int32(pair).value_or(0);
        break;
      case 97:
        maintenance_version = proxy_int32(pair).value_or(0);
        break;
      default:
        break;
    }
  }
  if (data_groups != nullptr) *data_groups = object_data_groups;
  proxy.data = split_binary_chunks(bytes, bit_count, true);
  // The format is written either whole (95) or as its two halves (71 and 97); make them agree.
  if (drawing_version == 0 && maintenance_version == 0) {
    const auto format = static_cast<uint32_t>(proxy.drawing_format);
    drawing_version = static_cast<int32_t>(format & 0xFFFFu);
    maintenance_version = static_cast<int16_t>(format >> 16);
  } else {
    proxy.drawing_format = static_cast<int32_t>((static_cast<uint32_t>(drawing_version) & 0xFFFFu) +
                                                (static_cast<uint32_t>(maintenance_version) << 16));
  }
  proxy.version = static_cast<uint32_t>(drawing_version);
  proxy.maintenance_version = static_cast<uint32_t>(maintenance_version);
  return proxy;
}

}  // namespace korvidan
