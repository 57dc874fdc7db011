#pragma once

// How drawing coordinates (y up) become window pixels (y down) and back, how the view is fitted,
// zoomed, panned and rotated, and the remembered earlier views. Portable: the control's window code
// calls it with the client size and does the invalidating and event firing itself.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvane::control {

inline constexpr double kFitMargin = 0.92;
// The smallest normal double times 65536, and the largest finite double divided by 65536: a scale
// inside these bounds keeps every product with a coordinate away from underflow and overflow.
inline constexpr double kMinScale = 0x1p-1006;
inline constexpr double kMaxScale = 0x1.fffffffffffffp+1007;
inline constexpr double kMinRelativeZoom = 1e-9;
inline constexpr double kZoomStepIn = 1.2;
inline constexpr double kZoomStepOut = 0.8333333333333334;
inline constexpr size_t kMaxViewHistory = 32;

// A remembered view, restored by PrevScale.
struct ViewHistoryEntry {
  double scale = 1.0;
  double centre_x = 0.5;
  double centre_y = 0.5;
  double rotation = 0.0;
  double relative_zoom = 1.0;
  double centre_rest_x = 0.0;
  double centre_rest_y = 0.0;
};

struct ViewPoint {
  double x = 0.0;
  double y = 0.0;
};

// The middle of `low` and `high`, halved before they are added: the sum of two coordinates beyond
// half the largest double is not finite, and a drawing may lie wholly out there.
inline double Midpoint(double low, double high) {
  return low * 0.5 + high * 0.5;
}

// The cosine and sine of an angle in degrees. Whole quarter turns, where the view mostly stands,
// give exactly 0 and 1, so a turn of the view about a point far away comes back to where it was.
struct ViewTurn {
  double cos = 1.0;
  double sin = 0.0;
};
ViewTurn TurnOf(double degrees);

// The window's client area: left and top are 0, so the size is its right and bottom edge. All zero
// without a window.
struct ViewClient {
  int32_t width = 0;
  int32_t height = 0;
};

// The view: drawing extents, pixels per drawing unit, the drawing point shown at the window centre,
// rotation in degrees ([0, 360); positive turns the picture clockwise on the screen) and the zoom
// relative to the fit. The view maps about its own centre, so its precision follows what it shows: a
// point near the centre lands where it belongs however far the extents reach, where a map about the
// extents' centre and a pan in pixels would take the difference of two huge numbers for every point
// of a drawing with one stray entity far out. The pan that hosts see (PanView moves it, RotateView
// turns about it) is this centre's offset from the extents' centre, mapped to the screen. The
// centre is held to twice the precision of a double, centre_x + centre_rest_x: a centre turned about
// a point far away keeps what its double could not, so that the inverse turn gives the view back.
struct ViewState {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 1.0;
  double max_y = 1.0;
  double scale = 1.0;
  double centre_x = 0.5;
  double centre_y = 0.5;
  double rotation = 0.0;
  double relative_zoom = 1.0;
  // What the centre holds beyond centre_x and centre_y: at most half their last place.
  double centre_rest_x = 0.0;
  double centre_rest_y = 0.0;

  ViewPoint CADToScreen(double x, double y, ViewClient client) const;
  // The exact inverse of CADToScreen.
  ViewPoint ScreenToCAD(double sx, double sy, ViewClient client) const;
};

// NaN and non-positive scales give the lower bound; others are kept within the bounds.
double ClampScale(double s);

// The scale at which a w x h drawing rotated by `theta` radians fills `margin` of a cw x ch window;
// none for non-finite or out-of-range arguments or a scale that is not finite and positive.
std::optional<double> FitScale(double w, double h, double cw, double ch, double margin, double theta);

// The view with its history. Operations that need a scene do nothing without one; the ones that
// return true changed the view in a way the host hears of (OnScaling).
class ViewNavigator {
 public:
  ViewState& state() { return view_; }
  const ViewState& state() const { return view_; }
  const std::vector<ViewHistoryEntry>& history() const { return history_; }
  bool has_scene() const { return has_scene_; }
  void set_has_scene(bool has_scene) { has_scene_ = has_scene; }

  // Fit scale for the current extents and rotation; 1.0 when the fit fails.
  double ComputeFitScale(ViewClient client) const;

  void PushViewHistory();
  void ClearHistory() { history_.clear(); }
  // Fits the extents: relative zoom 1, pan 0, rotation unchanged. Works without a scene too.
  void ZoomExtents(bool push, ViewClient client);
  // Back to rotation 0 and the fit (`ResetView`); the history entry is the view from before, rotation
  // included, so PrevScale brings all of it back.
  void ResetView(ViewClient client);
  // A view fitted while the window had no real size (none yet, or one pixel on a side) and not
  // navigated since is fitted again once the client has a real size: a host that opens a drawing
  // before the control has its window would otherwise see a dot. True when it refitted.
  bool RefitForClient(ViewClient client);
  // After a load: new extents, rotation 0, empty history, fitted.
  void ResetForScene(double min_x, double min_y, double max_x, double max_y, ViewClient client);
  // Turns the view by `degrees` about the point where the extents' centre is drawn, which stays in
  // place; false, with nothing changed, without a scene, for an angle that is not finite, or for a
  // view that would not map finitely (below).
  bool RotateView(double degrees);
  // Centres (x, y) at `relative_zoom` times the fit scale; the product goes through ClampScale like
  // every other scale. False, with nothing changed, for a centre or angle that is not finite or a
  // view that would not map finitely.
  bool SetView(double x, double y, double relative_zoom, double rotation, bool push, ViewClient client);
  // Keeps the drawing point under pixel (px, py) in place; -1 on an axis means the window centre.
  // False, with nothing changed, for a factor that is not finite and positive or a view that would
  // not map finitely.
  bool ZoomAt(double factor, int32_t px, int32_t py, ViewClient client);
  // Frames the rectangle with these corners. False, with nothing changed and no history entry, for a
  // rectangle without a finite, positive width and height or a view that would not map finitely.
  bool ZoomWindow(double x1, double y1, double x2, double y2, ViewClient client);
  // Moves the picture by (dx, dy) pixels with a history entry (PanView); false, with nothing changed,
  // without a scene or for a view that would not map finitely.
  bool PanBy(double dx, double dy);
  // Moves the picture by a mouse movement of a drag, whose history entry was taken when the drag
  // began; false, with nothing changed, for a view that would not map finitely.
  bool DragBy(double dx, double dy);
  // Whether a view maps the drawing to the screen finitely: its centre is finite and the extents'
  // centre is drawn at a finite place (the pan that hosts see is finite). Every operation keeps its
  // view so: one that does not would paint nothing, or every point at (-inf, NaN), and make every
  // later zoom refuse.
  static bool MapsFinitely(const ViewState& view);
  // Restores the last history entry; false when the history is empty.
  bool PrevScale();

 private:
  ViewState view_;
  std::vector<ViewHistoryEntry> history_;
  bool has_scene_ = false;
  bool fitted_to_empty_client_ = false;
};

}  // namespace orvane::control
