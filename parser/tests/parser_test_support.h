#pragma once

// Helpers of the parser tests: the parser executable, fixture paths, scratch folders, running the
// parser as a process, and reading files and registry values.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace orvane::parser::testing {

// The parser executable of this build, with backslashes.
std::wstring ParserExe();
// The sample picture the project ships, and the image fixtures of the preview tests.
std::wstring SamplePicture();
std::wstring Fixture(const std::wstring& name);

class ScratchDir {
 public:
  explicit ScratchDir(const std::wstring& leaf = L"");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::wstring Path(const std::wstring& name) const { return dir_ + L"\\" + name; }
  const std::wstring& Dir() const { return dir_; }

 private:
  std::wstring dir_;
};

inline constexpr DWORD kStillRunning = 0xFFFFFFFF;

// Runs the program with the arguments (quoted as CommandLineToArgvW reads them back) and returns its
// exit code, or kStillRunning (after ending it) when it outlives the time limit, or kStillRunning - 1
// when it cannot be started (the system's reason is written to standard error).
DWORD RunProgram(const std::wstring& exe, const std::vector<std::wstring>& args, DWORD timeout_ms = 60000);
DWORD RunParser(const std::vector<std::wstring>& args, DWORD timeout_ms = 60000);

// The whole file, or none when it does not exist.
std::optional<std::string> ReadWholeFile(const std::wstring& path);

// The done line of a job whose input the library cannot read: "0", "Parse failed: " and the
// library's own text for that input (read here, on this thread), "done 20".
std::string ParseFailedProgress(const std::wstring& input);

// The default value of a registry key in a view, or none when the key or the value is missing.
std::optional<std::wstring> ReadDefaultValue(HKEY root, const std::wstring& key, REGSAM view);

// Same paths, compared without case and with either slash.
bool SamePath(std::wstring a, std::wstring b);

}  // namespace orvane::parser::testing
