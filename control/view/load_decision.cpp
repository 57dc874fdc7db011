/*
 * Holds the rules for loading a drawing in a separate parser process or directly in the host, the
 * progress figures shown meanwhile, and the parser's command line. The functions keep no state and
 * work from their arguments alone.
 */
#include "control/view/load_decision.h"

#include <algorithm>
#include <cmath>

#include "control/view/load_texts.h"

namespace orvane::control {
namespace {

constexpr std::wstring_view kImageExtensions[] = {L"bmp",  L"gif", L"jpg", L"jpeg", L"jpe",
                                                  L"jfif", L"png", L"tif", L"tiff", L"psd"};

}  // namespace

bool ChooseIsolatedLoad(const IsolatedLoadInputs& in) {
  if (!in.attributes_readable) return true;
  if (in.always_use_parser_process) return true;
  // A dot in a folder name does no harm: "a.bmp\plan" gives "bmp\plan", which matches no
  // extension.
  const size_t dot = in.path.rfind(L'.');
  if (dot != std::wstring_view::npos) {
    const std::wstring extension = ToLowerCase(in.path.substr(dot + 1));
    for (std::wstring_view image : kImageExtensions) {
      if (extension == image) return true;
    }
  }
  if (!in.host_executable.empty()) {
    const size_t separator = in.host_executable.find_last_of(L"\\/");
    const std::wstring_view name =
        separator == std::wstring_view::npos ? in.host_executable : in.host_executable.substr(separator + 1);
    if (ToLowerCase(name) == L"excel.exe") return true;
  }
  if (in.size > kDirectLoadSizeLimit) return true;
  // An unknown amount of address space counts as too little, as does exactly the limit.
  return !in.available_virtual_bytes || *in.available_virtual_bytes <= kDirectLoadAddressSpace;
}

uint64_t ExpectedLoadDurationMs(uint64_t size) {
  // Rounds up to whole mebibytes: 7000000 bytes count as 7 and give 13400 ms; up to 5 MiB the
  // 12000 ms floor applies.
  const uint64_t mebibytes = size / 1048576 + (size % 1048576 != 0 ? 1 : 0);
  return std::max<uint64_t>(mebibytes * 1200 + 5000, 12000);
}

int32_t EstimatedDirectPercent(uint64_t elapsed_ms, uint64_t expected_ms) {
  // Also keeps a zero `expected_ms` away from the division below.
  if (expected_ms <= elapsed_ms) return 99;
  const double x = static_cast<double>(elapsed_ms) / static_cast<double>(expected_ms);
  if (x <= 0) return 0;
  // The exponent lifts the early values: half the expected time shows 54, not 50. The estimate
  // stops at 99.
  return std::min(static_cast<int32_t>(std::pow(x, 0.9) * 100 + 0.5), 99);
}

int32_t ParserOverlayPercent(int32_t parser_percent) {
  // Maps the parser's 0 to 100 onto 5 to 80: 50 gives 40, and 7 or less gives 5.
  const int32_t overlay = std::min(parser_percent * 80 / 100, 80);
  return overlay < 6 ? 5 : overlay;
}

std::wstring QuoteCommandLineArgument(std::wstring_view argument) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Backslashes are special only before a quote, where they are doubled and one more escapes
      // the quote: a\"b becomes "a\\\"b".
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');  // before the closing quote
  quoted.push_back(L'"');
  return quoted;
}

std::wstring ParserCommandLine(std::wstring_view parser, std::wstring_view input, std::wstring_view snapshot,
                               std::wstring_view progress) {
  // The program name is quoted without escaping, since Windows argument parsing takes backslashes
  // in the first token literally.
  std::wstring line = L"\"";
  line += parser;
  line += L"\" --input ";
  line += QuoteCommandLineArgument(input);
  line += L" --snapshot ";
  line += QuoteCommandLineArgument(snapshot);
  line += L" --progress ";
  line += QuoteCommandLineArgument(progress);
  return line;
}

}  // namespace orvane::control
