/*
 * Reads loosely typed arguments as plain C++ values by converting a private `ResolvedCopy`, so the
 * caller's VARIANT keeps its type and value and the copy is released on every return path.
 */
#include "control/variant_coercion.h"

#include <cwchar>

namespace orvane::control {
namespace {

// A copy with references resolved that clears itself.
class ResolvedCopy {
 public:
  explicit ResolvedCopy(const VARIANT& value) {
    // VariantCopyInd clears its destination first, so the copy must already be a valid empty
    // VARIANT.
    VariantInit(&copy_);
    ok_ = SUCCEEDED(VariantCopyInd(&copy_, const_cast<VARIANT*>(&value)));
  }
  ~ResolvedCopy() { VariantClear(&copy_); }
  ResolvedCopy(const ResolvedCopy&) = delete;
  ResolvedCopy& operator=(const ResolvedCopy&) = delete;

  bool ok() const { return ok_; }
  VARIANT& get() { return copy_; }
  bool ChangeTo(VARTYPE type) { return ok_ && SUCCEEDED(VariantChangeType(&copy_, &copy_, 0, type)); }

 private:
  VARIANT copy_;
  bool ok_ = false;
};

}  // namespace

bool VariantToBool(const VARIANT& value, bool fallback) {
  ResolvedCopy copy(value);
  if (!copy.ChangeTo(VT_BOOL)) return fallback;
  return copy.get().boolVal != VARIANT_FALSE;
}

int32_t VariantToInt32(const VARIANT& value, int32_t fallback) {
  ResolvedCopy copy(value);
  if (!copy.ok()) return fallback;
  // VariantChangeType would report an overflow for values above 2147483647; the cast turns
  // 0x80000005 into -2147483643 with the same bits.
  if (copy.get().vt == VT_UI4) return static_cast<int32_t>(copy.get().ulVal);
  if (!copy.ChangeTo(VT_I4)) return fallback;
  return copy.get().lVal;
}

double VariantToDouble(const VARIANT& value, double fallback) {
  ResolvedCopy copy(value);
  if (!copy.ChangeTo(VT_R8)) return fallback;
  return copy.get().dblVal;
}

std::wstring VariantToText(const VARIANT& value) {
  ResolvedCopy copy(value);
  // A null BSTR stands for an empty string and must not reach wcslen.
  if (!copy.ChangeTo(VT_BSTR) || copy.get().bstrVal == nullptr) return {};
  return std::wstring(copy.get().bstrVal, wcslen(copy.get().bstrVal));
}

}  // namespace orvane::control
