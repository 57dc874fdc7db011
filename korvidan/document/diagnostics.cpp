/*
 * Keeps a read's problem reports bounded in both text length and entry count. Diagnostics::push
 * stores an entry as given, so its message is cut only when make_diagnostic built it, while
 * push_reader_note cuts the text itself.
 */
#include "korvidan/document/diagnostics.h"

#include <limits>

namespace korvidan {

namespace {

constexpr std::size_t kMaxMessageChars = 2000;
// One below Diagnostics::kMaxEntries, which leaves the 1000th place for the limit notice.
constexpr std::size_t kMaxDiagnostics = 999;

void saturating_increment(uint64_t& counter) {
  // Stays at the maximum, since wrapping to 0 would read as nothing omitted.
  if (counter != std::numeric_limits<uint64_t>::max()) ++counter;
}

}  // namespace

std::string truncate_message(std::string text) {
  // A character starts at every byte that is not a UTF-8 continuation byte (0x80-0xBF); the cut
  // goes just before the 2001st character.
  std::size_t chars = 0;
  // Counts characters, not bytes: 2000 two-byte characters (4000 bytes) come back whole.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;
    if (chars == kMaxMessageChars) {
      text.resize(i);
      text += "\xE2\x80\xA6 [message truncated]";
      return text;
    }
    ++chars;
  }
  return text;
}

Diagnostic make_diagnostic(std::string code, DiagnosticCategory category, std::string message) {
  Diagnostic d;
  d.code = std::move(code);
  d.category = category;
  d.message = truncate_message(std::move(message));
  return d;
}

void Diagnostics::push(Diagnostic diagnostic) {
  const std::size_t n = entries.size();
  if (n < kMaxDiagnostics) {
    entries.push_back(std::move(diagnostic));
  } else if (n == kMaxDiagnostics) {
    entries.push_back(make_diagnostic("diagnostic-limit-reached", DiagnosticCategory::Data,
                                      "Additional reader diagnostics were omitted after the safety limit"));
  }
}

void push_reader_note(ReaderNotes& notes, uint8_t kind, std::string text) {
  if (notes.entries.size() < ReaderNotes::kMaxEntries) {
    notes.entries.push_back(ReaderNote{truncate_message(std::move(text)), kind});
    return;
  }
  // Dropped warnings count in both totals.
  saturating_increment(notes.omitted);
  if (kind == kNoteWarning) saturating_increment(notes.omitted_warnings);
}

}  // namespace korvidan
