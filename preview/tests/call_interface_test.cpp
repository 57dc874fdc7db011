/*
 * Tests the calling contract of the preview parser: the return code, what happens to the output
 * pointer, the last-error text of the calling thread, and the worker thread that does the reading.
 * Most tests preset the output pointer or an earlier error, so that a result the call failed to
 * write shows up. The progress tests share one global log, which the callback fills on the worker
 * and the test reads once the call has returned; each of them resets it first.
 */
#include "preview/call_interface.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/support/internal_failure.h"
#include "preview/preview.h"
#include "preview/tests/test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#endif

namespace orvane::preview {
namespace call_interface_test {

using testing::fixture;
using testing::last_error;
using testing::u16;

// A marker that is compared but not dereferenced. Being neither null nor a real document, it tells
// an output that was left alone from one that was set to null.
CadTqDocument* const kUntouched = reinterpret_cast<CadTqDocument*>(0x1234);

// Code -1 is the case where the output keeps its old value; the tests of the other failure codes
// below expect null instead.
TEST(PreviewParse, NullArgumentsLeaveTheOutputAlone) {
  CadTqDocument* out = kUntouched;
  EXPECT_EQ(preview_parse(nullptr, &out), -1);
  EXPECT_EQ(last_error(), "Invalid argument");
  EXPECT_EQ(out, kUntouched);
  EXPECT_EQ(preview_parse(u"x.png", nullptr), -1);
  EXPECT_EQ(last_error(), "Invalid argument");
}

TEST(PreviewParse, PathLengthLimit) {
  // 32767 units and the zero are accepted: the read itself then refuses the file.
  std::u16string longest(32767, u'a');
  CadTqDocument* out = kUntouched;
  // The zero sits at index 32767, the last place where it is accepted. Getting -3 rather than -2
  // shows that the length check let the path through, and the message ends in a bare dot because
  // the name has no extension.
  EXPECT_EQ(preview_parse(longest.c_str(), &out), -3);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(last_error(), "Unsupported file format: .");

  // No zero among the first 32768 units.
  std::u16string too_long(40000, u'a');
  // Set back to the marker, since the call above left null and a second null would prove nothing.
  out = kUntouched;
  EXPECT_EQ(preview_parse(too_long.c_str(), &out), -2);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(last_error(), "Path is too long");
}

// An empty path counts as a valid argument: it fails with -3, as an unsupported format, and not
// with the path code -2.
TEST(PreviewParse, EmptyPathReachesTheWorker) {
  CadTqDocument* out = kUntouched;
  EXPECT_EQ(preview_parse(u"", &out), -3);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(last_error(), "Unsupported file format: .");
}

// Both calls run on the same thread, so the text of the first is still there when the second has
// to clear it.
TEST(PreviewParse, SuccessClearsAnEarlierError) {
  CadTqDocument* out = nullptr;
  ASSERT_EQ(preview_parse(u"nothing.xyz", &out), -3);
  ASSERT_FALSE(last_error().empty());
  const std::u16string path = u16(fixture("rgba_5x3.png"));
  ASSERT_EQ(preview_parse(path.c_str(), &out), 0) << last_error();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->raster_width, 5u);
  EXPECT_EQ(last_error(), "");
  preview_free(out);
  preview_free(nullptr);  // ignored
}

// Two threads succeed while two fail, five calls each. A last-error text shared between threads
// would sooner or later show a failure's message after a success, or an empty one after a failure.
TEST(PreviewParse, ThreadsKeepTheirOwnResultsAndTexts) {
  const std::u16string good = u16(fixture("rgba_5x3.png"));
  std::atomic<int> failures{0};
  auto parse_good = [&] {
    for (int i = 0; i < 5; ++i) {
      CadTqDocument* out = nullptr;
      if (preview_parse(good.c_str(), &out) != 0 || out == nullptr || last_error() != "") ++failures;
      preview_free(out);
    }
  };
  auto parse_bad = [&] {
    for (int i = 0; i < 5; ++i) {
      CadTqDocument* out = nullptr;
      if (preview_parse(u"drawing.dwgx", &out) != -3 || last_error() != "Unsupported file format: .dwgx") ++failures;
    }
  };
  std::thread a(parse_good), b(parse_bad), c(parse_good), d(parse_bad);
  // The joins come before the count is read, so the check covers all 20 calls.
  a.join(), b.join(), c.join(), d.join();
  EXPECT_EQ(failures.load(), 0);
}

// The calls add up in order, while the thread, its name and its stack size are overwritten by each
// report and so describe the last one.
struct ProgressLog {
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  std::thread::id thread;
  std::string thread_name;
  size_t stack_bytes = 0;
};
// Global because the callback receives two numbers and no pointer to a context. It has no lock, so
// it may be read only after the parse call has returned.
ProgressLog g_progress;

void record_progress(uint64_t stage, uint64_t value) {
  g_progress.calls.emplace_back(stage, value);
  g_progress.thread = std::this_thread::get_id();
#ifdef _WIN32
  // The stack's reservation: every region that shares the allocation of a local variable.
  MEMORY_BASIC_INFORMATION info{};
  // The address of a local variable lies in the current stack, and AllocationBase is the low end
  // of its reservation. Reserved, guard and committed pages come back as separate regions, so the
  // loop below adds them up until the base changes.
  VirtualQuery(&info, &info, sizeof info);
  const char* base = static_cast<const char*>(info.AllocationBase);
  const char* end = base;
  MEMORY_BASIC_INFORMATION region{};
  while (VirtualQuery(end, &region, sizeof region) != 0 && region.AllocationBase == base) {
    end = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
  }
  g_progress.stack_bytes = static_cast<size_t>(end - base);
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  // Looked up at run time, so a system without this function leaves the name empty instead of
  // keeping the test program from starting.
  const auto get = reinterpret_cast<GetDescription>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  PWSTR name = nullptr;
  g_progress.thread_name.clear();
  if (get != nullptr && SUCCEEDED(get(GetCurrentThread(), &name)) && name != nullptr) {
    for (const wchar_t* p = name; *p != 0; ++p) g_progress.thread_name += static_cast<char>(*p);
    // The system allocates the description, and the caller has to release it with LocalFree.
    LocalFree(name);
  }
#else
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  g_progress.thread_name = name;
  pthread_attr_t attr;
  // Fills attr with the real attributes of the running thread, stack size included; attr must be
  // destroyed afterwards because it may hold memory.
  pthread_getattr_np(pthread_self(), &attr);
  pthread_attr_getstacksize(&attr, &g_progress.stack_bytes);
  pthread_attr_destroy(&attr);
#endif
}

TEST(PreviewParse, TheReadRunsOnItsOwnNamedWorker) {
  g_progress = ProgressLog{};
  const std::u16string path = u16(fixture("rgba_5x3.png"));
  CadTqDocument* out = nullptr;
  ASSERT_EQ(preview_parse_ex(path.c_str(), &out, record_progress), 0) << last_error();
  preview_free(out);
  const std::vector<std::pair<uint64_t, uint64_t>> want = {{1, 4294967295u}, {4, 4294967295u}, {5, 1000}};
  EXPECT_EQ(g_progress.calls, want);
  EXPECT_NE(g_progress.thread, std::this_thread::get_id());
  // The name has 15 characters, the most that Linux keeps for a thread; a longer one could not be
  // set there.
  EXPECT_EQ(g_progress.thread_name, "orvanetq-zqv-2d");
  // 64 << 20 is 67108864 bytes. The check is a lower bound because a platform may round the
  // requested size up.
  EXPECT_GE(g_progress.stack_bytes, size_t{64} << 20);
}

// Compared with the successful read above, the closing report {5, 1000} is absent.
TEST(PreviewParse, AFailedImageReportsOnlyTheStartAndTheFormat) {
  g_progress = ProgressLog{};
  const std::u16string path = u16(fixture("text_named.png"));
  CadTqDocument* out = nullptr;
  ASSERT_EQ(preview_parse_ex(path.c_str(), &out, record_progress), -3);
  const std::vector<std::pair<uint64_t, uint64_t>> want = {{1, 4294967295u}, {4, 4294967295u}};
  EXPECT_EQ(g_progress.calls, want);
}

// Takes the place of the real loader and throws at once, whatever the path is.
TextResult<CadTqDocument> failing_loader(const std::filesystem::path&, PreviewProgressFn) {
  throw korvidan::InternalFailure("a checked accessor found the impossible");
}

// An exception that escaped the worker's thread function would end the whole process, so getting a
// return code at all shows that it was caught there.
TEST(PreviewParse, AnInternalFailureInsideTheReadIsCaughtOnTheWorker) {
  CadTqDocument* out = kUntouched;
  EXPECT_EQ(parse_with_loader(u"x.png", &out, nullptr, failing_loader), -5);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(last_error(), "ZQV preview parser rejected the drawing unexpectedly");
}

#ifndef _WIN32
long address_space_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Skips the 7 characters of "VmSize:"; stol then passes over the blanks and stops at the unit,
    // so "VmSize:   12345 kB" gives 12345.
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  }
  return 0;
}

// With too little address space left for its 64 MiB stack the worker cannot start. Run in a child
// process, whose address space limit dies with it.
TEST(PreviewParse, AWorkerThatCannotStartGivesMinusFour) {
  // This style runs the test program anew for the child instead of carrying on from a fork, which
  // matters here because the tested call starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The limit is the present size plus 16 MiB, too little for a 64 MiB stack but enough for the
  // call to report its failure. The child exits with 0 only if the code, the null output and a
  // non-empty system description all fit, and it prints them for the match on stderr.
  EXPECT_EXIT(
      {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(address_space_kib() + 16 * 1024) * 1024;
        setrlimit(RLIMIT_AS, &limit);
        CadTqDocument* out = kUntouched;
        const int rc = preview_parse(u"x.png", &out);
        const bool ok = rc == -4 && out == nullptr && last_error().rfind("Unable to start ZQV preview worker: ", 0) == 0 &&
                        last_error().size() > std::string("Unable to start ZQV preview worker: ").size();
        std::fprintf(stderr, "%d %s\n", rc, last_error().c_str());
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "-4 Unable to start ZQV preview worker: ");
}
#endif

TEST(PathFromUtf16, ChecksAndConvertsLosslessly) {
  EXPECT_EQ(path_from_utf16(nullptr).error(), "Invalid path");
  const std::u16string too_long(32768, u'b');
  // Copying the characters alone drops the string's own terminator, so the 32768 units hold no
  // zero and a check that read one unit further would leave the vector.
  std::vector<char16_t> unterminated(too_long.begin(), too_long.end());
  EXPECT_EQ(path_from_utf16(unterminated.data()).error(), "Path is too long");

  // An unpaired surrogate survives into the native path.
  const char16_t lone[] = {u'a', 0xD800, u'.', u'p', u'n', u'g', 0};
  TextResult<std::filesystem::path> path = path_from_utf16(lone);
  ASSERT_TRUE(path);
#ifdef _WIN32
  EXPECT_EQ(path->native(), std::wstring(L"a\xD800.png"));
#else
  // The unit 0xD800 becomes the three bytes ED A0 80, the generic three-byte pattern. Strict UTF-8
  // forbids it for surrogates, so a strict converter would fail this test.
  EXPECT_EQ(path->native(), std::string("a\xED\xA0\x80.png"));
#endif
}

}  // namespace
}  // namespace orvane::preview
