#include <windows.h>

#include <ole2.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/com_ids.h"
#include "control/help_launcher.h"
#include "control/module.h"
#include "control/parser_prestart.h"
#include "control/tests/control_test_support.h"
#include "control/text_rendering.h"
#include "control/view/load_decision.h"
#include "korvidan/document/document.h"
#include "korvidan/entities/entity.h"
#include "preview/last_error.h"
#include "preview/preview.h"
#include "preview/scene.h"
#include "preview/scene_accessors.h"
#include "preview/scene_builder.h"
#include "testing/damaged_copies.h"
#include "testing/ole_container_host.h"
#include "testing/recording_event_sink.h"
#include "windows/parser_clsid.h"

// The control in a container under the virtual display: scenes that no file holds reach it through
// a parse stand-in on the direct road, and its pictures are read back through WM_PRINTCLIENT.

namespace orvane::control {
namespace view_test {

using orvane::testing::OleContainerHost;
using orvane::testing::RecordingEventSink;
using testing::Call;
using testing::ControlOf;
using testing::CreateControl;
using testing::Get;
using testing::Put;
using testing::ScratchDir;
using testing::Variant;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
const IID& kEventsIid = kIidIOrvaneTqEvents;

// What the parse stand-in hands out next.
CadTqDocument g_next_scene;
// A failure with this last-error text (empty: a failure without a text) instead of a scene.
std::optional<std::string> g_next_failure;

int32_t ParseStandIn(const char16_t*, CadTqDocument** out) {
  if (g_next_failure) {
    preview::set_last_error(*g_next_failure);
    return -3;
  }
  *out = new CadTqDocument(g_next_scene);
  return 0;
}

std::atomic<int> g_slow_snapshots_done{0};
int32_t SlowSnapshot(const char16_t*, CadTqDocument** out) {
  Sleep(1500);
  *out = new CadTqDocument(g_next_scene);
  ++g_slow_snapshots_done;
  return 0;
}

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return r | (g << 8) | (b << 16);
}
uint32_t Red(uint32_t pixel_bgra) {
  return (pixel_bgra >> 16) & 0xFF;
}
uint32_t Green(uint32_t pixel_bgra) {
  return (pixel_bgra >> 8) & 0xFF;
}
uint32_t Blue(uint32_t pixel_bgra) {
  return pixel_bgra & 0xFF;
}
uint32_t AsColorref(uint32_t pixel_bgra) {
  return Rgb(Red(pixel_bgra), Green(pixel_bgra), Blue(pixel_bgra));
}

class ControlView : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = OleContainerHost::Create(false);
    ShowWindow(host_->window(), SW_SHOW);
    dispatch_ = CreateControl();
    control_ = ControlOf(dispatch_.Get());
    ASSERT_EQ(dispatch_.As(&ole_), S_OK);
    RECT position{0, 0, kWidth, kHeight};
    ASSERT_EQ(ole_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, host_.Get(), 0, nullptr, &position), S_OK);
    window_ = control_->window();
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(Put(dispatch_.Get(), 231, Variant::Bool(true)), S_OK);  // IsWithoutBorder
    calls_.parse = ParseStandIn;
    calls_.parser_directory = empty_.Dir();  // no parser: a failed direct load fails at once
    control_->SetLoaderCalls(calls_);
    g_next_failure.reset();
  }
  void TearDown() override {
    if (ole_) ole_->Close(OLECLOSE_NOSAVE);
    ole_.Reset();
    dispatch_.Reset();
  }

  // Opens a dummy drawing file whose scene is `scene`, on the direct road.
  void LoadScene(const CadTqDocument& scene) {
    g_next_scene = scene;
    const std::wstring path = files_.Path(L"scene.dwg");
    ASSERT_TRUE(testing::WriteWholeFile(path, "stand-in"));
    Open(path);
    ASSERT_EQ(Text(349), L"") << "LastLoadError";
    ASSERT_EQ(Text(350), L"Direct");
  }
  HRESULT Open(const std::wstring& path) {
    return Call(dispatch_.Get(), 225, DISPATCH_METHOD, {Variant::Text(path)});
  }
  std::wstring Text(DISPID id) {
    Variant value;
    EXPECT_EQ(Get(dispatch_.Get(), id, value.get()), S_OK);
    return value.vt() == VT_BSTR ? testing::Text(*value) : L"<not text>";
  }
  long Integer(DISPID id, std::initializer_list<Variant> args = {}) {
    Variant value;
    EXPECT_EQ(Call(dispatch_.Get(), id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, value.get()), S_OK);
    return value->lVal;
  }
  // The client pixel of a drawing point.
  POINT Pixel(double x, double y) {
    return POINT{Integer(333, {Variant::Double(x), Variant::Double(y)}),
                 Integer(334, {Variant::Double(x), Variant::Double(y)})};
  }
  // The picture the control paints for WM_PRINTCLIENT, top row first, BGRA words.
  std::vector<uint32_t> PrintClient() {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, dib);
    SendMessageW(window_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    GdiFlush();
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits),
                                 static_cast<const uint32_t*>(bits) + kWidth * kHeight);
    SelectObject(memory, previous);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, POINT p) {
    if (p.x < 0 || p.y < 0 || p.x >= kWidth || p.y >= kHeight) return 0xDEADBEEF;
    return pixels[static_cast<size_t>(p.y) * kWidth + p.x];
  }

  ScratchDir files_;
  ScratchDir empty_;
  LoaderCalls calls_;
  Microsoft::WRL::ComPtr<OleContainerHost> host_;
  testing::ComPtr<IDispatch> dispatch_;
  testing::ComPtr<IOleObject> ole_;
  OrvaneControl* control_ = nullptr;
  HWND window_ = nullptr;
};

class Sink {
 public:
  explicit Sink(IDispatch* control) {
    sink_ = RecordingEventSink::Create(&kEventsIid);
    testing::ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(control->QueryInterface(IID_PPV_ARGS(&container)), S_OK);
    EXPECT_EQ(container->FindConnectionPoint(kEventsIid, &point_), S_OK);
    EXPECT_EQ(point_->Advise(sink_.Get(), &cookie_), S_OK);
  }
  ~Sink() { point_->Unadvise(cookie_); }
  RecordingEventSink* operator->() { return sink_.Get(); }

 private:
  Microsoft::WRL::ComPtr<RecordingEventSink> sink_;
  testing::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

CadTqDocument VectorScene() {
  CadTqDocument scene;
  scene.layers = {{0, 1, kSceneWhite, 0}, {1, 1, kSceneWhite, 1}};  // "0" shown, "H" off
  scene.layer_name_chars = {'0', 'H'};
  scene.segments = {
      {10, 90, 90, 90, Rgb(255, 0, 0), 0, 0, 0.0},      // red hairline
      {10, 75, 90, 75, Rgb(255, 255, 255), 0, 0, 0.0},  // white hairline
      {10, 55, 90, 55, Rgb(0, 255, 0), 0, 211, 0.0},    // green, 2.11 mm: 13 pixels
      {10, 20, 90, 20, Rgb(0, 0, 255), 1, 0, 0.0},      // on the hidden layer
  };
  // Two squares running the same way, one fill each rule: the inner square is a hole only under the
  // alternate rule.
  const auto square = [&](double x0, double y0, double size) {
    scene.fill_points.insert(scene.fill_points.end(),
                             {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}});
  };
  square(10, 25, 24);
  scene.fill_points.push_back({NAN, NAN});
  square(18, 33, 8);
  square(60, 25, 24);
  scene.fill_points.push_back({NAN, NAN});
  square(68, 33, 8);
  scene.fills = {{0, 9, Rgb(255, 255, 0), 0, 0}, {9, 9, Rgb(0, 255, 255), 0, 1}};
  scene.extents = {0, 0, 100, 100};
  return scene;
}

TEST_F(ControlView, PaintsColoursPenWidthsFillRulesAndHiddenLayers) {
  LoadScene(VectorScene());
  EXPECT_EQ(Integer(343), 2) << "LayerCount";
  EXPECT_EQ(Integer(322), 6) << "EntityCount: 4 segments and 2 fills";
  std::vector<uint32_t> pixels = PrintClient();
  EXPECT_EQ(AsColorref(At(pixels, Pixel(50, 90))), Rgb(255, 0, 0));
  EXPECT_EQ(AsColorref(At(pixels, Pixel(50, 75))), Rgb(255, 255, 255)) << "white stays white on black";
  const POINT thick = Pixel(50, 55);
  EXPECT_EQ(AsColorref(At(pixels, {thick.x, thick.y - 5})), Rgb(0, 255, 0)) << "a 13-pixel pen";
  EXPECT_EQ(AsColorref(At(pixels, {thick.x, thick.y + 5})), Rgb(0, 255, 0));
  EXPECT_EQ(AsColorref(At(pixels, {Pixel(50, 90).x, Pixel(50, 90).y + 3})), 0u) << "a hairline is one pixel";
  EXPECT_EQ(AsColorref(At(pixels, Pixel(50, 20))), 0u) << "the hidden layer";
  EXPECT_EQ(AsColorref(At(pixels, Pixel(12, 27))), Rgb(255, 255, 0)) << "alternate fill, outer ring";
  EXPECT_EQ(AsColorref(At(pixels, Pixel(22, 37))), 0u) << "alternate rule: the inner ring is a hole";
  EXPECT_EQ(AsColorref(At(pixels, Pixel(72, 37))), Rgb(0, 255, 255)) << "winding rule fills the inner ring";

  ASSERT_EQ(Put(dispatch_.Get(), 258, Variant::UInt(0x00FFFFFF)), S_OK);  // white background
  pixels = PrintClient();
  EXPECT_EQ(AsColorref(At(pixels, Pixel(50, 75))), Rgb(20, 20, 20)) << "near-white turns dark on white";
  EXPECT_EQ(AsColorref(At(pixels, Pixel(50, 90))), Rgb(255, 0, 0));
  EXPECT_EQ(AsColorref(At(pixels, {1, 1})), Rgb(255, 255, 255));

  ASSERT_EQ(Call(dispatch_.Get(), 346, DISPATCH_METHOD, {Variant::Int(1), Variant::Bool(true)}), S_OK);
  pixels = PrintClient();
  EXPECT_EQ(AsColorref(At(pixels, Pixel(50, 20))), Rgb(0, 0, 255)) << "SetLayerVisible shows the layer";
}

// Zoomed in far on an edge of a fill, its corners lie far outside GDI's range: the edge must still
// run where it belongs, with the fill on one side and the background on the other along the whole
// window. Cutting each corner's coordinates on their own bent the edge by a million pixels here.
TEST_F(ControlView, FillEdgesStayWhereTheyBelongAtDeepZoom) {
  CadTqDocument scene;
  scene.layers = {{0, 1, kSceneWhite, 0}};
  scene.layer_name_chars = {'0'};
  scene.fill_points = {{0, 0}, {100, 0}, {0, 50}};  // the edge y = 50 - x / 2 runs through (20, 40)
  scene.fills = {{0, 3, Rgb(255, 255, 0), 0, 0}};
  scene.extents = {0, 0, 100, 50};
  LoadScene(scene);
  const double fit = control_->view().scale;
  for (const double pixels_per_unit : {1e6, 1e12}) {
    ASSERT_EQ(Call(dispatch_.Get(), 330, DISPATCH_METHOD,
                   {Variant::Double(20), Variant::Double(40), Variant::Double(pixels_per_unit / fit),
                    Variant::Double(0)}),
              S_OK);
    ASSERT_NEAR(control_->view().scale / pixels_per_unit, 1.0, 1e-9);
    const std::vector<uint32_t> pixels = PrintClient();
    const POINT on_edge = Pixel(20, 40);
    ASSERT_EQ(on_edge.x, kWidth / 2);
    ASSERT_EQ(on_edge.y, kHeight / 2);
    // On the screen the edge falls half a pixel for every pixel to the right; the fill lies below it.
    for (const int dx : {-150, -60, 0, 60, 150}) {
      const POINT below{on_edge.x + dx, on_edge.y + dx / 2 + 3};
      const POINT above{on_edge.x + dx, on_edge.y + dx / 2 - 3};
      EXPECT_EQ(AsColorref(At(pixels, below)), Rgb(255, 255, 0)) << pixels_per_unit << " at " << dx;
      EXPECT_EQ(AsColorref(At(pixels, above)), 0u) << pixels_per_unit << " at " << dx;
    }
  }
}

// SetView with a zoom past the scale bounds keeps a view that paints and can be zoomed back.
TEST_F(ControlView, AnOversizedZoomStaysUsable) {
  LoadScene(VectorScene());
  ASSERT_EQ(Call(dispatch_.Get(), 330, DISPATCH_METHOD,
                 {Variant::Double(12), Variant::Double(27), Variant::Double(1e308), Variant::Double(0)}),
            S_OK);
  EXPECT_EQ(control_->view().scale, kMaxScale);
  std::vector<uint32_t> pixels = PrintClient();
  EXPECT_EQ(AsColorref(At(pixels, {kWidth / 2, kHeight / 2})), Rgb(255, 255, 0)) << "inside the yellow fill";
  ASSERT_EQ(Call(dispatch_.Get(), 327, DISPATCH_METHOD), S_OK);  // ZoomExtents
  const double fitted = control_->view().scale;
  ASSERT_EQ(Call(dispatch_.Get(), 220, DISPATCH_METHOD,
                 {Variant::Bool(false), Variant::Double(2), Variant::Int(-1), Variant::Int(-1)}),
            S_OK);  // ScaleImage
  EXPECT_DOUBLE_EQ(control_->view().scale, 2 * fitted) << "zooming still works";
}

// Pixels where `a` and `b` are more than `reach` pixels apart. By colour: where the pictures
// differ, each pixel's colour (the background's too) must appear among the pixels around it in the
// other picture (3 x 3 for a reach of one). By ink: every pixel drawn in one picture (in any colour
// but the background's, black) must have one drawn around it in the other.
std::vector<POINT> FarApart(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                            bool ink_only = false, int reach = 1) {
  const auto within = [&](const std::vector<uint32_t>& in, int x, int y, uint32_t color) {
    for (int v = std::max(y - reach, 0); v <= std::min(y + reach, kHeight - 1); ++v) {
      for (int u = std::max(x - reach, 0); u <= std::min(x + reach, kWidth - 1); ++u) {
        const uint32_t pixel = in[static_cast<size_t>(v) * kWidth + u] & 0xFFFFFF;
        if (ink_only ? pixel != 0 : pixel == color) return true;
      }
    }
    return false;
  };
  std::vector<POINT> apart;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t pa = a[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFF;
      const uint32_t pb = b[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFF;
      const bool distant = ink_only ? (pa != 0 && !within(b, x, y, pa)) || (pb != 0 && !within(a, x, y, pb))
                                    : pa != pb && (!within(b, x, y, pa) || !within(a, x, y, pb));
      if (distant) apart.push_back({x, y});
    }
  }
  return apart;
}

// Dots of `colors` in pens of 1, 2 and 4 pixels: `count` small circles of 16 segments at random
// places of a 100 x 100 drawing, every 17th on the hidden layer "H".
CadTqDocument DotsScene(int count, uint32_t seed) {
  CadTqDocument scene;
  scene.layers = {{0, 1, kSceneWhite, 0}, {1, 1, kSceneWhite, 1}};
  scene.layer_name_chars = {'0', 'H'};
  const uint32_t colors[] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 255),
                             Rgb(255, 0, 255)};
  const int32_t weights[] = {0, 25, 50};
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> at(2, 98);
  scene.segments.reserve(static_cast<size_t>(count) * 16);
  for (int c = 0; c < count; ++c) {
    const double x = at(random), y = at(random), r = 0.05 + 0.1 * (c % 4);
    for (int k = 0; k < 16; ++k) {
      const double a = k * 3.14159265358979 / 8, b = (k + 1) * 3.14159265358979 / 8;
      scene.segments.push_back({x + r * std::cos(a), y + r * std::sin(a), x + r * std::cos(b),
                                y + r * std::sin(b), colors[c % 5], c % 17 == 0 ? 1u : 0u, weights[c % 3],
                                0.0});
    }
  }
  scene.extents = {0, 0, 100, 100};
  return scene;
}

// A drawing dense enough that most of its segments fall within a pixel: thousands of small circles
// in five colours and three pens, long lines across them, wide polyline pieces, a fill below and a
// hidden layer. With level of detail the picture must be the one of every segment drawn on its own,
// within a pixel, fitted, zoomed in and rotated.
TEST_F(ControlView, LevelOfDetailKeepsThePictureWithinAPixel) {
  CadTqDocument scene = DotsScene(6000, 7);
  const uint32_t colors[] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 255),
                             Rgb(255, 0, 255)};
  std::mt19937 random(8);
  std::uniform_real_distribution<double> at(2, 98);
  std::vector<CadTqSegment> segments(scene.segments.begin(), scene.segments.end());
  for (int k = 0; k < 300; ++k) {  // long lines over the dots, interleaved with them
    const size_t before = std::min(segments.size(), static_cast<size_t>(k) * 320 + random() % 320);
    segments.insert(segments.begin() + before,
                    {at(random), at(random), at(random), at(random), colors[k % 5], 0, k % 2 * 25, 0.0});
  }
  scene.segments.clear();
  for (const CadTqSegment& s : segments) scene.segments.push_back(s);
  for (int k = 0; k < 120; ++k) {  // short pieces of wide polylines
    const double x = at(random), y = at(random);
    scene.segments.push_back({x, y, x + 0.2, y + 0.1, colors[k % 5], 0, 0, 1.5});
  }
  scene.fill_points = {{20, 20}, {80, 20}, {80, 80}, {20, 80}, {NAN, NAN}};
  scene.fills = {{0, 5, Rgb(128, 128, 0), 0, 0}};
  scene.extents = {0, 0, 100, 100};
  LoadScene(scene);

  struct View {
    double x, y, zoom, rotation;
    const char* what;
  };
  const View views[] = {{50, 50, 1, 0, "fitted"},
                        {40, 55, 3, 0, "zoomed in three times"},
                        {60, 45, 1.7, 30, "rotated by 30 degrees"}};
  for (const View& view : views) {
    ASSERT_EQ(Call(dispatch_.Get(), 330, DISPATCH_METHOD,
                   {Variant::Double(view.x), Variant::Double(view.y), Variant::Double(view.zoom),
                    Variant::Double(view.rotation)}),
              S_OK);
    control_->SetLevelOfDetail(true);
    const std::vector<uint32_t> detailed = PrintClient();
    ASSERT_GT(control_->segment_plan().stamps, 1000u) << view.what << ": dense enough for stamps";
    ASSERT_FALSE(control_->segment_plan().from_band) << view.what;
    control_->SetLevelOfDetail(false);
    const std::vector<uint32_t> every = PrintClient();
    ASSERT_EQ(control_->segment_plan().stamps, 0u);
    size_t differing = 0;
    for (size_t i = 0; i < every.size(); ++i) differing += (every[i] & 0xFFFFFF) != (detailed[i] & 0xFFFFFF);
    const std::vector<POINT> apart = FarApart(detailed, every);
    EXPECT_TRUE(apart.empty()) << view.what << ": " << apart.size()
                               << " pixels more than a pixel apart, the first at " << apart.front().x << ", "
                               << apart.front().y << " (" << differing << " pixels differ)";
  }
  control_->SetLevelOfDetail(true);
}

// A view of many segments per pixel is drawn from the band of its scale, whose cells are under 0.7
// pixel: a dot lands within a pixel of where it lands when drawn on its own, so the ink with
// one-pixel pens lies within a pixel of every segment's own. A wider pen's dot takes its stamp as
// drawn towards the right whichever way its segment runs, a pixel more. Where dots of several
// colours fall within one cell only the latest shows, so the colours may differ from every
// segment's as much as every segment's own colours differ once the view moves by a fraction of a
// pixel, and no more.
TEST_F(ControlView, TheBandOfAVeryDenseViewKeepsItsInkWithinAPixel) {
  LoadScene(DotsScene(20000, 9));  // 320,000 segments in 64,000 pixels
  const double fitted = control_->view().scale;
  const auto view = [&](double dx, double dy, bool detail) {
    EXPECT_EQ(Call(dispatch_.Get(), 330, DISPATCH_METHOD,
                   {Variant::Double(50 + dx / fitted), Variant::Double(50 + dy / fitted), Variant::Double(1),
                    Variant::Double(0)}),
              S_OK);
    control_->SetLevelOfDetail(detail);
    return PrintClient();
  };
  for (const bool weights : {false, true}) {
    ASSERT_EQ(Put(dispatch_.Get(), 320, Variant::Bool(weights)), S_OK);  // ShowLineWeights
    const std::vector<uint32_t> detailed = view(0, 0, true);
    ASSERT_GT(control_->segment_plan().stamps, 10000u);
    ASSERT_TRUE(control_->segment_plan().from_band);
    const std::vector<uint32_t> every = view(0, 0, false);
    const std::vector<uint32_t> moved = view(0.4, 0.3, false);
    control_->SetLevelOfDetail(true);
    const int reach = weights ? 2 : 1;
    EXPECT_TRUE(FarApart(detailed, every, true, reach).empty()) << "ink, line weights " << weights;
    EXPECT_LE(FarApart(detailed, every).size(), FarApart(moved, every).size()) << "line weights " << weights;
  }
}

// ResetView keeps the view it leaves in the history, rotation included.
TEST_F(ControlView, PrevScaleAfterResetViewBringsTheRotationBack) {
  LoadScene(VectorScene());
  ASSERT_EQ(Put(dispatch_.Get(), 318, Variant::Double(90)), S_OK);  // ViewRotation
  ASSERT_EQ(Call(dispatch_.Get(), 220, DISPATCH_METHOD,
                 {Variant::Bool(true), Variant::Double(3), Variant::Int(-1), Variant::Int(-1)}),
            S_OK);
  const ViewState before = control_->view();
  ASSERT_EQ(Call(dispatch_.Get(), 337, DISPATCH_METHOD), S_OK);  // ResetView
  EXPECT_EQ(control_->view().rotation, 0.0);
  EXPECT_EQ(control_->view().relative_zoom, 1.0);
  ASSERT_EQ(Call(dispatch_.Get(), 232, DISPATCH_METHOD), S_OK);  // PrevScale
  EXPECT_EQ(control_->view().rotation, 90.0);
  EXPECT_EQ(control_->view().relative_zoom, before.relative_zoom);
  EXPECT_EQ(control_->view().centre_x, before.centre_x);
  EXPECT_EQ(control_->view().centre_y, before.centre_y);
}

// WM_PRINTCLIENT draws into the device context it names; without one there is nothing to do, and the
// window's own update region must stay as it is.
TEST_F(ControlView, PrintClientWithoutADeviceContextPaintsNothing) {
  LoadScene(VectorScene());
  UpdateWindow(window_);
  Sink sink(dispatch_.Get());
  InvalidateRect(window_, nullptr, FALSE);
  SendMessageW(window_, WM_PRINTCLIENT, 0, PRF_CLIENT);
  EXPECT_TRUE(GetUpdateRect(window_, nullptr, FALSE)) << "the window still waits for its paint";
  EXPECT_TRUE(sink->ids().empty()) << "no OnPaint";
}

// The export writes a file of its own size over whatever was there.
TEST_F(ControlView, ExportReplacesAnExistingFile) {
  LoadScene(VectorScene());
  const std::wstring bmp = files_.Path(L"view.bmp");
  ASSERT_TRUE(testing::WriteWholeFile(bmp, std::string(3 * kWidth * kHeight * 4, 'x')));
  Variant ok;
  ASSERT_EQ(Call(dispatch_.Get(), 335, DISPATCH_METHOD, {Variant::Text(bmp)}, ok.get()), S_OK);
  EXPECT_EQ(ok->boolVal, VARIANT_TRUE);
  const std::optional<std::string> bytes = testing::ReadWholeFile(bmp);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->size(), static_cast<size_t>(kWidth) * kHeight * 4 + 54);
  EXPECT_EQ(bytes->substr(0, 2), "BM");
  EXPECT_EQ(bytes->find("xxxx"), std::string::npos) << "nothing of the old file is left";
}

// A host that opens a drawing in its form-load code, before the control has a window, sees the drawing
// fitted to the window it then gets.
TEST(ControlViewBeforeTheWindow, TheDrawingIsFittedToTheFirstRealSize) {
  auto host = OleContainerHost::Create(false);
  testing::ComPtr<IDispatch> dispatch = CreateControl();
  OrvaneControl* control = ControlOf(dispatch.Get());
  ScratchDir files, empty;
  LoaderCalls calls;
  calls.parse = ParseStandIn;
  calls.parser_directory = empty.Dir();
  control->SetLoaderCalls(calls);
  g_next_failure.reset();
  g_next_scene = VectorScene();  // extents 100 x 100
  const std::wstring path = files.Path(L"plan.dwg");
  ASSERT_TRUE(testing::WriteWholeFile(path, "stand-in"));
  ASSERT_EQ(Call(dispatch.Get(), 225, DISPATCH_METHOD, {Variant::Text(path)}), S_OK);
  ASSERT_EQ(control->window(), nullptr);
  ASSERT_EQ(control->load_state().last_error, L"");

  testing::ComPtr<IOleObject> ole;
  ASSERT_EQ(dispatch.As(&ole), S_OK);
  RECT position{0, 0, kWidth, kHeight};
  ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, host.Get(), 0, nullptr, &position), S_OK);
  ASSERT_NE(control->window(), nullptr);
  // The height decides: 92 % of 200 pixels for 100 units.
  EXPECT_DOUBLE_EQ(control->view().scale, kHeight * 0.92 / 100);
  const RECT client = control->GetViewClientRect();
  const ViewPoint corner = control->CADToScreen(0, 0, client);
  EXPECT_NEAR(corner.x, kWidth / 2 - 92, 1e-9);
  EXPECT_NEAR(corner.y, kHeight / 2 + 92, 1e-9);
  EXPECT_TRUE(control->view_history().empty());
  ole->Close(OLECLOSE_NOSAVE);
}

TEST_F(ControlView, RasterLandsWhereItsGeometrySaysAtAnyRotation) {
  // Quadrants of 40 pixels, from the top: red, green / blue, white (bytes blue, green, red, alpha).
  constexpr uint32_t kSide = 80;
  CadTqDocument scene;
  scene.raster_width = kSide;
  scene.raster_height = kSide;
  scene.raster_stride = kSide * 4;
  for (uint32_t row = 0; row < kSide; ++row) {
    for (uint32_t column = 0; column < kSide; ++column) {
      const bool top = row < kSide / 2;
      const bool left = column < kSide / 2;
      const uint8_t b = top ? 0 : 255;
      const uint8_t g = top ? (left ? 0 : 255) : (left ? 0 : 255);
      const uint8_t r = top ? (left ? 255 : 0) : (left ? 0 : 255);
      scene.raster_pixels.insert(scene.raster_pixels.end(), {b, g, r, 255});
    }
  }
  scene.extents = {0, 0, kSide, kSide};
  LoadScene(scene);
  for (double rotation : {0.0, 90.0, 200.0}) {
    ASSERT_EQ(Put(dispatch_.Get(), 318, Variant::Double(rotation)), S_OK);
    const std::vector<uint32_t> pixels = PrintClient();
    const uint32_t top_left = At(pixels, Pixel(20, 60));
    const uint32_t top_right = At(pixels, Pixel(60, 60));
    const uint32_t bottom_left = At(pixels, Pixel(20, 20));
    EXPECT_GT(Red(top_left), 200u) << rotation;
    EXPECT_LT(Green(top_left) + Blue(top_left), 100u) << rotation;
    EXPECT_GT(Green(top_right), 200u) << rotation;
    EXPECT_LT(Red(top_right) + Blue(top_right), 100u) << rotation;
    EXPECT_GT(Blue(bottom_left), 200u) << rotation;
    EXPECT_LT(Red(bottom_left) + Green(bottom_left), 100u) << rotation;
  }
}

TEST_F(ControlView, CoveredWindowStillExportsItsOwnPicture) {
  LoadScene(VectorScene());
  RECT frame{};
  GetWindowRect(host_->window(), &frame);
  HWND cover =
      CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"cover", WS_POPUP | WS_VISIBLE, frame.left, frame.top,
                      frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(cover, nullptr);
  UpdateWindow(cover);
  const std::wstring bmp = files_.Path(L"view.bmp");
  Variant ok;
  ASSERT_EQ(Call(dispatch_.Get(), 335, DISPATCH_METHOD, {Variant::Text(bmp)}, ok.get()), S_OK);
  DestroyWindow(cover);
  EXPECT_EQ(ok->boolVal, VARIANT_TRUE);
  const std::optional<std::string> bytes = testing::ReadWholeFile(bmp);
  ASSERT_TRUE(bytes.has_value());
  ASSERT_EQ(bytes->size(), static_cast<size_t>(kWidth) * kHeight * 4 + 54);
  const auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes->data() + at, 4);
    return v;
  };
  EXPECT_EQ(bytes->substr(0, 2), "BM");
  EXPECT_EQ(u32(2), bytes->size());
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), static_cast<uint32_t>(kWidth));
  EXPECT_EQ(u32(22), static_cast<uint32_t>(kHeight));
  EXPECT_EQ(u32(30), 0u);
  const POINT red = Pixel(50, 90);
  const uint32_t pixel = u32(54 + (static_cast<size_t>(kHeight - 1 - red.y) * kWidth + red.x) * 4);
  EXPECT_EQ(AsColorref(pixel), Rgb(255, 0, 0)) << "the control's picture, not the window above it";

  Variant refused;
  ASSERT_EQ(Call(dispatch_.Get(), 335, DISPATCH_METHOD, {Variant::Text(L"")}, refused.get()), S_OK);
  EXPECT_EQ(refused->boolVal, VARIANT_FALSE) << "an empty name";
}

TEST_F(ControlView, CopyBitmapButtonLeavesAClientSizedBitmap) {
  LoadScene(VectorScene());
  ASSERT_EQ(Call(dispatch_.Get(), 219, DISPATCH_METHOD, {Variant::Int(19)}), S_OK);  // tbCopyBMP
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE bitmap = GetClipboardData(CF_BITMAP);
  BITMAP info{};
  const bool read = bitmap != nullptr && GetObjectW(bitmap, sizeof info, &info) == sizeof info;
  CloseClipboard();
  ASSERT_TRUE(read);
  EXPECT_EQ(info.bmWidth, kWidth);
  EXPECT_EQ(info.bmHeight, kHeight);
}

TEST_F(ControlView, DragWheelKeysAndDoubleClick) {
  LoadScene(VectorScene());
  Sink sink(dispatch_.Get());
  const POINT centre_before = Pixel(50, 50);
  SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  SendMessageW(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(110, 100));
  SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(110, 100));
  EXPECT_EQ(Pixel(50, 50).x, centre_before.x + 10) << "a 10-pixel drag";
  EXPECT_EQ(Pixel(50, 50).y, centre_before.y);
  EXPECT_EQ(control_->view_history().size(), 1u);
  EXPECT_EQ(sink->ids(), (std::vector<DISPID>{202, 213, 215, 214}));  // click, down, move, up

  POINT screen{100, 100};
  ClientToScreen(window_, &screen);
  const double zoom = control_->view().relative_zoom;
  sink->bool_write_back = VARIANT_TRUE;  // Handled
  SendMessageW(window_, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(screen.x, screen.y));
  EXPECT_EQ(control_->view().relative_zoom, zoom) << "a handled wheel does not zoom";
  EXPECT_EQ(sink->ids().back(), 210) << "OnMouseWheelUp, and no OnScaling";
  sink->bool_write_back.reset();
  SendMessageW(window_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)),
               MAKELPARAM(screen.x, screen.y));
  EXPECT_NEAR(control_->view().relative_zoom, zoom / 1.6, 1e-12);
  ASSERT_GE(sink->ids().size(), 2u);
  EXPECT_EQ(sink->ids()[sink->ids().size() - 2], 209) << "OnMouseWheelDown, then OnScaling";

  const size_t history = control_->view_history().size();
  sink->short_write_back = 0;  // the host swallows the key
  SendMessageW(window_, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(control_->view_history().size(), history);
  EXPECT_NE(control_->view().centre_x, 50.0);
  sink->short_write_back.reset();
  SendMessageW(window_, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(control_->view().centre_x, 50.0) << "Home fits the drawing";
  EXPECT_EQ(control_->view().centre_y, 50.0);
  EXPECT_EQ(sink->ids().back(), 220) << "OnKeyDown";

  SendMessageW(window_, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
  SendMessageW(window_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(30, 40));
  EXPECT_EQ(sink->ids().back(), 204) << "OnDblClick";
  EXPECT_EQ(control_->view().relative_zoom, 1.0);
  Variant x;
  ASSERT_EQ(Get(dispatch_.Get(), 340, x.get()), S_OK);  // CursorCADX follows the mouse
  EXPECT_NEAR(x->dblVal, control_->ScreenToCAD(30, 40, control_->GetViewClientRect()).x, 1e-9);
}

TEST_F(ControlView, ScaleImagePanAndRotationMembers) {
  LoadScene(VectorScene());
  Variant one;
  ASSERT_EQ(Call(dispatch_.Get(), 220, DISPATCH_METHOD,
                 {Variant::Bool(true), Variant::Double(2), Variant::Int(-1), Variant::Int(-1)}, one.get()),
            S_OK);
  EXPECT_EQ(one->lVal, 1);
  EXPECT_DOUBLE_EQ(control_->view().relative_zoom, 2.0);
  const POINT before = Pixel(50, 50);
  ASSERT_EQ(Call(dispatch_.Get(), 328, DISPATCH_METHOD, {Variant::Double(40), Variant::Double(-25)}), S_OK);
  const POINT after = Pixel(50, 50);
  EXPECT_EQ(after.x - before.x, 40);
  EXPECT_EQ(after.y - before.y, -25);
  EXPECT_EQ(Integer(333, {Variant::Double(NAN), Variant::Double(0)}), 0) << "NaN gives 0";
  EXPECT_EQ(Integer(333, {Variant::Double(1e300), Variant::Double(0)}), INT32_MAX) << "saturates";
  EXPECT_EQ(Integer(334, {Variant::Double(0), Variant::Double(1e300)}), INT32_MIN) << "y runs down";
  ASSERT_EQ(Put(dispatch_.Get(), 318, Variant::Double(450)), S_OK);
  Variant rotation;
  ASSERT_EQ(Get(dispatch_.Get(), 318, rotation.get()), S_OK);
  EXPECT_EQ(rotation->dblVal, 90.0);
}

// A drawing that lies wholly beyond x = 9e307 (one line from (1e308, 0) to (1e308 + 1e300, 5e299),
// a file of a hundred bytes) opens, paints and converts coordinates: a centre of its extents taken as
// (min + max) * 0.5 is not finite, and the picture stayed blank, every point mapped to (-inf, NaN)
// and SetView and ZoomWindow refused every request. Fitted into 320 x 200 pixels its scale is
// 320 * 0.92 / 1e300 pixels a unit, so the line runs from (12.8, 173.6) to (307.2, 26.4).
TEST_F(ControlView, ADrawingBeyondHalfTheLargestDoubleOpensAndPaints) {
  calls_.parse = nullptr;  // the library's own reader
  control_->SetLoaderCalls(calls_);
  const std::wstring path = files_.Path(L"far.dxf");
  ASSERT_TRUE(testing::WriteWholeFile(path,
                                      "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1e308\n20\n0\n"
                                      "11\n1.00000001e308\n21\n5e299\n0\nENDSEC\n0\nEOF\n"));
  ASSERT_EQ(Open(path), S_OK);
  ASSERT_EQ(Text(349), L"") << "LastLoadError";
  ASSERT_EQ(Integer(323), 1) << "SegmentCount";
  const double far_x = 1.00000001e308;

  const struct {
    double x, y;
    long sx, sy;
  } ends[] = {{1e308, 0, 13, 174}, {far_x, 5e299, 307, 26}};
  for (const auto& end : ends) {
    const POINT at = Pixel(end.x, end.y);
    EXPECT_EQ(at.x, end.sx) << "CADToScreenX of " << end.x;
    EXPECT_EQ(at.y, end.sy) << "CADToScreenY of " << end.y;
  }
  Variant centre_x, centre_y;
  ASSERT_EQ(Get(dispatch_.Get(), 325, centre_x.get()), S_OK);  // ViewCenterX
  ASSERT_EQ(Get(dispatch_.Get(), 326, centre_y.get()), S_OK);
  EXPECT_NEAR(centre_x->dblVal, 1e308 * 0.5 + far_x * 0.5, 1e294);
  EXPECT_NEAR(centre_y->dblVal, 2.5e299, 1e284);
  Variant left;
  ASSERT_EQ(Call(dispatch_.Get(), 331, DISPATCH_METHOD, {Variant::Int(13), Variant::Int(174)}, left.get()),
            S_OK);
  EXPECT_NEAR(left->dblVal, 1e308, 1e298) << "ScreenToCADX of the first end's pixel";

  // The line is painted: ink within a pixel of points along it.
  const auto inked_near = [&](const std::vector<uint32_t>& pixels, POINT p) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((At(pixels, {p.x + dx, p.y + dy}) & 0xFFFFFF) != 0 &&
            At(pixels, {p.x + dx, p.y + dy}) != 0xDEADBEEF)
          return true;
    return false;
  };
  const std::vector<uint32_t> pixels = PrintClient();
  for (const double t : {0.1, 0.5, 0.9}) {
    EXPECT_TRUE(inked_near(pixels, POINT{static_cast<LONG>(std::lround(12.8 + t * 294.4)),
                                         static_cast<LONG>(std::lround(173.6 - t * 147.2))}))
        << "along the line at " << t;
  }

  // SetView centres the far end; ZoomWindow frames the first half of the line.
  ASSERT_EQ(Call(dispatch_.Get(), 330, DISPATCH_METHOD,
                 {Variant::Double(far_x), Variant::Double(5e299), Variant::Double(2), Variant::Double(0)}),
            S_OK);
  EXPECT_EQ(Pixel(far_x, 5e299).x, kWidth / 2);
  EXPECT_EQ(Pixel(far_x, 5e299).y, kHeight / 2);
  Variant framed;
  ASSERT_EQ(Call(dispatch_.Get(), 336, DISPATCH_METHOD,
                 {Variant::Double(1e308), Variant::Double(0), Variant::Double(1e308 * 0.5 + far_x * 0.5),
                  Variant::Double(2.5e299)},
                 framed.get()),
            S_OK);
  EXPECT_EQ(framed->boolVal, VARIANT_TRUE) << "ZoomWindow";
  EXPECT_NEAR(control_->view().relative_zoom, 2.0, 1e-6);
}

// A 10 x 10 grid near the origin and one stray line far out along x, framed with ZoomWindow
// (0, 0)-(10, 10): the view maps about its own centre, so the grid's lines land where the exact map
// puts them, in CADToScreen and in the picture, however far the stray line lies. In 320 x 200 pixels
// the grid is drawn at 200 * 0.92 / 10 = 18.4 pixels a unit about (160, 100), the line x = i at
// column 160 + (i - 5) * 18.4 and the line y = i at row 100 + (5 - i) * 18.4. Mapped about the
// extents' centre and shifted back by a pan of 9.2e16 pixels, the lines stood up to 10 pixels off;
// with the line at 1e300 the whole grid fell on one point.
TEST_F(ControlView, AStrayLineFarOutLeavesTheGridWhereItBelongs) {
  for (const double stray : {1e16, 1e300}) {
    CadTqDocument scene;
    scene.layers = {{0, 1, kSceneWhite, 0}};
    scene.layer_name_chars = {'0'};
    for (int i = 0; i <= 10; ++i) {
      scene.segments.push_back({i * 1.0, 0, i * 1.0, 10, Rgb(255, 255, 255), 0, 0, 0.0});
      scene.segments.push_back({0, i * 1.0, 10, i * 1.0, Rgb(255, 255, 255), 0, 0, 0.0});
    }
    scene.segments.push_back({stray, 0, stray, 10, Rgb(255, 255, 255), 0, 0, 0.0});
    scene.extents = {0, 0, stray, 10};
    LoadScene(scene);
    Variant framed;
    ASSERT_EQ(Call(dispatch_.Get(), 336, DISPATCH_METHOD,
                   {Variant::Double(0), Variant::Double(0), Variant::Double(10), Variant::Double(10)},
                   framed.get()),
              S_OK);
    ASSERT_EQ(framed->boolVal, VARIANT_TRUE) << "ZoomWindow";
    const std::vector<uint32_t> pixels = PrintClient();
    for (int i = 0; i <= 10; ++i) {
      const long column = std::lround(160 + (i - 5) * 18.4);
      const long row = std::lround(100 + (5 - i) * 18.4);
      EXPECT_EQ(Pixel(i, 0).x, column) << stray << ": CADToScreenX of the line x = " << i;
      EXPECT_EQ(Pixel(i, 10).x, column) << stray << ": CADToScreenX of the line x = " << i;
      EXPECT_EQ(Pixel(0, i).y, row) << stray << ": CADToScreenY of the line y = " << i;
      EXPECT_EQ(Pixel(10, i).y, row) << stray << ": CADToScreenY of the line y = " << i;
      // Between the rows and columns of the other lines: y = 4.5 is row 109, x = 5.5 column 169.
      EXPECT_NE(AsColorref(At(pixels, {column, 109})), 0u) << stray << ": the line x = " << i << " is drawn";
      EXPECT_NE(AsColorref(At(pixels, {169, row})), 0u) << stray << ": the line y = " << i << " is drawn";
      EXPECT_EQ(AsColorref(At(pixels, {column + 2, 109})), 0u) << stray << ": right of the line x = " << i;
      EXPECT_EQ(AsColorref(At(pixels, {169, row + 2})), 0u) << stray << ": below the line y = " << i;
    }
  }
}

// Answers the next popup menu of this thread from a timer, inside the menu's own message loop: it
// notes the menu's item count and sends it `keys`.
class MenuDriver {
 public:
  // `while_open` runs inside the menu's loop before the keys are sent.
  explicit MenuDriver(std::vector<WPARAM> keys, std::function<void()> while_open = nullptr) {
    keys_ = std::move(keys);
    while_open_ = std::move(while_open);
    items_ = -1;
    timer_ = SetTimer(nullptr, 0, 50, Tick);
  }
  ~MenuDriver() { KillTimer(nullptr, timer_); }
  MenuDriver(const MenuDriver&) = delete;
  MenuDriver& operator=(const MenuDriver&) = delete;
  // The items of the menu that was shown; -1 when none showed.
  static int items() { return items_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (menu == nullptr || !IsWindowVisible(menu)) return;
    KillTimer(nullptr, id);
    items_ = GetMenuItemCount(reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0)));
    if (while_open_) while_open_();
    for (WPARAM key : keys_) PostMessageW(menu, WM_KEYDOWN, key, 1);
  }

  static inline std::vector<WPARAM> keys_;
  static inline std::function<void()> while_open_;
  static inline int items_ = -1;
  UINT_PTR timer_ = 0;
};

TEST_F(ControlView, ContextMenuRotatesClockwiseByMinus90) {
  LoadScene(VectorScene());
  {
    // Zoom Extents, Zoom In, Zoom Out, a separator, then Rotate Clockwise.
    MenuDriver driver({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    ASSERT_EQ(Call(dispatch_.Get(), 243, DISPATCH_METHOD, {Variant::Int(10), Variant::Int(10)}), S_OK);
    EXPECT_EQ(MenuDriver::items(), 9);
  }
  EXPECT_EQ(control_->view().rotation, 270.0) << "a positive rotation turns the picture clockwise";
}

TEST_F(ControlView, LayerMenuShowsTheFirst1000LayersAndTogglesTheChosenOne) {
  CadTqDocument scene = VectorScene();
  scene.layers.clear();
  scene.layer_name_chars.clear();
  for (uint32_t i = 0; i < 1500; ++i) {
    const std::string name = "L" + std::to_string(i);
    scene.layers.push_back({static_cast<uint32_t>(scene.layer_name_chars.size()),
                            static_cast<uint32_t>(name.size()), kSceneWhite, 0});
    scene.layer_name_chars.insert(scene.layer_name_chars.end(), name.begin(), name.end());
  }
  LoadScene(scene);
  const auto visible = [&] {
    Variant shown;
    EXPECT_EQ(Call(dispatch_.Get(), 345, DISPATCH_METHOD, {Variant::Int(0)}, shown.get()), S_OK);
    return shown->boolVal != VARIANT_FALSE;
  };
  ASSERT_TRUE(visible());
  for (const bool expected : {false, true}) {
    MenuDriver driver({VK_DOWN, VK_RETURN});
    ASSERT_EQ(Call(dispatch_.Get(), 244, DISPATCH_METHOD), S_OK);  // ShowLayersDialog
    EXPECT_EQ(MenuDriver::items(), 1000);
    EXPECT_EQ(visible(), expected) << "choosing the first layer toggles it";
  }
}

// The layer menu's loop dispatches messages, so a host may load another drawing while it is open: the
// number chosen from the old list must not toggle a layer of the new one.
TEST_F(ControlView, ALayerChosenFromTheMenuOfAnEarlierDrawingTogglesNothing) {
  LoadScene(VectorScene());
  const std::wstring next = files_.Path(L"next.dwg");
  ASSERT_TRUE(testing::WriteWholeFile(next, "stand-in"));
  CadTqDocument other = VectorScene();
  other.layers[1].flags = 0;  // both layers shown
  {
    MenuDriver driver({VK_DOWN, VK_RETURN}, [&] {
      g_next_scene = other;
      EXPECT_EQ(Open(next), S_OK);
    });
    ASSERT_EQ(Call(dispatch_.Get(), 244, DISPATCH_METHOD), S_OK);  // ShowLayersDialog
    ASSERT_EQ(MenuDriver::items(), 2);
  }
  ASSERT_EQ(Text(242), next) << "the other drawing came in while the menu was open";
  ASSERT_EQ(control_->layers().size(), 2u);
  EXPECT_TRUE(control_->layers()[0].visible) << "the choice from the old menu is ignored";
  EXPECT_TRUE(control_->layers()[1].visible);
}

TEST_F(ControlView, ToolButtonsFireTheirEventThenAct) {
  LoadScene(VectorScene());
  Sink sink(dispatch_.Get());
  // Every click fires OnToolButtonClick with its value before anything else happens.
  const auto click = [&](int button) {
    const size_t mark = sink->events().size();
    ASSERT_EQ(Call(dispatch_.Get(), 219, DISPATCH_METHOD, {Variant::Int(button)}), S_OK);
    ASSERT_GT(sink->events().size(), mark);
    EXPECT_EQ(sink->events()[mark].id, 211);
    EXPECT_EQ(sink->events()[mark].arguments[0].lVal, button);
  };
  const auto flag = [&](DISPID id) {
    Variant value;
    EXPECT_EQ(Get(dispatch_.Get(), id, value.get()), S_OK);
    return value->boolVal != VARIANT_FALSE;
  };
  const auto integer = [&](DISPID id) {
    Variant value;
    EXPECT_EQ(Get(dispatch_.Get(), id, value.get()), S_OK);
    return value->lVal;
  };

  ASSERT_EQ(Put(dispatch_.Get(), 264, Variant::Int(2)), S_OK);  // DrawMode dmGray
  click(6);                                                     // tbBlack
  EXPECT_FALSE(flag(319)) << "Colored";
  EXPECT_EQ(integer(264), 2) << "tbBlack keeps the draw mode";
  click(5);  // tbColored
  EXPECT_TRUE(flag(319));
  EXPECT_EQ(integer(264), 0) << "tbColored resets the draw mode";
  click(7);  // tbBackWhite
  EXPECT_EQ(static_cast<uint32_t>(integer(258)), 0x00FFFFFFu);
  click(8);  // tbBackBlack
  EXPECT_EQ(integer(258), 0);
  click(18);  // tbBorder
  EXPECT_FALSE(flag(231)) << "IsWithoutBorder toggled";
  click(9);  // tbRotClockwise
  EXPECT_EQ(control_->view().rotation, 270.0);
  click(10);  // tbRotateCounterclockwise
  EXPECT_EQ(control_->view().rotation, 0.0);
  click(2);  // tbZoomIn
  EXPECT_DOUBLE_EQ(control_->view().relative_zoom, 1.2);
  click(3);  // tbZoomOut
  EXPECT_DOUBLE_EQ(control_->view().relative_zoom, 1.0);

  const ViewState before = control_->view();
  const size_t history = control_->view_history().size();
  const size_t mark = sink->events().size();
  for (int button : {1, 11, 99}) click(button);  // tbOpen, another inert value, one outside the set
  EXPECT_EQ(sink->events().size(), mark + 3) << "only the event, no OnScaling";
  EXPECT_EQ(control_->view().relative_zoom, before.relative_zoom);
  EXPECT_EQ(control_->view().rotation, before.rotation);
  EXPECT_EQ(control_->view_history().size(), history);
}

// Failure rows of the loaders, through the stand-in parser beside a fake control folder.
class ControlLoadFailures : public ControlView {
 protected:
  void UseStubParser(const wchar_t* mode) {
    SetEnvironmentVariableW(L"ORVANE_STUB_PARSER", mode);
    calls_.parser_directory = ORVANE_STUB_PARSER_DIR;
    control_->SetLoaderCalls(calls_);
    ASSERT_EQ(Put(dispatch_.Get(), 353, Variant::Bool(true)), S_OK);  // AlwaysUseParserProcess
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"ORVANE_STUB_PARSER", nullptr);
    SetEnvironmentVariableW(L"ORVANE_STUB_PARSER_PID", nullptr);
    ControlView::TearDown();
  }
  std::wstring Input() {
    const std::wstring path = files_.Path(L"input.dwg");
    EXPECT_TRUE(testing::WriteWholeFile(path, "input"));
    return path;
  }
  void ExpectError(const std::wstring& detail, const std::wstring& mode, const wchar_t* message = nullptr) {
    const std::wstring error = Text(349);
    char shown[2048] = {};
    WideCharToMultiByte(CP_UTF8, 0, error.c_str(), -1, shown, sizeof shown - 1, nullptr, nullptr);
    EXPECT_NE(error.find(L"详细信息：" + detail), std::wstring::npos) << "LastLoadError: " << shown;
    if (message != nullptr) {
      EXPECT_EQ(error.rfind(std::wstring(L"无法打开文件\r\n") + message + L"\r\n", 0), 0u)
          << "LastLoadError: " << shown;
    }
    EXPECT_EQ(Text(350), mode);
    EXPECT_EQ(Text(242), L"") << "FileName after a failure";
  }
};

// The messages of a damaged or unreadable file and of a parser that failed.
constexpr wchar_t kDamagedFile[] = L"文件可能已损坏，或包含当前预览引擎不支持的内容。";
constexpr wchar_t kParserFault[] = L"独立解析器启动后异常退出，请检查系统兼容性或安全软件拦截。";

TEST_F(ControlLoadFailures, MissingFilesAndFolders) {
  Sink sink(dispatch_.Get());
  ASSERT_EQ(Open(files_.Path(L"absent.dwg")), S_OK);
  EXPECT_EQ(Text(349), L"无法打开文件\r\n找不到文件。\r\n\r\n详细信息：File not found");
  EXPECT_EQ(Text(350), L"");
  EXPECT_EQ(sink->ids(), (std::vector<DISPID>{216, 212, 212}));
  ASSERT_EQ(Open(files_.Dir()), S_OK);
  ExpectError(L"File not found", L"");
}

TEST_F(ControlLoadFailures, ParserRows) {
  ASSERT_EQ(Put(dispatch_.Get(), 353, Variant::Bool(true)), S_OK);
  ASSERT_EQ(Open(Input()), S_OK);
  ExpectError(L"OrvaneTqParser.exe not found beside the OCX", L"Isolated");

  // Code 20 is the parser's "cannot read this input": a damaged file, with the done line's text as
  // detail (the stand-in's is "stub finished"), or "Parse failed" when only the exit code says so.
  // Every other code is a parser that failed.
  const struct {
    const wchar_t* stub;
    const wchar_t* detail;
    const wchar_t* message;
  } rows[] = {
      {L"code:20", L"stub finished", kDamagedFile},
      {L"exit:20", L"Parse failed", kDamagedFile},
      {L"code:30", L"Isolated parser exited unexpectedly (code 30)", kParserFault},
      {L"exit:3", L"Isolated parser exited unexpectedly (code 3)", kParserFault},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.stub, row.stub + std::wcslen(row.stub)));
    UseStubParser(row.stub);
    ASSERT_EQ(Open(Input()), S_OK);
    ExpectError(row.detail, L"IsolatedProcess", row.message);
  }
}

// The rows of the parser's start: its temporary files, and a parser that neither the COM class nor
// the system can start.
TEST_F(ControlLoadFailures, ParserStartRows) {
  wchar_t saved[MAX_PATH] = {};
  const DWORD had = GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);
  UseStubParser(L"code:0");
  SetEnvironmentVariableW(L"TMP", (L"C:\\" + std::wstring(300, L't')).c_str());
  ASSERT_EQ(Open(Input()), S_OK);
  ExpectError(L"Unable to resolve parser temporary directory (Win32 error ", L"Isolated");
  SetEnvironmentVariableW(L"TMP", files_.Path(L"no such folder").c_str());
  ASSERT_EQ(Open(Input()), S_OK);
  ExpectError(L"Unable to create parser temporary files (Win32 error ", L"Isolated");
  SetEnvironmentVariableW(L"TMP", had > 0 && had < MAX_PATH ? saved : nullptr);

  // Not a program: the COM class is not registered in this prefix and the system cannot start it.
  ScratchDir package;
  ASSERT_TRUE(testing::WriteWholeFile(package.Path(L"OrvaneTqParser.exe"), "not a program"));
  calls_.parser_directory = package.Dir();
  control_->SetLoaderCalls(calls_);
  ASSERT_EQ(Open(Input()), S_OK);
  ExpectError(L"Parser COM service activation failed: HRESULT 0x8", L"Isolated");
  const std::wstring error = Text(349);
  EXPECT_NE(error.find(L"; Unable to start isolated parser directly (Win32 error "), std::wstring::npos);
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(package.Path(L"*").c_str(), &entry);
  size_t files = 0;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ++files;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  EXPECT_EQ(files, 1u) << "nothing left beside the parser";
}

TEST_F(ControlLoadFailures, ParserOverrunningItsLimitIsEndedWith17) {
  UseStubParser(L"hang");
  const std::wstring pid_file = files_.Path(L"stub.pid");
  SetEnvironmentVariableW(L"ORVANE_STUB_PARSER_PID", pid_file.c_str());
  calls_.parser_timeout_ms = 1500;
  control_->SetLoaderCalls(calls_);
  ASSERT_EQ(Open(Input()), S_OK);
  ExpectError(L"Parser timeout after 1 seconds", L"IsolatedProcess");
  const std::optional<std::string> pid = testing::ReadWholeFile(pid_file);
  ASSERT_TRUE(pid.has_value());
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, std::stoul(*pid));
  ASSERT_NE(process, nullptr);
  WaitForSingleObject(process, 10000);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  EXPECT_EQ(code, 17u);
}

TEST_F(ControlLoadFailures, DirectFailureFallsBackAndJoinsBothTexts) {
  g_next_failure = "Unsupported file format: .dwg";
  ASSERT_EQ(Open(Input()), S_OK);
  ExpectError(L"Unsupported file format: .dwg; parser fallback: OrvaneTqParser.exe not found beside the OCX",
              L"DirectFallbackIsolated");
  g_next_failure = "";
  ASSERT_EQ(Open(Input()), S_OK);
  ExpectError(L"Direct preview parser rejected the drawing; parser fallback: ", L"DirectFallbackIsolated");
  // A long library text reaches the load cut to 511 units; the last progress event carries the
  // internal text in full.
  g_next_failure = std::string(600, 'x');
  {
    Sink sink(dispatch_.Get());
    ASSERT_EQ(Open(Input()), S_OK);
    ASSERT_FALSE(sink->events().empty());
    const auto& ending = sink->events().back();
    ASSERT_EQ(ending.id, 212);
    ASSERT_EQ(ending.arguments[0].vt, VT_BSTR);
    EXPECT_EQ(testing::Text(ending.arguments[0]),
              std::wstring(511, L'x') + L"; parser fallback: OrvaneTqParser.exe not found beside the OCX");
  }
  g_next_failure.reset();
  CadTqDocument broken = VectorScene();
  CadTqSegment on_no_layer = broken.segments[0];
  on_no_layer.layer = 9;  // no such layer
  broken.segments.set(0, on_no_layer);
  g_next_scene = broken;
  ASSERT_EQ(Open(Input()), S_OK);
  ExpectError(L"Preview snapshot contains invalid geometry or out-of-range references; parser fallback",
              L"DirectFallbackIsolated");
  // A scene that its build cut at its budget is not adopted either.
  g_next_scene = VectorScene();
  g_next_scene.budget_cut = true;
  ASSERT_EQ(Open(Input()), S_OK);
  ExpectError(L"Direct preview scene was cut by its budget; parser fallback: OrvaneTqParser.exe not found",
              L"DirectFallbackIsolated");
}

// A direct load whose scene its build cut at the direct load's budget holds less than the drawing
// draws: the control loads the drawing through the parser service instead, and shows what that
// draws (here the drawing's one line, where the cut scene held four).
TEST_F(ControlLoadFailures, ADirectSceneCutByItsBudgetIsLoadedThroughTheParser) {
  g_next_scene = VectorScene();
  g_next_scene.budget_cut = true;
  calls_.parser_directory = ORVANE_PARSER_DIR;
  control_->SetLoaderCalls(calls_);
  const std::wstring path = files_.Path(L"line.dxf");
  ASSERT_TRUE(testing::WriteWholeFile(
      path, "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n"));
  ASSERT_EQ(Open(path), S_OK);
  EXPECT_EQ(Text(349), L"") << "LastLoadError";
  EXPECT_EQ(Text(350).rfind(L"DirectFallbackIsolated", 0), 0u) << "LastLoadMode";
  EXPECT_EQ(Integer(323), 1) << "SegmentCount: the parser's scene";
}

// Damaged copies of corpus drawings through the library and the real parser, on the direct road
// (which falls back to the parser) and on the parser's road alone. A copy that cannot be read and a
// copy whose objects are lost both end with the damaged-file message and the library's text as
// detail: neither with the message of a parser that could not start, nor as an empty success.
TEST_F(ControlLoadFailures, DamagedCorpusCopiesGiveTheDamagedFileMessage) {
  const std::wstring corpus = ORVANE_CORPUS_DIR;
  if (GetFileAttributesW(corpus.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no drawing corpus beside the project";
  calls_.parse = nullptr;  // the library's own reader
  calls_.parser_directory = ORVANE_PARSER_DIR;
  control_->SetLoaderCalls(calls_);
  const std::wstring lost = L"Parse error: The drawing's objects could not be read: ";
  const std::wstring unreadable = L"Parse error: initial read failed: ";
  using orvane::testing::Damage;
  const struct {
    const wchar_t* name;
    Damage damage;
    bool parser_only;
    std::wstring detail;  // the start of the detail
  } cases[] = {
      {L"example_2000.dwg", Damage::Cut, false, lost + L"Failed to extract handles section: "},
      // The fail-safe read finds a few records that draw nothing.
      {L"example_2004.dwg", Damage::ThousandBytesTurned, true,
       L"Parse failed: " + lost + L"Failed to extract objects section: "},
      // The reader calls the cut container's page an "Invalid file format": damaged all the same.
      {L"example_2007.dwg", Damage::Cut, false, unreadable + L"Invalid file format: "},
      {L"example_2018.dwg", Damage::HundredBytesTurned, true, L"Parse failed: " + unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)) + (c.parser_only ? " (parser only)" : ""));
    const std::optional<std::string> whole = testing::ReadWholeFile(corpus + L"\\dwg\\" + c.name);
    ASSERT_TRUE(whole.has_value());
    const std::wstring copy = files_.Path(c.name);
    ASSERT_TRUE(testing::WriteWholeFile(copy, orvane::testing::damaged(*whole, c.damage)));
    ASSERT_EQ(Put(dispatch_.Get(), 353, Variant::Bool(c.parser_only)), S_OK);  // AlwaysUseParserProcess
    ASSERT_EQ(Open(copy), S_OK);
    ExpectError(c.detail, c.parser_only ? L"IsolatedProcess" : L"DirectFallbackIsolatedProcess",
                kDamagedFile);
    EXPECT_EQ(Integer(323), 0) << "no scene";
  }
}

// Corpus drawings older than the oldest version the library reads, through the library and the real
// parser: a format the control does not read, never the message of a drawing too new for it.
TEST_F(ControlLoadFailures, OlderDrawingVersionsAreAnUnsupportedFormat) {
  const std::wstring corpus = ORVANE_CORPUS_DIR;
  if (GetFileAttributesW(corpus.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no drawing corpus beside the project";
  calls_.parse = nullptr;  // the library's own reader
  calls_.parser_directory = ORVANE_PARSER_DIR;
  control_->SetLoaderCalls(calls_);
  const struct {
    const wchar_t* name;
    const wchar_t* code;
    bool parser_only;
  } cases[] = {
      {L"r9_entities.dwg", L"AC1004", false},
      {L"r11_entities-2d.dwg", L"AC1009", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)) + (c.parser_only ? " (parser only)" : ""));
    ASSERT_EQ(Put(dispatch_.Get(), 353, Variant::Bool(c.parser_only)), S_OK);  // AlwaysUseParserProcess
    ASSERT_EQ(Open(corpus + L"\\dwg\\" + c.name), S_OK);
    const std::wstring error = Text(349);
    char shown[2048] = {};
    WideCharToMultiByte(CP_UTF8, 0, error.c_str(), -1, shown, sizeof shown - 1, nullptr, nullptr);
    EXPECT_EQ(error.rfind(L"无法打开文件\r\n文件格式或图像编码不受支持。\r\n", 0), 0u) << shown;
    EXPECT_NE(error.find(std::wstring(L"Unsupported CAD version: ") + c.code), std::wstring::npos) << shown;
    EXPECT_EQ(Integer(323), 0) << "no scene";
  }
}

TEST_F(ControlLoadFailures, SnapshotReadOverItsLimitIsAbandonedNotAdopted) {
  UseStubParser(L"code:0");
  g_next_scene = VectorScene();
  calls_.load_snapshot = SlowSnapshot;
  calls_.snapshot_timeout_ms = 300;
  control_->SetLoaderCalls(calls_);
  const int done_before = g_slow_snapshots_done;
  ASSERT_EQ(Open(Input()), S_OK);
  ExpectError(L"Invalid preview snapshot", L"IsolatedProcess");
  EXPECT_EQ(Integer(323), 0) << "no scene";
  for (int i = 0; i < 50 && g_slow_snapshots_done == done_before; ++i) Sleep(100);
  EXPECT_EQ(g_slow_snapshots_done, done_before + 1) << "the abandoned thread ran to its end";
}

TEST_F(ControlLoadFailures, ReleasingTheControlInsideALoadEvent) {
  const LONG live = LiveObjectCount();
  ole_->Close(OLECLOSE_NOSAVE);
  ole_.Reset();
  auto sink = RecordingEventSink::Create(&kEventsIid);
  {
    testing::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(dispatch_.As(&container), S_OK);
    testing::ComPtr<IConnectionPoint> point;  // holds the control: released before the call
    ASSERT_EQ(container->FindConnectionPoint(kEventsIid, &point), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
  }
  IDispatch* control = dispatch_.Detach();  // the test's only reference
  IDispatch* held = control;
  sink->on_event = [&](DISPID id) {
    if (id == 216 && held != nullptr) {
      IDispatch* last = held;
      held = nullptr;
      last->Release();  // inside OnBeforeLoad
    }
  };
  g_next_scene = VectorScene();
  EXPECT_EQ(Call(control, 225, DISPATCH_METHOD, {Variant::Text(Input())}), S_OK);
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(LiveObjectCount(), live - 1) << "destroyed once the call returned";
  EXPECT_TRUE(std::find(sink->ids().begin(), sink->ids().end(), 217) != sink->ids().end())
      << "the load ran to its end on the live control";
}

// The parser's COM class in this prefix, served by `server`; removed again with the object.
class ParserClassRegistration {
 public:
  explicit ParserClassRegistration(const std::wstring& server) {
    wchar_t clsid[40];
    StringFromGUID2(orvane::kParserClsid, clsid, 40);
    key_ = std::wstring(L"Software\\Classes\\CLSID\\") + clsid;
    HKEY opened = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (key_ + L"\\LocalServer32").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                   static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
  }
  ~ParserClassRegistration() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str()); }

 private:
  std::wstring key_;
};

TEST_F(ControlLoadFailures, ParserClassRunningElsewhereIsNotTrusted) {
  // A registered service that claims the path of the parser beside the control but runs from
  // another file: the process that runs the job decides, so the process road is taken.
  ScratchDir elsewhere;
  const std::wstring stub = std::wstring(ORVANE_STUB_PARSER_DIR) + L"\\OrvaneTqParser.exe";
  ASSERT_TRUE(CopyFileW(stub.c_str(), elsewhere.Path(L"Service.exe").c_str(), FALSE));
  ASSERT_TRUE(testing::WriteWholeFile(elsewhere.Path(L"claim.txt"), std::string(stub.begin(), stub.end())));
  ParserClassRegistration registration(elsewhere.Path(L"Service.exe"));
  UseStubParser(L"code:20");
  ASSERT_EQ(Open(Input()), S_OK);
  ExpectError(L"stub finished", L"IsolatedProcess", kDamagedFile);
}

TEST_F(ControlLoadFailures, ParserClassEndingWithoutADoneLineGives19) {
  ParserClassRegistration registration(std::wstring(ORVANE_STUB_PARSER_DIR) + L"\\OrvaneTqParser.exe");
  UseStubParser(L"code:20");  // what the process road would answer
  ASSERT_EQ(Open(Input()), S_OK);
  ExpectError(L"Isolated parser exited unexpectedly (code 19)", L"IsolatedCom", kParserFault);
}

TEST(ParserCommandLine, TheSystemSplitsItBackIntoTheSamePaths) {
  const std::wstring input = L"C:\\plans\\a \"quoted\" name\\";  // a quote, and a backslash at the end
  const std::wstring line =
      ParserCommandLine(L"C:\\p q\\OrvaneTqParser.exe", input, L"C:\\t\\KXS1.tmp", L"C:\\t dir\\KXP2.tmp");
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(count, 7);
  EXPECT_STREQ(argv[0], L"C:\\p q\\OrvaneTqParser.exe");
  EXPECT_STREQ(argv[1], L"--input");
  EXPECT_EQ(std::wstring(argv[2]), input);
  EXPECT_STREQ(argv[4], L"C:\\t\\KXS1.tmp");
  EXPECT_STREQ(argv[6], L"C:\\t dir\\KXP2.tmp");
  LocalFree(argv);
}

TEST(ParserPrestart, TheProgramOfALocalServerValue) {
  struct Row {
    const wchar_t* value;
    const wchar_t* program;
    const char* why;
  };
  const Row rows[] = {
      {L"\"C:\\p q\\OrvaneTqParser.exe\"", L"C:\\p q\\OrvaneTqParser.exe",
       "quoted, as the parser registers itself"},
      {L"  \"C:\\p\\a.exe\" -Embedding", L"C:\\p\\a.exe", "quoted, with an argument after it"},
      {L"C:\\p\\a.exe \t", L"C:\\p\\a.exe", "not quoted: the value without its blanks"},
      {L"\"C:\\p\\a.exe", L"", "a quote that is never closed names nothing"},
      {L"", L"", "empty"},
      {L" \t ", L"", "blanks only"},
  };
  for (const Row& row : rows) EXPECT_EQ(LocalServerProgram(row.value), row.program) << row.why;
}

TEST(ControlHelp, FailureRows) {
  const auto message = [] { return std::wstring(reinterpret_cast<const wchar_t*>(preview_last_error())); };
  struct Row {
    std::u16string folder;
    const wchar_t* message;
  };
  const Row rows[] = {
      {u"help", L"帮助目录必须为绝对路径"},
      {u"\\package", L"帮助目录必须为绝对路径"},  // a root without a drive
      {u"C:package", L"帮助目录必须为绝对路径"},  // a drive without a root
      {u"\\\\server\\share\\package", L"未找到本地帮助。请完整解压含 help 文件夹的软件包，再按 F1。"},
      {u"C:\\" + std::u16string(32768, u'a'), L"Path is too long"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(preview_open_help(row.folder.c_str()), -1);
    EXPECT_EQ(message(), row.message);
  }
  EXPECT_EQ(preview_open_help(nullptr), -1);
  EXPECT_EQ(message(), L"Invalid path");
  ScratchDir package;
  CreateDirectoryW(package.Path(L"help").c_str(), nullptr);
  CreateDirectoryW(package.Path(L"help\\orvane").c_str(), nullptr);
  CreateDirectoryW(package.Path(L"help\\orvane\\topics").c_str(), nullptr);
  ASSERT_TRUE(testing::WriteWholeFile(package.Path(L"help\\orvane\\topics\\quick-start.html"), "<p>"));
  EXPECT_EQ(preview_open_help(reinterpret_cast<const char16_t*>(package.Dir().c_str())), -1);
  EXPECT_EQ(message(), L"未找到本地帮助。请完整解压含 help 文件夹的软件包，再按 F1。") << "no start page";
  ASSERT_TRUE(testing::WriteWholeFile(package.Path(L"help\\orvane\\index.html"), "<p>"));
  DeleteFileW(package.Path(L"help\\orvane\\topics\\quick-start.html").c_str());
  CreateDirectoryW(package.Path(L"help\\orvane\\topics\\quick-start.html").c_str(), nullptr);
  EXPECT_EQ(preview_open_help(reinterpret_cast<const char16_t*>(package.Dir().c_str())), -1);
  EXPECT_EQ(message(), L"未找到本地帮助。请完整解压含 help 文件夹的软件包，再按 F1。")
      << "the page is a folder";
  RemoveDirectoryW(package.Path(L"help\\orvane\\topics\\quick-start.html").c_str());
  DeleteFileW(package.Path(L"help\\orvane\\index.html").c_str());
  RemoveDirectoryW(package.Path(L"help\\orvane\\topics").c_str());
  RemoveDirectoryW(package.Path(L"help\\orvane").c_str());
  RemoveDirectoryW(package.Path(L"help").c_str());
}

// The box of the pixels of one colour channel that stand out (antialiased edges count from half on).
struct PixelBox {
  long min_x = LONG_MAX, min_y = LONG_MAX, max_x = LONG_MIN, max_y = LONG_MIN;
  bool empty() const { return min_x > max_x; }
  long width() const { return max_x - min_x + 1; }
  long height() const { return max_y - min_y + 1; }
};

PixelBox BoxOf(const std::vector<uint32_t>& pixels, uint32_t (*channel)(uint32_t)) {
  PixelBox box;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * kWidth + x];
      const uint32_t others = Red(p) + Green(p) + Blue(p) - channel(p);
      if (channel(p) < 128 || others > 64) continue;
      box = {std::min<long>(box.min_x, x), std::min<long>(box.min_y, y), std::max<long>(box.max_x, x),
             std::max<long>(box.max_y, y)};
    }
  }
  return box;
}

// A mirrored text and an aligned one land where the scene says. The mirrored one (width factor -1)
// runs from its insertion point to the left, its glyphs above the baseline: not turned half round
// below it. The aligned one fills its span from its first point to its second, its height grown with
// its width as the same string's natural proportions give.
TEST_F(ControlView, MirroredAndAlignedTextsLandWhereTheSceneSays) {
  CadTqDocument scene;
  scene.layers = {{0, 1, kSceneWhite, 0}};
  scene.layer_name_chars = {'0'};
  scene.text_chars.assign(12, 'H');
  scene.texts.push_back({60, 70, 8, 0, 0, 4, Rgb(255, 0, 0), 0});  // mirrored
  scene.text_layouts[0] = WebTextLayout{0, 0, -1, 0, false};
  scene.texts.push_back({20, 25, 5, 0, 4, 4, Rgb(0, 255, 0), 0});  // aligned from (20, 25) to (80, 25)
  scene.text_layouts[4] = WebTextLayout{0, 0, 1, 0, false};
  scene.text_spans[4] = TextSpan{60, true};
  scene.texts.push_back({20, 50, 5, 0, 8, 4, Rgb(0, 0, 255), 0});  // the same string, plain
  scene.extents = {0, 0, 100, 100};
  LoadScene(scene);
  const std::vector<uint32_t> pixels = PrintClient();
  constexpr long kSlack = 6;  // side bearings and antialiasing

  const PixelBox mirrored = BoxOf(pixels, Red);
  const POINT start = Pixel(60, 70);
  const long cap = Pixel(60, 70).y - Pixel(60, 78).y;
  ASSERT_FALSE(mirrored.empty());
  EXPECT_LE(mirrored.max_x, start.x + kSlack) << "nothing right of the insertion point";
  EXPECT_LT(mirrored.min_x, start.x - 2 * cap) << "four capitals to the left of it";
  EXPECT_LE(mirrored.max_y, start.y + kSlack) << "above the baseline";
  EXPECT_NEAR(mirrored.min_y, start.y - cap, kSlack) << "as tall as the scene's height";

  const PixelBox aligned = BoxOf(pixels, Green);
  const POINT first = Pixel(20, 25);
  const POINT second = Pixel(80, 25);
  ASSERT_FALSE(aligned.empty());
  EXPECT_NEAR(aligned.min_x, first.x, kSlack) << "from the first point";
  EXPECT_NEAR(aligned.max_x, second.x, kSlack) << "to the second";
  EXPECT_NEAR(aligned.max_y, first.y, kSlack) << "on the baseline";
  const PixelBox plain = BoxOf(pixels, Blue);
  ASSERT_FALSE(plain.empty());
  EXPECT_NEAR(static_cast<double>(aligned.height()),
              static_cast<double>(plain.height()) * aligned.width() / plain.width(), kSlack)
      << "the height follows the stretch";
}

// A mirrored MTEXT lands where the scene says: a block holding the line "HHHH" of height 8, attached
// top left at the block's origin, placed at (60, 78) mirrored in x, is drawn mirrored: it reads to
// the left of x = 60, upright on its baseline one height below the insertion point. (Turned half round
// instead, it stood upside down above that point.)
TEST_F(ControlView, AMirroredMtextLandsWhereTheSceneSays) {
  korvidan::Document drawing;
  korvidan::BlockRecord note_block;
  note_block.name = "Note";
  note_block.handle = drawing.allocate_handle().value();
  ASSERT_TRUE(drawing.block_records.add(note_block));
  korvidan::MText note;
  note.contents = "HHHH";
  note.height = 8;
  note.common.owner = note_block.handle;
  note.common.color = korvidan::EntityColor::from_index(1);  // red
  ASSERT_TRUE(drawing.add_entity(korvidan::Entity(note)).has_value());
  korvidan::Insert mirrored("Note", {60, 78, 0});
  mirrored.x_scale = -1;
  ASSERT_TRUE(drawing.add_entity(korvidan::Entity(mirrored)).has_value());
  CadTqDocument scene = preview::build_scene(drawing, std::nullopt).scene;
  ASSERT_EQ(scene.texts.size(), 1u);
  scene.extents = {0, 0, 100, 100};
  LoadScene(scene);
  const std::vector<uint32_t> pixels = PrintClient();
  constexpr long kSlack = 6;  // side bearings and antialiasing

  const PixelBox text = BoxOf(pixels, Red);
  const POINT start = Pixel(60, 70);
  const long cap = Pixel(60, 70).y - Pixel(60, 78).y;
  ASSERT_FALSE(text.empty());
  EXPECT_LE(text.max_x, start.x + kSlack) << "nothing right of the insertion point";
  EXPECT_LT(text.min_x, start.x - 2 * cap) << "four capitals to the left of it";
  EXPECT_NEAR(text.max_y, start.y, kSlack) << "on the baseline one height below the insertion point";
  EXPECT_NEAR(text.min_y, start.y - cap, kSlack) << "as tall as its height, up to the insertion point";
}

TEST_F(ControlView, ThreadFontsGoWithTheLastControl) {
  CadTqDocument scene = VectorScene();
  scene.text_chars = {'A', 'B', 'C'};
  scene.texts.push_back({50, 50, 10, 0, 0, 3, Rgb(255, 255, 255), 0});
  LoadScene(scene);
  PrintClient();
  ASSERT_NE(ThreadFontCache::Existing(), nullptr);
  EXPECT_GT(ThreadFontCache::Existing()->size(), 0u);
  ole_->Close(OLECLOSE_NOSAVE);
  ole_.Reset();
  dispatch_.Reset();
  EXPECT_EQ(ThreadFontCache::Existing()->size(), 0u);
}

TEST_F(ControlView, EveryCorpusDrawingOpensWithoutACrash) {
  const std::wstring corpus = ORVANE_CORPUS_DIR;
  if (GetFileAttributesW(corpus.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no drawing corpus beside the project";
  calls_.parse = nullptr;  // the library's own reader; the fallback finds no parser and fails at once
  control_->SetLoaderCalls(calls_);
  size_t opened = 0, read = 0;
  for (const wchar_t* folder : {L"\\dxf\\", L"\\dwg\\"}) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((corpus + folder + L"*").c_str(), &entry);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      const std::wstring path = corpus + folder + entry.cFileName;
      const std::string name(path.begin(), path.end());
      ASSERT_EQ(Open(path), S_OK) << name;
      ++opened;
      CadTqDocument* scene = nullptr;
      if (preview_parse(reinterpret_cast<const char16_t*>(path.c_str()), &scene) == 0) {
        ++read;
        EXPECT_EQ(Text(349), L"") << name;
        EXPECT_EQ(Integer(322), static_cast<long>(preview_segment_count(scene) + preview_text_count(scene) +
                                                  preview_fill_count(scene)))
            << name;
      } else {
        EXPECT_NE(Text(349), L"") << name;
        EXPECT_EQ(Integer(322), 0) << name;
      }
      preview_free(scene);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  EXPECT_GT(opened, 100u);
  if (read == 0) std::printf("note: the library read none of the %zu corpus drawings yet\n", opened);
}

// The names of the snapshot files ("KXS" temporary files) in the temporary folder.
std::set<std::wstring> SnapshotFiles() {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  std::set<std::wstring> names;
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((std::wstring(folder) + L"KXS*.tmp").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    names.insert(entry.cFileName);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return names;
}

TEST_F(ControlView, PictureThroughTheParserProcess) {
  calls_.parser_directory = ORVANE_PARSER_DIR;
  control_->SetLoaderCalls(calls_);
  const std::set<std::wstring> before = SnapshotFiles();
  ASSERT_EQ(Open(ORVANE_SAMPLE_PICTURE), S_OK);
  EXPECT_EQ(Text(349), L"");
  EXPECT_EQ(Text(350), L"IsolatedProcess") << "the parser class is not registered in this prefix";
  Variant vector;
  ASSERT_EQ(Call(dispatch_.Get(), 254, DISPATCH_METHOD, {}, vector.get()), S_OK);
  EXPECT_EQ(vector->boolVal, VARIANT_FALSE) << "IsVectGraphic";
  // The snapshot is deleted once read, on a thread of its own: it is gone soon after the load.
  for (int i = 0; i < 100 && SnapshotFiles() != before; ++i) Sleep(100);
  EXPECT_EQ(SnapshotFiles(), before);
}

}  // namespace view_test
}  // namespace orvane::control
