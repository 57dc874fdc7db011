/*
 * Checks the two log files the control can write: the COM-entry trace and the performance log,
 * each switched on by an environment variable that holds its path. For the trace, RunChild starts
 * this program again with the variable set, the child makes a fixed series of COM calls, and the
 * parent parses the file and checks the order and fields of its lines. The performance log is
 * called directly, with the variable changed between calls. Both must leave the caller's
 * last-error value as it was.
 */
#include "control/trace.h"

#include <windows.h>

#include <objbase.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/com_ids.h"
#include "control/tests/control_test_support.h"

// The COM-entry trace is decided once per process, so these tests run this program again as a
// child with ORVANETQ_INIT_TRACE set and read the file it wrote. The performance log is read anew
// for every line and is tested in this process.

namespace orvane::control {
namespace trace_test {

using testing::ComPtr;
using testing::ReadWholeFile;
using testing::RunProgram;
using testing::ScratchDir;
using testing::ThisProgram;

// Run by the child only: a factory, a control, a query through a public entry point, and a storage
// load whose stream cannot be opened.
TEST(TraceChild, DISABLED_MakesTracedCalls) {
  // An arbitrary marker: writing the trace makes system calls that could replace it, and the check
  // after the first traced call would show that.
  SetLastError(4321);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(
      DllGetClassObject(kClsidOrvaneTq, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())),
      S_OK);
  EXPECT_EQ(GetLastError(), 4321u) << "tracing leaves the last-error value alone";
  ComPtr<IDispatch> control;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(control.GetAddressOf())),
            S_OK);
  ComPtr<IOleObject> ole;
  ASSERT_EQ(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(ole.GetAddressOf())), S_OK);
  ComPtr<IPersistStorage> persist;
  ASSERT_EQ(control->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(persist.GetAddressOf())),
            S_OK);
  ComPtr<ILockBytes> bytes;
  ComPtr<IStorage> storage;
  // A compound file in memory with nothing in it, so the stream the control looks for cannot be
  // found. TRUE frees the memory with the last reference.
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.GetAddressOf()), S_OK);
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.Get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                         storage.GetAddressOf()),
            S_OK);
  EXPECT_EQ(persist->Load(storage.Get()), STG_E_FILENOTFOUND);
}

// The fields stand in the order of the capture groups in ParseTrace, which fills them by position.
struct TraceLine {
  std::string instance, module, event, phase, hr, iid, detail;
};

std::vector<TraceLine> ParseTrace(const std::string& text) {
  // Tick, process and thread differ from run to run, so they are matched but not captured. The iid
  // may be empty, but the space after it is required even when no detail follows.
  static const std::regex kLine(
      "tick=[0-9]+ pid=[0-9]+ tid=[0-9]+ instance=([0-9A-F]+) module=\"([^\"]*)\" event=(\\S+) phase=(\\S+) "
      "hr=0x([0-9A-F]{8}) iid=(\\S*) (.*)");
  std::vector<TraceLine> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    // Stops here because npos + 2 wraps round to 1, and the loop would start over near the
    // beginning of the text.
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF: " << text.substr(start);
      break;
    }
    const std::string line = text.substr(start, end - start);
    std::smatch match;
    if (!std::regex_match(line, match, kLine)) {
      // A line that does not match fails the test but is skipped, so the rest of the file is still
      // parsed.
      ADD_FAILURE() << "not a trace line: " << line;
    } else {
      lines.push_back({match[1], match[2], match[3], match[4], match[5], match[6], match[7]});
    }
    start = end + 2;
  }
  return lines;
}

// Keeps the low byte of each character, which is exact for ASCII text such as GUIDs.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += static_cast<char>(c);
  return out;
}

std::string GuidText(const GUID& guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return Narrow(text);
}

// The filter picks the one child test, and the second switch is needed because tests named
// DISABLED_ are skipped by default. An exit code of 0 also says that the checks inside the child
// passed.
DWORD RunChild(const std::wstring& trace, const std::wstring& directory = L"") {
  return RunProgram(
      ThisProgram(),
      {L"--gtest_filter=TraceChild.DISABLED_MakesTracedCalls", L"--gtest_also_run_disabled_tests"},
      {{L"ORVANETQ_INIT_TRACE", trace}}, directory);
}

TEST(ComEntryTrace, WritesEntriesExitsAndPoints) {
  ScratchDir scratch;
  std::wstring path = scratch.Path(L"trace.log");
  for (wchar_t& c : path) {
    if (c == L'\\') c = L'/';  // a drive path with forward slashes counts as absolute
  }
  ASSERT_EQ(RunChild(path), 0u);
  const std::optional<std::string> text = ReadWholeFile(scratch.Path(L"trace.log"));
  ASSERT_TRUE(text.has_value()) << "tracing was on";
  const std::vector<TraceLine> lines = ParseTrace(*text);
  // The first three lines are read by index below, so the test must stop here if there are fewer.
  ASSERT_GE(lines.size(), 3u);

  const std::string factory_iid = GuidText(IID_IClassFactory);
  // The instance is printed as a full-width pointer, 16 digits in a 64-bit build. All zeros means
  // that no object exists yet.
  const std::string zero_instance(2 * sizeof(void*), '0');
  EXPECT_EQ(lines[0].event, "DllGetClassObject");
  EXPECT_EQ(lines[0].phase, "begin");
  // A begin line has no result yet and carries E_PENDING in its place.
  EXPECT_EQ(lines[0].hr, "8000000A");
  EXPECT_EQ(lines[0].iid, factory_iid);
  EXPECT_EQ(lines[0].instance, zero_instance);
  EXPECT_EQ(lines[0].module, Narrow(ThisProgram()));
  EXPECT_EQ(lines[1].event, "Factory.ClassId");
  EXPECT_EQ(lines[1].phase, "point");
  EXPECT_EQ(lines[1].hr, "00000000");
  EXPECT_EQ(lines[1].iid, GuidText(kClsidOrvaneTq)) << "the requested class in the iid field";
  EXPECT_EQ(lines[1].detail, "");
  EXPECT_EQ(lines[2].event, "DllGetClassObject");
  EXPECT_EQ(lines[2].phase, "end");
  EXPECT_EQ(lines[2].hr, "00000000");
  // The time taken varies, so the shape of the detail is checked and not its number.
  EXPECT_TRUE(std::regex_match(lines[2].detail, std::regex("elapsed_ms=[0-9]+")));

  // Returns the index of the first match at or after from, or lines.size() when there is none.
  // Callers must compare the result with the size before they use it as an index.
  const auto find = [&](const std::string& event, const std::string& phase, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i) {
      if (lines[i].event == event && lines[i].phase == phase) return i;
    }
    return lines.size();
  };
  const size_t create = find("Factory.Create", "begin");
  ASSERT_LT(create, lines.size());
  // The child passed no outer object and a valid output pointer.
  EXPECT_EQ(lines[create].detail, "outer=0 output=1");
  const size_t construct = find("Construct", "point");
  ASSERT_LT(construct, lines.size());
  EXPECT_EQ(lines[construct].detail, "aggregated=0");
  EXPECT_NE(lines[construct].instance, zero_instance);

  // A query through a public entry point: the outer scope around the inner one, one IID for all.
  const std::string ole_iid = GuidText(IID_IOleObject);
  size_t public_begin = lines.size();
  // Runs to the end without a break, so the last matching begin line wins.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].event == "QI.public" && lines[i].phase == "begin" && lines[i].iid == ole_iid)
      public_begin = i;
  }
  // Covers two cases at once: no match leaves public_begin at lines.size(), and a match too near
  // the end lacks the three lines that must follow it.
  ASSERT_LT(public_begin + 3, lines.size());
  const char* order[][2] = {
      {"QI.public", "begin"}, {"QI.inner", "begin"}, {"QI.inner", "end"}, {"QI.public", "end"}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(lines[public_begin + k].event, order[k][0]);
    EXPECT_EQ(lines[public_begin + k].phase, order[k][1]);
    EXPECT_EQ(lines[public_begin + k].iid, ole_iid);
  }
  EXPECT_EQ(lines[public_begin + 3].hr, "00000000");

  // A point without detail ends with "iid=", one space and CR LF.
  const size_t open = find("Storage.OpenStream", "point");
  ASSERT_LT(open, lines.size());
  EXPECT_EQ(lines[open].iid, "");
  EXPECT_EQ(lines[open].detail, "");
  EXPECT_NE(text->find("event=Storage.OpenStream phase=point hr=0x80030002 iid= \r\n"), std::string::npos);
  // Searches from the failed open onwards, because the load can end only after it. Its result is
  // the same code that the child got back from Load.
  const size_t load = find("Load.Storage", "end", open);
  ASSERT_LT(load, lines.size());
  EXPECT_EQ(lines[load].hr, "80030002");
}

TEST(ComEntryTrace, ARelativePathWritesNothing) {
  ScratchDir scratch;
  // The child starts in the scratch folder, so a relative path, if it were used, would put the
  // file where the next line looks. The exit code shows that the calls themselves still work.
  ASSERT_EQ(RunChild(L"trace-relative.log", scratch.Dir()), 0u);
  EXPECT_FALSE(ReadWholeFile(scratch.Path(L"trace-relative.log")).has_value());
  ASSERT_EQ(RunChild(L"C:trace.log", scratch.Dir()), 0u) << "a drive without a root is relative too";
  EXPECT_FALSE(ReadWholeFile(scratch.Path(L"trace.log")).has_value());
}

class PerformanceLog : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too. The variable belongs to the whole process, so leaving it set
  // would make later tests write to a file in a deleted folder.
  void TearDown() override { SetEnvironmentVariableW(L"ORVANETQ_PERF_LOG", nullptr); }
  ScratchDir scratch_;
};

TEST_F(PerformanceLog, AppendsUtf8LinesToTheNamedFile) {
  const std::wstring log = scratch_.Path(L"perf.log");
  // With the variable removed, the next line must vanish and not be kept for later; the final
  // comparison would show it at the start of the file.
  SetEnvironmentVariableW(L"ORVANETQ_PERF_LOG", nullptr);
  AppendPerfLog(L"nobody asked");
  ASSERT_TRUE(SetEnvironmentVariableW(L"ORVANETQ_PERF_LOG", log.c_str()));
  AppendPerfLog(L"load total_ms=12");
  AppendPerfLog(L"");
  AppendPerfLog(L"图层 ms=3");
  // The whole file is compared, so a byte order mark would fail as well. The empty line gives a
  // bare CR LF, and the two Chinese characters take three UTF-8 bytes each.
  EXPECT_EQ(ReadWholeFile(log), std::string("load total_ms=12\r\n\r\n\xE5\x9B\xBE\xE5\xB1\x82 ms=3\r\n"));
}

TEST_F(PerformanceLog, AFileThatCannotBeOpenedLosesTheLine) {
  // The folder "missing" does not exist, so opening the file fails, and the log must not create
  // the folder.
  ASSERT_TRUE(SetEnvironmentVariableW(L"ORVANETQ_PERF_LOG", scratch_.Path(L"missing\\perf.log").c_str()));
  SetLastError(1234);
  AppendPerfLog(L"paint ms=1");
  EXPECT_EQ(GetLastError(), 1234u) << "the caller's last-error value is kept";
  EXPECT_FALSE(ReadWholeFile(scratch_.Path(L"missing\\perf.log")).has_value());
}

}  // namespace
}  // namespace orvane::control
