#pragma once

// `InternalFailure`, the exception of a broken internal invariant (never of bad input), and
// `check_internal`, the test of checked accessors that throws it.

#include <stdexcept>
#include <string>

namespace korvidan {

// The library's one exception type: an unexpected internal failure ("cannot happen"), thrown only
// by checked accessors. It is caught at the named borders (per DWG record, per pool job, the C call
// interface, every COM method, window procedure and thread entry); bad input is never reported this
// way.
class InternalFailure : public std::logic_error {
 public:
  explicit InternalFailure(const std::string& what) : std::logic_error(what) {}
};

// Throws InternalFailure with `what` when `condition` is false.
inline void check_internal(bool condition, const char* what) {
  if (!condition) throw InternalFailure(what);
}

}  // namespace korvidan
