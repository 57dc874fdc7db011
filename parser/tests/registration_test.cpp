/*
 * Runs the real parser executable with its registration switches and checks the registry
 * afterwards. Each test registers, reads the class key and its LocalServer32 value back through
 * the shared helpers, then unregisters. The tests write to the real user and machine hives, so
 * they share state with each other and should not run in parallel.
 */
#include "parser/registration.h"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "parser/tests/parser_test_support.h"

namespace orvane::parser {
namespace registration_test {

using testing::ParserExe;
using testing::ReadDefaultValue;
using testing::RunParser;
using testing::RunProgram;
using testing::SamePath;
using testing::ScratchDir;

// Each scope is checked in both views, since 64-bit and 32-bit programs can see different class
// keys.
constexpr REGSAM kViews[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};

// The class key and its server path as registered under `root` + `key`, or none.
void ExpectRegistered(HKEY root, const std::wstring& key, REGSAM view, const std::wstring& exe, const char* where) {
  EXPECT_EQ(ReadDefaultValue(root, key, view), std::optional<std::wstring>(kParserDisplayName)) << where;
  const std::optional<std::wstring> server = ReadDefaultValue(root, key + L"\\LocalServer32", view);
  ASSERT_TRUE(server.has_value()) << where;
  // Guards the substr below: with fewer than two characters, size() - 2 would wrap around.
  ASSERT_GE(server->size(), 2u) << where;
  EXPECT_EQ(server->front(), L'"') << where;
  EXPECT_EQ(server->back(), L'"') << where;
  EXPECT_TRUE(SamePath(server->substr(1, server->size() - 2), exe)) << where;
}

// Requires exactly "not found", so a key that exists but cannot be opened, for example for lack of
// access, does not count as absent.
void ExpectAbsent(HKEY root, const std::wstring& key, REGSAM view, const char* where) {
  HKEY opened = nullptr;
  const LONG rc = RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened);
  if (opened != nullptr) RegCloseKey(opened);
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND) << where;
}

TEST(ParserRegistration, ForTheUserInBothViews) {
  const std::wstring key = ParserClassKeyPath();
  ASSERT_EQ(RunParser({L"/RegServer:user"}), 0u);
  // The different case of the switch and scope also shows that they are matched without regard to
  // case.
  ASSERT_EQ(RunParser({L"/regserver:USER"}), 0u) << "registering twice overwrites";
  for (REGSAM view : kViews) ExpectRegistered(HKEY_CURRENT_USER, key, view, ParserExe(), "user");
  ASSERT_EQ(RunParser({L"/UnregServer:user"}), 0u);
  for (REGSAM view : kViews) ExpectAbsent(HKEY_CURRENT_USER, key, view, "user, unregistered");
  EXPECT_EQ(RunParser({L"/UnregServer:user"}), 0u) << "unregistering what is not registered succeeds";
}

// Writes under HKEY_LOCAL_MACHINE, which normally needs an elevated process. The first half
// expects no mirror key, so it has to come before the key is created.
TEST(ParserRegistration, ForTheMachineWithTheClickToRunMirror) {
  const std::wstring key = ParserClassKeyPath();
  // The class id is the last component of the key path; the mirror keys below reuse it.
  const std::wstring clsid = key.substr(key.rfind(L'\\') + 1);
  // A machine without Click-to-Run: the two views only.
  ASSERT_EQ(RunParser({L"/regserver"}), 0u) << "the switch without a scope is for the machine";
  for (REGSAM view : kViews) ExpectRegistered(HKEY_LOCAL_MACHINE, key, view, ParserExe(), "machine");
  ASSERT_EQ(RunParser({L"/UnregServer"}), 0u);
  for (REGSAM view : kViews) ExpectAbsent(HKEY_LOCAL_MACHINE, key, view, "machine, unregistered");

  // With a Click-to-Run installation the class goes into its mirror twice.
  HKEY mirror = nullptr;
  // The bare key stands in for an installation; it must exist before the parser registers again.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kClickToRunMirror, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                            nullptr, &mirror, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(mirror);
  const std::wstring mirrored = std::wstring(kClickToRunMirror) + L"\\CLSID\\" + clsid;
  // The 32-bit copy is named by an explicit Wow6432Node path and so is read through the 64-bit
  // view as well.
  const std::wstring mirrored_wow = std::wstring(kClickToRunMirror) + L"\\Wow6432Node\\CLSID\\" + clsid;
  ASSERT_EQ(RunParser({L"/RegServer:machine"}), 0u);
  ExpectRegistered(HKEY_LOCAL_MACHINE, mirrored, KEY_WOW64_64KEY, ParserExe(), "mirror");
  ExpectRegistered(HKEY_LOCAL_MACHINE, mirrored_wow, KEY_WOW64_64KEY, ParserExe(), "mirror, 32-bit");
  ASSERT_EQ(RunParser({L"/UnregServer:machine"}), 0u);
  ExpectAbsent(HKEY_LOCAL_MACHINE, mirrored, KEY_WOW64_64KEY, "mirror, unregistered");
  ExpectAbsent(HKEY_LOCAL_MACHINE, mirrored_wow, KEY_WOW64_64KEY, "mirror 32-bit, unregistered");
  for (REGSAM view : kViews) ExpectAbsent(HKEY_LOCAL_MACHINE, key, view, "machine, unregistered");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Office\\ClickToRun");
}

TEST(ParserRegistration, APathWithBlanksIsQuoted) {
  // The leaf ends the folder's name, so the path of the copied executable contains blanks.
  ScratchDir dir(L" with blanks");
  const std::wstring copy = dir.Path(L"OrvaneTqParser.exe");
  ASSERT_TRUE(CopyFileW(ParserExe().c_str(), copy.c_str(), FALSE));
  // The copy itself has to run, because the path expected below is that of the copy, not of
  // ParserExe().
  ASSERT_EQ(RunProgram(copy, {L"/RegServer:user"}), 0u);
  const std::optional<std::wstring> server =
      ReadDefaultValue(HKEY_CURRENT_USER, ParserClassKeyPath() + L"\\LocalServer32", KEY_WOW64_64KEY);
  ASSERT_TRUE(server.has_value());
  // The quotes are part of the comparison: without them, a command line with blanks can be split
  // at the first blank.
  EXPECT_TRUE(SamePath(*server, L"\"" + copy + L"\"")) << std::string(server->begin(), server->end());
  // Unregisters while the copy still exists; the scratch folder is removed when the test ends.
  EXPECT_EQ(RunProgram(copy, {L"/UnregServer:user"}), 0u);
}

}  // namespace
}  // namespace orvane::parser
