// The control's view operations: the portable navigator does the arithmetic, the control adds the
// window's client size, the invalidation and the OnScaling event.

#include <windows.h>

#include <span>
#include <string>
#include <vector>

#include "control/orvane_control.h"
#include "control/trace.h"
#include "control/view/paint_plan.h"
#include "preview/scene.h"
#include "preview/scene_accessors.h"

namespace orvane::control {
namespace {

constexpr DISPID kOnScaling = 218;

ViewClient ClientOf(const RECT& client) {
  return ViewClient{client.right, client.bottom};
}

}  // namespace

ViewClient OrvaneControl::Client() const {
  return ClientOf(GetViewClientRect());
}

void OrvaneControl::FireScaling() {
  Repaint(false);
  FireEventNoArgs(kOnScaling);
}

ViewPoint OrvaneControl::CADToScreen(double x, double y, const RECT& client) const {
  return navigator_.state().CADToScreen(x, y, ClientOf(client));
}

ViewPoint OrvaneControl::ScreenToCAD(double sx, double sy, const RECT& client) const {
  return navigator_.state().ScreenToCAD(sx, sy, ClientOf(client));
}

double OrvaneControl::ComputeFitScale(const RECT& client) const {
  return navigator_.ComputeFitScale(ClientOf(client));
}

void OrvaneControl::ZoomExtents(bool push_history) {
  navigator_.ZoomExtents(push_history, Client());
  Repaint(false);
}

void OrvaneControl::PushViewHistory() {
  navigator_.PushViewHistory();
}

void OrvaneControl::RotateView(double degrees) {
  if (navigator_.RotateView(degrees)) FireScaling();
}

void OrvaneControl::SetView(double x, double y, double relative_zoom, double rotation, bool push_history) {
  if (navigator_.SetView(x, y, relative_zoom, rotation, push_history, Client())) FireScaling();
}

void OrvaneControl::ZoomAt(double factor, int32_t px, int32_t py) {
  if (navigator_.ZoomAt(factor, px, py, Client())) FireScaling();
}

bool OrvaneControl::ZoomWindow(double x1, double y1, double x2, double y2) {
  if (!navigator_.ZoomWindow(x1, y1, x2, y2, Client())) return false;
  FireScaling();
  return true;
}

void OrvaneControl::PanView(double dx, double dy) {
  if (navigator_.PanBy(dx, dy)) Repaint(false);
}

void OrvaneControl::PrevScale() {
  if (navigator_.PrevScale()) FireScaling();
}

void OrvaneControl::BuildViewIndexes(const CadTqDocument* scene) {
  scene_index_.Build(scene);
}

void OrvaneControl::RebuildViewIndex() {
  const uint64_t start = GetTickCount64();
  BuildViewIndexes(scene_.get());
  AppendPerfLog(L"index build_ms=" + std::to_wstring(GetTickCount64() - start) + L" segments=" +
                std::to_wstring(scene_index_.segments.item_count()) + L" fills=" +
                std::to_wstring(scene_index_.fills.item_count()) + L" texts=" +
                std::to_wstring(scene_index_.texts.item_count()));
  // A drawing of very many segments per pixel is painted from the band of its scale. The view a
  // load ends in is the fitted one, with the layers' own visibility: its band is made here, so the
  // first paint costs no more than the later ones.
  const ViewClient client = Client();
  const SegmentSpan segments = SegmentsOf(scene_.get());
  if (!level_of_detail_ || !DrawsFromBand(segments.size(), client.width, client.height)) return;
  ItemBox extents{};
  preview_get_extents(scene_.get(), &extents.min_x, &extents.min_y, &extents.max_x, &extents.max_y);
  ViewNavigator fitted;
  fitted.set_has_scene(true);
  fitted.ResetForScene(extents.min_x, extents.min_y, extents.max_x, extents.max_y, client);
  std::vector<uint8_t> shown(preview_layer_count(scene_.get()));
  const SceneLayer* layers = preview_layers(scene_.get());
  for (size_t i = 0; i < shown.size(); ++i)
    shown[i] = (layers[i].flags & (kLayerOff | kLayerFrozen)) == 0 ? 1 : 0;
  const uint64_t band_start = GetTickCount64();
  if (segment_band_.Build(segments, shown, settings_.show_line_weights, extents, fitted.state().scale)) {
    AppendPerfLog(L"index band_ms=" + std::to_wstring(GetTickCount64() - band_start));
  }
}

}  // namespace orvane::control
