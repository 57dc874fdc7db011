/*
 * Each test drives one fresh control the way a container would, through its connection point
 * container and points, and then fires events directly on the control object behind the same
 * interface. Recording sinks note the ids and arguments they receive, so the checks compare what
 * was fired with what arrived, and sink reference counts show whether connections were given back.
 * Interfaces and sinks held by a test's local variables go at the end of its body. The fixture
 * then releases its own pointers and checks that no module object is left, so a forgotten release
 * makes the test fail in teardown.
 */
#include <windows.h>

#include <ocidl.h>

#include <vector>

#include <gtest/gtest.h>

#include "control/com_ids.h"
#include "control/module.h"
#include "control/tests/control_test_support.h"
#include "testing/ole_container_host.h"
#include "testing/recording_event_sink.h"

// Connection points, their enumerators, cookies, and firing: synchronous, in connection order, to a
// copy of the sinks taken when the event starts.

namespace orvane::control {
namespace events_test {

using orvane::testing::RecordingEventSink;
using testing::ComPtr;
using testing::ControlOf;
using testing::CreateControl;

class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    control_ = CreateControl();
    ASSERT_NE(control_, nullptr);
    ASSERT_EQ(control_.As(&container_), S_OK);
    ASSERT_EQ(container_->FindConnectionPoint(kIidIOrvaneTqEvents, point_.GetAddressOf()), S_OK);
  }
  // The three pointers go before the count is read, because each of them would keep a module
  // object alive. Locals of the test body are already destroyed at this point, so what still
  // counts here was leaked.
  void TearDown() override {
    point_.Reset();
    container_.Reset();
    control_.Reset();
    EXPECT_EQ(LiveObjectCount(), 0) << "every control, point and enumerator is gone";
  }

  // Uses EXPECT because an ASSERT can only return from a void function. A refused connection is
  // therefore recorded as a failure and the test carries on with the returned cookie.
  DWORD Advise(IUnknown* sink) {
    DWORD cookie = 0;
    EXPECT_EQ(point_->Advise(sink, &cookie), S_OK);
    return cookie;
  }

  ComPtr<IDispatch> control_;
  ComPtr<IConnectionPointContainer> container_;
  ComPtr<IConnectionPoint> point_;
};

TEST_F(Events, CookiesCountUpAndAreNotReused) {
  auto sink = RecordingEventSink::Create(&kIidIOrvaneTqEvents);
  // The same sink is connected three times on purpose: duplicates are not merged, and each call
  // makes a connection with its own cookie.
  EXPECT_EQ(Advise(sink.Get()), 1u);
  EXPECT_EQ(Advise(sink.Get()), 2u);
  EXPECT_EQ(Advise(sink.Get()), 3u);
  EXPECT_EQ(point_->Unadvise(2), S_OK);
  EXPECT_EQ(Advise(sink.Get()), 4u) << "a freed cookie is not handed out again";
  EXPECT_EQ(point_->Unadvise(2), CONNECT_E_NOCONNECTION) << "the same cookie twice";
  for (DWORD cookie : {1u, 3u, 4u}) EXPECT_EQ(point_->Unadvise(cookie), S_OK);
  // All four connections are gone by now, so the one reference left is the local pointer's. A
  // higher count would mean that a connection kept its reference after Unadvise.
  EXPECT_EQ(sink->references(), 1);
}

TEST_F(Events, SinksMustAnswerTheEventsInterfaceOrIDispatch) {
  // With no events interface given, the sink can only be accepted for its IDispatch, the second
  // choice when connecting.
  auto dispatch_only = RecordingEventSink::Create(nullptr);
  const DWORD cookie = Advise(dispatch_only.Get());
  EXPECT_NE(cookie, 0u);
  ControlOf(control_.Get())->FireEventNoArgs(202);
  ASSERT_EQ(dispatch_only->ids(), std::vector<DISPID>{202}) << "reached through IDispatch::Invoke";

  auto not_a_sink = orvane::testing::OleContainerHost::Create();
  // Starts at a value that is no expected result, so the zero checked below proves that a refused
  // Advise clears the caller's cookie.
  DWORD refused = 99;
  EXPECT_EQ(point_->Advise(static_cast<IOleClientSite*>(not_a_sink.Get()), &refused),
            CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(refused, 0u);
  EXPECT_EQ(point_->Advise(nullptr, &refused), E_POINTER);
  EXPECT_EQ(point_->Advise(dispatch_only.Get(), nullptr), E_POINTER);
  point_->Unadvise(cookie);
}

TEST_F(Events, ConnectionPointsShareTheControlsConnections) {
  ComPtr<IConnectionPoint> second;
  ASSERT_EQ(container_->FindConnectionPoint(kIidIOrvaneTqEvents, second.GetAddressOf()), S_OK);
  EXPECT_NE(second.Get(), point_.Get()) << "a new point for every request";
  auto sink = RecordingEventSink::Create(&kIidIOrvaneTqEvents);
  const DWORD cookie = Advise(sink.Get());
  EXPECT_EQ(second->Unadvise(cookie), S_OK) << "a cookie of one point is removed through the other";

  ComPtr<IConnectionPoint> refused;
  // IDispatch is enough for a sink to be accepted, but it does not name a connection point: only
  // the events interface does.
  EXPECT_EQ(container_->FindConnectionPoint(IID_IDispatch, refused.GetAddressOf()), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(refused, nullptr);

  IID iid{};
  EXPECT_EQ(second->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, kIidIOrvaneTqEvents);
  ComPtr<IConnectionPointContainer> back;
  ASSERT_EQ(second->GetConnectionPointContainer(back.GetAddressOf()), S_OK);
  EXPECT_EQ(back.Get(), container_.Get());

  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container_->EnumConnectionPoints(points.GetAddressOf()), S_OK);
  // Plain pointers, because Next hands over references that the caller must release itself. Asking
  // for two items when one exists gives S_FALSE with a count of 1, which proves that there is no
  // second point.
  IConnectionPoint* found[2] = {};
  ULONG fetched = 0;
  EXPECT_EQ(points->Next(2, found, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u) << "exactly one point";
  EXPECT_EQ(found[0]->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, kIidIOrvaneTqEvents);
  // The result of this Advise is not looked at here. The check is that the cookie can then be
  // removed through the fixture's point.
  const DWORD through_hub = [&] {
    DWORD c = 0;
    found[0]->Advise(sink.Get(), &c);
    return c;
  }();
  EXPECT_EQ(point_->Unadvise(through_hub), S_OK) << "the enumerated point works on the same connections";
  found[0]->Release();
}

TEST_F(Events, EnumeratorsCopyTheConnectionsOfTheirMoment) {
  auto first = RecordingEventSink::Create(&kIidIOrvaneTqEvents);
  auto second = RecordingEventSink::Create(&kIidIOrvaneTqEvents);
  const DWORD a = Advise(first.Get());
  const DWORD b = Advise(second.Get());
  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point_->EnumConnections(connections.GetAddressOf()), S_OK);
  // Three connections exist from here on, but the enumerator was made when there were two, so it
  // must go on reporting two.
  const DWORD later = Advise(first.Get());

  CONNECTDATA data[5] = {};
  // The refused call must not move the position. Otherwise the Skip(1) below would not leave
  // exactly the second connection for the clone.
  EXPECT_EQ(connections->Next(5, data, nullptr), E_POINTER) << "more than one item needs a fetched count";
  EXPECT_EQ(connections->Skip(1), S_OK);
  ComPtr<IEnumConnections> clone;
  ASSERT_EQ(connections->Clone(clone.GetAddressOf()), S_OK);
  ULONG fetched = 0;
  // The clone starts at position 1 of 2, so a request for five items yields one and S_FALSE.
  // Reading through the clone does not move the original.
  EXPECT_EQ(clone->Next(5, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u) << "the clone keeps the position, and the later connection is not there";
  EXPECT_EQ(data[0].dwCookie, b);
  // Every CONNECTDATA returned carries a reference on its sink. Without this release the reference
  // counts at the end would be too high.
  data[0].pUnk->Release();
  EXPECT_EQ(connections->Reset(), S_OK);
  EXPECT_EQ(connections->Next(5, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(data[0].dwCookie, a);
  EXPECT_EQ(data[1].dwCookie, b);
  for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
  // Both entries were just read, so nothing is left to skip and the call reports S_FALSE.
  EXPECT_EQ(connections->Skip(3), S_FALSE);

  for (DWORD cookie : {a, b, later}) point_->Unadvise(cookie);
  // Both enumerators go before the counts are read, since a sink reference held by either would
  // show up in them.
  connections.Reset();
  clone.Reset();
  EXPECT_EQ(first->references(), 1);
  EXPECT_EQ(second->references(), 1);
}

TEST_F(Events, ASinkThatDisconnectsItselfIsReleasedAfterItsCall) {
  auto leaving = RecordingEventSink::Create(&kIidIOrvaneTqEvents);
  auto staying = RecordingEventSink::Create(&kIidIOrvaneTqEvents);
  const DWORD cookie = Advise(leaving.Get());
  // The leaving sink is connected first, so its removal happens while the staying sink has yet to
  // be called. A firing that walked the live list could skip the second sink then.
  Advise(staying.Get());
  LONG references_after_unadvise = 0;
  leaving->on_event = [&](DISPID) {
    point_->Unadvise(cookie);
    references_after_unadvise = leaving->references();
  };
  OrvaneControl* control = ControlOf(control_.Get());
  control->FireEventNoArgs(218);
  // The connection's own reference is already gone when the handler reads the count. One reference
  // is the test's pointer, so a second one can only belong to the firing in progress.
  EXPECT_GE(references_after_unadvise, 2) << "the firing still holds the sink while it runs";
  control->FireEventNoArgs(208);
  EXPECT_EQ(leaving->ids(), std::vector<DISPID>{218});
  EXPECT_EQ(staying->ids(), (std::vector<DISPID>{218, 208})) << "the other sink still gets both";
  EXPECT_EQ(leaving->references(), 1);
}

TEST_F(Events, ArgumentsTravelLastFirstAndByReferenceBack) {
  auto sink = RecordingEventSink::Create(&kIidIOrvaneTqEvents);
  sink->short_write_back = 27;  // the handler changes the key
  const DWORD cookie = Advise(sink.Get());
  OrvaneControl* control = ControlOf(control_.Get());

  short key = 13;
  // Arguments are laid out as IDispatch::Invoke expects them, last parameter first: for Key and
  // Shift, element 0 is Shift and element 1 is Key.
  VARIANT arguments[2];
  VariantInit(&arguments[0]);
  arguments[0].vt = VT_I4;  // Shift
  arguments[0].lVal = 1;
  VariantInit(&arguments[1]);
  arguments[1].vt = VT_BYREF | VT_I2;  // Key, the caller's own variable
  arguments[1].piVal = &key;
  control->FireEvent(220, arguments, 2);
  EXPECT_EQ(key, 27) << "OnKeyDown: the sink's change reaches the caller";

  // Ctrl held, the left button in the message: Shift is ssCtrl + ssLeft.
  BYTE keys[256] = {};
  // The keyboard state is saved because the test changes it for its thread, and it is put back
  // right after the mouse event.
  ASSERT_TRUE(GetKeyboardState(keys));
  BYTE held[256];
  std::copy(std::begin(keys), std::end(keys), held);
  held[VK_CONTROL] = 0x80;
  ASSERT_TRUE(SetKeyboardState(held));
  // The message flags name only the left button, so the Ctrl part of Shift has to come from the
  // keyboard state set above.
  control->FireMouseEvent(213, 0, MK_LBUTTON, 40, 50);
  SetKeyboardState(keys);
  control->FireProgress(1, 42, L"Reading");

  ASSERT_EQ(sink->events().size(), 3u);
  // Event 0 was the key event, so the mouse event is number 1 and the progress event number 2. In
  // each list the highest index is the first parameter.
  const auto& mouse = sink->events()[1].arguments;
  ASSERT_EQ(mouse.size(), 4u);
  EXPECT_EQ(mouse[3].lVal, 0) << "Button";
  EXPECT_EQ(mouse[2].lVal, 12) << "Shift";
  EXPECT_EQ(mouse[1].lVal, 40) << "X";
  EXPECT_EQ(mouse[0].lVal, 50) << "Y";
  const auto& progress = sink->events()[2].arguments;
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_EQ(progress[3].vt, VT_I4);
  EXPECT_EQ(progress[3].lVal, 1);
  EXPECT_EQ(progress[2].vt, VT_UI1);
  EXPECT_EQ(progress[2].bVal, 42);
  // FireProgress was given three values but delivers four arguments. This flag is the added one,
  // placed between the percentage and the text.
  EXPECT_EQ(progress[1].vt, VT_BOOL);
  EXPECT_EQ(progress[1].boolVal, VARIANT_TRUE);
  EXPECT_EQ(progress[0].vt, VT_BSTR);
  EXPECT_STREQ(progress[0].bstrVal, L"Reading");
  point_->Unadvise(cookie);
}

TEST_F(Events, QuickActivateConnectsTheContainersSink) {
  auto host = orvane::testing::OleContainerHost::Create();
  auto sink = RecordingEventSink::Create(&kIidIOrvaneTqEvents);
  ComPtr<IQuickActivate> quick;
  ASSERT_EQ(control_.As(&quick), S_OK);
  Advise(sink.Get());  // cookie 1 is taken

  // The record passes the site and the sink in one call, in place of separate SetClientSite and
  // Advise calls.
  QACONTAINER container{};
  container.cbSize = sizeof container;
  container.pClientSite = host.Get();
  container.pUnkEventSink = sink.Get();
  QACONTROL answer{};
  ASSERT_EQ(quick->QuickActivate(&container, &answer), S_OK);
  // Cookie 2 follows the fixture's cookie 1, which shows that quick activation draws from the same
  // counter as Advise.
  EXPECT_EQ(answer.dwEventCookie, 2u);
  EXPECT_EQ(answer.cbSize, 24u);
  EXPECT_EQ(answer.dwMiscStatus, 197009u);
  EXPECT_EQ(answer.dwViewStatus, 3u);
  ComPtr<IOleObject> ole;
  ASSERT_EQ(control_.As(&ole), S_OK);
  ComPtr<IOleClientSite> site;
  ASSERT_EQ(ole->GetClientSite(site.GetAddressOf()), S_OK);
  EXPECT_EQ(site.Get(), static_cast<IOleClientSite*>(host.Get()));
  EXPECT_EQ(point_->Unadvise(2), S_OK) << "the quick cookie is an ordinary connection";

  // A sink that cannot connect fails the call and leaves the rest of the record unwritten.
  container.pUnkEventSink = static_cast<IOleClientSite*>(host.Get());
  // The record starts zeroed, so a size of 0 after the failure shows that it was not filled in.
  QACONTROL refused{};
  EXPECT_EQ(quick->QuickActivate(&container, &refused), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(refused.cbSize, 0u);
  EXPECT_EQ(quick->QuickActivate(nullptr, &refused), E_POINTER);
  point_->Unadvise(1);
  // Takes back the site set by quick activation, so that the control does not keep the host as its
  // site during teardown.
  ole->SetClientSite(nullptr);
}

}  // namespace
}  // namespace orvane::control
