/*
 * Drives the control as an automation client would, and runs child processes around it.
 * CreateControl yields an IDispatch, the Variant builders make values that own their contents, and
 * Get and Put both go through Call, which lays the values out as DISPPARAMS. RunProgram builds its
 * command line with Quote and its variables with EnvironmentBlock, then folds the child's end into
 * one DWORD. No helper here asserts anything, so a test has to check the pointer, HRESULT, code or
 * optional it gets back.
 */
#include "control/tests/control_test_support.h"

#include <shellapi.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "control/com_ids.h"
#include "windows/unique_handle.h"

namespace orvane::control::testing {

Variant Variant::Int(int32_t v) {
  Variant out;
  out.value_.vt = VT_I4;
  out.value_.lVal = v;
  return out;
}

Variant Variant::UInt(uint32_t v) {
  Variant out;
  out.value_.vt = VT_UI4;
  out.value_.ulVal = v;
  return out;
}

// VARIANT_TRUE is -1, not 1, so the C++ bool is mapped instead of being assigned directly.
Variant Variant::Bool(bool v) {
  Variant out;
  out.value_.vt = VT_BOOL;
  out.value_.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  return out;
}

Variant Variant::Double(double v) {
  Variant out;
  out.value_.vt = VT_R8;
  out.value_.dblVal = v;
  return out;
}

// The length is passed on its own, so the view needs no terminator and embedded nulls survive. The
// BSTR belongs to the Variant, whose destructor frees it.
Variant Variant::Text(std::wstring_view v) {
  Variant out;
  out.value_.vt = VT_BSTR;
  out.value_.bstrVal = SysAllocStringLen(v.data(), static_cast<UINT>(v.size()));
  return out;
}

// Takes a reference of its own because VariantClear releases one when the Variant dies; the caller
// keeps its own. A null pointer still gives a VT_DISPATCH value.
Variant Variant::Dispatch(IDispatch* v) {
  Variant out;
  out.value_.vt = VT_DISPATCH;
  out.value_.pdispVal = v;
  if (v != nullptr) v->AddRef();
  return out;
}

// Calls DllGetClassObject directly, so the class need not be registered. The HRESULT is dropped,
// and a failure shows only as a null pointer.
ComPtr<IDispatch> CreateControl() {
  ComPtr<IClassFactory> factory;
  if (FAILED(DllGetClassObject(kClsidOrvaneTq, IID_IClassFactory,
                               reinterpret_cast<void**>(factory.GetAddressOf())))) {
    return nullptr;
  }
  ComPtr<IDispatch> control;
  factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(control.GetAddressOf()));
  return control;
}

// The result is borrowed: the reference taken here is released on return, so the caller must keep
// its own for as long as it uses the object.
OrvaneControl* ControlOf(IUnknown* control) {
  ComPtr<IDispatch> primary;
  if (FAILED(control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(primary.GetAddressOf()))))
    return nullptr;
  // The casts go down through legacy::IOrvane, so they hold only while a query for IID_IDispatch
  // answers with that base of the object.
  return static_cast<OrvaneControl*>(static_cast<legacy::IOrvane*>(primary.Get()));
}

HRESULT Call(IDispatch* control, DISPID id, WORD flags, std::initializer_list<Variant> arguments,
             VARIANT* result) {
  std::vector<VARIANT> reversed(arguments.size());
  size_t i = arguments.size();
  // Arguments {a, b} end up as rgvarg[0] = b and rgvarg[1] = a. Being bitwise copies, these must
  // not be cleared here, or the strings and references would be released twice.
  for (const Variant& argument : arguments) reversed[--i] = *argument;  // shallow: the list owns them
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{};
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  // A property put must name its new value DISPID_PROPERTYPUT. After the reversal that value is
  // rgvarg[0], so it has to be the last argument in the list.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  return control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
}

HRESULT Get(IDispatch* control, DISPID id, VARIANT* result, std::initializer_list<Variant> arguments) {
  return Call(control, id, DISPATCH_PROPERTYGET, arguments, result);
}

HRESULT Put(IDispatch* control, DISPID id, const Variant& value, WORD flags) {
  return Call(control, id, flags, {value});
}

std::wstring Text(const VARIANT& value) {
  if (value.vt != VT_BSTR || value.bstrVal == nullptr) return {};
  return std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
}

// The process id separates test programs running at once, and the counter separates folders within
// one: process 1234 gets names ending in 1234-1, then 1234-2.
ScratchDir::ScratchDir() {
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  static LONG counter = 0;
  dir_ = std::wstring(temp) + L"orvane-control-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(InterlockedIncrement(&counter));
  CreateDirectoryW(dir_.c_str(), nullptr);
}

// Only files directly in the folder are deleted. RemoveDirectoryW needs an empty folder, so tests
// should not create subfolders, and should close their files first.
ScratchDir::~ScratchDir() {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((dir_ + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") DeleteFileW(Path(name).c_str());
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(dir_.c_str());
}

namespace {

// Quoted as CommandLineToArgvW reads it back.
std::wstring Quote(const std::wstring& arg) {
  // An empty argument must still be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote. One backslash and a quote become three
    // backslashes and a quote, while the one in a\b stays single.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

// Starts from this process's variables, lets the changes override them, and writes name=value
// strings, each null-terminated, with one more null to end the block.
std::vector<wchar_t> EnvironmentBlock(const std::map<std::wstring, std::wstring>& changes) {
  std::map<std::wstring, std::wstring> variables;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) {
      const std::wstring entry = p;
      // The search starts at 1 because Windows keeps entries such as =C:=C:\work, whose names
      // begin with an equals sign.
      const size_t equals = entry.find(L'=', 1);
      if (equals != std::wstring::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : changes) variables[name] = value;
  std::vector<wchar_t> out;
  for (const auto& [name, value] : variables) {
    const std::wstring entry = name + L"=" + value;
    out.insert(out.end(), entry.begin(), entry.end());
    out.push_back(L'\0');
  }
  out.push_back(L'\0');
  return out;
}

}  // namespace

DWORD RunProgram(const std::wstring& exe, const std::vector<std::wstring>& args,
                 const std::map<std::wstring, std::wstring>& environment, const std::wstring& directory,
                 DWORD timeout_ms) {
  // The program is repeated as the first word, since the child takes its argv[0] from the command
  // line.
  std::wstring command_line = Quote(exe);
  for (const std::wstring& arg : args) command_line += L" " + Quote(arg);
  std::vector<wchar_t> block = EnvironmentBlock(environment);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      block.data(), directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
    // The high bit keeps a failed start apart from small exit codes: error 2, file not found,
    // returns 0x80000002.
    return GetLastError() | 0x80000000u;
  }
  orvane::UniqueKernelHandle thread(process.hThread);
  orvane::UniqueKernelHandle handle(process.hProcess);
  if (WaitForSingleObject(handle.get(), timeout_ms) != WAIT_OBJECT_0) {
    TerminateProcess(handle.get(), kStillRunning);
    // TerminateProcess only requests the end. Waiting makes sure the child is gone before the
    // caller goes on, for example to remove a scratch folder.
    WaitForSingleObject(handle.get(), INFINITE);
    return kStillRunning;
  }
  DWORD code = 0;
  GetExitCodeProcess(handle.get(), &code);
  return code;
}

std::wstring ThisProgram() {
  wchar_t path[32768];
  const DWORD n = GetModuleFileNameW(nullptr, path, 32768);
  return std::wstring(path, n);
}

std::wstring SystemProgram(const wchar_t* name) {
  wchar_t folder[MAX_PATH + 1];
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH + 1);
  return std::wstring(folder, n) + L"\\" + name;
}

std::wstring ControlModule() {
  // The empty wide literal joins with the macro's string literal and makes the whole path wide.
  std::wstring path = L"" ORVANE_CONTROL_MODULE;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// An empty file gives an empty string, while one that can't be opened gives nullopt. Sharing for
// writing allows reading a file another process still has open for writing, if that process shares
// reading.
std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  orvane::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

// Replaces any existing contents, and reports success only when every byte was written.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  orvane::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

}  // namespace orvane::control::testing
