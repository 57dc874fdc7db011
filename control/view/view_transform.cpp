#include "control/view/view_transform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace orvane::control {
namespace {

double Radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

// fmod into [0, 360).
double NormaliseDegrees(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  return r;
}

// Fit scale of the view's extents at its rotation; 1.0 when the fit fails.
double FitScaleOf(const ViewState& view, ViewClient client) {
  const std::optional<double> fit =
      FitScale(view.max_x - view.min_x, view.max_y - view.min_y, std::max(client.width, 1),
               std::max(client.height, 1), kFitMargin, Radians(view.rotation));
  return fit.value_or(1.0);
}

bool IsRealClient(ViewClient client) {
  return client.width > 1 && client.height > 1;
}

// Pans the view so that the drawing point (x, y) lands at the window centre.
void CentreOn(ViewState& view, double x, double y, ViewClient client) {
  view.pan_x = 0.0;
  view.pan_y = 0.0;
  const ViewPoint at = view.CADToScreen(x, y, client);
  view.pan_x = client.width * 0.5 - at.x;
  view.pan_y = client.height * 0.5 - at.y;
}

}  // namespace

ViewPoint ViewState::CADToScreen(double x, double y, ViewClient client) const {
  const double cx = Midpoint(min_x, max_x);
  const double cy = Midpoint(min_y, max_y);
  const double theta = Radians(rotation);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double dx = (x - cx) * scale;
  const double dy = -(y - cy) * scale;
  return {client.width * 0.5 + pan_x + dx * c - dy * s, client.height * 0.5 + pan_y + dx * s + dy * c};
}

ViewPoint ViewState::ScreenToCAD(double sx, double sy, ViewClient client) const {
  const double cx = Midpoint(min_x, max_x);
  const double cy = Midpoint(min_y, max_y);
  const double gx = sx - client.width * 0.5 - pan_x;
  const double gy = sy - client.height * 0.5 - pan_y;
  const double phi = -Radians(rotation);
  const double c = std::cos(phi);
  const double s = std::sin(phi);
  return {(gx * c - gy * s) / scale + cx, cy - (gx * s + gy * c) / scale};
}

double ClampScale(double s) {
  if (std::isnan(s) || s <= 0) return kMinScale;
  return std::max(std::min(s, kMaxScale), kMinScale);
}

std::optional<double> FitScale(double w, double h, double cw, double ch, double margin, double theta) {
  for (double v : {w, h, cw, ch, margin, theta}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  if (w < 0 || h < 0 || cw <= 0 || ch <= 0 || margin <= 0 || margin > 1) return std::nullopt;
  const double m = std::max(w, h);
  if (m == 0) return 1.0;
  const double c = std::fabs(std::cos(theta));
  const double n = std::fabs(std::sin(theta));
  // Dividing by m first keeps huge extents finite.
  const double rw = (w / m) * c + (h / m) * n;
  const double rh = (w / m) * n + (h / m) * c;
  const double inf = std::numeric_limits<double>::infinity();
  const double a = rw > 0 ? cw * margin / m / rw : inf;
  const double b = rh > 0 ? ch * margin / m / rh : inf;
  const double scale = ClampScale(std::min(a, b));
  if (!std::isfinite(scale) || scale <= 0) return std::nullopt;
  return scale;
}

double ViewNavigator::ComputeFitScale(ViewClient client) const {
  return FitScaleOf(view_, client);
}

void ViewNavigator::PushViewHistory() {
  if (!has_scene_) return;
  history_.push_back({view_.scale, view_.pan_x, view_.pan_y, view_.rotation, view_.relative_zoom});
  if (history_.size() > kMaxViewHistory) history_.erase(history_.begin());
}

void ViewNavigator::ZoomExtents(bool push, ViewClient client) {
  if (push) PushViewHistory();
  view_.scale = ComputeFitScale(client);
  view_.relative_zoom = 1.0;
  view_.pan_x = 0.0;
  view_.pan_y = 0.0;
  fitted_to_empty_client_ = !IsRealClient(client);
}

void ViewNavigator::ResetView(ViewClient client) {
  PushViewHistory();
  view_.rotation = 0.0;
  ZoomExtents(false, client);
}

bool ViewNavigator::RefitForClient(ViewClient client) {
  if (!fitted_to_empty_client_ || !IsRealClient(client)) return false;
  ZoomExtents(false, client);
  return true;
}

void ViewNavigator::ResetForScene(double min_x, double min_y, double max_x, double max_y, ViewClient client) {
  view_.min_x = min_x;
  view_.min_y = min_y;
  view_.max_x = max_x;
  view_.max_y = max_y;
  view_.rotation = 0.0;
  history_.clear();
  ZoomExtents(false, client);
}

bool ViewNavigator::RotateView(double degrees) {
  if (!has_scene_) return false;
  // An angle that is not finite would leave the picture blank and every later zoom refused.
  const double rotation = NormaliseDegrees(view_.rotation + degrees);
  if (!std::isfinite(rotation)) return false;
  PushViewHistory();
  view_.rotation = rotation;
  fitted_to_empty_client_ = false;
  return true;
}

bool ViewNavigator::SetView(double x, double y, double relative_zoom, double rotation, bool push,
                            ViewClient client) {
  if (!has_scene_) return false;
  ViewState next = view_;
  next.rotation = NormaliseDegrees(rotation);
  // A zoom that is not finite becomes the smallest zoom, like one at or below it: an infinite scale
  // would leave nothing on the screen.
  next.relative_zoom =
      std::isfinite(relative_zoom) && relative_zoom > kMinRelativeZoom ? relative_zoom : kMinRelativeZoom;
  const double fit = FitScaleOf(next, client);
  const double wanted = fit * next.relative_zoom;
  next.scale = ClampScale(wanted);
  // A zoom beyond the scale bounds keeps the relative zoom true to the scale it got.
  if (next.scale != wanted) next.relative_zoom = next.scale / fit;
  CentreOn(next, x, y, client);
  // A centre or angle that is not finite, or a centre too far out for this scale, would leave the
  // picture blank and every later zoom refused: the view stays as it was.
  if (!std::isfinite(next.rotation) || !std::isfinite(next.pan_x) || !std::isfinite(next.pan_y)) return false;
  if (push) PushViewHistory();
  view_ = next;
  fitted_to_empty_client_ = false;
  return true;
}

bool ViewNavigator::ZoomAt(double factor, int32_t px, int32_t py, ViewClient client) {
  if (!has_scene_ || !std::isfinite(factor) || factor <= 0) return false;
  if (px < 0) px = client.width / 2;
  if (py < 0) py = client.height / 2;
  const double new_scale = ClampScale(view_.scale * factor);
  const double k = new_scale / view_.scale;
  if (!std::isfinite(k)) return false;
  const double pan_x = px - (px - (client.width * 0.5 + view_.pan_x)) * k - client.width * 0.5;
  if (!std::isfinite(pan_x)) return false;
  const double pan_y = py - (py - (client.height * 0.5 + view_.pan_y)) * k - client.height * 0.5;
  if (!std::isfinite(pan_y)) return false;
  PushViewHistory();
  view_.pan_x = pan_x;
  view_.pan_y = pan_y;
  view_.scale = new_scale;
  view_.relative_zoom = ClampScale(view_.relative_zoom * k);
  fitted_to_empty_client_ = false;
  return true;
}

bool ViewNavigator::ZoomWindow(double x1, double y1, double x2, double y2, ViewClient client) {
  if (!has_scene_) return false;
  const double w = std::fabs(x2 - x1);
  const double h = std::fabs(y1 - y2);
  if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) return false;
  const std::optional<double> fit = FitScale(w, h, std::max(client.width, 1), std::max(client.height, 1),
                                             kFitMargin, Radians(view_.rotation));
  if (!fit) return false;
  ViewState next = view_;
  next.scale = *fit;
  next.relative_zoom = *fit / ComputeFitScale(client);
  CentreOn(next, Midpoint(x1, x2), Midpoint(y1, y2), client);
  // A centre that gives no finite pan would leave the picture blank and every later zoom refused: the
  // view and its history stay as they were, as with SetView.
  if (!std::isfinite(next.pan_x) || !std::isfinite(next.pan_y)) return false;
  PushViewHistory();
  view_ = next;
  fitted_to_empty_client_ = false;
  return true;
}

bool ViewNavigator::PanBy(double dx, double dy) {
  if (!has_scene_ || !std::isfinite(view_.pan_x + dx) || !std::isfinite(view_.pan_y + dy)) return false;
  PushViewHistory();
  return DragBy(dx, dy);
}

bool ViewNavigator::DragBy(double dx, double dy) {
  // A pan that is not finite would leave the picture blank and every later zoom refused.
  const double pan_x = view_.pan_x + dx;
  const double pan_y = view_.pan_y + dy;
  if (!std::isfinite(pan_x) || !std::isfinite(pan_y)) return false;
  view_.pan_x = pan_x;
  view_.pan_y = pan_y;
  fitted_to_empty_client_ = false;
  return true;
}

bool ViewNavigator::PrevScale() {
  if (history_.empty()) return false;
  const ViewHistoryEntry entry = history_.back();
  history_.pop_back();
  view_.scale = entry.scale;
  view_.pan_x = entry.pan_x;
  view_.pan_y = entry.pan_y;
  view_.rotation = entry.rotation;
  view_.relative_zoom = entry.relative_zoom;
  fitted_to_empty_client_ = false;
  return true;
}

}  // namespace orvane::control
