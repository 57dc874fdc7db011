#pragma once

// The control's VARIANT coercions. Each works on a copy made with VariantCopyInd (so arguments
// passed by reference are read through the reference), converts the copy with VariantChangeType
// (locale 0, no flags), clears it, and returns the caller's fallback when the copy or the
// conversion fails.

#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <string>

namespace orvane::control {

bool VariantToBool(const VARIANT& value, bool fallback);
// A VT_UI4 copy is taken bit for bit, so OLE_COLOR system colours such as 0x80000005 pass unchanged.
int32_t VariantToInt32(const VARIANT& value, int32_t fallback);
double VariantToDouble(const VARIANT& value, double fallback);
// The text up to its first NUL unit; the empty text when the conversion fails.
std::wstring VariantToText(const VARIANT& value);

}  // namespace orvane::control
