/*
 * These tests check which pointer each interface query returns, who owns which reference, and when
 * the control and the module may go away. Most take the live object count at the start and expect
 * the same number at the end, and the module tests also ask DllCanUnloadNow after each release.
 * The order of the releases is therefore part of each test, and inner scopes exist to end
 * lifetimes before a count is read. Several tests connect a recording sink and let its handler act
 * like a host that queries or releases the control in the middle of an event. The unload checks
 * need a process in which earlier tests left nothing alive.
 */
#include "control/orvane_control.h"

#include <objsafe.h>

#include <algorithm>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "control/com_ids.h"
#include "control/module.h"
#include "control/tests/control_test_support.h"
#include "testing/ole_container_host.h"
#include "testing/recording_event_sink.h"

namespace orvane::control {
namespace identity_test {

using testing::ComPtr;
using testing::ControlOf;
using testing::CreateControl;

// The control fires this while it is being destroyed, so its presence and position in a sink's
// record tell whether and when destruction happened.
constexpr DISPID kOnDestroy = 205;

TEST(ControlIdentity, EveryInterfaceComesFromOneFixedTable) {
  const LONG before = LiveObjectCount();
  {
    // The inner scope ends the control and all pointers to it before the final count is compared.
    ComPtr<IDispatch> control = CreateControl();
    ASSERT_NE(control, nullptr);
    OrvaneControl* self = ControlOf(control.Get());
    EXPECT_EQ(self->reference_count(), 1) << "the caller holds the only reference after a creation";
    // One row pairs an interface id with the address its query must return. The control has many
    // interface bases, each at its own address inside the object, so comparing addresses shows
    // which base answered.
    struct Row {
      const IID* iid;
      IUnknown* entry;
      const char* name;
    };
    const Row rows[] = {
        {&IID_IDispatch, static_cast<legacy::IOrvane*>(self), "IDispatch"},
        {&kIidIOrvaneTq, static_cast<legacy::IOrvane*>(self), "IOrvaneTq: the primary entry point too"},
        {&IID_IOleObject, static_cast<IOleObject*>(self), "IOleObject"},
        {&IID_IOleControl, static_cast<IOleControl*>(self), "IOleControl"},
        {&IID_IOleWindow, static_cast<IOleInPlaceObject*>(self), "IOleWindow: the in-place object"},
        {&IID_IOleInPlaceObject, static_cast<IOleInPlaceObject*>(self), "IOleInPlaceObject"},
        {&IID_IOleInPlaceActiveObject, static_cast<IOleInPlaceActiveObject*>(self),
         "IOleInPlaceActiveObject"},
        {&IID_IViewObject, static_cast<IViewObject2*>(self), "IViewObject: the IViewObject2 entry point"},
        {&IID_IViewObject2, static_cast<IViewObject2*>(self), "IViewObject2"},
        {&IID_IPersist, static_cast<IPersistStreamInit*>(self), "IPersist: the stream entry point"},
        {&IID_IPersistStream, static_cast<IPersistStreamInit*>(self), "IPersistStream: IPersistStreamInit"},
        {&IID_IPersistStreamInit, static_cast<IPersistStreamInit*>(self), "IPersistStreamInit"},
        {&IID_IPersistPropertyBag, static_cast<IPersistPropertyBag*>(self), "IPersistPropertyBag"},
        {&IID_IPersistStorage, static_cast<IPersistStorage*>(self), "IPersistStorage"},
        {&IID_IObjectSafety, static_cast<IObjectSafety*>(self), "IObjectSafety"},
        {&IID_IQuickActivate, static_cast<IQuickActivate*>(self), "IQuickActivate"},
        {&IID_IProvideClassInfo, static_cast<IProvideClassInfo2*>(self),
         "IProvideClassInfo: the v2 entry point"},
        {&IID_IProvideClassInfo2, static_cast<IProvideClassInfo2*>(self), "IProvideClassInfo2"},
        {&IID_IConnectionPointContainer, static_cast<IConnectionPointContainer*>(self),
         "IConnectionPointContainer"},
        {&IID_ISupportErrorInfo, static_cast<ISupportErrorInfo*>(self), "ISupportErrorInfo"},
    };
    for (const Row& row : rows) {
      ComPtr<IUnknown> answer;
      // The answer is received through a void pointer cast, so the address is stored exactly as
      // the query returned it, with no conversion that could hide a wrong base.
      ASSERT_EQ(control->QueryInterface(*row.iid, reinterpret_cast<void**>(answer.GetAddressOf())), S_OK)
          << row.name;
      EXPECT_EQ(answer.Get(), row.entry) << row.name;
    }
    // The pointer inside the loop is released at the end of each pass, so only the creation
    // reference may remain. A query that counted twice, or not at all, would show here.
    EXPECT_EQ(self->reference_count(), 1) << "every answer was released again";

    // The events interface is for sinks to implement, and the two legacy ids are refused although
    // the control has C++ bases of those types: having a base does not mean that a query reaches
    // it.
    for (const IID* refused :
         {&kIidIOrvaneTqEvents, &IID_IClassFactory, &kIidLegacyIOrvane, &kIidLegacyIAutoObjAccess}) {
      // A non-null start value, so that the null checked below proves that a failed query clears
      // the caller's pointer.
      void* out = reinterpret_cast<void*>(0x1234);
      EXPECT_EQ(control->QueryInterface(*refused, &out), E_NOINTERFACE);
      EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(control->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    // IUnknown is the inner unknown whichever entry point is asked.
    ComPtr<IOleObject> ole_object;
    // COM requires that a query for IUnknown gives the same pointer from every interface of one
    // object, as hosts compare these pointers to tell objects apart.
    ASSERT_EQ(control.As(&ole_object), S_OK);
    ComPtr<IUnknown> first, second;
    control.As(&first);
    ole_object.As(&second);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first.Get(), self->inner_unknown());

    // The object-access entry point hands out the primary pointer without a reference.
    void* primary = nullptr;
    // Since no reference comes with this pointer, it must not be released. A release would use up
    // the one owned by the local control pointer.
    EXPECT_EQ(static_cast<legacy::IAutoObjAccess*>(self)->GetAutomationObject(&primary), S_OK);
    EXPECT_EQ(primary, static_cast<void*>(control.Get()));
    EXPECT_EQ(static_cast<legacy::IAutoObjAccess*>(self)->GetAutomationObject(nullptr), E_POINTER);
  }
  EXPECT_EQ(LiveObjectCount(), before);
}

// An aggregating object: it holds the control's inner unknown and answers IUnknown itself.
class Outer final : public IUnknown {
 public:
  // IUnknown is answered here so that the outer object is the identity of the whole. Other
  // requests go to the control's inner unknown, which does not exist until the aggregation has
  // succeeded.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
  }
  // The counter only records calls. Reaching zero deletes nothing, because the object lives on the
  // test's stack, and the initial 1 stands for the test itself.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  ULONG references = 1;
  ComPtr<IUnknown> inner;
};

TEST(ControlIdentity, AggregatedTheControlAnswersForItsOuterObject) {
  const LONG before = LiveObjectCount();
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(
      DllGetClassObject(kClsidOrvaneTq, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())),
      S_OK);
  Outer outer;
  void* refused = reinterpret_cast<void*>(1);
  // While it is being aggregated, the control may only be asked for IUnknown. Any other interface
  // would count its references on the outer object and leave nobody holding the inner unknown.
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IDispatch, &refused), CLASS_E_NOAGGREGATION)
      << "aggregation only hands out the inner unknown";
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(LiveObjectCount(), before + 1) << "only the factory is alive";

  ASSERT_EQ(
      factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(outer.inner.GetAddressOf())),
      S_OK);
  // The two live objects are the factory and the aggregated control. The outer object belongs to
  // the test and is not counted.
  EXPECT_EQ(LiveObjectCount(), before + 2);
  ComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(outer.QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(persist.GetAddressOf())),
            S_OK);
  // The query runs from the outer object to the inner unknown, and the interface found there takes
  // its reference on the outer object: 1 becomes 2.
  EXPECT_EQ(outer.references, 2u) << "the inner object's interfaces count on the outer object";
  ComPtr<IUnknown> identity;
  ASSERT_EQ(persist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf())), S_OK);
  EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer))
      << "the public QueryInterface answers for the outer object";
  // Both pointers are given back while the control still exists. The persist pointer leads into
  // the control, so it must not be released after the inner unknown.
  identity.Reset();
  persist.Reset();
  EXPECT_EQ(outer.references, 1u);

  outer.inner.Reset();  // the inner unknown's only reference: the control goes
  factory.Reset();
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(ModuleEntryPoints, FactoriesControlsEnumeratorsAndLocksKeepTheModuleLoaded) {
  const LONG before = LiveObjectCount();
  ASSERT_EQ(DllCanUnloadNow(), S_OK) << "nothing of an earlier test is alive";

  void* out = reinterpret_cast<void*>(1);
  // An interface id is passed as the class id, which gives a class the module does not know.
  EXPECT_EQ(DllGetClassObject(kIidIOrvaneTq, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DllGetClassObject(kClsidOrvaneTq, IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DllGetClassObject(kClsidOrvaneTq, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(LiveObjectCount(), before) << "a refused request leaves no factory alive";

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(
      DllGetClassObject(kClsidOrvaneTq, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())),
      S_OK);
  EXPECT_EQ(factory->AddRef(), 2u) << "a new factory has the count 1";
  factory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a factory is alive";

  ComPtr<IUnknown> refused;
  // The control is created before it is asked for the interface, so the failed query must also
  // destroy it. Only the factory remains in the count.
  EXPECT_EQ(
      factory->CreateInstance(nullptr, IID_IClassFactory, reinterpret_cast<void**>(refused.GetAddressOf())),
      E_NOINTERFACE);
  EXPECT_EQ(LiveObjectCount(), before + 1) << "a control whose query failed is gone again";

  ComPtr<IOleObject> control;
  ASSERT_EQ(
      factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(control.GetAddressOf())),
      S_OK);
  // From here each step releases one holder while the next is alive, so every S_FALSE can be put
  // down to a single kind of object.
  factory.Reset();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a control is alive";

  ComPtr<IEnumOLEVERB> verbs;
  ASSERT_EQ(control->EnumVerbs(verbs.GetAddressOf()), S_OK);
  // The enumerator outlives the control that made it and must keep the module loaded by itself,
  // since its code is still needed for the final Release.
  control.Reset();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a verb enumerator is alive";
  verbs.Reset();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  // The IUnknown answer is stored and then called as an IClassFactory, so this relies on the
  // factory returning the same address for both ids.
  ASSERT_EQ(DllGetClassObject(kClsidOrvaneTq, IID_IUnknown, reinterpret_cast<void**>(factory.GetAddressOf())),
            S_OK);
  factory->LockServer(TRUE);
  factory.Reset();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a server lock is held";
  // The lock belongs to the module and not to a factory object: it was taken through one factory,
  // outlived it, and is removed through a new one.
  ASSERT_EQ(
      DllGetClassObject(kClsidOrvaneTq, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())),
      S_OK);
  factory->LockServer(FALSE);
  factory.Reset();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// A sink whose OnDestroy handler runs a test's action once.
ComPtr<orvane::testing::RecordingEventSink> ConnectSink(IDispatch* control) {
  // The cookie is not kept, so the connection lasts until the control drops it. Container and
  // point are released on return and leave no extra reference on the control. If a step fails, the
  // sink comes back unconnected and the caller's check of the recorded ids fails.
  auto sink = orvane::testing::RecordingEventSink::Create(&kIidIOrvaneTqEvents);
  ComPtr<IConnectionPointContainer> container;
  ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  if (SUCCEEDED(control->QueryInterface(IID_IConnectionPointContainer,
                                        reinterpret_cast<void**>(container.GetAddressOf()))) &&
      SUCCEEDED(container->FindConnectionPoint(kIidIOrvaneTqEvents, point.GetAddressOf()))) {
    point->Advise(sink.Get(), &cookie);
  }
  return sink;
}

TEST(ControlIdentity, ReferencesTakenInsideOnDestroyNeverDestroyTheControlTwice) {
  const LONG before = LiveObjectCount();
  ComPtr<IDispatch> control = CreateControl();
  // An uncounted pointer, for the handler alone. A counted one would keep the control alive and
  // OnDestroy would never come.
  IDispatch* raw = control.Get();
  auto sink = ConnectSink(raw);
  sink->on_event = [raw](DISPID id) {
    if (id != kOnDestroy) return;
    // A host that touches the control while it goes: query, add and drop references, call it. No
    // interface leaves the control now: one obtained here would outlive it.
    IOleObject* obtained = reinterpret_cast<IOleObject*>(1);
    EXPECT_EQ(raw->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&obtained)), RPC_E_DISCONNECTED);
    EXPECT_EQ(obtained, nullptr);
    // The count has already fallen to zero when this handler runs. This pair raises and lowers it
    // again, and the second fall must not start another destruction, which would fire OnDestroy
    // again.
    raw->AddRef();
    raw->Release();
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{};
    EXPECT_EQ(raw->Invoke(-518, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
              RPC_E_DISCONNECTED);
  };
  // Events are delivered synchronously, so the whole destruction, including the handler, is over
  // when this returns.
  control.Reset();
  EXPECT_EQ(sink->ids(), std::vector<DISPID>{kOnDestroy}) << "OnDestroy once, to a sink still connected";
  EXPECT_EQ(LiveObjectCount(), before);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(sink->references(), 1) << "the control released the sink";
}

TEST(ControlIdentity, AHostReleasingTheControlInsideAnEventKeepsItAliveUntilTheCallReturns) {
  const LONG before = LiveObjectCount();
  ComPtr<IDispatch> control = CreateControl();
  auto sink = ConnectSink(control.Get());
  // Detach empties the smart pointer without releasing, so the Release in the handler drops the
  // only reference and nothing releases it a second time at the end of the scope.
  IDispatch* const target = control.Detach();  // the host's only reference
  bool released = false;
  // The flag makes sure that the reference is given up once, even if the event were to come again.
  sink->on_event = [target, &released](DISPID id) {
    if (id == 219 && !released) {  // OnLayoutChange: the host lets go of the control
      released = true;
      target->Release();
    }
  };
  // The put raises the event while it is still running inside the control, so the call has to hold
  // its own reference until it is done. The target pointer must not be used afterwards.
  EXPECT_EQ(testing::Put(target, 224, testing::Variant::Int(3)), S_OK);
  EXPECT_EQ(sink->ids(), (std::vector<DISPID>{219, kOnDestroy})) << "destroyed when the put returned";
  EXPECT_EQ(LiveObjectCount(), before);
}

// Every object the module hands out counts as live until it is destroyed: an enumerator of
// connections holds no reference on the control, and a host may keep it after letting the control go.
TEST(ModuleEntryPoints, ConnectionPointsAndTheirEnumeratorsKeepTheModuleLoaded) {
  ASSERT_EQ(DllCanUnloadNow(), S_OK) << "nothing of an earlier test is alive";
  ComPtr<IEnumConnections> connections;
  ComPtr<IEnumConnectionPoints> points;
  {
    // Control, container and point all go at the end of this scope, so only the two enumerators
    // declared outside it are left to hold the module.
    ComPtr<IDispatch> control = CreateControl();
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(control.As(&container), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(kIidIOrvaneTqEvents, point.GetAddressOf()), S_OK);
    ASSERT_EQ(point->EnumConnections(connections.GetAddressOf()), S_OK);
    ASSERT_EQ(container->EnumConnectionPoints(points.GetAddressOf()), S_OK);
  }
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "two enumerators are alive";
  points.Reset();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "an enumerator of connections is alive";
  ComPtr<IEnumConnections> clone;
  // The clone must count as a live object of its own, because the enumerator it was copied from is
  // released next.
  ASSERT_EQ(connections->Clone(clone.GetAddressOf()), S_OK);
  connections.Reset();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "its clone is alive";
  clone.Reset();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// DoVerb fires OnCreate and goes on with the control's members: a host that drops its last reference
// inside OnCreate must find the control alive until DoVerb returns.
TEST(ControlIdentity, AHostReleasingTheControlInsideOnCreateKeepsItAliveUntilDoVerbReturns) {
  const LONG before = LiveObjectCount();
  auto host = orvane::testing::OleContainerHost::Create(false);
  ComPtr<IDispatch> control = CreateControl();
  auto sink = ConnectSink(control.Get());
  // A plain pointer, so that the handler can give up the last reference by hand without a smart
  // pointer releasing it again.
  IOleObject* ole = nullptr;
  ASSERT_EQ(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)), S_OK);
  control.Reset();  // the host's only reference is `ole`
  bool alive_after_release = false;
  sink->on_event = [&](DISPID id) {
    if (id != 203 || ole == nullptr) return;  // OnCreate
    IOleObject* last = ole;
    // Cleared before the Release, so that a further event raised by it finds no reference to give
    // up.
    ole = nullptr;
    last->Release();
    // Had the Release destroyed the control at once, OnDestroy would already be in the record at
    // this point. Its absence shows that DoVerb still holds the control.
    const std::vector<DISPID> ids = sink->ids();
    alive_after_release = std::find(ids.begin(), ids.end(), kOnDestroy) == ids.end();
  };
  RECT position{0, 0, 100, 80};
  // A second copy, because the handler sets the other pointer to null while DoVerb runs. After the
  // call it points at a destroyed control.
  IOleObject* target = ole;
  EXPECT_EQ(target->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, host.Get(), 0, nullptr, &position), S_OK);
  EXPECT_EQ(ole, nullptr) << "the host let go inside OnCreate";
  EXPECT_TRUE(alive_after_release) << "not destroyed inside the event";
  EXPECT_EQ(sink->ids(), (std::vector<DISPID>{203, kOnDestroy})) << "destroyed once DoVerb returned";
  EXPECT_EQ(LiveObjectCount(), before);
}

// A last release on another thread than the window's: DestroyWindow fails there, and the window must
// no longer lead to the freed control.
TEST(ControlIdentity, AWindowThatOutlivesItsControlNoLongerPointsAtIt) {
  // Two manual-reset events pass the turn between the threads: the first says that the control is
  // ready or has failed, the second that its last reference is gone.
  HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  IDispatch* control = nullptr;
  // Starts at a value other than 0, so the final check passes only if the window's data was really
  // read and found cleared.
  LONG_PTR left_behind = -1;
  // The window's thread: it makes the host and activates the control, then looks at the window
  // once the control was released elsewhere.
  std::thread window_thread([&] {
    OleInitialize(nullptr);
    {
      auto host = orvane::testing::OleContainerHost::Create(false);
      ComPtr<IDispatch> created = CreateControl();
      ComPtr<IOleObject> ole;
      RECT position{0, 0, 100, 80};
      if (created && SUCCEEDED(created.As(&ole)) &&
          SUCCEEDED(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, host.Get(), 0, nullptr, &position))) {
        // The handle is fetched now, because the control can no longer be asked for it once it has
        // been released.
        const HWND window = ControlOf(created.Get())->window();
        // After this release and the Detach below, one reference remains, and the other thread
        // takes it over through the shared pointer.
        ole.Reset();
        control = created.Detach();
        SetEvent(made);
        // The host and the window must stay until the other thread has released the control, so
        // this thread waits here before looking at the window.
        WaitForSingleObject(released, INFINITE);
        left_behind = GetWindowLongPtrW(window, GWLP_USERDATA);
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);  // so the clean-up cannot reach freed memory
        DestroyWindow(window);
      } else {
        // The failure path signals too. Without it the main thread would wait forever; the control
        // pointer stays null and the test fails there.
        SetEvent(made);
      }
    }
    OleUninitialize();
  });
  WaitForSingleObject(made, INFINITE);
  ASSERT_NE(control, nullptr);
  control->Release();  // the last reference, on this thread
  SetEvent(released);
  // Joining makes the value read from the window visible to this thread, and ensures that both
  // handles are no longer in use when they are closed.
  window_thread.join();
  CloseHandle(made);
  CloseHandle(released);
  EXPECT_EQ(left_behind, 0);
}

TEST(ModuleEntryPoints, TheModulePathIsNeverCut) {
  std::wstring path;
  ASSERT_TRUE(GetControlModulePath(path));
  // The control's code is linked into the test program, so the module's path is that of the
  // running executable.
  EXPECT_EQ(path, testing::ThisProgram());
  std::wstring cut = L"unchanged";
  // The capacity includes the terminating null: a path of 20 characters fails with room for 20 and
  // succeeds with 21. These two calls test both sides of that limit.
  EXPECT_FALSE(GetControlModulePath(ControlModuleHandle(), cut, static_cast<DWORD>(path.size())))
      << "a path that does not fit is a failure, not a shorter path";
  // A failed call leaves the caller's string as it was, with no partial path in it.
  EXPECT_EQ(cut, L"unchanged");
  EXPECT_TRUE(GetControlModulePath(ControlModuleHandle(), cut, static_cast<DWORD>(path.size() + 1)));
}

// Either kind of slash counts, whichever comes last: in C:\a/b\c that is the backslash at index 6,
// so the first six characters remain. A path without a separator gives a dot, while one whose only
// separator is at the start gives an empty string.
TEST(ModuleEntryPoints, PathDirectoryTakesThePartBeforeTheLastSeparator) {
  const struct {
    const wchar_t* path;
    const wchar_t* directory;
  } rows[] = {
      {L"C:\\a\\b.ocx", L"C:\\a"},
      {L"C:/x/y", L"C:/x"},
      {L"C:\\a/b\\c", L"C:\\a/b"},
      {L"b.ocx", L"."},
      {L"", L"."},
      {L"\\b.ocx", L""},
  };
  for (const auto& row : rows) EXPECT_EQ(PathDirectory(row.path), row.directory) << row.path;
}

}  // namespace
}  // namespace orvane::control
