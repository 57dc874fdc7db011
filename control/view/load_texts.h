#pragma once

// The user-facing text of a failed load: a fixed heading, one message chosen by keywords of the
// internal (English) error text, and the internal text as detail.

#include <string>
#include <string_view>

namespace orvane::control {

// A copy with A-Z lower-cased; every other unit unchanged.
std::wstring ToLowerCase(std::wstring_view text);

// The message of the first keyword row that the lower-cased `key` contains.
std::wstring_view LoadErrorMessage(std::wstring_view key);

// "无法打开文件", CR LF, the message, and, when the detail is not empty, CR LF CR LF "详细信息：" and the
// detail: the text without carriage returns and line feeds, cut to 240 units.
std::wstring ComposeLoadError(std::wstring_view text);

}  // namespace orvane::control
