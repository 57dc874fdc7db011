/*
 * Writes and removes the registry keys through which COM finds this executable as the local server
 * of kParserClsid. Both directions cover the 64-bit and then the 32-bit view of the chosen root,
 * and for the machine scope the Click-to-Run mirror last. Results are Win32 error codes passed up
 * unchanged. Registering stops at the first error and leaves in place what it has already written;
 * unregistering tries both views before it reports.
 */
#include "parser/registration.h"

#include <objbase.h>

#include "parser/com_server.h"
#include "windows/parser_clsid.h"
#include "windows/unique_handle.h"

namespace orvane::parser {
namespace {

std::wstring clsid_text() {
  // A GUID in braces takes 38 characters and a terminating zero, so it fits.
  wchar_t text[40] = {};
  StringFromGUID2(kParserClsid, text, 40);
  return text;
}

// The null name selects the key's unnamed default value. The size is in bytes: "ab" is passed as
// 6, three units of two bytes.
LONG set_default_value(HKEY key, const std::wstring& value) {
  // String data goes with its terminating zero.
  return RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// The class key below `base` with its display name and its LocalServer32 key holding the quoted
// path (quoted so that a path with blanks starts the right file).
LONG write_class_key(HKEY base, const std::wstring& class_key, REGSAM view, const std::wstring& executable_path) {
  UniqueRegKey key;
  // Creating a key that exists just opens it, so registering again overwrites the old name and
  // path.
  LONG rc = RegCreateKeyExW(base, class_key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | view, nullptr,
                            key.put(), nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = set_default_value(key.get(), kParserDisplayName);
  if (rc != ERROR_SUCCESS) return rc;
  UniqueRegKey server;
  rc = RegCreateKeyExW(key.get(), L"LocalServer32", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | view, nullptr,
                       server.put(), nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  return set_default_value(server.get(), L"\"" + executable_path + L"\"");
}

// Deleting a tree needs more than KEY_WRITE on the parent: the rights RegDeleteTreeW asks for.
constexpr REGSAM kDeleteAccess = KEY_WRITE | DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;

// A tree that is already gone counts as deleted, so unregistering twice succeeds.
LONG delete_tree(HKEY parent, const std::wstring& sub_key) {
  const LONG rc = RegDeleteTreeW(parent, sub_key.c_str());
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

}  // namespace

std::wstring ParserClassKeyPath() { return L"Software\\Classes\\CLSID\\" + clsid_text(); }

LONG RegisterClsidInView(HKEY root, REGSAM view, const std::wstring& executable_path) {
  return write_class_key(root, ParserClassKeyPath(), view, executable_path);
}

LONG RegisterClickToRunMirror(const std::wstring& executable_path) {
  UniqueRegKey mirror;
  // Opened, not created: a missing mirror key must stay missing, as it is the sign that there is
  // nothing to mirror.
  LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClickToRunMirror, 0, KEY_WRITE | KEY_WOW64_64KEY, mirror.put());
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;  // no Click-to-Run installation
  if (rc != ERROR_SUCCESS) return rc;
  // The mirror's 32-bit branch is spelled out in the path, so both rounds use the 64-bit view and
  // differ only in the prefix.
  for (const wchar_t* prefix : {L"CLSID\\", L"Wow6432Node\\CLSID\\"}) {
    rc = write_class_key(mirror.get(), prefix + clsid_text(), KEY_WOW64_64KEY, executable_path);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

LONG RegisterServer(RegistrationScope scope) {
  const std::wstring path = GetModulePath();
  // Checked before the first write, so no key ever receives an empty path.
  if (path.empty()) return ERROR_FILE_NOT_FOUND;
  const HKEY root = scope == RegistrationScope::User ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  LONG rc = RegisterClsidInView(root, KEY_WOW64_64KEY, path);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegisterClsidInView(root, KEY_WOW64_32KEY, path);
  if (rc != ERROR_SUCCESS) return rc;
  if (scope == RegistrationScope::Machine) return RegisterClickToRunMirror(path);
  return ERROR_SUCCESS;
}

LONG UnregisterClsidInView(HKEY root, REGSAM view) {
  UniqueRegKey classes;
  // Opens the parent of the class key, since the tree is deleted by name from there, with the
  // wider rights of kDeleteAccess.
  const LONG rc = RegOpenKeyExW(root, L"Software\\Classes\\CLSID", 0, kDeleteAccess | view, classes.put());
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS) return rc;
  return delete_tree(classes.get(), clsid_text());
}

LONG UnregisterClickToRunMirror() {
  UniqueRegKey mirror;
  LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClickToRunMirror, 0, kDeleteAccess | KEY_WOW64_64KEY, mirror.put());
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS) return rc;
  // Unlike the two views in UnregisterServer, an error at the first prefix leaves the second
  // untouched.
  for (const wchar_t* prefix : {L"CLSID\\", L"Wow6432Node\\CLSID\\"}) {
    rc = delete_tree(mirror.get(), prefix + clsid_text());
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

LONG UnregisterServer(RegistrationScope scope) {
  const HKEY root = scope == RegistrationScope::User ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  // Both views always run; the first view's error wins.
  const LONG first = UnregisterClsidInView(root, KEY_WOW64_64KEY);
  // Should both views lead to the same key, this call finds it gone and still succeeds.
  const LONG second = UnregisterClsidInView(root, KEY_WOW64_32KEY);
  if (first != ERROR_SUCCESS) return first;
  if (second != ERROR_SUCCESS) return second;
  // Reached only when both views succeeded. The mirror lies under HKEY_LOCAL_MACHINE, so the user
  // scope leaves it alone, as it does when registering.
  if (scope == RegistrationScope::Machine) return UnregisterClickToRunMirror();
  return ERROR_SUCCESS;
}

}  // namespace orvane::parser
