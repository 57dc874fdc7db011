#pragma once

// Self-registration of the parser's COM class: only the class key with its display name and its
// "LocalServer32" key, in both registry views, and for the machine also in the Office
// Click-to-Run mirror. Every operation returns 0 or the Win32 error of the first failing registry
// call.

#include <windows.h>

#include <string>

namespace orvane::parser {

enum class RegistrationScope { User, Machine };

inline constexpr wchar_t kParserDisplayName[] = L"OrvaneTq Control 64-bit Parser Service";
inline constexpr wchar_t kClickToRunMirror[] = L"SOFTWARE\\Microsoft\\Office\\ClickToRun\\Registry\\Machine\\Software\\Classes";

// "Software\Classes\CLSID\{...}" of the parser's class.
std::wstring ParserClassKeyPath();

LONG RegisterServer(RegistrationScope scope);
LONG RegisterClsidInView(HKEY root, REGSAM view, const std::wstring& executable_path);
LONG RegisterClickToRunMirror(const std::wstring& executable_path);
LONG UnregisterServer(RegistrationScope scope);
LONG UnregisterClsidInView(HKEY root, REGSAM view);
LONG UnregisterClickToRunMirror();

}  // namespace orvane::parser
