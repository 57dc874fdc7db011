/*
 * Supports the parser tests with paths, processes, scratch folders and registry reads. Paths from
 * build macros are widened and given backslashes, then handed to RunProgram, which quotes each
 * argument, starts the process, waits for it and turns the outcome into one DWORD. A start failure
 * or a timeout comes back as a reserved code, so a test can compare the result with 0 directly. A
 * ScratchDir owns its folder from construction to destruction, so processes using it must have
 * ended by then.
 */
#include "parser/tests/parser_test_support.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "preview/last_error.h"
#include "preview/preview.h"

namespace orvane::parser::testing {
namespace {

// Copies byte by byte without decoding, so it is correct for ASCII text only.
std::wstring widen(const char* text) {
  const std::string s(text);
  return std::wstring(s.begin(), s.end());
}

std::wstring backslashes(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

std::wstring QuoteArg(const std::wstring& arg) {
  // An empty argument still needs quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Backslashes are special only before a quote: they are doubled and one more escapes the
    // quote, so \" in the argument becomes \\\" on the command line.
    if (c == L'"') {
      out.append(slashes * 2 + 1, L'\\');
    } else {
      out.append(slashes, L'\\');
    }
    out += c;
    slashes = 0;
  }
  out.append(slashes * 2, L'\\');
  out += L'"';
  return out;
}

}  // namespace

std::wstring ParserExe() { return backslashes(widen(ORVANE_PARSER_EXE)); }
std::wstring SamplePicture() { return backslashes(widen(ORVANE_SAMPLE_PICTURE)); }
std::wstring Fixture(const std::wstring& name) { return backslashes(widen(ORVANE_PREVIEW_FIXTURES)) + L"\\" + name; }

std::string ParseFailedProgress(const std::wstring& input) {
  CadTqDocument* document = nullptr;
  // Zero means the input was read after all; the returned note then makes the caller's comparison
  // fail with a readable text.
  if (preview_parse(reinterpret_cast<const char16_t*>(input.c_str()), &document) == 0) {
    preview_free(document);
    return "(the library reads " + std::string(input.begin(), input.end()) + ")";
  }
  std::string text = "0\nParse failed: ";
  for (const char16_t* unit = preview::last_error_text(); *unit != u'\0'; ++unit)
    text += *unit >= 0x20 && *unit < 0x7F ? static_cast<char>(*unit) : '?';
  return text + "\ndone 20\n";
}

ScratchDir::ScratchDir(const std::wstring& leaf) {
  static std::atomic<int> counter{0};
  const std::wstring name =
      L"orvane-parser-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) + leaf;
  dir_ = backslashes((std::filesystem::temp_directory_path() / name).wstring());
  // Process ids are reused, so a folder left by an earlier run may have this name.
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

ScratchDir::~ScratchDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

DWORD RunProgram(const std::wstring& exe, const std::vector<std::wstring>& args, DWORD timeout_ms) {
  std::wstring command = QuoteArg(exe);
  for (const std::wstring& arg : args) command += L" " + QuoteArg(arg);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write to its command line, hence the mutable buffer.
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    // The failing test shows only the code; the reason goes to the log beside it.
    std::fprintf(stderr, "CreateProcessW failed with system error %lu\n", GetLastError());
    return kStillRunning - 1;
  }
  CloseHandle(process.hThread);
  DWORD code = kStillRunning;
  if (WaitForSingleObject(process.hProcess, timeout_ms) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, 1);
    // Termination is asynchronous; waiting lets the process end before the caller deletes its
    // files.
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hProcess);
  return code;
}

DWORD RunParser(const std::vector<std::wstring>& args, DWORD timeout_ms) { return RunProgram(ParserExe(), args, timeout_ms); }

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::wstring> ReadDefaultValue(HKEY root, const std::wstring& key, REGSAM view) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0;
  DWORD bytes = 0;
  // The first query gets only the type and the size in bytes, the second the data.
  LONG rc = RegQueryValueExW(opened, nullptr, nullptr, &type, nullptr, &bytes);
  std::optional<std::wstring> value;
  if (rc == ERROR_SUCCESS && type == REG_SZ) {
    std::wstring data(bytes / sizeof(wchar_t), L'\0');
    rc = RegQueryValueExW(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes);
    // Written with its terminating zero: exactly one at the end.
    if (rc == ERROR_SUCCESS && !data.empty() && data.back() == L'\0') {
      data.pop_back();
      value = data;
    }
  }
  RegCloseKey(opened);
  return value;
}

bool SamePath(std::wstring a, std::wstring b) {
  a = backslashes(a);
  b = backslashes(b);
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace orvane::parser::testing
