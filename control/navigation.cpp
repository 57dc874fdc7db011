// The control's view operations: the portable navigator does the arithmetic, the control adds the
// window's client size, the invalidation and the OnScaling event.

#include <windows.h>

#include <string>

#include "control/orvane_control.h"
#include "control/trace.h"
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
}

}  // namespace orvane::control
