// A stand-in for the parser service in the control's tests, built as OrvaneTqParser.exe in a folder
// of its own. It takes the parser's command line and behaves as ORVANE_STUB_PARSER asks:
//   "code:<n>"  writes a done line with result code n and exits with n, as the parser's command line does
//   "exit:<n>"  writes a running line and exits with n, without a done line
//   "hang"      writes a running line and waits until it is ended
// ORVANE_STUB_PARSER_PID, when set, names a file that receives the process id first.
// Started with "-Embedding" it serves the parser's COM class once: GetExecutablePath answers the
// path in "claim.txt" beside it, or its own path without one (a copy elsewhere with a claim is a
// service that lies about where it runs); StartParse writes a running line, answers its process id
// and the server ends once released, without a done line.

#include <windows.h>

#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "windows/parser_clsid.h"
#include "windows/parser_ready_event.h"

namespace {

std::wstring Environment(const wchar_t* name) {
  wchar_t value[4096];
  const DWORD n = GetEnvironmentVariableW(name, value, 4096);
  return n > 0 && n < 4096 ? std::wstring(value, n) : std::wstring();
}

void WriteText(const std::wstring& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

std::wstring OwnPath() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

std::wstring Claim() {
  std::wstring own = OwnPath();
  const std::wstring claim_file = own.substr(0, own.find_last_of(L"\\/") + 1) + L"claim.txt";
  HANDLE file =
      CreateFileW(claim_file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return own;
  char text[1024];
  DWORD got = 0;
  ReadFile(file, text, sizeof text, &got, nullptr);
  CloseHandle(file);
  return std::wstring(text, text + got);
}

class Service final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    if (--references_ == 0) PostQuitMessage(0);
    return references_;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    if (std::wcscmp(names[0], L"GetExecutablePath") == 0) return ids[0] = 2, S_OK;
    if (std::wcscmp(names[0], L"StartParse") == 0) return ids[0] = 1, S_OK;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT*) override {
    if (result == nullptr) return E_POINTER;
    if (id == 2) {
      const std::wstring claim = Claim();
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocStringLen(claim.data(), static_cast<UINT>(claim.size()));
      return S_OK;
    }
    if (id != 1 || params == nullptr || params->cArgs != 3) return DISP_E_MEMBERNOTFOUND;
    WriteText(params->rgvarg[0].bstrVal,
              "40\nstub service\nrunning 0\n");  // the progress path, last argument
    result->vt = VT_I4;
    result->lVal = static_cast<LONG>(GetCurrentProcessId());
    return S_OK;
  }

 private:
  ULONG references_ = 0;
};

class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *out = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return service_.QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  Service service_;
};

int ServeOnce() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 40;
  static Factory factory;
  DWORD cookie = 0;
  if (FAILED(CoRegisterClassObject(orvane::kParserClsid, &factory, CLSCTX_LOCAL_SERVER,
                                   REGCLS_SINGLEUSE, &cookie))) {
    return 41;
  }
  // Like the parser: a control that started this server waits for the registration on this event.
  if (HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE,
                                orvane::ParserReadyEventName(GetCurrentProcessId()).c_str())) {
    SetEvent(ready);
    CloseHandle(ready);
  }
  SetTimer(nullptr, 0, 30000, nullptr);  // a client that never comes ends the server too
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) break;
    DispatchMessageW(&message);
  }
  CoRevokeClassObject(cookie);
  CoUninitialize();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    if (_wcsicmp(argv[i], L"-Embedding") == 0 || _wcsicmp(argv[i], L"/Embedding") == 0) return ServeOnce();
  }
  std::wstring progress;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::wcscmp(argv[i], L"--progress") == 0) progress = argv[i + 1];
  }
  const std::wstring pid_file = Environment(L"ORVANE_STUB_PARSER_PID");
  if (!pid_file.empty()) WriteText(pid_file, std::to_string(GetCurrentProcessId()));
  const std::wstring mode = Environment(L"ORVANE_STUB_PARSER");
  if (mode.rfind(L"code:", 0) == 0) {
    const int code = std::wcstol(mode.c_str() + 5, nullptr, 10);
    WriteText(progress, "100\nstub finished\ndone " + std::to_string(code) + "\n");
    return code;
  }
  WriteText(progress, "40\nstub working\nrunning 0\n");
  if (mode.rfind(L"exit:", 0) == 0) return std::wcstol(mode.c_str() + 5, nullptr, 10);
  for (;;) Sleep(1000);
}
