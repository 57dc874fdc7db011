/*
 * Turns the control's folder into the page F1 shows and hands that page to the shell. The folder
 * passes checks on its text first; then the help folder, the start page and the quick-start page
 * are opened to learn their final paths, and the later tests use those instead of the given text.
 * The first check that fails stores its message and ends the call with -1, so the shell is reached
 * only after all of them have passed.
 */
#include "control/help_launcher.h"

#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "control/handles.h"
#include "preview/last_error.h"
#include "preview/snapshot_reader.h"
#include "preview/utf16.h"

namespace {

namespace fs = std::filesystem;
using orvane::UniqueFile;
using orvane::preview::set_last_error;

constexpr char kNotAbsolute[] = "帮助目录必须为绝对路径";
constexpr char kNotFound[] = "未找到本地帮助。请完整解压含 help 文件夹的软件包，再按 F1。";
constexpr char kBadEncoding[] = "帮助路径编码无效";
constexpr char kOnShare[] = "本地帮助不能位于网络共享";
constexpr char kNoBrowser[] = "无法打开默认浏览器。请手动打开 help 文件夹中的 index.html。";

// The result serves only the prefix tests; the shell gets the path with its backslashes.
std::wstring Slashed(std::wstring text) {
  for (wchar_t& c : text) {
    if (c == L'\\') c = L'/';
  }
  return text;
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  // substr clamps the length, so a text shorter than the prefix compares unequal instead of
  // throwing.
  return text.substr(0, prefix.size()) == prefix;
}

// The final absolute form of an existing file or folder ("\\?\" prefix included), and whether it
// is a folder; none when it does not exist or cannot be resolved.
struct Resolved {
  std::wstring path;
  bool folder = false;
};
std::optional<Resolved> Resolve(const fs::path& path) {
  // Access 0 is enough to query attributes and path, and FILE_FLAG_BACKUP_SEMANTICS is what lets
  // CreateFileW open a folder. Links are followed, so the final path names the real target.
  const UniqueFile handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return std::nullopt;
  std::wstring final_path(32768, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(handle.get(), final_path.data(),
                                            static_cast<DWORD>(final_path.size()), FILE_NAME_NORMALIZED);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool have_info = GetFileInformationByHandle(handle.get(), &info) != FALSE;
  // A return of the buffer size or more is the size needed, not a length written.
  if (n == 0 || n >= final_path.size() || !have_info) return std::nullopt;
  final_path.resize(n);
  return Resolved{final_path, (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

// True when `inner` lies inside `outer`: outer's components lead inner's.
bool Inside(const std::wstring& outer, const std::wstring& inner) {
  // Whole components are compared, so C:\help2 is not inside C:\help, and a path is not inside
  // itself.
  const fs::path o(outer), i(inner);
  auto oi = o.begin(), ii = i.begin();
  for (; oi != o.end(); ++oi, ++ii) {
    if (ii == i.end() || *oi != *ii) return false;
  }
  return ii != i.end();
}

bool IsSlash(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// An absolute Windows path names a drive or a share and a root: "C:\...", "\\server\share\..." and
// the "\\?\" forms. The standard library's own test does not take a share for absolute here.
bool IsAbsolute(std::wstring_view text) {
  if (text.size() >= 3 && ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z')) &&
      text[1] == L':' && IsSlash(text[2])) {
    return true;
  }
  return text.size() >= 3 && IsSlash(text[0]) && IsSlash(text[1]) && !IsSlash(text[2]);
}

int32_t Fail(const char* message) {
  set_last_error(message);
  return -1;
}

int32_t OpenHelp(const char16_t* folder) {
  orvane::preview::TextResult<fs::path> path = orvane::preview::utf16_arg_to_path(folder);
  if (!path) {
    set_last_error(path.error());
    return -1;
  }
  if (!IsAbsolute(path->native())) return Fail(kNotAbsolute);
  const fs::path candidate = *path / L"help";
  const std::wstring candidate_text = Slashed(candidate.wstring());
  // Shares are refused by their text, before the help folder is opened: \\server\share fails here,
  // while \\?\C:\app goes on.
  if ((StartsWith(candidate_text, L"//") && !StartsWith(candidate_text, L"//?/")) ||
      StartsWith(candidate_text, L"//?/UNC/")) {
    return Fail(kNotFound);
  }
  const std::optional<Resolved> help = Resolve(candidate);
  if (!help || !help->folder) return Fail(kNotFound);
  const fs::path help_path(help->path);
  const std::optional<Resolved> index = Resolve(help_path / L"orvane" / L"index.html");
  const std::optional<Resolved> page = Resolve(help_path / L"orvane" / L"topics" / L"quick-start.html");
  if (!index || !page || index->folder || page->folder || !Inside(help->path, index->path) ||
      !Inside(help->path, page->path)) {
    return Fail(kNotFound);
  }
  if (!orvane::preview::is_valid_utf16(
          std::u16string_view(reinterpret_cast<const char16_t*>(page->path.data()), page->path.size()))) {
    return Fail(kBadEncoding);
  }
  std::wstring page_text = Slashed(page->path);
  if (StartsWith(page_text, L"//?/")) page_text.erase(0, 4);
  // A mapped drive letter passes the text check above, but its final path starts with \\?\UNC\,
  // which the erase leaves as UNC/.
  if (StartsWith(page_text, L"//") || StartsWith(page_text, L"UNC/")) return Fail(kOnShare);
  std::wstring target = page->path;
  if (StartsWith(target, L"\\\\?\\")) target.erase(0, 4);
  const auto opened = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success with a value above 32.
  if (opened <= 32) return Fail(kNoBrowser);
  return 0;
}

}  // namespace

extern "C" int32_t preview_open_help(const char16_t* folder) {
  try {
    return OpenHelp(folder);
  } catch (...) {
    // No exception may cross the C boundary, so a failed allocation also ends as -1 with a
    // message.
    return Fail(kNotFound);
  }
}
