/*
 * Checks what regsvr32 writes to and removes from the registry for the control: it runs as a
 * separate process, and the keys are then read back with plain registry calls. ClassEntries builds
 * the expected rows below a CLSID root, the machine, user and Click-to-Run cases add their own
 * rows to it, and ExpectEntries compares them with the live registry. The tests work on the real
 * HKLM and HKCU hives, so they end by removing what they made; a key left behind would break the
 * checks that expect absence. The last test calls RegisterControlModule directly, to make a
 * registration fail at a chosen point.
 */
#include "control/registration.h"

#include <windows.h>

#include <objbase.h>

#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/com_ids.h"
#include "control/tests/control_test_support.h"

// Registration of the built x86_64 Orvane.ocx by Wine's 64-bit regsvr32: for the machine, for the
// user (/n /i:user), with and without a Click-to-Run installation, and unregistration twice. Wine
// registers type libraries machine-wide, so the user case checks the class entries only.

namespace orvane::control {
namespace registration_test {

using testing::ControlModule;
using testing::RunProgram;
using testing::ScratchDir;
using testing::SystemProgram;

// Path below HKLM of the class tree that Click-to-Run Office sees in place of the normal
// Software\Classes. It has no trailing backslash, so it can be created and opened as it stands;
// code that builds subkeys adds one.
constexpr wchar_t kClickToRunBase[] =
    L"SOFTWARE\\Microsoft\\Office\\ClickToRun\\Registry\\Machine\\Software\\Classes";

// StringFromGUID2 writes 38 characters with the braces plus a terminator, 39 in all, so 40 is
// enough. The braces stay, because registry key names and values hold the GUID in that form.
std::wstring GuidText(const GUID& guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

// Puts /s first and the module path last: Regsvr32({L"/u"}) runs regsvr32.exe /s /u <module>. The
// result is 0 when the call into the module succeeded. Without /s a failure would open a message
// box and the run would wait for someone to close it.
DWORD Regsvr32(std::vector<std::wstring> switches) {
  switches.insert(switches.begin(), L"/s");  // no message boxes
  switches.push_back(ControlModule());
  return RunProgram(SystemProgram(L"regsvr32.exe"), switches);
}

// A REG_SZ value, or none when the key, the value or its type is missing.
std::optional<std::wstring> ReadString(HKEY root, const std::wstring& key, const wchar_t* name,
                                       REGSAM view = 0) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return std::nullopt;
  wchar_t data[4096];
  // The size is in bytes on the way in and out. Data longer than the 8192-byte buffer makes the
  // query fail, and the value then counts as missing.
  DWORD size = sizeof data;
  DWORD type = 0;
  const LONG rc = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(opened);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  // The stored size counts the terminator, which is dropped: "1.0" comes back as 8 bytes, 4
  // characters, and gives 3. A value of zero bytes has no terminator, and the condition keeps 0 -
  // 1 from wrapping round to a huge length.
  return std::wstring(data, size / sizeof(wchar_t) - (size >= sizeof(wchar_t) ? 1 : 0));
}

// Any failure to open counts as absence. A view of 0 means the process's own registry view;
// KEY_WOW64_64KEY asks for the 64-bit one explicitly.
bool KeyExists(HKEY root, const std::wstring& key, REGSAM view = 0) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// One expected REG_SZ value. A null name stands for the key's default value, as it does for
// RegQueryValueExW. The name is a borrowed pointer, so it must outlive the entry; string literals
// do.
struct Entry {
  std::wstring key;
  const wchar_t* name;
  std::wstring data;
};

// The class entries below a CLSID root, as the control writes them.
std::vector<Entry> ClassEntries(const std::wstring& prefix) {
  // The GUID is appended directly, so the prefix must end in a backslash.
  const std::wstring key = prefix + GuidText(kClsidOrvaneTq);
  const std::wstring path = ControlModule();
  // Rows with empty data still demand a value: ExpectEntries fails when the default value was
  // never set, so creating the bare key is not enough.
  return {
      {key, nullptr, L"OrvaneTq Control"},
      {key + L"\\InprocServer32", nullptr, path},
      {key + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {key + L"\\ProgID", nullptr, L"OrvaneTqLib.OrvaneTq"},
      {key + L"\\TypeLib", nullptr, GuidText(kLibIdOrvaneTqLib)},
      {key + L"\\Version", nullptr, L"1.0"},
      {key + L"\\Control", nullptr, L""},
      {key + L"\\Insertable", nullptr, L""},
      {key + L"\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}", nullptr, L""},
      {key + L"\\Implemented Categories\\{157083E0-2368-11CF-87B9-00AA006C8166}", nullptr, L""},
      {key + L"\\ToolboxBitmap32", nullptr, path + L",1"},
      {key + L"\\MiscStatus", nullptr, L"0"},
      {key + L"\\MiscStatus\\1", nullptr, L"197009"},
      {key + L"\\Verb", nullptr, L""},
      {key + L"\\Verb\\0", nullptr, L"Properties,0,2"},
  };
}

// A missing value ends this function at once, because ASSERT returns from the helper, but the
// calling test goes on. A value with the wrong data is reported and the remaining rows are still
// compared.
void ExpectEntries(HKEY root, const std::vector<Entry>& entries, REGSAM view, const char* where) {
  for (const Entry& entry : entries) {
    const std::optional<std::wstring> value = ReadString(root, entry.key, entry.name, view);
    ASSERT_TRUE(value.has_value()) << where << ": a REG_SZ under " << entry.key;
    // Module paths are compared without case: the loader may spell the drive differently.
    EXPECT_EQ(Lower(*value), Lower(entry.data)) << where;
  }
}

// The paths are relative to a hive, so the same rows serve HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER.
std::vector<Entry> RegisteredEntries() {
  std::vector<Entry> entries = ClassEntries(L"Software\\Classes\\CLSID\\");
  entries.push_back({L"Software\\Classes\\OrvaneTqLib.OrvaneTq", nullptr, L"OrvaneTq Control"});
  entries.push_back({L"Software\\Classes\\OrvaneTqLib.OrvaneTq\\CLSID", nullptr, GuidText(kClsidOrvaneTq)});
  return entries;
}

// Two keys are enough: a subkey cannot outlive its parent, so their absence covers all the rows of
// RegisteredEntries.
void ExpectUnregistered(HKEY root, const char* where) {
  EXPECT_FALSE(KeyExists(root, L"Software\\Classes\\CLSID\\" + GuidText(kClsidOrvaneTq))) << where;
  EXPECT_FALSE(KeyExists(root, L"Software\\Classes\\OrvaneTqLib.OrvaneTq")) << where;
}

TEST(ControlRegistration, ForTheMachine) {
  // Has to hold before registering, or the same check after it could not show that registration
  // creates no such key.
  ASSERT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Office\\ClickToRun", KEY_WOW64_64KEY))
      << "this machine has no Click-to-Run installation";
  ASSERT_EQ(Regsvr32({}), 0u);
  const std::vector<Entry> entries = RegisteredEntries();
  // 15 class rows plus 2 for the ProgID. The count catches a row dropped from the table, which
  // would otherwise just weaken the test.
  ASSERT_EQ(entries.size(), 17u);
  ExpectEntries(HKEY_LOCAL_MACHINE, entries, 0, "machine");
  EXPECT_TRUE(
      KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Classes\\TypeLib\\" + GuidText(kLibIdOrvaneTqLib) + L"\\1.0"))
      << "the type library is registered";
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Office\\ClickToRun", KEY_WOW64_64KEY))
      << "nothing is written for an Office that is not there";

  ASSERT_EQ(Regsvr32({L"/u"}), 0u);
  ExpectUnregistered(HKEY_LOCAL_MACHINE, "machine, unregistered");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE,
                         L"Software\\Classes\\TypeLib\\" + GuidText(kLibIdOrvaneTqLib) + L"\\1.0"));
  EXPECT_EQ(Regsvr32({L"/u"}), 0u) << "unregistering twice succeeds";
}

TEST(ControlRegistration, MirroredForClickToRun) {
  HKEY base = nullptr;
  // An empty key is all it takes to make the machine look like one with Click-to-Run Office. The
  // 64-bit view is named here and in the checks below, so both look at the same key.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kClickToRunBase, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &base, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(base);
  ASSERT_EQ(Regsvr32({}), 0u);

  const std::wstring root = std::wstring(kClickToRunBase) + L"\\";
  const std::wstring library = root + L"TypeLib\\" + GuidText(kLibIdOrvaneTqLib) + L"\\1.0";
  std::vector<Entry> mirror = {
      {root + L"OrvaneTqLib.OrvaneTq", nullptr, L"OrvaneTq Control"},
      {root + L"OrvaneTqLib.OrvaneTq\\CLSID", nullptr, GuidText(kClsidOrvaneTq)},
  };
  // The class rows go below Wow6432Node, while the ProgID and type library rows sit directly below
  // the base key.
  for (const Entry& entry : ClassEntries(root + L"Wow6432Node\\CLSID\\")) mirror.push_back(entry);
  const std::wstring path = ControlModule();
  mirror.push_back({library, nullptr, L"OrvaneTq Control"});
  mirror.push_back({library + L"\\0\\win32", nullptr, path});
  mirror.push_back({library + L"\\FLAGS", nullptr, L"2"});
  // The folder of the module without a trailing backslash: C:\dir\Orvane.ocx gives C:\dir.
  mirror.push_back({library + L"\\HELPDIR", nullptr, path.substr(0, path.rfind(L'\\'))});
  // 2 ProgID rows, 15 class rows and 4 type library rows.
  ASSERT_EQ(mirror.size(), 21u);
  ExpectEntries(HKEY_LOCAL_MACHINE, mirror, KEY_WOW64_64KEY, "Click-to-Run mirror");

  ASSERT_EQ(Regsvr32({L"/u"}), 0u);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, root + L"Wow6432Node\\CLSID\\" + GuidText(kClsidOrvaneTq),
                         KEY_WOW64_64KEY));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, root + L"OrvaneTqLib.OrvaneTq", KEY_WOW64_64KEY));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, library, KEY_WOW64_64KEY));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kClickToRunBase, KEY_WOW64_64KEY))
      << "the installation's key stays";
  EXPECT_EQ(Regsvr32({L"/u"}), 0u);
  // Removes the whole ClickToRun tree, not just the base key at its end, because ForTheMachine
  // requires that no part of it exists.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Office\\ClickToRun");
}

TEST(ControlRegistration, ForTheUser) {
  // Both spellings must work, so the command line is matched without regard to case. /n keeps
  // regsvr32 from calling DllRegisterServer, and the text after /i: is what DllInstall receives.
  for (const wchar_t* command : {L"/i:user", L"/i:USER"}) {
    ASSERT_EQ(Regsvr32({L"/n", command}), 0u) << "DllInstall with the command line for the user";
    ExpectEntries(HKEY_CURRENT_USER, RegisteredEntries(), 0, "user");
    ExpectUnregistered(HKEY_LOCAL_MACHINE, "a user registration writes no machine class entries");
    ASSERT_EQ(Regsvr32({L"/u", L"/n", command}), 0u);
    ExpectUnregistered(HKEY_CURRENT_USER, "user, unregistered");
    EXPECT_EQ(Regsvr32({L"/u", L"/n", command}), 0u) << "a user unregistration always succeeds";
  }
}

// A registration that fails part way deletes the trees it created: no class is left registered
// without its ProgID or its type library. Trees that were there before it stay.
TEST(ControlRegistration, AFailedRegistrationLeavesNoKeyOfTheClass) {
  const std::wstring class_key = L"Software\\Classes\\CLSID\\" + GuidText(kClsidOrvaneTq);
  const std::wstring prog_id_key = L"Software\\Classes\\OrvaneTqLib.OrvaneTq";
  ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, class_key)) << "left by an earlier test";

  ScratchDir dir;
  const std::wstring no_library = dir.Path(L"Orvane.ocx");
  // The file exists and has the right name but holds plain text, so the failure comes from its
  // content and not from a missing path.
  ASSERT_TRUE(testing::WriteWholeFile(no_library, "no module, no type library"));
  EXPECT_TRUE(FAILED(RegisterControlModule(no_library, true))) << "a module without its type library";
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, class_key));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, prog_id_key));

  // A write that fails after the class entries: under a volatile key no lasting key can be made.
  HKEY volatile_key = nullptr;
  // The ProgID key exists beforehand as a volatile key, so creating its lasting CLSID subkey is
  // the step Windows refuses.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, prog_id_key.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_WRITE, nullptr, &volatile_key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(volatile_key);
  // The exact code shows that the registry write failed, and not the type library as in the first
  // half.
  EXPECT_EQ(RegisterControlModule(testing::ThisProgram(), true),
            HRESULT_FROM_WIN32(ERROR_CHILD_MUST_BE_VOLATILE));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, class_key)) << "the class entries went again";
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, prog_id_key)) << "the key that was there before stays";
  // The rollback rightly leaves this key, so the test deletes it; otherwise ForTheUser would find
  // a ProgID after unregistering.
  RegDeleteTreeW(HKEY_CURRENT_USER, prog_id_key.c_str());
}

}  // namespace
}  // namespace orvane::control
