/*
 * Picks one kind of run from the process arguments and hands that run's result back as the exit
 * code. An embedding switch is sought at every position before anything else, so it wins over job
 * options beside it, while a registration switch counts only as the sole argument. All else
 * becomes a parse job, even with no paths given, and RunParseJob then refuses it with
 * kJobInvalidArguments.
 */
#include "parser/command_line.h"

#include <string>
#include <string_view>

#include "parser/com_server.h"
#include "parser/parse_job.h"
#include "parser/registration.h"

namespace orvane::parser {
namespace {

// Switch and option names compare ASCII letters without case and everything else exactly.
bool same_name(const wchar_t* text, std::wstring_view name) {
  size_t i = 0;
  for (; text[i] != L'\0'; ++i) {
    if (i >= name.size()) return false;
    wchar_t a = text[i], b = name[i];
    if (a >= L'A' && a <= L'Z') a = static_cast<wchar_t>(a - L'A' + L'a');
    if (b >= L'A' && b <= L'Z') b = static_cast<wchar_t>(b - L'A' + L'a');
    if (a != b) return false;
  }
  // The end of the text alone is no match: "/RegServer" against "/RegServer:user" stops with i at
  // 10 of 15 and is refused.
  return i == name.size();
}

struct RegistrationSwitch {
  const wchar_t* name;
  bool register_server;
  RegistrationScope scope;
};

// Names are compared whole, so the order of the rows does not matter. A switch without a suffix
// means the machine scope.
constexpr RegistrationSwitch kRegistrationSwitches[] = {
    {L"/RegServer:user", true, RegistrationScope::User},
    {L"/RegServer:machine", true, RegistrationScope::Machine},
    {L"/RegServer", true, RegistrationScope::Machine},
    {L"/UnregServer:user", false, RegistrationScope::User},
    {L"/UnregServer:machine", false, RegistrationScope::Machine},
    {L"/UnregServer", false, RegistrationScope::Machine},
};

}  // namespace

std::optional<int32_t> ParseOwnerPid(const wchar_t* text) {
  if (text == nullptr || *text == L'\0') return std::nullopt;
  int64_t value = 0;
  for (const wchar_t* p = text; *p != L'\0'; ++p) {
    if (*p < L'0' || *p > L'9') return std::nullopt;
    value = value * 10 + (*p - L'0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is;
    // "2147483648" is refused at its last digit.
    if (value > 2147483647) return std::nullopt;
  }
  // Zero is refused because the job takes 0 as no owner given; "007" still passes as 7.
  if (value == 0) return std::nullopt;
  return static_cast<int32_t>(value);
}

int DispatchCommandLine(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    if (same_name(argv[i], L"-Embedding") || same_name(argv[i], L"/Embedding")) return RunComServer();
  }
  if (argc == 2) {
    for (const RegistrationSwitch& s : kRegistrationSwitches) {
      if (!same_name(argv[1], s.name)) continue;
      return static_cast<int>(s.register_server ? RegisterServer(s.scope) : UnregisterServer(s.scope));
    }
  }
  std::wstring input, snapshot, progress;
  int32_t owner_pid = 0;
  if (argc > 2) {
    // Pairs from index 1 on; a trailing name without its value is ignored, and the last occurrence
    // of an option wins.
    for (int i = 1; i + 1 < argc; i += 2) {
      // An unknown name is passed over together with its value, which keeps the later pairs
      // aligned.
      const wchar_t* name = argv[i];
      const wchar_t* value = argv[i + 1];
      if (same_name(name, L"--input")) {
        input = value;
      } else if (same_name(name, L"--snapshot")) {
        snapshot = value;
      } else if (same_name(name, L"--progress")) {
        progress = value;
      } else if (same_name(name, L"--owner-pid")) {
        const std::optional<int32_t> pid = ParseOwnerPid(value);
        if (!pid) return kJobInvalidArguments;  // at once: no job, no progress file
        owner_pid = *pid;
      }
    }
  }
  return RunParseJob(input, snapshot, progress, owner_pid);
}

}  // namespace orvane::parser
