#include "korvidan/io/dxf/reader/section_reader/common_data.h"

#include "korvidan/io/dxf/reader/dxf_text.h"

namespace korvidan {

namespace {

// Reads the pairs of a 102 brace group until its end, handing each inner pair to `apply`. The
// group ends at a 102 for which `closes` is true (consumed), at a group 0 (given back: a brace
// group never spans records) or at the end of the stream.
template <class Apply, class Closes>
Result<void> read_brace_group(DxfCodeReader& reader, Apply apply, Closes closes) {
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      return {};
    }
    if (pair.code == 102 && closes(pair)) return {};
    apply(pair);
  }
}

}  // namespace

Result<std::vector<Handle>> read_reactor_handles(DxfCodeReader& reader) {
  std::vector<Handle> handles;
  Result<void> done = read_brace_group(
      reader,
      [&](const CodePair& pair) {
        if (pair.code != 330) return;
        if (const std::optional<Handle> h = pair.handle_value()) handles.push_back(*h);
      },
      [](const CodePair&) { return true; });
  if (!done) return std::unexpected(std::move(done.error()));
  return handles;
}

Result<std::optional<Handle>> read_xdictionary_handle(DxfCodeReader& reader) {
  std::optional<Handle> handle;
  Result<void> done = read_brace_group(
      reader,
      [&](const CodePair& pair) {
        if (pair.code != 360) return;
        if (const std::optional<Handle> h = pair.handle_value()) handle = *h;
      },
      [](const CodePair&) { return true; });
  if (!done) return std::unexpected(std::move(done.error()));
  return handle;
}

Result<void> skip_application_group(DxfCodeReader& reader) {
  return read_brace_group(
      reader, [](const CodePair&) {}, [](const CodePair& pair) { return trim_value_text(pair.value) == "}"; });
}

}  // namespace korvidan
