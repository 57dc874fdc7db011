/*
 * Checks the saved state record of the control: a four-byte signature that names the kind,
 * followed by a little-endian body. Each newer ORN kind adds four bytes to the one before, so a
 * single 20-byte body can be decoded as all three, with defaults for what the older kinds lack.
 * Encoding writes the newest kind.
 */
#include "control/state_record.h"

#include <cstring>

#include <gtest/gtest.h>

namespace orvane::control {
namespace state_record_test {

TEST(StateRecord, SignaturesAreToldApartByFourBytes) {
  const struct {
    const char* signature;
    StateStreamKind kind;
    size_t body;
  } rows[] = {
      {"TPF0", StateStreamKind::Tpf0, 0},    {"ORN1", StateStreamKind::Orn1, 12},
      {"ORN2", StateStreamKind::Orn2, 16},   {"ORN3", StateStreamKind::Orn3, 20},
      {"ORN4", StateStreamKind::Unknown, 0}, {"ABCD", StateStreamKind::Unknown, 0},
      {"orn3", StateStreamKind::Unknown, 0},
  };
  for (const auto& row : rows) {
    // Four bytes without a terminator, as they stand in a stream.
    uint8_t signature[4];
    std::memcpy(signature, row.signature, 4);
    EXPECT_EQ(ClassifyStateSignature(signature), row.kind) << row.signature;
    EXPECT_EQ(StateRecordBodySize(row.kind), row.body) << row.signature;
  }
}

TEST(StateRecord, OlderKindsFillTheMissingFieldsWithDefaults) {
  const uint8_t body[20] = {0x05, 0,    0,    0x80, 0x10, 0x27, 0, 0, 0xAC, 0x0D, 0,
                            0,    0x0F, 0x27, 0,    0,    7,    0, 0, 0};  // 0x80000005, 10000, 3500, 9999, 7
  const StateRecord orn1 = DecodeStateRecordBody(StateStreamKind::Orn1, body);
  EXPECT_EQ(orn1.background_color, 0x80000005u);
  EXPECT_EQ(orn1.extent_width, 10000);
  EXPECT_EQ(orn1.extent_height, 3500);
  // Orn1 ends after 12 bytes, so the 9999 at offset 12 is ignored and the default applies.
  EXPECT_EQ(orn1.progress_delay_seconds, 5);
  EXPECT_FALSE(orn1.always_use_parser_process);
  const StateRecord orn2 = DecodeStateRecordBody(StateStreamKind::Orn2, body);
  EXPECT_EQ(orn2.progress_delay_seconds, 3600) << "9999 is clamped";
  EXPECT_FALSE(orn2.always_use_parser_process);
  const StateRecord orn3 = DecodeStateRecordBody(StateStreamKind::Orn3, body);
  EXPECT_TRUE(orn3.always_use_parser_process) << "any non-zero flag is true";

  const auto saved = EncodeStateRecord(orn3);
  EXPECT_EQ(std::memcmp(saved.data(), "ORN3", 4), 0);
  // The body starts after the signature, so the delay at body offset 12 lands at 16 and the flag
  // at 20. The 12 bytes before the delay come back unchanged; 3600 is 0x0E10, hence 0x10 and then
  // 0x0E.
  EXPECT_EQ(std::memcmp(saved.data() + 4, body, 12), 0);
  EXPECT_EQ(saved[16], 0x10);
  EXPECT_EQ(saved[17], 0x0E) << "3600 little-endian";
  EXPECT_EQ(saved[20], 1) << "the flag is written as 1";
  EXPECT_EQ(ClampProgressDelaySeconds(-1), 0);
}

}  // namespace
}  // namespace orvane::control
