/*
 * Drives one control through its OLE interfaces and reads the effects back from its window, from
 * the counters of a test container and from a recorded list of event ids. The fixture makes a
 * fresh host, control and sink for each test and connects the sink before the body runs. The tests
 * call mainly through ole_ and query it for the other interfaces, so what one interface sets can
 * be checked through another. Teardown drops the control and then requires that no object is alive
 * and that the host is back to one reference, so a leaked site or advise sink fails the test that
 * caused it.
 */
#include <windows.h>

#include <objsafe.h>
#include <ocidl.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include <gtest/gtest.h>

#include "control/com_ids.h"
#include "control/module.h"
#include "control/tests/control_test_support.h"
#include "testing/ole_container_host.h"
#include "testing/recording_event_sink.h"

// Embedding through the test container: activation creates one child window where the container
// places it, the window follows SetObjectRects, deactivation only hides it, and the fixed answers
// of the embedding interfaces.

namespace orvane::control {
namespace ole_embedding_test {

using orvane::testing::OleContainerHost;
using orvane::testing::RecordingEventSink;
using testing::Call;
using testing::ComPtr;
using testing::ControlOf;
using testing::CreateControl;
using testing::Get;
using testing::Put;
using testing::Variant;

// Tests compare the sink's whole id list against these in most places, so an extra or repeated
// event fails just as a missing one does.
constexpr DISPID kOnActivate = 201;
constexpr DISPID kOnCreate = 203;
constexpr DISPID kOnDeactivate = 206;

// The control starts with neither a site nor a window. Each test decides whether the host comes in
// through SetClientSite, through DoVerb's site argument, or only as a parent window.
class Embedding : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = OleContainerHost::Create();
    ASSERT_NE(host_->window(), nullptr);
    control_ = CreateControl();
    ASSERT_EQ(control_.As(&ole_), S_OK);
    sink_ = RecordingEventSink::Create(&kIidIOrvaneTqEvents);
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(control_.As(&container), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(kIidIOrvaneTqEvents, point.GetAddressOf()), S_OK);
    DWORD cookie = 0;
    // The cookie is dropped because nothing here calls Unadvise; the connection is left to end
    // with the control.
    ASSERT_EQ(point->Advise(sink_.Get(), &cookie), S_OK);
  }
  void TearDown() override {
    // ole_ and control_ are two counted references to one object, so both must go before
    // LiveObjectCount is read.
    ole_.Reset();
    control_.Reset();
    EXPECT_EQ(LiveObjectCount(), 0);
    // The one remaining reference is host_ itself. Pointers local to a test body are already gone
    // when this runs.
    EXPECT_EQ(host_->references(), 1) << "the control released every site";
  }

  // Asks the control afresh on every call instead of caching, so a test can see a window appear or
  // stay the same. The result starts as null, and a failed query therefore reads like a control
  // without a window.
  HWND Window() {
    ComPtr<IOleInPlaceObject> in_place;
    HWND window = nullptr;
    if (SUCCEEDED(ole_.As(&in_place))) in_place->GetWindow(&window);
    return window;
  }

  // GetWindowRect answers in screen coordinates, while containers place objects in the parent's
  // client coordinates. A RECT is passed as two points, its left-top and right-bottom corners,
  // hence the count of 2.
  static RECT WindowRectInParent(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  ComPtr<OleContainerHost> host_;
  ComPtr<IDispatch> control_;
  ComPtr<IOleObject> ole_;
  // The fixture's own reference keeps the recorded ids readable after the control is destroyed.
  ComPtr<RecordingEventSink> sink_;
};

// Takes one window through its whole life. Each step starts from the state the previous one left,
// so the blocks can't be reordered.
TEST_F(Embedding, ActivationCreatesOneWindowWhereTheContainerPlacesIt) {
  ASSERT_EQ(ole_->SetClientSite(host_.Get()), S_OK);
  ASSERT_EQ(ole_->DoVerb(OLEIVERB_SHOW, nullptr, host_.Get(), 0, nullptr, nullptr), S_OK);
  HWND window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), host_->window());
  // IsWindowVisible also needs every ancestor to be visible, and the host window may be hidden.
  // The style bit checked next shows the control's own state either way.
  EXPECT_TRUE(IsWindowVisible(window) || !IsWindowVisible(host_->window()));
  EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE);
  wchar_t class_name[64];
  GetClassNameW(window, class_name, 64);
  EXPECT_STREQ(class_name, L"OrvaneTq.Control.Window");
  const RECT placed = WindowRectInParent(window);
  // DoVerb was given no rectangle, so these numbers are the placement the host hands out.
  EXPECT_EQ(placed.left, 10);
  EXPECT_EQ(placed.top, 20);
  EXPECT_EQ(placed.right - placed.left, 200);
  EXPECT_EQ(placed.bottom - placed.top, 150);
  EXPECT_EQ(host_->in_place_activations, 1);
  EXPECT_EQ(sink_->ids(), std::vector<DISPID>{kOnCreate});

  // A second activating verb reuses the window.
  ASSERT_EQ(ole_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(Window(), window);
  EXPECT_EQ(sink_->ids(), std::vector<DISPID>{kOnCreate}) << "OnCreate once";
  // UI activation is counted apart from in-place activation, which stood at 1 after the first
  // verb.
  EXPECT_EQ(host_->ui_activations, 1);

  ComPtr<IOleInPlaceObject> in_place;
  ASSERT_EQ(ole_.As(&in_place), S_OK);
  // Edges, not a size: 130 - 30 gives the width of 100 and 90 - 40 the height of 50 expected
  // below.
  const RECT moved{30, 40, 130, 90};
  ASSERT_EQ(in_place->SetObjectRects(&moved, &moved), S_OK);
  const RECT now = WindowRectInParent(window);
  EXPECT_EQ(now.left, 30);
  EXPECT_EQ(now.top, 40);
  EXPECT_EQ(now.right - now.left, 100);
  EXPECT_EQ(now.bottom - now.top, 50);
  EXPECT_EQ(in_place->SetObjectRects(nullptr, nullptr), E_POINTER);

  // The window members read the real window.
  Variant width, millimetres, handle;
  ASSERT_EQ(Get(control_.Get(), 234, width.get()), S_OK);
  // 100 is the width after SetObjectRects; the value from the first placement would be 200.
  EXPECT_EQ(width->lVal, 100);
  ASSERT_EQ(Get(control_.Get(), 236, millimetres.get()), S_OK);
  // Pixels become millimetres at 96 to the inch, so 100 pixels are about 26.46 mm.
  EXPECT_DOUBLE_EQ(millimetres->dblVal, 100 * 25.4 / 96);
  ASSERT_EQ(Get(control_.Get(), 201, handle.get()), S_OK);
  // The property carries the handle as 32 bits. Windows keeps window handles within 32 significant
  // bits, so the narrowing cast loses nothing on 64-bit builds.
  EXPECT_EQ(handle->ulVal, static_cast<ULONG>(reinterpret_cast<uintptr_t>(window)));
  ASSERT_EQ(Put(control_.Get(), -514, Variant::Bool(false)), S_OK);
  EXPECT_FALSE(IsWindowEnabled(window));
  // Clears the visible style on the live window, which also sets up the next block: the window
  // must be hidden for the reactivation to prove anything.
  ASSERT_EQ(Put(control_.Get(), 293, Variant::Bool(false)), S_OK);
  EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE);

  // Deactivation hides the window and tells the site; the window lives on.
  ASSERT_EQ(ole_->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
  EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE)
      << "activation shows the window whatever Visible says";
  ASSERT_EQ(in_place->InPlaceDeactivate(), S_OK);
  EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(host_->in_place_deactivations, 1);
  EXPECT_TRUE(IsWindow(window));
  ASSERT_EQ(in_place->UIDeactivate(), S_OK);
  // Read after both deactivation calls, so the site hears of one UI deactivation across the pair,
  // not one from each.
  EXPECT_EQ(host_->ui_deactivations, 1);

  // Destruction destroys the window, after OnDestroy.
  in_place.Reset();
  // The object lives until its last counted pointer goes, so in_place, ole_ and control_ must all
  // be reset before IsWindow is asked.
  ole_.Reset();
  control_.Reset();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(sink_->ids().back(), 205);
}

TEST_F(Embedding, AControlThatIsNotVisibleIsCreatedHiddenThenShown) {
  ASSERT_EQ(Put(control_.Get(), 293, Variant::Bool(false)), S_OK);
  // Starts as true so that the test fails if OnCreate never arrives.
  bool visible_at_create = true;
  // This runs inside DoVerb and calls back into the control for its window. The lambda stays in
  // the sink after the body returns, so events fired during TearDown still reach it; the id check
  // keeps those from touching the local it captured by reference.
  sink_->on_event = [&](DISPID id) {
    if (id == kOnCreate) visible_at_create = GetWindowLongW(Window(), GWL_STYLE) & WS_VISIBLE;
  };
  const RECT position{0, 0, 0, 0};  // width and height are at least 1
  // No client site was set beforehand: the host arrives here as the active site, together with an
  // explicit rectangle that replaces the host's own placement.
  ASSERT_EQ(ole_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, host_.Get(), 0, nullptr, &position), S_OK);
  EXPECT_FALSE(visible_at_create);
  EXPECT_TRUE(GetWindowLongW(Window(), GWL_STYLE) & WS_VISIBLE);
  const RECT placed = WindowRectInParent(Window());
  // The empty rectangle is raised to one pixel each way.
  EXPECT_EQ(placed.right - placed.left, 1);
  EXPECT_EQ(placed.bottom - placed.top, 1);
  ole_->SetClientSite(nullptr);
}

TEST_F(Embedding, VerbsThatActivateNothing) {
  // OLEOBJ_S_INVALIDVERB is a success code, so SUCCEEDED would not tell it from S_OK; the exact
  // value has to be compared.
  EXPECT_EQ(ole_->DoVerb(1, nullptr, host_.Get(), 0, nullptr, nullptr), OLEOBJ_S_INVALIDVERB);
  EXPECT_EQ(Window(), nullptr) << "an unknown verb changes nothing";
  // Hiding succeeds even though no window exists yet.
  EXPECT_EQ(ole_->DoVerb(OLEIVERB_HIDE, nullptr, nullptr, 0, nullptr, nullptr), S_OK);

  // The container refuses in-place activation.
  host_->can_activate = E_FAIL;
  // No site is passed here, so the host's E_FAIL arrives through the site given with the refused
  // verb above. The control keeps that site although the verb itself did nothing, and DoVerb
  // returns the container's code unchanged.
  EXPECT_EQ(ole_->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_TRUE(sink_->ids().empty());
  ole_->SetClientSite(nullptr);
}

TEST_F(Embedding, AVerbThatLeavesNoWindowReportsWhy) {
  // No site and no parent window: a child window cannot be created, and the verb says so.
  const HRESULT hr = ole_->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, nullptr, nullptr);
  EXPECT_TRUE(FAILED(hr));
  // The facility shows that the code carries a Win32 error from the failed creation. A plain
  // E_FAIL has facility 0 and would not pass.
  EXPECT_EQ(HRESULT_FACILITY(hr), FACILITY_WIN32);
  // A non-null start value proves that GetWindow writes null when it fails.
  HWND window = reinterpret_cast<HWND>(1);
  ComPtr<IOleInPlaceObject> in_place;
  ASSERT_EQ(ole_.As(&in_place), S_OK);
  EXPECT_EQ(in_place->GetWindow(&window), E_FAIL);
  EXPECT_EQ(window, nullptr);
  EXPECT_TRUE(sink_->ids().empty()) << "no OnCreate without a window";

  // With a parent window and no site the window is made.
  EXPECT_EQ(ole_->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, host_->window(), nullptr), S_OK);
  // With no site to ask, the parent handle given to DoVerb is used directly.
  EXPECT_EQ(GetParent(Window()), host_->window());
}

TEST_F(Embedding, SitesAndAdviseSinks) {
  ComPtr<IOleObject> ole = ole_;
  ASSERT_EQ(ole->SetClientSite(host_.Get()), S_OK);
  // Taken as a baseline instead of a literal, because the control may hold the host through more
  // than one interface at once.
  const LONG with_site = host_->references();
  EXPECT_EQ(ole->SetClientSite(host_.Get()), S_OK);
  EXPECT_EQ(host_->references(), with_site) << "the same site changes nothing";
  auto plain = OleContainerHost::Create(false);  // no simple-frame site
  ASSERT_EQ(ole->SetClientSite(plain.Get()), S_OK);
  EXPECT_EQ(host_->references(), 1) << "the earlier site and its simple-frame site are released";
  ComPtr<IOleClientSite> site;
  ASSERT_EQ(ole->GetClientSite(site.GetAddressOf()), S_OK);
  EXPECT_EQ(site.Get(), static_cast<IOleClientSite*>(plain.Get()));
  // GetClientSite added a reference of its own, which must go before the count of plain is
  // compared with 1.
  site.Reset();
  ole->SetClientSite(nullptr);
  EXPECT_EQ(plain->references(), 1);

  // One advise slot shared with IViewObject; the connection is always 1.
  IAdviseSink* advise_sink = host_.Get();
  ComPtr<IViewObject2> view;
  ASSERT_EQ(ole.As(&view), S_OK);
  DWORD connection = 0;
  ASSERT_EQ(ole->Advise(advise_sink, &connection), S_OK);
  EXPECT_EQ(connection, 1u);
  ASSERT_EQ(ole->Advise(advise_sink, &connection), S_OK);
  EXPECT_EQ(connection, 1u);
  // One reference is host_ and one is the slot. Had the second Advise kept the first sink as well,
  // the count would be 3.
  EXPECT_EQ(host_->references(), 2) << "the second advise replaced the first";
  // flags starts at 5 so that the 0 expected below proves GetAdvise wrote it.
  DWORD aspects = 0, flags = 5;
  IAdviseSink* held = nullptr;
  ASSERT_EQ(view->GetAdvise(&aspects, &flags, &held), S_OK);
  EXPECT_EQ(aspects, static_cast<DWORD>(DVASPECT_CONTENT));
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(held, advise_sink);
  // GetAdvise hands the caller a counted pointer; left unreleased, it would spoil every later
  // count.
  held->Release();
  EXPECT_EQ(ole->Advise(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(ole->Unadvise(7), S_OK) << "whatever the connection number";
  EXPECT_EQ(host_->references(), 1);
  // Fills the same slot from the view side. Passing null is how this interface empties it, where
  // IOleObject uses Unadvise.
  ASSERT_EQ(view->SetAdvise(DVASPECT_CONTENT, 0, advise_sink), S_OK);
  EXPECT_EQ(host_->references(), 2);
  ASSERT_EQ(view->SetAdvise(DVASPECT_CONTENT, 0, nullptr), S_OK);
  EXPECT_EQ(host_->references(), 1);
  // All three outputs are optional, so a caller may ask for any subset.
  EXPECT_EQ(view->GetAdvise(nullptr, nullptr, nullptr), S_OK);
}

TEST_F(Embedding, FixedAnswersOfTheEmbeddingInterfaces) {
  DWORD status = 0;
  EXPECT_EQ(ole_->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  // Compared as a whole number, so a change to a single flag bit fails here.
  EXPECT_EQ(status, 197009u);
  EXPECT_EQ(ole_->GetMiscStatus(DVASPECT_ICON, &status), DV_E_DVASPECT);
  // The aspect is wrong too, yet the answer is E_POINTER: the pointer is checked before the
  // aspect.
  EXPECT_EQ(ole_->GetMiscStatus(DVASPECT_ICON, nullptr), E_POINTER);

  LPOLESTR type = reinterpret_cast<LPOLESTR>(1);
  // USERCLASSTYPE values run from 1 to 3, so 4 is the first one out of range. The output is still
  // cleared, so a caller never frees a stale pointer.
  EXPECT_EQ(ole_->GetUserType(4, &type), E_INVALIDARG);
  EXPECT_EQ(type, nullptr);
  ASSERT_EQ(ole_->GetUserType(USERCLASSTYPE_SHORT, &type), S_OK);
  EXPECT_STREQ(type, L"OrvaneTq Control");
  // The string is allocated for the caller, who must free it with the COM allocator.
  CoTaskMemFree(type);
  CLSID clsid{};
  EXPECT_EQ(ole_->GetUserClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, kClsidOrvaneTq);

  SIZEL extent{};
  EXPECT_EQ(ole_->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  // Extents are in hundredths of a millimetre: 5000 by 3500 is 50 by 35 mm.
  EXPECT_EQ(extent.cx, 5000);
  EXPECT_EQ(extent.cy, 3500);
  SIZEL set{1234, 567};
  EXPECT_EQ(ole_->SetExtent(DVASPECT_THUMBNAIL, &set), DV_E_DVASPECT);
  EXPECT_EQ(ole_->SetExtent(DVASPECT_CONTENT, &set), S_OK);
  ComPtr<IQuickActivate> quick;
  ASSERT_EQ(ole_.As(&quick), S_OK);
  // The size set through IOleObject is read through IQuickActivate, which shows that both use one
  // stored extent.
  EXPECT_EQ(quick->GetContentExtent(&extent), S_OK);
  EXPECT_EQ(extent.cx, 1234);

  ComPtr<IOleControl> ole_control;
  ASSERT_EQ(ole_.As(&ole_control), S_OK);
  CONTROLINFO info;
  // Filled with a non-zero pattern so that the zero fields and cb are shown to be written by the
  // call, not left over.
  std::memset(&info, 0xAB, sizeof info);
  EXPECT_EQ(ole_control->GetControlInfo(&info), S_OK);
  EXPECT_EQ(info.cb, sizeof(CONTROLINFO));
  EXPECT_EQ(info.hAccel, nullptr);
  EXPECT_EQ(info.cAccel, 0);
  EXPECT_EQ(ole_control->FreezeEvents(TRUE), S_OK);
  ControlOf(control_.Get())->FireEventNoArgs(202);
  EXPECT_EQ(sink_->ids(), std::vector<DISPID>{202}) << "frozen events are still delivered";

  ComPtr<IOleInPlaceActiveObject> active;
  ASSERT_EQ(ole_.As(&active), S_OK);
  EXPECT_EQ(active->OnFrameWindowActivate(TRUE), S_OK);
  EXPECT_EQ(active->OnFrameWindowActivate(FALSE), S_OK);
  // The frame's TRUE and FALSE become one event each, added in order after the 202 fired above.
  EXPECT_EQ(sink_->ids(), (std::vector<DISPID>{202, kOnActivate, kOnDeactivate}));
  MSG f1{nullptr, WM_KEYDOWN, VK_F1, 0, 0, {}};
  EXPECT_EQ(active->TranslateAccelerator(&f1), S_FALSE) << "no window has the focus";

  ComPtr<IProvideClassInfo2> class_info;
  ASSERT_EQ(ole_.As(&class_info), S_OK);
  GUID source{};
  EXPECT_EQ(class_info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_EQ(source, kIidIOrvaneTqEvents);
  // GUIDKIND_DEFAULT_SOURCE_DISP_IID is 1, and no other kind is served, as 2 shows.
  EXPECT_EQ(class_info->GetGUID(2, &source), E_INVALIDARG);
  ComPtr<ITypeInfo> coclass;
  ASSERT_EQ(class_info->GetClassInfo(coclass.GetAddressOf()), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(coclass->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->guid, kClsidOrvaneTq);
  // The attributes belong to the type info, so they go back through it while coclass is still
  // held.
  coclass->ReleaseTypeAttr(attributes);
}

TEST_F(Embedding, SafeForUntrustedDataNeverForScripting) {
  ComPtr<IObjectSafety> safety;
  ASSERT_EQ(ole_->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(safety.GetAddressOf())), S_OK);
  // Starting at 9 shows that a refused interface still gets both outputs cleared to 0.
  DWORD supported = 9, enabled = 9;
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), E_NOINTERFACE);
  EXPECT_EQ(supported, 0u);
  EXPECT_EQ(enabled, 0u);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 2, 2), E_NOINTERFACE);
  // The mask names the bits to change and the last argument their new values. Asking for the
  // caller option fails even on an interface the control supports.
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IPersistStorage, INTERFACESAFE_FOR_UNTRUSTED_CALLER, 1),
            E_FAIL);
  ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IPersistStreamInit, &supported, &enabled), S_OK);
  EXPECT_EQ(supported, static_cast<DWORD>(INTERFACESAFE_FOR_UNTRUSTED_DATA));
  EXPECT_EQ(enabled, static_cast<DWORD>(INTERFACESAFE_FOR_UNTRUSTED_DATA));
  // Mask 2 with value 0 switches the data option off. The next query goes through a different
  // interface to show that the state is shared.
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IPersistPropertyBag, 2, 0), S_OK);
  ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IPersist, &supported, &enabled), S_OK);
  EXPECT_EQ(enabled, 0u) << "the option is the control's, whichever interface set it";
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IPersist, nullptr, &enabled), E_POINTER);
}

TEST_F(Embedding, TheVerbEnumeratorHasOneVerb) {
  ComPtr<IEnumOLEVERB> verbs;
  ASSERT_EQ(ole_->EnumVerbs(verbs.GetAddressOf()), S_OK);
  OLEVERB verb[2] = {};
  ULONG fetched = 9;
  // Asking for two when one exists returns S_FALSE, and fetched tells how many entries were
  // filled.
  EXPECT_EQ(verbs->Next(2, verb, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(verb[0].lVerb, 0);
  EXPECT_STREQ(verb[0].lpszVerbName, L"Properties");
  EXPECT_EQ(verb[0].fuFlags, 0u);
  EXPECT_EQ(verb[0].grfAttribs, static_cast<DWORD>(OLEVERBATTRIB_ONCONTAINERMENU));
  CoTaskMemFree(verb[0].lpszVerbName);
  EXPECT_EQ(verbs->Next(2, verb, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  // A null count is refused when more than one entry is asked for; with exactly one, as further
  // down, the return code alone says whether it was filled.
  EXPECT_EQ(verbs->Next(2, verb, nullptr), E_POINTER);
  ComPtr<IEnumOLEVERB> clone;
  ASSERT_EQ(verbs->Clone(clone.GetAddressOf()), S_OK);
  // Clone copies the position along with the list, so there is nothing left to skip.
  EXPECT_EQ(clone->Skip(1), S_FALSE) << "the clone is at the end too";
  EXPECT_EQ(verbs->Reset(), S_OK);
  // After Reset the single verb can be skipped in full, hence S_OK here where the clone gave
  // S_FALSE.
  EXPECT_EQ(verbs->Skip(1), S_OK);
  EXPECT_EQ(verbs->Reset(), S_OK);
  EXPECT_EQ(verbs->Next(1, verb, nullptr), S_OK);
  // Each successful Next allocates a new name, so this one needs its own free.
  CoTaskMemFree(verb[0].lpszVerbName);
}

TEST_F(Embedding, F1AloneOnTheFocusedControlIsTheHelpKey) {
  ShowWindow(host_->window(), SW_SHOW);
  ASSERT_EQ(ole_->DoVerb(OLEIVERB_SHOW, nullptr, host_.Get(), 0, nullptr, nullptr), S_OK);
  SetFocus(Window());
  // Key handling depends on the focus, so the test stops here if the window did not get it.
  ASSERT_EQ(GetFocus(), Window());
  ComPtr<IOleInPlaceActiveObject> active;
  ASSERT_EQ(ole_.As(&active), S_OK);
  // The message names the host's window, not the control's, and is still taken: what counts is
  // where the focus is.
  MSG f1{host_->window(), WM_KEYDOWN, VK_F1, 0x003B0001, 0, {}};
  EXPECT_EQ(active->TranslateAccelerator(&f1), S_OK);
  MSG other{host_->window(), WM_KEYDOWN, VK_F2, 0, 0, {}};
  EXPECT_EQ(active->TranslateAccelerator(&other), S_FALSE);
  BYTE keys[256] = {};
  ASSERT_TRUE(GetKeyboardState(keys));
  // Works on a copy so that the thread's real key state can be put back afterwards.
  BYTE held[256];
  std::copy(std::begin(keys), std::end(keys), held);
  // The high bit of an entry marks that key as down.
  held[VK_SHIFT] = 0x80;
  ASSERT_TRUE(SetKeyboardState(held));
  EXPECT_EQ(active->TranslateAccelerator(&f1), S_FALSE) << "Shift+F1 is not the help key";
  // Without this, later tests on the same thread would see Shift held.
  SetKeyboardState(keys);
  ole_->SetClientSite(nullptr);
}

TEST_F(Embedding, DrawingIntoAForeignContextPaintsTheBackground) {
  // A COLORREF holds red in the low byte, so this is red 0x60, green 0x40, blue 0x20. Three
  // different bytes make a swapped channel show up in GetPixel.
  ASSERT_EQ(Put(control_.Get(), -501, Variant::UInt(0x00204060)), S_OK);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made from the screen context, since a new memory context holds a monochrome bitmap and would
  // give one that can't store the colour.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  ComPtr<IViewObject2> view;
  ASSERT_EQ(ole_.As(&view), S_OK);
  // Covers pixels 2 to 5 of the 8 by 8 bitmap each way, so (3, 3) lies inside and (0, 0) outside.
  const RECTL bounds{2, 2, 6, 6};
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory, &bounds, nullptr, nullptr, 0),
            S_OK);
  EXPECT_EQ(GetPixel(memory, 3, 3), 0x00204060u);
  EXPECT_NE(GetPixel(memory, 0, 0), 0x00204060u) << "only the bounds are painted";
  EXPECT_EQ(view->Draw(DVASPECT_ICON, -1, nullptr, nullptr, nullptr, memory, &bounds, nullptr, nullptr, 0),
            DV_E_DVASPECT);
  EXPECT_EQ(
      view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, &bounds, nullptr, nullptr, 0),
      E_POINTER);
  // The bitmap must leave the context before it can be deleted, and the context from GetDC is
  // released, not deleted.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace orvane::control
