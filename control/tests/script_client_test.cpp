#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "control/tests/control_test_support.h"

// A real automation client: Wine's VBScript host creates the registered control by its ProgID and
// scripts it late-bound. Wine's host has no WScript.Sleep, ConnectObject or event prefixes, so the
// script only calls and checks, and reports the first failed check as its exit code.

namespace orvane::control {
namespace script_client_test {

using testing::ControlModule;
using testing::RunProgram;
using testing::ScratchDir;
using testing::SystemProgram;
using testing::WriteWholeFile;

constexpr char kScript[] = R"(Option Explicit
Dim control
Set control = CreateObject("OrvaneTqLib.OrvaneTq")
If control.Caption <> "OrvaneTq" Then WScript.Quit 2
control.Caption = "Site plan"
If control.Caption <> "Site plan" Then WScript.Quit 3
If control.AlwaysUseParserProcess <> False Then WScript.Quit 4
control.AlwaysUseParserProcess = True
If control.AlwaysUseParserProcess <> True Then WScript.Quit 5
control.ProgressDelaySeconds = 5000
If control.ProgressDelaySeconds <> 3600 Then WScript.Quit 6
If control.DirectParseLimitMB <> 8 Then WScript.Quit 7
If control.Languages(1) <> "en" Then WScript.Quit 8
On Error Resume Next
control.SaveToFile "C:\plan.dwg"
'' VBScript reports E_NOTIMPL as its own error 445, "Object doesn't support this action".
If Err.Number <> 445 And Err.Number <> &H80004001 Then WScript.Quit 9
On Error GoTo 0
Set control = Nothing
WScript.Quit 0
)";

TEST(ScriptClient, CreatesAndScriptsTheRegisteredControl) {
  const std::wstring regsvr32 = SystemProgram(L"regsvr32.exe");
  ASSERT_EQ(RunProgram(regsvr32, {L"/s", ControlModule()}), 0u);
  ScratchDir scratch;
  const std::wstring script = scratch.Path(L"control.vbs");
  ASSERT_TRUE(WriteWholeFile(script, kScript));
  EXPECT_EQ(RunProgram(SystemProgram(L"cscript.exe"), {L"//nologo", script}), 0u)
      << "the exit code names the first check that failed";
  EXPECT_EQ(RunProgram(regsvr32, {L"/s", L"/u", ControlModule()}), 0u);
}

}  // namespace
}  // namespace orvane::control
