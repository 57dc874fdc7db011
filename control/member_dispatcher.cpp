/*
 * Routes an automation call to one of three handlers and converts its arguments and results from
 * and to VARIANTs. InvokeMember checks the argument block, empties the result and picks the path
 * from the call flags: a put wins, and a get with an unknown id goes on to the methods when the
 * caller set both flags. The handlers return whether they know the id and give the outcome
 * separately in hr, so a known member can still fail. They search the fixed tables before their
 * switch. Settings, navigator, layers and load state are shared members of the control, so later
 * calls see what a put changed.
 */
#include "control/orvane_control.h"

#include <oleauto.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string_view>

#include "control/state_record.h"
#include "control/variant_coercion.h"
#include "control/view/paint_math.h"
#include "preview/scene_accessors.h"

// The automation members by DISPID, in three paths: property puts, property gets and methods. Each
// entry keeps a setting, answers a constant, does nothing (members of the older interface that only
// keep their place), or works on the window, the load state, the layer list or the view history.

namespace orvane::control {
namespace {

// An event number for FireEventNoArgs, separate from the member numbers: as a method, 219 is
// DoToolButtonClick in CallMember.
constexpr DISPID kOnLayoutChange = 219;

// Three pairs of label and patterns, split by bars, with semicolons between patterns. The first
// pair is the union of the other two, and each label repeats its patterns, so a new extension has
// to be added in four places. Win32's own OPENFILENAME expects null characters where this text has
// bars.
constexpr wchar_t kOpenDialogFilter[] =
    L"Supported files "
    L"(*.dwg;*.dxf;*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff;*.psd)|*.dwg;*.dxf;*.bmp;*.jpg;*.jpeg;"
    L"*.png;*.gif;*.tif;*.tiff;*.psd|CAD files (*.dwg;*.dxf)|*.dwg;*.dxf|Image files "
    L"(*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff;*.psd)|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff;*.psd";
constexpr wchar_t kSaveDialogFilter[] = L"DWG files (*.dwg)|*.dwg|DXF files (*.dxf)|*.dxf";

// The i-th argument in the member's parameter order (arguments arrive last first), or null.
const VARIANT* ArgumentAt(const DISPPARAMS* params, UINT i) {
  // With three arguments, index 0 reads rgvarg[2] and index 2 reads rgvarg[0]. The bound is
  // checked first because the subtraction is unsigned and would wrap for an index past the end.
  if (params == nullptr || i >= params->cArgs) return nullptr;
  return &params->rgvarg[params->cArgs - 1 - i];
}

UINT ArgumentCount(const DISPPARAMS* params) {
  return params != nullptr ? params->cArgs : 0;
}

// Result forms; nothing is written when the caller gave no result VARIANT.
void SetFlag(VARIANT* result, bool value) {
  if (result == nullptr) return;
  result->vt = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, so the bool can't be stored directly.
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetInteger(VARIANT* result, int32_t value) {
  if (result == nullptr) return;
  result->vt = VT_I4;
  result->lVal = value;
}

void SetUnsigned(VARIANT* result, uint32_t value) {
  if (result == nullptr) return;
  result->vt = VT_UI4;
  result->ulVal = value;
}

void SetDouble(VARIANT* result, double value) {
  if (result == nullptr) return;
  result->vt = VT_R8;
  result->dblVal = value;
}

// Out of memory leaves the member as an exception, which Invoke reports.
void SetText(VARIANT* result, std::wstring_view text) {
  if (result == nullptr) return;
  // The length comes from the view, so the text needs no terminator. An empty text still yields a
  // zero-length BSTR, which a caller can tell from the VT_EMPTY of an inert member.
  BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (copy == nullptr) throw std::bad_alloc();
  // The type is set only after the allocation succeeded; on a throw the result is still the
  // VT_EMPTY that InvokeMember put there. From here the caller owns the BSTR and frees it by
  // clearing the VARIANT.
  result->vt = VT_BSTR;
  result->bstrVal = copy;
}

enum class Stored : uint8_t { Flag, Integer, Text };
// Repaint is for settings whose new value has to show in the view at once; PutMember then calls
// Repaint(false) after storing it.
enum class AfterPut : uint8_t { Nothing, Repaint };

// A setting that a get returns and a put stores as it is.
struct StoredSetting {
  DISPID id;
  // Selects which one of the three member pointers is set; the other two are null. PutMember and
  // GetMember dereference the selected pointer without testing it, so entries should be made with
  // the builders below, which keep kind and pointer in step.
  Stored kind;
  bool ControlSettings::*flag;
  int32_t ControlSettings::*integer;
  std::wstring ControlSettings::*text;
  AfterPut after_put;
};

constexpr StoredSetting Flag(DISPID id, bool ControlSettings::*member, AfterPut after = AfterPut::Nothing) {
  return {id, Stored::Flag, member, nullptr, nullptr, after};
}
constexpr StoredSetting Integer(DISPID id, int32_t ControlSettings::*member,
                                AfterPut after = AfterPut::Nothing) {
  return {id, Stored::Integer, nullptr, member, nullptr, after};
}
constexpr StoredSetting Text(DISPID id, std::wstring ControlSettings::*member) {
  return {id, Stored::Text, nullptr, nullptr, member, AfterPut::Nothing};
}

using S = ControlSettings;
// An id listed here can be both read and written with no further code. The table is searched
// before the switches, so an entry would hide a case with the same id; a setting that needs a side
// effect beyond a repaint, such as -514 with EnableWindow, therefore belongs in the switches
// instead. Ids must be unique, as the search stops at the first match.
constexpr StoredSetting kStoredSettings[] = {
    Text(-518, &S::caption),
    Flag(202, &S::auto_scroll),
    Flag(203, &S::auto_size),
    Integer(204, &S::ax_border_style),
    Flag(205, &S::key_preview),
    Integer(206, &S::pixels_per_inch),
    Integer(207, &S::print_scale),
    Flag(208, &S::scaled),
    Flag(210, &S::drop_target),
    Flag(212, &S::screen_snap),
    Integer(213, &S::snap_buffer),
    Flag(214, &S::double_buffered),
    Flag(218, &S::layouts_bar_visible),
    Flag(221, &S::tool_bar_visible),
    Flag(229, &S::self_popup_menu),
    Flag(231, &S::is_without_border),
    Flag(238, &S::millimetres),
    Flag(248, &S::use_shx_fonts),
    Flag(249, &S::search_shx_paths),
    Text(250, &S::default_shx_path),
    Text(251, &S::default_shx_font),
    Text(252, &S::shx_search_paths),
    Integer(264, &S::draw_mode, AfterPut::Repaint),
    Integer(267, &S::printer_index),
    Integer(270, &S::paper_orientation),
    Integer(271, &S::border_width),
    Flag(275, &S::visible_orbit_3d),
    Integer(282, &S::raster_color_depth, AfterPut::Repaint),
    Integer(288, &S::image_align),
    Text(292, &S::language),
    Flag(296, &S::print_view_area),
    Flag(297, &S::is_show_printer_setup_dialog),
    Flag(299, &S::h_scroll_bar_visible),
    Flag(300, &S::v_scroll_bar_visible),
    Text(301, &S::printing_title),
    Flag(319, &S::colored, AfterPut::Repaint),
    Flag(320, &S::show_line_weights, AfterPut::Repaint),
    Flag(321, &S::mouse_wheel_zoom),
    Flag(338, &S::show_crosshair, AfterPut::Repaint),
};

// A linear search; null means the id isn't a plain setting and the caller goes on to its inert
// list and its switch.
const StoredSetting* FindStoredSetting(DISPID id) {
  for (const StoredSetting& setting : kStoredSettings) {
    if (setting.id == id) return &setting;
  }
  return nullptr;
}

// Inert members of the older interface: a get or a call that leaves the result empty.
constexpr DISPID kInertGets[] = {226, 241, 246, 253, 259, 272, 279, 286, 287, 303, 304, 309, 314};
// 266, 285 and 306 ignore a put but are not inert for a get: GetMember answers them with an empty
// text or true. An id missing here and in PutMember ends as DISP_E_MEMBERNOTFOUND instead of a
// silent success.
constexpr DISPID kInertPuts[] = {241, 253, 266, 272, 285, 306, 309};
// 246 and 259 are also inert gets, so a call that carries both flags is already answered by
// GetMember and doesn't get here.
constexpr DISPID kInertMethods[] = {223, 230, 239, 240, 246, 259, 260, 261,
                                    262, 276, 278, 283, 290, 291, 305, 313};

// The array is taken by reference so that N is deduced and the lists can grow without a separate
// length.
template <size_t N>
bool Contains(const DISPID (&list)[N], DISPID id) {
  for (DISPID entry : list) {
    if (entry == id) return true;
  }
  return false;
}

}  // namespace

// Returns the handler's hr when the id is known and DISP_E_MEMBERNOTFOUND otherwise. The result is
// emptied before any check, so an early error, a put or an inert member leaves VT_EMPTY.
// VariantInit frees nothing, so the caller must not pass a VARIANT that still owns a value.
HRESULT OrvaneControl::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  if (result != nullptr) VariantInit(result);
  if (params != nullptr) {
    // These checks let the handlers index rgvarg with nothing more than a count test.
    if (params->cArgs > 0 && params->rgvarg == nullptr) return E_POINTER;
    if (params->cNamedArgs > 0 && params->rgdispidNamedArgs == nullptr) return E_POINTER;
    if (params->cNamedArgs > params->cArgs) return DISP_E_BADPARAMCOUNT;
  }
  HRESULT hr = S_OK;
  // Tested first, so a put flag decides the path even when get or method flags come with it.
  // PROPERTYPUTREF is handled like a plain put.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if (ArgumentCount(params) == 0) return DISP_E_BADPARAMCOUNT;
    // Named arguments are never matched by name: the new value is element 0, whatever it is named.
    return PutMember(id, params->rgvarg[0], hr) ? hr : DISP_E_MEMBERNOTFOUND;
  }
  if (flags & DISPATCH_PROPERTYGET) {
    // Read once here and passed down, so that the size and centre properties work from one
    // rectangle. Methods that need it fetch their own.
    const RECT client = GetViewClientRect();
    if (GetMember(id, params, result, client, hr)) return hr;
    // A call that wants a result usually carries both flags.
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  }
  if (flags & DISPATCH_METHOD) return CallMember(id, params, result, hr) ? hr : DISP_E_MEMBERNOTFOUND;
  return DISP_E_MEMBERNOTFOUND;
}

// False means only that the id is unknown. Conversions and side effects report nothing through hr;
// the sole put that can change it is 242, where opening the file may fail.
bool OrvaneControl::PutMember(DISPID id, const VARIANT& value, HRESULT& hr) {
  hr = S_OK;
  if (const StoredSetting* setting = FindStoredSetting(id)) {
    switch (setting->kind) {
      case Stored::Flag:
        // The arrow binds tighter than the member-pointer operator, so this reads
        // settings_.*(setting->flag).
        settings_.*setting->flag = VariantToBool(value, false);
        break;
      case Stored::Integer:
        settings_.*setting->integer = VariantToInt32(value, 0);
        break;
      case Stored::Text:
        settings_.*setting->text = VariantToText(value);
        break;
    }
    if (setting->after_put == AfterPut::Repaint) Repaint(false);
    return true;
  }
  if (Contains(kInertPuts, id)) return true;
  switch (id) {
    case -514:  // Enabled
      // The setting is stored also when there is no window; only the EnableWindow call depends on
      // one. Case 293 treats visibility the same way.
      settings_.enabled = VariantToBool(value, false);
      if (window_ != nullptr) EnableWindow(window_, settings_.enabled ? TRUE : FALSE);
      return true;
    case -513:  // the foreground colour (no name)
      settings_.foreground_color = static_cast<OLE_COLOR>(VariantToInt32(value, 0));
      Repaint(false);
      return true;
    // Two ids for one field: a put through either is seen by a get through both.
    case -501:  // Color
    case 258:   // BackGroundColor
      settings_.background_color = static_cast<OLE_COLOR>(VariantToInt32(value, 0));
      Repaint(true);
      return true;
    case 224:  // LayoutIndex
      settings_.layout_index = VariantToInt32(value, 0);
      // Fires after the new index is stored, so a handler that reads LayoutIndex gets the new
      // value. It fires even when the index didn't change.
      FireEventNoArgs(kOnLayoutChange);
      return true;
    case 242: {  // FileName: empty releases the drawing, anything else opens it
      const std::wstring path = VariantToText(value);
      if (path.empty()) {
        ReleaseDrawing(true);
      } else {
        // The error of a failed open becomes the result of the property put itself.
        hr = OpenFile(path);
      }
      return true;
    }
    case 284: {  // ScaleFactor: zoom about the window centre to that relative zoom
      double v = VariantToDouble(value, 1.0);
      double current = navigator_.state().relative_zoom;
      // ZoomAt takes a factor, not a target: a put of 3 at a current zoom of 1.5 gives 3 / 1.5 =
      // 2. NaN is tested separately because std::max(v, 1e-9) would return it unchanged. The floor
      // turns zero and negative values into 1e-9 and keeps the divisor above zero.
      v = std::isnan(v) ? 1e-9 : std::max(v, 1e-9);
      current = std::isnan(current) ? 1e-9 : std::max(current, 1e-9);
      ZoomAt(v / current, -1, -1);
      return true;
    }
    case 318:  // ViewRotation
      // RotateView turns by a difference, so the current rotation is subtracted: a put of 90 at a
      // rotation of 30 turns by 60. The method 329 passes its argument on as the difference
      // itself.
      RotateView(VariantToDouble(value, 0.0) - navigator_.state().rotation);
      return true;
    case 265:  // DefaultColor
      settings_.default_color = static_cast<OLE_COLOR>(VariantToInt32(value, 0));
      Repaint(false);
      return true;
    case 293:  // Visible
      settings_.visible = VariantToBool(value, false);
      if (window_ != nullptr) ShowWindow(window_, settings_.visible ? SW_SHOW : SW_HIDE);
      return true;
    case 352:  // ProgressDelaySeconds
      // The clamped value is what gets stored, so a get may answer a different number than was
      // put.
      load_.progress_delay_seconds = ClampProgressDelaySeconds(VariantToInt32(value, 5));
      return true;
    case 353:  // AlwaysUseParserProcess
      load_.always_use_parser_process = VariantToBool(value, false);
      return true;
    default:
      return false;
  }
}

// False lets InvokeMember try the methods next. For a known id with a bad argument the function
// must return true and set hr; otherwise the caller would see DISP_E_MEMBERNOTFOUND instead of the
// real error.
bool OrvaneControl::GetMember(DISPID id, const DISPPARAMS* params, VARIANT* result, const RECT& client,
                              HRESULT& hr) {
  hr = S_OK;
  if (const StoredSetting* setting = FindStoredSetting(id)) {
    switch (setting->kind) {
      case Stored::Flag:
        SetFlag(result, settings_.*setting->flag);
        break;
      case Stored::Integer:
        SetInteger(result, settings_.*setting->integer);
        break;
      case Stored::Text:
        SetText(result, settings_.*setting->text);
        break;
    }
    return true;
  }
  if (Contains(kInertGets, id)) return true;
  switch (id) {
    case -514:
      SetFlag(result, settings_.enabled);
      return true;
    case -513:
      // Passed as a signed number, so a colour with the top bit set comes out negative: 0x80000005
      // reads as -2147483643. The background and default colours are returned as VT_UI4 and stay
      // positive.
      SetInteger(result, static_cast<int32_t>(settings_.foreground_color));
      return true;
    case -501:
    case 258:
      SetUnsigned(result, settings_.background_color);
      return true;
    case 201:  // hWnd: window handles carry 32 significant bits in either build
      SetUnsigned(result, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window_)));
      return true;
    case 209:  // Active
      SetFlag(result, scene_ != nullptr);
      return true;
    case 211:  // LayoutsCount
      // Goes by the file name, whereas Active above goes by the loaded scene.
      SetInteger(result, settings_.file_name.empty() ? 0 : 1);
      return true;
    case 215:  // AlignDisabled
      SetFlag(result, false);
      return true;
    case 216:  // VisibleDockClientCount
    case 268:  // PrintersCount
    case 308:  // hDc
    case 315:  // Count
      SetInteger(result, 0);
      return true;
    case 224:
      SetInteger(result, settings_.layout_index);
      return true;
    case 234:  // ImageWidth
      // The right edge serves as the width, which relies on a client rectangle that starts at 0;
      // the bottom edge does the same for the height.
      SetInteger(result, client.right);
      return true;
    case 235:  // ImageHeight
      SetInteger(result, client.bottom);
      return true;
    case 236:  // mmWidth
      // Converts at a fixed 96 pixels per inch of 25.4 mm, so 960 pixels give 254 mm. The
      // pixels_per_inch setting has no part in it.
      SetDouble(result, client.right * 25.4 / 96.0);
      return true;
    case 237:  // mmHeight
      SetDouble(result, client.bottom * 25.4 / 96.0);
      return true;
    case 242:
      SetText(result, settings_.file_name);
      return true;
    case 265:
      SetUnsigned(result, settings_.default_color);
      return true;
    case 266:  // Printer
      SetText(result, L"");
      return true;
    case 274:  // Rotatable
    case 285:  // VisibleAction
    case 306:  // EnabledAction
      SetFlag(result, true);
      return true;
    case 284:  // ScaleFactor
      SetDouble(result, navigator_.state().relative_zoom);
      return true;
    case 293:
      SetFlag(result, settings_.visible);
      return true;
    case 294: {  // Languages
      const VARIANT* index = ArgumentAt(params, 0);
      // A missing index becomes -1 and, like any index other than 0 and 1, gives an empty text
      // with S_OK. LanguagesCount must be changed together with this list.
      const int32_t i = index != nullptr ? VariantToInt32(*index, 0) : -1;
      SetText(result, i == 0 ? L"zh-CN" : i == 1 ? L"en" : L"");
      return true;
    }
    case 295:  // LanguagesCount
      SetInteger(result, 2);
      return true;
    case 318:  // ViewRotation
      SetDouble(result, navigator_.state().rotation);
      return true;
    case 322:  // EntityCount
      SetInteger(result,
                 static_cast<int32_t>(preview_text_count(scene_.get()) + preview_segment_count(scene_.get()) +
                                      preview_fill_count(scene_.get())));
      return true;
    case 323:  // SegmentCount
      SetInteger(result, static_cast<int32_t>(preview_segment_count(scene_.get())));
      return true;
    case 324:  // TextCount
      SetInteger(result, static_cast<int32_t>(preview_text_count(scene_.get())));
      return true;
    case 325:    // ViewCenterX
    case 326: {  // ViewCenterY
      double centre = 0.0;
      if (window_ != nullptr && scene_ != nullptr) {
        // Dividing by 2.0 keeps the half pixel: a width of 801 gives 400.5. Both axes are
        // converted together and the id picks one; without a window or a scene the answer stays 0.
        const ViewPoint at = ScreenToCAD(client.right / 2.0, client.bottom / 2.0, client);
        centre = id == 325 ? at.x : at.y;
      }
      SetDouble(result, centre);
      return true;
    }
    case 340:  // CursorCADX
      SetDouble(result, input_.cursor_x);
      return true;
    case 341:  // CursorCADY
      SetDouble(result, input_.cursor_y);
      return true;
    case 343:  // LayerCount
      SetInteger(result, static_cast<int32_t>(layers_.size()));
      return true;
    case 344: {  // LayerName
      const VARIANT* index = ArgumentAt(params, 0);
      // A missing index becomes -1 and so fails the range check below, giving DISP_E_BADINDEX and
      // an empty result.
      const int32_t i = index != nullptr ? VariantToInt32(*index, 0) : -1;
      if (i < 0 || static_cast<size_t>(i) >= layers_.size()) {
        hr = DISP_E_BADINDEX;
        return true;
      }
      SetText(result, layers_[static_cast<size_t>(i)].name);
      return true;
    }
    case 349:  // LastLoadError
      SetText(result, load_.last_error);
      return true;
    case 350:  // LastLoadMode
      SetText(result, load_.last_mode);
      return true;
    case 351:  // DirectParseLimitMB
      SetInteger(result, 8);
      return true;
    case 352:
      SetInteger(result, load_.progress_delay_seconds);
      return true;
    case 353:
      SetFlag(result, load_.always_use_parser_process);
      return true;
    default:
      return false;
  }
}

// The count checks in the cases are minimums, so extra arguments are ignored. They must come
// before the arguments are read, because ArgumentAt returns null for a missing one and the cases
// dereference it directly.
bool OrvaneControl::CallMember(DISPID id, const DISPPARAMS* params, VARIANT* result, HRESULT& hr) {
  hr = S_OK;
  if (Contains(kInertMethods, id)) return true;
  const UINT count = ArgumentCount(params);
  // The layer index of the layer methods; DISP_E_BADINDEX outside the list.
  const auto layer_index = [&](size_t& out) {
    const int32_t i = VariantToInt32(*ArgumentAt(params, 0), 0);
    if (i < 0 || static_cast<size_t>(i) >= layers_.size()) return false;
    out = static_cast<size_t>(i);
    return true;
  };
  switch (id) {
    case 217:  // CloseFile
      ReleaseDrawing(true);
      return true;
    case 227:  // SaveToFile
    case 228:  // SaveToFileEx
    case 311:  // SaveCopyToFile
      // The id is known, so this returns true and the caller gets E_NOTIMPL rather than
      // DISP_E_MEMBERNOTFOUND.
      hr = E_NOTIMPL;
      return true;
    case 232:  // PrevScale
      PrevScale();
      return true;
    case 245:  // PictureRepaint
      Repaint(true);
      return true;
    case 247:  // Empty
      SetFlag(result, settings_.file_name.empty());
      return true;
    case 255:  // HasPrevScale
      SetFlag(result, !navigator_.history().empty());
      return true;
    case 254:  // IsVectGraphic
      // The scene is tested first, so with nothing loaded the answer is false and no raster width
      // is asked for.
      SetFlag(result, scene_ != nullptr && preview_raster_width(scene_.get()) == 0);
      return true;
    case 222:  // ShowAbout
      ShowAbout();
      return true;
    case 233:  // Print: the control has no printing; the view goes to the clipboard
    case 269:  // PrintImage
      // Unlike CopyToRaster below, this drops the outcome of the copy and leaves the result empty.
      CopyViewToClipboard();
      return true;
    case 280:  // CopyToRaster
      SetFlag(result, CopyViewToClipboard());
      return true;
    case 244: {  // ShowLayersDialog: the layer menu at the cursor
      // Zeroed first, so the menu opens at the screen origin if GetCursorPos fails.
      POINT cursor{};
      GetCursorPos(&cursor);
      ShowLayersMenu(cursor.x, cursor.y);
      return true;
    }
    case 327:  // ZoomExtents
      ZoomExtents(true);
      return true;
    case 337:  // ResetView
      navigator_.ResetView(Client());
      Repaint(false);
      return true;
    case 256:  // SaveToIni
    case 257:  // LoadFromIni
    case 263:  // ConvertCADToJPEG
    case 289:  // UsePictureRect
    case 298:  // ShowPointEx
    case 310:  // IsBadRect
    case 312:  // Zoom
    case 317:  // ShowRect
      // These members report failure as a value with S_OK, so a script goes on running, whereas
      // the save methods above return an error.
      SetFlag(result, false);
      return true;
    case 273:  // GetOpenDialogFilter
      SetText(result, kOpenDialogFilter);
      return true;
    case 277:  // GetSaveDialogFilter
      SetText(result, kSaveDialogFilter);
      return true;
    case 307:  // FindAutoCADSHXPaths
      SetText(result, settings_.default_shx_path);
      return true;
    case 316:  // ActionUpdate
      SetFlag(result, true);
      return true;
    case 219:  // DoToolButtonClick
      // The comma operator stores the error in hr and then returns true, since the id itself is
      // known.
      if (count < 1) return hr = DISP_E_BADPARAMCOUNT, true;
      hr = DoToolButtonClick(VariantToInt32(*ArgumentAt(params, 0), 0));
      return true;
    case 225:  // LoadFile, also reached as OpenFile
      if (count < 1) return hr = DISP_E_BADPARAMCOUNT, true;
      hr = OpenFile(VariantToText(*ArgumentAt(params, 0)));
      return true;
    case 220: {  // ScaleImage (Abs, Coef, X, Y)
      if (count < 4) return hr = DISP_E_BADPARAMCOUNT, true;
      const bool absolute = VariantToBool(*ArgumentAt(params, 0), false);
      double coefficient = VariantToDouble(*ArgumentAt(params, 1), 1.0);
      const int32_t x = VariantToInt32(*ArgumentAt(params, 2), -1);
      const int32_t y = VariantToInt32(*ArgumentAt(params, 3), -1);
      const double current = navigator_.state().relative_zoom;
      // ZoomAt wants a factor relative to the current zoom. At a zoom of 1.5, an absolute 3 gives
      // 3 / 1.5 = 2; a relative 2 first becomes 2 * 1.5 = 3 and ends as the same factor 2. The
      // lower bound in the next line keeps the division away from zero.
      if (!absolute) coefficient *= current;
      ZoomAt(coefficient / std::max(current, 1e-12), x, y);
      SetInteger(result, 1);
      return true;
    }
    case 243: {  // Popup: the context menu at a client point
      if (count < 2) return hr = DISP_E_BADPARAMCOUNT, true;
      POINT at{VariantToInt32(*ArgumentAt(params, 0), 0), VariantToInt32(*ArgumentAt(params, 1), 0)};
      // ShowContextMenu is given screen coordinates. Without a window nothing can be converted and
      // the point is passed on unchanged.
      if (window_ != nullptr) ClientToScreen(window_, &at);
      ShowContextMenu(at.x, at.y);
      return true;
    }
    case 328:  // PanView (pixels)
      if (count < 2) return hr = DISP_E_BADPARAMCOUNT, true;
      PanView(VariantToDouble(*ArgumentAt(params, 0), 0.0), VariantToDouble(*ArgumentAt(params, 1), 0.0));
      return true;
    case 329:  // RotateView
      if (count < 1) return hr = DISP_E_BADPARAMCOUNT, true;
      RotateView(VariantToDouble(*ArgumentAt(params, 0), 0.0));
      return true;
    case 330:  // SetView (CenterX, CenterY, Scale, Rotation)
      if (count < 4) return hr = DISP_E_BADPARAMCOUNT, true;
      SetView(VariantToDouble(*ArgumentAt(params, 0), 0.0), VariantToDouble(*ArgumentAt(params, 1), 0.0),
              VariantToDouble(*ArgumentAt(params, 2), 1.0), VariantToDouble(*ArgumentAt(params, 3), 0.0),
              true);
      return true;
    case 331:    // ScreenToCADX
    case 332: {  // ScreenToCADY
      if (count < 2) return hr = DISP_E_BADPARAMCOUNT, true;
      // Both coordinates are needed for either id, because under a rotated view each drawing
      // coordinate depends on both pixels.
      const ViewPoint at = ScreenToCAD(VariantToInt32(*ArgumentAt(params, 0), 0),
                                       VariantToInt32(*ArgumentAt(params, 1), 0), GetViewClientRect());
      SetDouble(result, id == 331 ? at.x : at.y);
      return true;
    }
    case 333:    // CADToScreenX
    case 334: {  // CADToScreenY
      if (count < 2) return hr = DISP_E_BADPARAMCOUNT, true;
      const ViewPoint at = CADToScreen(VariantToDouble(*ArgumentAt(params, 0), 0.0),
                                       VariantToDouble(*ArgumentAt(params, 1), 0.0), GetViewClientRect());
      // Saturates instead of converting an out-of-range pixel; NaN gives 0.
      SetInteger(result, SaturatingRound(id == 333 ? at.x : at.y));
      return true;
    }
    case 335:  // ExportViewToBMP
      if (count < 1) return hr = DISP_E_BADPARAMCOUNT, true;
      SetFlag(result, ExportViewToBMP(VariantToText(*ArgumentAt(params, 0))));
      return true;
    case 336:  // ZoomWindow
      if (count < 4) return hr = DISP_E_BADPARAMCOUNT, true;
      SetFlag(result, ZoomWindow(VariantToDouble(*ArgumentAt(params, 0), 0.0),
                                 VariantToDouble(*ArgumentAt(params, 1), 0.0),
                                 VariantToDouble(*ArgumentAt(params, 2), 0.0),
                                 VariantToDouble(*ArgumentAt(params, 3), 0.0)));
      return true;
    case 345: {  // LayerVisible
      size_t i = 0;
      if (count < 1) {
        hr = DISP_E_BADPARAMCOUNT;
      } else if (!layer_index(i)) {
        hr = DISP_E_BADINDEX;
      } else {
        SetFlag(result, layers_[i].visible);
      }
      return true;
    }
    case 346: {  // SetLayerVisible
      size_t i = 0;
      if (count < 2) {
        hr = DISP_E_BADPARAMCOUNT;
      } else if (!layer_index(i)) {
        hr = DISP_E_BADINDEX;
      } else {
        layers_[i].visible = VariantToBool(*ArgumentAt(params, 1), false);
        // Reached only after the layer was changed; a bad count or index leaves the view alone.
        Repaint(false);
      }
      return true;
    }
    case 347: {  // ShowAllLayers
      if (count < 1) {
        hr = DISP_E_BADPARAMCOUNT;
        return true;
      }
      const bool visible = VariantToBool(*ArgumentAt(params, 0), false);
      for (LayerEntry& layer : layers_) layer.visible = visible;
      // One repaint after the loop covers the whole list.
      Repaint(false);
      return true;
    }
    case 348: {  // LayerColor
      size_t i = 0;
      if (count < 1) {
        hr = DISP_E_BADPARAMCOUNT;
      } else if (!layer_index(i)) {
        hr = DISP_E_BADINDEX;
      } else {
        SetInteger(result, static_cast<int32_t>(layers_[i].color));
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace orvane::control
