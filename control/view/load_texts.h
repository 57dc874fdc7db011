#pragma once

// The user-facing text of a failed load: a fixed heading, one message chosen by keywords of the
// internal (English) error text, and the internal text as detail.

#include <string>
#include <string_view>

namespace orvane::control {

// What a failed load ended with. `UnreadableInput`: the parser reported that it could not read the
// input (after the direct load's own read failed, or alone), so the text is the readers' and names
// no fault of the control or the parser. Readers write "Section ... not found", "Invalid file
// format" and the like of a damaged file, so only their own words for a cause (memory, access, the
// drawing's version, an unsupported kind of input) choose a message, and the rest is the
// damaged-file message. `Any`: every keyword counts.
enum class LoadFailure { Any, UnreadableInput };

// A copy with A-Z lower-cased; every other unit unchanged.
std::wstring ToLowerCase(std::wstring_view text);

// The message of the first keyword row that the lower-cased `key` contains; for an unreadable input
// only the keywords that a reader's text may carry count. A drawing that the reader refused as older
// than the oldest version it reads gets the unsupported-format message, not the version row's.
std::wstring_view LoadErrorMessage(std::wstring_view key, LoadFailure failure = LoadFailure::Any);

// "无法打开文件", CR LF, the message, and, when the detail is not empty, CR LF CR LF "详细信息：" and the
// detail: the text without carriage returns and line feeds, cut to 240 units.
std::wstring ComposeLoadError(std::wstring_view text, LoadFailure failure = LoadFailure::Any);

}  // namespace orvane::control
