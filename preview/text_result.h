#pragma once

// A value or a failure message: the form in which the preview pipeline passes failures up to the
// call interface, where they become the last-error text.

#include <expected>
#include <string>

namespace orvane::preview {

template <class T>
using TextResult = std::expected<T, std::string>;

}  // namespace orvane::preview
