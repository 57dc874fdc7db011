// Self-registration: the COM class, its ProgID and control attributes under Software\Classes of
// the machine or of the current user, the type library from the module file, and for a machine
// registration a mirror in the private registry of an Office Click-to-Run installation when one is
// present. Nothing of this is read back at run time.

#include "control/registration.h"

#include <objbase.h>
#include <oleauto.h>

#include <wrl/client.h>

#include <string>
#include <vector>

#include "control/com_ids.h"
#include "control/module.h"
#include "windows/unique_handle.h"

namespace orvane::control {
namespace {

constexpr wchar_t kClassesPrefix[] = L"Software\\Classes\\";
constexpr wchar_t kClickToRunBase[] =
    L"SOFTWARE\\Microsoft\\Office\\ClickToRun\\Registry\\Machine\\Software\\Classes";
constexpr wchar_t kProgId[] = L"OrvaneTqLib.OrvaneTq";
constexpr wchar_t kDisplayName[] = L"OrvaneTq Control";
constexpr wchar_t kSafeForInitializing[] = L"{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
constexpr wchar_t kSecondCategory[] = L"{157083E0-2368-11CF-87B9-00AA006C8166}";

struct RegistryValue {
  std::wstring key;
  const wchar_t* name;  // null for the default value
  std::wstring data;
};

std::wstring GuidText(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// The class entries under a classes root, in writing order.
std::vector<RegistryValue> ClassEntries(const std::wstring& class_key_prefix, const std::wstring& path) {
  const std::wstring key = class_key_prefix + GuidText(kClsidOrvaneTq);
  return {
      {key, nullptr, kDisplayName},
      {key + L"\\InprocServer32", nullptr, path},
      {key + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {key + L"\\ProgID", nullptr, kProgId},
      {key + L"\\TypeLib", nullptr, GuidText(kLibIdOrvaneTqLib)},
      {key + L"\\Version", nullptr, L"1.0"},
      {key + L"\\Control", nullptr, L""},
      {key + L"\\Insertable", nullptr, L""},
      {key + L"\\Implemented Categories\\" + kSafeForInitializing, nullptr, L""},
      {key + L"\\Implemented Categories\\" + kSecondCategory, nullptr, L""},
      {key + L"\\ToolboxBitmap32", nullptr, path + L",1"},
      {key + L"\\MiscStatus", nullptr, L"0"},
      {key + L"\\MiscStatus\\1", nullptr, L"197009"},  // the miscellaneous status, as text
      {key + L"\\Verb", nullptr, L""},
      {key + L"\\Verb\\0", nullptr, L"Properties,0,2"},
  };
}

HRESULT WriteValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& data,
                   REGSAM view) {
  UniqueRegKey opened;
  LONG rc = RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | view, nullptr,
                            opened.put(), nullptr);
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  rc = RegSetValueExW(opened.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                      static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}

HRESULT WriteValues(HKEY root, const std::vector<RegistryValue>& values, REGSAM view) {
  for (const RegistryValue& value : values) {
    const HRESULT hr = WriteValue(root, value.key, value.name, value.data, view);
    if (FAILED(hr)) return hr;  // the caller deletes the trees it created
  }
  return S_OK;
}

HRESULT WriteClickToRunMirror(const std::wstring& path) {
  {
    UniqueRegKey base;
    const LONG rc =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClickToRunBase, 0, KEY_READ | KEY_WOW64_64KEY, base.put());
    if (rc == ERROR_FILE_NOT_FOUND) return S_OK;  // no Click-to-Run installation
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  }
  const std::wstring base = kClickToRunBase + std::wstring(L"\\");
  const std::wstring library = base + L"TypeLib\\" + GuidText(kLibIdOrvaneTqLib) + L"\\1.0";
  std::vector<RegistryValue> values = {
      {base + kProgId, nullptr, kDisplayName},
      {base + kProgId + L"\\CLSID", nullptr, GuidText(kClsidOrvaneTq)},
  };
  for (RegistryValue& entry : ClassEntries(base + L"Wow6432Node\\CLSID\\", path))
    values.push_back(std::move(entry));
  values.push_back({library, nullptr, kDisplayName});
  values.push_back({library + L"\\0\\win32", nullptr, path});
  values.push_back({library + L"\\FLAGS", nullptr, L"2"});
  values.push_back({library + L"\\HELPDIR", nullptr, PathDirectory(path)});
  return WriteValues(HKEY_LOCAL_MACHINE, values, KEY_WOW64_64KEY);
}

HRESULT RemoveClickToRunMirror() {
  UniqueRegKey base;
  const LONG rc =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClickToRunBase, 0, KEY_WRITE | KEY_WOW64_64KEY, base.put());
  if (rc == ERROR_FILE_NOT_FOUND) return S_OK;
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  for (const std::wstring& tree : {L"Wow6432Node\\CLSID\\" + GuidText(kClsidOrvaneTq), std::wstring(kProgId),
                                   L"TypeLib\\" + GuidText(kLibIdOrvaneTqLib) + L"\\1.0"}) {
    const LONG deleted = RegDeleteTreeW(base.get(), tree.c_str());
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(deleted);
  }
  return S_OK;
}

bool KeyExists(HKEY root, const std::wstring& key, REGSAM view) {
  UniqueRegKey opened;
  return RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, opened.put()) == ERROR_SUCCESS;
}

// Deletes a tree in the given registry view.
LONG DeleteTree(HKEY root, const std::wstring& key, REGSAM view) {
  const size_t separator = key.find_last_of(L'\\');
  UniqueRegKey parent;
  const LONG rc =
      RegOpenKeyExW(root, key.substr(0, separator).c_str(), 0, KEY_READ | KEY_WRITE | DELETE | view, parent.put());
  if (rc != ERROR_SUCCESS) return rc;
  return RegDeleteTreeW(parent.get(), key.substr(separator + 1).c_str());
}

// The trees a registration creates. Each is noted before the writes begin, when it does not exist
// yet; a registration that fails deletes the noted trees again, so no class is left registered
// without its ProgID or its type library. Trees that were there before the call stay.
class CreatedTrees {
 public:
  void Note(HKEY root, std::wstring key, REGSAM view) {
    if (!KeyExists(root, key, view)) trees_.push_back({root, std::move(key), view});
  }
  bool Noted(const std::wstring& key) const {
    for (const Tree& tree : trees_) {
      if (tree.key == key) return true;
    }
    return false;
  }
  void DeleteAll() const {
    for (const Tree& tree : trees_) DeleteTree(tree.root, tree.key, tree.view);
  }

 private:
  struct Tree {
    HKEY root;
    std::wstring key;
    REGSAM view;
  };
  std::vector<Tree> trees_;
};

using RegisterForUserFunction = HRESULT(WINAPI*)(ITypeLib*, OLECHAR*, OLECHAR*);
using UnregisterForUserFunction = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);

// Looked up by name: older systems have no per-user type library registration.
template <class Function>
Function OleAutomationExport(const char* name) {
  HMODULE oleaut = GetModuleHandleW(L"oleaut32.dll");
  FARPROC proc = oleaut != nullptr ? GetProcAddress(oleaut, name) : nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

// Results are not checked: a library that is not registered is not an error here.
void UnregisterTypeLibrary(bool per_user) {
  if (per_user) {
    if (const auto unregister_for_user =
            OleAutomationExport<UnregisterForUserFunction>("UnRegisterTypeLibForUser")) {
      unregister_for_user(kLibIdOrvaneTqLib, 1, 0, 0, SYS_WIN32);
    }
  } else {
    UnRegisterTypeLib(kLibIdOrvaneTqLib, 1, 0, 0, SYS_WIN32);
  }
}

// The class entries and the ProgID under the root, then the type library from the module file.
HRESULT WriteClassAndLibrary(HKEY root, const std::wstring& path, bool per_user, bool& library_registered) {
  const std::wstring classes = kClassesPrefix;
  std::vector<RegistryValue> values = ClassEntries(classes + L"CLSID\\", path);
  values.push_back({classes + kProgId, nullptr, kDisplayName});
  values.push_back({classes + kProgId + L"\\CLSID", nullptr, GuidText(kClsidOrvaneTq)});
  HRESULT hr = WriteValues(root, values, 0);
  if (FAILED(hr)) return hr;

  Microsoft::WRL::ComPtr<ITypeLib> library;
  hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.GetAddressOf());
  if (FAILED(hr)) return hr;
  if (library == nullptr) return E_FAIL;
  std::wstring file = path;
  std::wstring directory = PathDirectory(path);
  if (per_user) {
    const auto register_for_user = OleAutomationExport<RegisterForUserFunction>("RegisterTypeLibForUser");
    if (register_for_user == nullptr) return E_NOTIMPL;
    hr = register_for_user(library.Get(), file.data(), directory.data());
  } else {
    hr = RegisterTypeLib(library.Get(), file.data(), directory.data());
  }
  library_registered = SUCCEEDED(hr);
  return hr;
}

}  // namespace

HRESULT RegisterControl(bool per_user) {
  std::wstring path;
  if (!GetControlModulePath(path)) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  return RegisterControlModule(path, per_user);
}

HRESULT RegisterControlModule(const std::wstring& path, bool per_user) {
  const HKEY root = per_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  const std::wstring classes = kClassesPrefix;
  const std::wstring library_key = classes + L"TypeLib\\" + GuidText(kLibIdOrvaneTqLib) + L"\\1.0";
  CreatedTrees created;
  created.Note(root, classes + L"CLSID\\" + GuidText(kClsidOrvaneTq), 0);
  created.Note(root, classes + kProgId, 0);
  created.Note(root, library_key, 0);
  bool library_registered = false;
  HRESULT hr = WriteClassAndLibrary(root, path, per_user, library_registered);
  if (SUCCEEDED(hr) && !per_user) {
    const std::wstring mirror = kClickToRunBase + std::wstring(L"\\");
    created.Note(HKEY_LOCAL_MACHINE, mirror + kProgId, KEY_WOW64_64KEY);
    created.Note(HKEY_LOCAL_MACHINE, mirror + L"Wow6432Node\\CLSID\\" + GuidText(kClsidOrvaneTq),
                 KEY_WOW64_64KEY);
    created.Note(HKEY_LOCAL_MACHINE, mirror + L"TypeLib\\" + GuidText(kLibIdOrvaneTqLib) + L"\\1.0",
                 KEY_WOW64_64KEY);
    hr = WriteClickToRunMirror(path);
  }
  if (FAILED(hr)) {
    // A type library this call registered goes with its keys (its interfaces are registered too).
    if (library_registered && created.Noted(library_key)) UnregisterTypeLibrary(per_user);
    created.DeleteAll();
  }
  return hr;
}

HRESULT UnregisterControl(bool per_user) {
  const HKEY root = per_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  const std::wstring classes = kClassesPrefix;
  RegDeleteTreeW(root, (classes + L"CLSID\\" + GuidText(kClsidOrvaneTq)).c_str());
  RegDeleteTreeW(root, (classes + kProgId).c_str());
  UnregisterTypeLibrary(per_user);
  RegDeleteTreeW(root, (classes + L"TypeLib\\" + GuidText(kLibIdOrvaneTqLib) + L"\\1.0").c_str());
  return per_user ? S_OK : RemoveClickToRunMirror();
}

}  // namespace orvane::control

STDAPI DllRegisterServer() {
  return orvane::control::RegisterControl(false);
}

STDAPI DllUnregisterServer() {
  return orvane::control::UnregisterControl(false);
}

STDAPI DllInstall(BOOL install, LPCWSTR command_line) {
  const bool per_user =
      command_line != nullptr && CompareStringOrdinal(command_line, -1, L"user", -1, TRUE) == CSTR_EQUAL;
  return install ? orvane::control::RegisterControl(per_user) : orvane::control::UnregisterControl(per_user);
}
