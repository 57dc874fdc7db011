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

// fmod into [0, 360). A turn a little short of 0, such as -1e-20, is a whole turn once rounded.
double NormaliseDegrees(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  return r >= 360.0 ? 0.0 : r;  // NaN stays NaN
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

// a + b as the double nearest it and the rest that double leaves out, exactly, as long as the sum is
// finite.
struct Split {
  double high = 0.0;
  double low = 0.0;
};
Split TwoSum(double a, double b) {
  const double sum = a + b;
  const double b_part = sum - a;
  const double a_part = sum - b_part;
  return {sum, (a - a_part) + (b - b_part)};
}

// A value held as a split, plus `add`: the sum split again.
Split Plus(Split value, double add) {
  const Split sum = TwoSum(value.high, add);
  return TwoSum(sum.high, sum.low + value.low);
}

// A move of (gx, gy) pixels on the screen (y down) turned back into the drawing's axes (y up), still
// in pixels: divided by the scale it is the move in drawing units.
ViewPoint TurnedBack(ViewTurn turn, double gx, double gy) {
  return {gx * turn.cos + gy * turn.sin, gx * turn.sin - gy * turn.cos};
}

void SetCentre(ViewState& view, Split x, Split y) {
  view.centre_x = x.high;
  view.centre_rest_x = x.low;
  view.centre_y = y.high;
  view.centre_rest_y = y.low;
}

// The view with its centre moved by `along` pixels (drawing axes) times `per_pixel`; false, with the
// view unchanged, when it would not map finitely.
bool MoveCentre(ViewState& view, ViewPoint along, double per_pixel) {
  ViewState next = view;
  SetCentre(next, Plus({view.centre_x, view.centre_rest_x}, along.x * per_pixel),
            Plus({view.centre_y, view.centre_rest_y}, along.y * per_pixel));
  if (!ViewNavigator::MapsFinitely(next)) return false;
  view = next;
  return true;
}

// The view with its picture moved by (dx, dy) pixels: its centre moves the other way.
bool MovePicture(ViewState& view, double dx, double dy) {
  return MoveCentre(view, TurnedBack(TurnOf(view.rotation), dx, dy), -1 / view.scale);
}

}  // namespace

ViewTurn TurnOf(double degrees) {
  const double r = NormaliseDegrees(degrees);
  if (r == 0) return {1.0, 0.0};
  if (r == 90) return {0.0, 1.0};
  if (r == 180) return {-1.0, 0.0};
  if (r == 270) return {0.0, -1.0};
  const double theta = Radians(degrees);
  return {std::cos(theta), std::sin(theta)};
}

ViewPoint ViewState::CADToScreen(double x, double y, ViewClient client) const {
  const ViewTurn turn = TurnOf(rotation);
  const double dx = ((x - centre_x) - centre_rest_x) * scale;
  const double dy = -((y - centre_y) - centre_rest_y) * scale;
  return {client.width * 0.5 + dx * turn.cos - dy * turn.sin,
          client.height * 0.5 + dx * turn.sin + dy * turn.cos};
}

ViewPoint ViewState::ScreenToCAD(double sx, double sy, ViewClient client) const {
  const ViewPoint along = TurnedBack(TurnOf(rotation), sx - client.width * 0.5, sy - client.height * 0.5);
  return {(along.x / scale + centre_rest_x) + centre_x, centre_y + (along.y / scale + centre_rest_y)};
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
  history_.push_back({view_.scale, view_.centre_x, view_.centre_y, view_.rotation, view_.relative_zoom,
                      view_.centre_rest_x, view_.centre_rest_y});
  if (history_.size() > kMaxViewHistory) history_.erase(history_.begin());
}

void ViewNavigator::ZoomExtents(bool push, ViewClient client) {
  if (push) PushViewHistory();
  view_.scale = ComputeFitScale(client);
  view_.relative_zoom = 1.0;
  SetCentre(view_, {Midpoint(view_.min_x, view_.max_x)}, {Midpoint(view_.min_y, view_.max_y)});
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
  // The picture turns about the point where the extents' centre is drawn, so the view's centre turns
  // about the extents' centre by the same angle, counterclockwise in the drawing as the picture turns
  // clockwise on the screen. Worked in halves, whose differences are always finite, and in splits,
  // which a quarter turn moves exactly: its inverse gives the centre back however far out it lies.
  const ViewTurn turn = TurnOf(rotation - view_.rotation);
  const double half_x = 0.5 * Midpoint(view_.min_x, view_.max_x);
  const double half_y = 0.5 * Midpoint(view_.min_y, view_.max_y);
  const Split dx = Plus({0.5 * view_.centre_x, 0.5 * view_.centre_rest_x}, -half_x);
  const Split dy = Plus({0.5 * view_.centre_y, 0.5 * view_.centre_rest_y}, -half_y);
  const Split turned_x{dx.high * turn.cos - dy.high * turn.sin, dx.low * turn.cos - dy.low * turn.sin};
  const Split turned_y{dx.high * turn.sin + dy.high * turn.cos, dx.low * turn.sin + dy.low * turn.cos};
  const Split centre_x = Plus(Plus({half_x}, turned_x.high), turned_x.low);
  const Split centre_y = Plus(Plus({half_y}, turned_y.high), turned_y.low);
  ViewState next = view_;
  next.rotation = rotation;
  SetCentre(next, {centre_x.high * 2.0, centre_x.low * 2.0}, {centre_y.high * 2.0, centre_y.low * 2.0});
  if (!MapsFinitely(next)) return false;
  PushViewHistory();
  view_ = next;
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
  SetCentre(next, {x}, {y});
  // A centre or angle that is not finite would leave the picture blank and every later zoom refused:
  // the view stays as it was.
  if (!std::isfinite(next.rotation) || !MapsFinitely(next)) return false;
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
  // The point under the pixel stays where it is: the centre moves towards it by 1 - 1 / k of the way,
  // which is nothing at the scale bounds, where k is 1.
  ViewState next = view_;
  next.scale = new_scale;
  next.relative_zoom = ClampScale(view_.relative_zoom * k);
  const ViewPoint along =
      TurnedBack(TurnOf(view_.rotation), px - client.width * 0.5, py - client.height * 0.5);
  if (!MoveCentre(next, along, (1 - 1 / k) / view_.scale)) return false;
  PushViewHistory();
  view_ = next;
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
  SetCentre(next, {Midpoint(x1, x2)}, {Midpoint(y1, y2)});
  if (!MapsFinitely(next)) return false;
  PushViewHistory();
  view_ = next;
  fitted_to_empty_client_ = false;
  return true;
}

bool ViewNavigator::PanBy(double dx, double dy) {
  if (!has_scene_) return false;
  ViewState next = view_;
  if (!MovePicture(next, dx, dy)) return false;
  PushViewHistory();
  view_ = next;
  fitted_to_empty_client_ = false;
  return true;
}

bool ViewNavigator::DragBy(double dx, double dy) {
  // A view that does not map finitely would leave the picture blank and every later zoom refused.
  if (!MovePicture(view_, dx, dy)) return false;
  fitted_to_empty_client_ = false;
  return true;
}

bool ViewNavigator::MapsFinitely(const ViewState& view) {
  for (const double v : {view.centre_x, view.centre_y, view.centre_rest_x, view.centre_rest_y, view.scale}) {
    if (!std::isfinite(v)) return false;
  }
  // Where the extents' centre is drawn, relative to the window centre, worked in halves: a finite
  // centre and extents always have a finite half difference.
  const ViewTurn turn = TurnOf(view.rotation);
  const double half_x =
      (0.5 * Midpoint(view.min_x, view.max_x) - 0.5 * view.centre_x) - 0.5 * view.centre_rest_x;
  const double half_y =
      (0.5 * Midpoint(view.min_y, view.max_y) - 0.5 * view.centre_y) - 0.5 * view.centre_rest_y;
  const double dx = half_x * view.scale * 2.0;
  const double dy = -half_y * view.scale * 2.0;
  return std::isfinite(dx * turn.cos - dy * turn.sin) && std::isfinite(dx * turn.sin + dy * turn.cos);
}

bool ViewNavigator::PrevScale() {
  if (history_.empty()) return false;
  const ViewHistoryEntry entry = history_.back();
  history_.pop_back();
  view_.scale = entry.scale;
  SetCentre(view_, {entry.centre_x, entry.centre_rest_x}, {entry.centre_y, entry.centre_rest_y});
  view_.rotation = entry.rotation;
  view_.relative_zoom = entry.relative_zoom;
  fitted_to_empty_client_ = false;
  return true;
}

}  // namespace orvane::control
