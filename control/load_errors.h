#pragma once

// Texts of system errors as the loaders write them into their failure texts, and the colour
// translation that painting and the commands share.

#include <windows.h>

#include <olectl.h>

#include <string>

namespace orvane::control {

// The system's text for a Win32 error code, without trailing line breaks, blanks and full stops;
// empty when the system has none.
std::wstring FormatSystemMessage(DWORD code);
// "HRESULT 0x" and the code in upper-case hexadecimal; for the Win32 facility followed by
// " (Win32 error ", the low 16 bits, ": ", their system text and ")".
std::wstring FormatErrorCode(HRESULT hr);
// "(Win32 error " code ": " system text ")".
std::wstring Win32ErrorText(DWORD code);

// OleTranslateColor without a palette; the input itself when that fails.
COLORREF TranslateOleColor(OLE_COLOR color);

}  // namespace orvane::control
