#include "control/view/load_texts.h"

namespace orvane::control {
namespace {

// One keyword of a row; `in_readers_text` when it names a cause also in a reader's text. "not found"
// does not: a reader writes it of a section, a page or an object of a damaged file, and the load
// has found the file before any reader starts. Nor does "format": a reader's "Invalid file format"
// is a damaged container; an input of a kind that is not read is "unsupported".
struct Keyword {
  std::wstring_view text;
  bool in_readers_text = false;
};

struct KeywordRow {
  Keyword keywords[3];  // unused places stay empty
  std::wstring_view message;
};

constexpr std::wstring_view kSessionVersionMessage =
    L"独立解析器与 OCX 的模型会话版本不一致，请从同一个 ZIP 同时替换两个文件。";
constexpr std::wstring_view kSessionMessage =
    L"无法连接 64 位图纸模型会话。请重新打开图纸；若仍失败，请检查解析器进程是否被关闭或阻止。";
constexpr std::wstring_view kFallbackMessage = L"文件可能已损坏，或包含当前预览引擎不支持的内容。";
constexpr std::wstring_view kVersionMessage = L"图纸版本过高，当前二维预览引擎无法读取。";
constexpr std::wstring_view kUnsupportedMessage = L"文件格式或图像编码不受支持。";
constexpr size_t kMaxDetailUnits = 240;

// In table order; the first row with a keyword in the text wins. The session row is resolved apart.
const KeywordRow kRows[] = {
    {{{L"orvtq_e_outofmemory"}, {L"out of memory", true}},
     L"当前 32 位宿主的可用内存或地址空间不足，无法完整载入这张图纸。"},
    {{{L"not found"}}, L"找不到文件。"},
    {{{L"orvtq_e_session"}, {L"remote model session"}}, kSessionMessage},
    {{{L"parser com service"}, {L"unable to start isolated parser"}},
     L"Windows 阻止了 64 "
     L"位解析服务。请重新运行本包的注册脚本；若仍失败，请由管理员放行解析器，而不要关闭系统防护。"},
    {{{L"access", true}, {L"permission", true}, {L"denied", true}}, L"无法读取文件，可能没有权限或文件正被占用。"},
    {{{L"snapshot version mismatch"}, {L"invalid preview snapshot"}},
     L"独立解析器与 OCX 版本不一致，请从同一个 ZIP 同时替换两个文件。"},
    {{{L"version", true}, {L"newer", true}}, kVersionMessage},
    {{{L"parser exited unexpectedly"}}, L"独立解析器启动后异常退出，请检查系统兼容性或安全软件拦截。"},
    {{{L"unsupported", true}, {L"format"}}, kUnsupportedMessage},
};

// Whether the (lower-cased) text is the reader's refusal of a drawing older than the oldest version it
// reads, "AC1012" ("AC1009", "AC1004"): a format the control does not read, not one too new for it.
bool NamesOlderDrawingVersion(std::wstring_view key) {
  constexpr std::wstring_view kRefusal = L"unsupported cad version: ac";
  const size_t at = key.find(kRefusal);
  if (at == std::wstring_view::npos) return false;
  const std::wstring_view code = key.substr(at + kRefusal.size());
  const auto digit = [&](size_t i) { return i < code.size() && code[i] >= L'0' && code[i] <= L'9'; };
  if (!digit(0) || !digit(1) || !digit(2) || !digit(3)) return false;
  int number = 0;
  for (size_t i = 0; i < 4; ++i) number = number * 10 + (code[i] - L'0');
  return number < 1012;
}

}  // namespace

std::wstring ToLowerCase(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return lower;
}

std::wstring_view LoadErrorMessage(std::wstring_view key, LoadFailure failure) {
  for (const KeywordRow& row : kRows) {
    for (const Keyword& keyword : row.keywords) {
      if (keyword.text.empty() || key.find(keyword.text) == std::wstring_view::npos) continue;
      if (failure == LoadFailure::UnreadableInput && !keyword.in_readers_text) continue;
      if (row.message == kSessionMessage && key.find(L"version") != std::wstring_view::npos) {
        return kSessionVersionMessage;
      }
      if (row.message == kVersionMessage && NamesOlderDrawingVersion(key)) return kUnsupportedMessage;
      return row.message;
    }
  }
  return kFallbackMessage;
}

std::wstring ComposeLoadError(std::wstring_view text, LoadFailure failure) {
  std::wstring detail;
  for (wchar_t c : text) {
    if (c == L'\r' || c == L'\n') continue;
    if (detail.size() == kMaxDetailUnits) break;
    detail.push_back(c);
  }
  std::wstring result = L"无法打开文件\r\n";
  result += LoadErrorMessage(ToLowerCase(text), failure);
  if (!detail.empty()) {
    result += L"\r\n\r\n详细信息：";
    result += detail;
  }
  return result;
}

}  // namespace orvane::control
