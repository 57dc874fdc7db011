#include "control/view/progress_file.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::control {
namespace {

bool IsBlank(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal integer as the C library's %d reads it: blanks, an optional sign, digits. None without
// a digit; a value beyond 64 bits is held at the nearest end of them (it fits no field either way).
std::optional<int64_t> ReadInteger(std::string_view text, size_t* end = nullptr) {
  size_t i = 0;
  while (i < text.size() && IsBlank(static_cast<uint8_t>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t first = i;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value > (INT64_MAX - (text[i] - '0')) / 10 ? INT64_MAX : value * 10 + (text[i] - '0');
  }
  if (i == first) return std::nullopt;
  if (end != nullptr) *end = i;
  return negative ? -value : value;
}

// The line starting at `pos` without its line feed (and a carriage return before it); `pos` moves
// past the line feed. None while the line feed has not arrived: the parser writes an update in
// pieces, and a line without its end may be cut anywhere ("done 2" of "done 20").
std::optional<std::string_view> NextLine(std::string_view text, size_t& pos) {
  const size_t end = pos < text.size() ? text.find('\n', pos) : std::string_view::npos;
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(pos, end - pos);
  pos = end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

void ParseParserProgress(std::span<const uint8_t> bytes, ParserProgress& state, bool want_message) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t pos = 0;
  const std::optional<int64_t> percent = ReadInteger(text, &pos);
  // Each line counts once its line feed is there: the percent with the rest of the first line.
  if (!percent || !NextLine(text, pos)) return;
  if (*percent >= 0 && *percent <= 100) state.percent = static_cast<int32_t>(*percent);
  const std::optional<std::string_view> message = NextLine(text, pos);
  if (!message) return;
  if (want_message && !message->empty()) {
    state.message.clear();
    for (char c : *message) state.message.push_back(static_cast<wchar_t>(static_cast<uint8_t>(c)));
  }
  const std::optional<std::string_view> status = NextLine(text, pos);
  if (status && status->size() > 4 && status->substr(0, 5) == "done ") {
    if (const std::optional<int64_t> code = ReadInteger(status->substr(5))) {
      // The parser reports an unsigned 32-bit code. One that does not fit is no result, and so a
      // failure: wrapped, "done 4294967296" would read as the success 0.
      state.code = *code >= 0 && *code <= UINT32_MAX ? static_cast<uint32_t>(*code) : kNoResultCode;
      state.finished = true;
    }
  }
}

std::wstring ParserFailureText(uint32_t code, const ParserProgress& last) {
  if (code != kParserCannotRead) {
    return L"Isolated parser exited unexpectedly (code " + std::to_wstring(code) + L")";
  }
  if (last.finished && last.code == kParserCannotRead && !last.message.empty()) return last.message;
  return L"Parse failed";
}

}  // namespace orvane::control
