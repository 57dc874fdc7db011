/*
 * Exercises the parser's COM automation object at two distances: in process, through a
 * ParserClassFactory the test makes itself, and through real activation of the parser executable
 * registered for the machine. StartParse hands back a process id while its job may still be
 * running, so results are read from files: the progress file's done line tells that a job is over,
 * and the snapshot holds its scene. Tests of the in-process object poll for that line, while the
 * activation tests wait for the server process to end and read the files afterwards. The shutdown
 * test arms, signals and retires an event by hand, in the order a server's main thread has to
 * keep.
 */
#include "parser/com_server.h"

#include <objbase.h>
#include <wrl/client.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "parser/tests/parser_test_support.h"
#include "preview/preview.h"
#include "preview/snapshot_reader.h"
#include "windows/parser_clsid.h"
#include "windows/parser_ready_event.h"

namespace orvane::parser {
namespace com_server_test {

using Microsoft::WRL::ComPtr;
using testing::ParserExe;
using testing::ReadWholeFile;
using testing::RunParser;
using testing::SamePath;
using testing::SamplePicture;
using testing::ScratchDir;

// A BSTR owned for the length of a test.
struct Bstr {
  // SysAllocString makes a copy that this object alone frees. Hand a Bstr on by pointer or
  // reference: a copied one would free the same string twice.
  explicit Bstr(const std::wstring& text) : value(SysAllocString(text.c_str())) {}
  ~Bstr() { SysFreeString(value); }
  BSTR value;
};

class ComApartment : public ::testing::Test {
 protected:
  // A test's own ComPtr locals are destroyed when its body ends, before TearDown, so their objects
  // are released while the apartment still exists.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
  void TearDown() override { CoUninitialize(); }
};

// Waits until the progress file ends in a done line.
std::optional<std::string> WaitForDone(const std::wstring& progress) {
  // 600 tries 100 ms apart give a job about a minute. A file that is missing or still ends in a
  // running line just costs another try. The line break in the searched text makes "done" count
  // only at the start of a line, not inside a message. After the last try the empty result fails
  // the caller's comparison.
  for (int i = 0; i < 600; ++i) {
    const std::optional<std::string> text = ReadWholeFile(progress);
    if (text && text->find("\ndone ") != std::string::npos) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

// Invoke takes arguments last first, so args[0] is the progress path, args[1] the snapshot and
// args[2] the input. The array reference makes the compiler insist on exactly three, which matches
// the fixed count in DISPPARAMS.
HRESULT CallStartParse(IDispatch* dispatch, VARIANT (&args)[3], VARIANT* result, UINT* arg_error = nullptr,
                       WORD flags = DISPATCH_METHOD) {
  DISPPARAMS params{args, nullptr, 3, 0};
  return dispatch->Invoke(kDispidStartParse, IID_NULL, 0, flags, &params, result, nullptr, arg_error);
}

// StartParse of the sample picture into `snapshot`, reporting in `progress`; `pid` gets the result.
HRESULT StartSamplePictureParse(IDispatch* dispatch, const std::wstring& snapshot,
                                const std::wstring& progress, VARIANT* pid) {
  // These strings are freed on return, when the job may still be running. That suits a server in
  // another process, which works on marshalled copies of the arguments.
  Bstr input(SamplePicture()), snap(snapshot), prog(progress);
  VARIANT args[3];
  V_VT(&args[0]) = VT_BSTR, V_BSTR(&args[0]) = prog.value;
  V_VT(&args[1]) = VT_BSTR, V_BSTR(&args[1]) = snap.value;
  V_VT(&args[2]) = VT_BSTR, V_BSTR(&args[2]) = input.value;
  VariantInit(pid);
  return CallStartParse(dispatch, args, pid);
}

// The object has to outlive its factory, which is released here at once. If creation fails the
// pointer comes back empty, so a test that goes on to call it asserts on it first.
ComPtr<IDispatch> CreateInProcess() {
  auto* factory = new ParserClassFactory();
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(dispatch.GetAddressOf())), S_OK);
  factory->Release();
  return dispatch;
}

TEST_F(ComApartment, ClassFactory) {
  auto* factory = new ParserClassFactory();
  EXPECT_EQ(factory->QueryInterface(IID_IClassFactory, nullptr), E_POINTER);
  // Starts as a non-null value so that the null check below proves that the refused query cleared
  // it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  IUnknown* outer = factory;
  // A non-null outer object asks for aggregation, which is refused even though IDispatch itself is
  // supported.
  EXPECT_EQ(factory->CreateInstance(outer, IID_IDispatch, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  // Reaching 0 shows that construction gave one reference and that no refused call or lock above
  // left another behind.
  EXPECT_EQ(factory->Release(), 0u);
}

TEST_F(ComApartment, NamesAndArgumentChecks) {
  ComPtr<IDispatch> dispatch = CreateInProcess();
  ASSERT_TRUE(dispatch);
  DISPID id = 0;
  wchar_t start_lower[] = L"startparse";
  wchar_t path_upper[] = L"GETEXECUTABLEPATH";
  wchar_t unknown[] = L"Parse";
  LPOLESTR names[] = {start_lower, path_upper};
  // Names match without regard to case: "startparse" gives id 1 and "GETEXECUTABLEPATH" gives id
  // 2.
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names + 1, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 2);
  DISPID two[2];
  // In one GetIDsOfNames call the names after the first stand for parameters of that method, so
  // two method names together are refused although each is known alone.
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 2, 0, two), E_INVALIDARG);
  LPOLESTR other[] = {unknown};
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, other, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_IDispatch, names, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
  // Starts at 7 so that the 0 checked below must have been written by the call.
  UINT count = 7;
  EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);

  Bstr a(L"a.png"), b(L"b.cadtq"), c(L"c.txt");
  VARIANT args[3];
  for (VARIANT& v : args) VariantInit(&v);
  V_VT(&args[0]) = VT_BSTR, V_BSTR(&args[0]) = c.value;
  // A string passed by reference is refused, not followed. The reported index counts in the
  // reversed array, where this argument stands at 1; arg_error starts at 99 to show that it was
  // set.
  BSTR by_reference = b.value;
  V_VT(&args[1]) = VT_BSTR | VT_BYREF, V_BSTRREF(&args[1]) = &by_reference;
  V_VT(&args[2]) = VT_BSTR, V_BSTR(&args[2]) = a.value;
  VARIANT result;
  VariantInit(&result);
  UINT arg_error = 99;
  EXPECT_EQ(CallStartParse(dispatch.Get(), args, &result, &arg_error), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(arg_error, 1u);

  // The same array still holds the by-reference string, so this result and the next also fix the
  // order of the checks: named arguments and the argument count are refused before any type is
  // looked at.
  DISPID named = 0;
  DISPPARAMS with_names{args, &named, 3, 1};
  EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &with_names, &result, nullptr, nullptr),
            DISP_E_NONAMEDARGS);
  DISPPARAMS two_args{args, nullptr, 2, 0};
  EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &two_args, &result, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // Id 2 exists, but only as a method: asking for it as a property gives the same answer as the
  // unknown id 3.
  EXPECT_EQ(dispatch->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(dispatch->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(dispatch->Invoke(2, IID_IDispatch, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  ASSERT_EQ(dispatch->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
  ASSERT_EQ(V_VT(&result), VT_BSTR);
  // The object lives in the test process here, so the path is that of the test's own module. The
  // activation test below gets the parser's executable from the same call.
  EXPECT_EQ(std::wstring(V_BSTR(&result)), GetModulePath());
  VariantClear(&result);
}

TEST_F(ComApartment, TwoStartParseCallsRunInParallel) {
  ScratchDir dir;
  ComPtr<IDispatch> dispatch = CreateInProcess();
  ASSERT_TRUE(dispatch);
  Bstr input(SamplePicture());
  Bstr snap1(dir.Path(L"1.cadtq")), prog1(dir.Path(L"1.txt")), snap2(dir.Path(L"2.cadtq")), prog2(dir.Path(L"2.txt"));
  // Both calls are made before either progress file is waited for, so the second must be accepted
  // while the first job may still be running. The pairs hold pointers because an initializer list
  // copies its elements.
  for (auto [snap, prog] : {std::pair{&snap1, &prog1}, std::pair{&snap2, &prog2}}) {
    VARIANT args[3];
    V_VT(&args[0]) = VT_BSTR, V_BSTR(&args[0]) = prog->value;
    V_VT(&args[1]) = VT_BSTR, V_BSTR(&args[1]) = snap->value;
    V_VT(&args[2]) = VT_BSTR, V_BSTR(&args[2]) = input.value;
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(CallStartParse(dispatch.Get(), args, &result), S_OK);
    EXPECT_EQ(V_VT(&result), VT_I4);
    EXPECT_EQ(static_cast<DWORD>(V_I4(&result)), GetCurrentProcessId());
  }
  EXPECT_EQ(WaitForDone(dir.Path(L"1.txt")), std::optional<std::string>("100\nComplete\ndone 0\n"));
  EXPECT_EQ(WaitForDone(dir.Path(L"2.txt")), std::optional<std::string>("100\nComplete\ndone 0\n"));
}

// The shutdown event is signalled once. Checks that come later (two threads that both saw every
// count at zero, a lock taken and given back) find no handle, so none of them can reach one the main
// thread has closed meanwhile; the main thread closes it only once the signal is in.
TEST_F(ComApartment, TheShutdownEventIsSignalledOnceAndRetiredAfterTheSignal) {
  // Manual reset: the zero-length waits below look at the state without consuming it, so only
  // ResetEvent clears the signal.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  ArmShutdownEvent(event);
  CreateInProcess().Reset();  // served, then idle: the release signals
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  ResetEvent(event);
  auto* factory = new ParserClassFactory();
  factory->LockServer(TRUE);
  factory->LockServer(FALSE);  // idle again
  factory->Release();
  EXPECT_FALSE(SignalShutdownEvent()) << "the handle was taken by the first signal";
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "no second signal";
  // The first signal took the handle and the reset above cleared the event. RetireShutdownEvent
  // would now wait for a signal that nobody sends, so the test sets it again.
  SetEvent(event);
  RetireShutdownEvent(event);  // taken and signalled: returns at once
  CloseHandle(event);

  // Nobody signalled: the main thread takes its handle back, and later checks reach nothing.
  event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  ArmShutdownEvent(event);
  RetireShutdownEvent(event);
  CloseHandle(event);
  EXPECT_FALSE(SignalShutdownEvent());

  // Checks racing on many threads signal once between them.
  for (int round = 0; round < 20; ++round) {
    event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Armed before the first thread starts, so all four compete for the same handle.
    ArmShutdownEvent(event);
    std::atomic<int> signalled{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&] {
        if (SignalShutdownEvent()) ++signalled;
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(signalled.load(), 1) << "round " << round;
    RetireShutdownEvent(event);
    CloseHandle(event);
  }
}

// The whole road through COM: the parser registered for the machine, activated as a 64-bit local
// server, asked for its path and for a parse; the client lets go at once and the server process
// ends by itself once the job has written its last update.
TEST_F(ComApartment, ActivationStartParseAndTheServerEndsByItself) {
  ScratchDir dir;
  ASSERT_EQ(RunParser({L"/RegServer:machine"}), 0u);
  // The destructor takes the registration back even when an ASSERT leaves the test early. It is
  // declared before the dispatch pointer and therefore runs after that pointer is released.
  struct Unregister {
    ~Unregister() { RunParser({L"/UnregServer:machine"}); }
  } unregister;

  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(CoCreateInstance(kParserClsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_ACTIVATE_64_BIT_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(dispatch.GetAddressOf())),
            S_OK);
  wchar_t name[] = L"GetExecutablePath";
  LPOLESTR names[] = {name};
  DISPID id = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT path;
  VariantInit(&path);
  ASSERT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &path, nullptr, nullptr), S_OK);
  ASSERT_EQ(V_VT(&path), VT_BSTR);
  EXPECT_TRUE(SamePath(V_BSTR(&path), ParserExe()));
  VariantClear(&path);

  const std::wstring snapshot = dir.Path(L"s.cadtq");
  const std::wstring progress = dir.Path(L"p.txt");
  VARIANT pid;
  ASSERT_EQ(StartSamplePictureParse(dispatch.Get(), snapshot, progress, &pid), S_OK);
  ASSERT_EQ(V_VT(&pid), VT_I4);
  EXPECT_NE(static_cast<DWORD>(V_I4(&pid)), GetCurrentProcessId());
  // Opened while the dispatch pointer still keeps the server alive. After the release the process
  // could end and its id could be given to another.
  HANDLE server = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(V_I4(&pid)));
  ASSERT_NE(server, nullptr);
  dispatch.Reset();

  EXPECT_EQ(WaitForSingleObject(server, 60000), WAIT_OBJECT_0) << "the server ends by itself";
  DWORD exit_code = 99;
  GetExitCodeProcess(server, &exit_code);
  EXPECT_EQ(exit_code, 0u);
  CloseHandle(server);
  // The process has ended, so the file is final and needs no polling.
  EXPECT_EQ(ReadWholeFile(progress), std::optional<std::string>("100\nComplete\ndone 0\n"));
  CadTqDocument* scene = nullptr;
  ASSERT_EQ(preview_load_snapshot(reinterpret_cast<const char16_t*>(snapshot.c_str()), &scene), 0);
  EXPECT_EQ(scene->raster_width, 320u);
  EXPECT_EQ(scene->raster_height, 200u);
  preview_free(scene);
}

// A server started by its client, as the control starts it: the client makes the ready event named
// after the suspended server's process, the server signals it once its class object is registered,
// and the next activation is served by that very process.
TEST_F(ComApartment, AServerStartedByItsClientSignalsItsReadyEventAndServesTheActivation) {
  ScratchDir dir;
  ASSERT_EQ(RunParser({L"/RegServer:machine"}), 0u);
  struct Unregister {
    ~Unregister() { RunParser({L"/UnregServer:machine"}); }
  } unregister;

  // CreateProcessW may write into the command line, hence a modifiable string; the quotes keep a
  // path with spaces in one piece.
  std::wstring command = L"\"" + ParserExe() + L"\" -Embedding";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // The event's name contains the process id, which is known only once the process exists.
  // Starting it suspended leaves time to create the event before the server can look for it.
  ASSERT_TRUE(CreateProcessW(ParserExe().c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                             nullptr, nullptr, &startup, &info));
  const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, ParserReadyEventName(info.dwProcessId).c_str());
  ASSERT_NE(ready, nullptr);
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  EXPECT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0) << "signalled once the class is registered";
  CloseHandle(ready);

  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(CoCreateInstance(kParserClsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_ACTIVATE_64_BIT_SERVER,
                             IID_IDispatch, reinterpret_cast<void**>(dispatch.GetAddressOf())),
            S_OK);
  const std::wstring progress = dir.Path(L"p.txt");
  VARIANT pid;
  ASSERT_EQ(StartSamplePictureParse(dispatch.Get(), dir.Path(L"s.cadtq"), progress, &pid), S_OK);
  ASSERT_EQ(V_VT(&pid), VT_I4);
  // Had COM launched a second server instead of using the registered class object, this id would
  // differ.
  EXPECT_EQ(static_cast<DWORD>(V_I4(&pid)), info.dwProcessId) << "the started server ran the job";
  dispatch.Reset();
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0) << "and ended by itself";
  CloseHandle(info.hProcess);
  EXPECT_EQ(ReadWholeFile(progress), std::optional<std::string>("100\nComplete\ndone 0\n"));
}

}  // namespace
}  // namespace orvane::parser
