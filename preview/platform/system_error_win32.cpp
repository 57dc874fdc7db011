/*
 * Turns an error code into UTF-8 text by asking the system for its message, trimming the end, and
 * falling back to the code in hexadecimal when nothing is left.
 */
#include "preview/platform/system_error.h"

#include <windows.h>

#include <string_view>

#include "preview/utf16.h"

namespace orvane::preview::platform {

std::string describe_win32_error(uint32_t code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (length != 0 && text != nullptr) {
    std::u16string_view units(reinterpret_cast<const char16_t*>(text), length);
    while (!units.empty() && (units.back() == u'\r' || units.back() == u'\n' || units.back() == u' ')) {
      units.remove_suffix(1);
    }
    out = utf8_from_utf16(units);
  }
  if (text != nullptr) LocalFree(text);
  if (out.empty()) {
    // Some codes (WIC's among them under some systems) have no message text.
    char digits[16];
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Takes four bits at a time from the top: 0x80070005 gives 8 at shift 28 and 5 at shift 0.
    for (int i = 0; i < 8; ++i) digits[i] = kHex[(code >> (28 - 4 * i)) & 0xF];
    out = "Error 0x" + std::string(digits, 8);
  }
  return out;
}

}  // namespace orvane::preview::platform
