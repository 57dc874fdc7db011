#pragma once

// `OrvaneControl`: the control's one COM object, one per embedded control. It presents fifteen
// interface entry points that share one identity, answers QueryInterface from one fixed table,
// counts its own references (with an inner unknown for aggregation) and holds every piece of state
// of one control instance: host sites, event sinks, window, scene, view and load state, automation
// settings and persistence state.

#include <windows.h>

#include <objsafe.h>
#include <ocidl.h>
#include <olectl.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/back_buffer.h"
#include "control/component_stream.h"
#include "control/event_sink_list.h"
#include "control/handles.h"
#include "control/legacy_adapter.h"
#include "control/legacy_interface.h"
#include "control/view/load_texts.h"
#include "control/view/paint_math.h"
#include "control/view/paint_plan.h"
#include "control/view/view_transform.h"
#include "control/view/viewport_index.h"

struct CadTqDocument;  // the loaded scene (preview library); owned by the control
struct CadTqText;

namespace orvane::control {

namespace orvtq_compat {

// Kept for hosts of the older object model: a copy of the current scene pointer and a generation
// counter that grows each time the drawing is released. Nothing reads either value back.
class LegacySession {
 public:
  void SetScene(CadTqDocument* scene) { scene_ = scene; }
  void DrawingReleased() {
    scene_ = nullptr;
    ++generation_;
  }
  // The session caches no object of its own; there is nothing to reset.
  void ResetCachedObject() {}
  uint64_t generation() const { return generation_; }

 private:
  CadTqDocument* scene_ = nullptr;
  uint64_t generation_ = 1;
};

}  // namespace orvtq_compat

struct TextPlacement;

// A layer of the loaded scene as the control shows it.
struct LayerEntry {
  std::wstring name;
  uint32_t color = 0;
  bool visible = true;
};

// The automation settings that the control keeps and hands back (defaults of a new control).
struct ControlSettings {
  std::wstring file_name;
  std::wstring caption = L"OrvaneTq";
  std::wstring language = L"zh-CN";
  std::wstring printing_title;
  std::wstring default_shx_path;
  std::wstring default_shx_font;
  std::wstring shx_search_paths;
  OLE_COLOR background_color = 0;  // `Color` and `BackGroundColor`
  OLE_COLOR foreground_color = 0x00EBE6E1;
  OLE_COLOR default_color = 0x00FFFFFF;
  bool enabled = true;
  bool visible = true;
  bool tool_bar_visible = false;
  bool layouts_bar_visible = false;
  bool self_popup_menu = true;
  bool is_without_border = false;
  bool millimetres = true;
  bool use_shx_fonts = true;
  bool search_shx_paths = true;
  bool print_view_area = false;
  bool is_show_printer_setup_dialog = true;
  bool h_scroll_bar_visible = false;
  bool v_scroll_bar_visible = false;
  bool visible_orbit_3d = false;
  bool colored = true;
  bool show_line_weights = true;
  bool mouse_wheel_zoom = true;
  bool show_crosshair = false;
  bool key_preview = false;
  bool scaled = true;
  bool drop_target = false;
  bool screen_snap = false;
  bool double_buffered = true;
  int32_t pixels_per_inch = 96;
  int32_t print_scale = 0;
  int32_t snap_buffer = 10;
  int32_t layout_index = 0;
  int32_t border_width = 1;
  int32_t draw_mode = 0;
  int32_t printer_index = 0;
  int32_t paper_orientation = 0;
  int32_t raster_color_depth = 0;
  bool auto_scroll = false;
  bool auto_size = false;
  int32_t ax_border_style = 0;
  int32_t image_align = 5;
};

// What the load code keeps between loads.
struct LoadState {
  std::wstring last_error;
  HRESULT last_result = E_FAIL;
  std::wstring last_mode;
  std::wstring status;
  bool loading = false;  // a second load is refused while set
  uint64_t start_tick = 0;
  uint64_t expected_duration_ms = 0;
  int32_t progress_percent = 0;
  uint64_t elapsed_seconds = 0;
  int32_t progress_delay_seconds = 5;  // 0..3600
  bool always_use_parser_process = false;
};

// Mouse state of the window: the cursor in drawing units and the pan drag.
struct InputState {
  double cursor_x = 0.0;  // `CursorCADX`, drawing units
  double cursor_y = 0.0;
  bool dragging = false;
  POINT last_mouse{};
};

// The library calls and limits a load uses. Loads use the library's own; tests put others in place
// to reach parser failures, slow snapshot reads and scenes that no file holds.
struct LoaderCalls {
  int32_t (*parse)(const char16_t* path, CadTqDocument** out) = nullptr;          // preview_parse
  int32_t (*load_snapshot)(const char16_t* path, CadTqDocument** out) = nullptr;  // preview_load_snapshot
  // The folder the parser service must lie in; empty: the folder of the control's module.
  std::wstring parser_directory;
  uint64_t parser_timeout_ms = 180000;
  uint64_t snapshot_timeout_ms = 300000;
};

// The pixels GDI sets for a line one step long (dx, dy in -1 .. 1) with a solid pen of `width`,
// relative to its first end, as the painting plan stamps them: learned once per pen from a small
// 32-bit DIB, the kind of bitmap every paint draws into.
std::vector<PlanPoint> LearnPenStamp(void* context, int32_t width, int32_t dx, int32_t dy);

class OrvaneControl final : public legacy::LegacyIOrvaneAdapter<OrvaneControl>,
                            public legacy::IAutoObjAccess,
                            public IOleObject,
                            public IOleControl,
                            public IOleInPlaceObject,
                            public IOleInPlaceActiveObject,
                            public IViewObject2,
                            public IPersistStreamInit,
                            public IPersistPropertyBag,
                            public IPersistStorage,
                            public IObjectSafety,
                            public IQuickActivate,
                            public IProvideClassInfo2,
                            public ISupportErrorInfo,
                            public IConnectionPointContainer {
 public:
  // The caller owns the one reference the count starts with. Throws std::bad_alloc when memory
  // runs out part-way; what was built is torn down again.
  explicit OrvaneControl(IUnknown* outer);
  OrvaneControl(const OrvaneControl&) = delete;
  OrvaneControl& operator=(const OrvaneControl&) = delete;

  // The non-delegating unknown that an aggregating object holds.
  IUnknown* inner_unknown() { return &inner_; }
  // The primary interface pointer (IDispatch, IOrvaneTq and the legacy dual interface).
  IDispatch* primary() { return static_cast<legacy::IOrvane*>(this); }

  // IUnknown of every entry point: forwarded to the controlling unknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // A reference the window procedure takes for one message, and its release (which may destroy
  // the control).
  ULONG AddControlReference() { return AddInnerReference(); }
  ULONG ReleaseControlReference();

  // IDispatch (slots 3-6 of the primary entry point).
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** out) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argument_error) override;

  // The member dispatcher behind Invoke.
  HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);

  // Sets the thread's error info (source "OrvaneTq Control") and returns `hr` unchanged.
  static HRESULT SetComErrorInfo(HRESULT hr, const wchar_t* text) noexcept;

  // legacy::IAutoObjAccess
  HRESULT STDMETHODCALLTYPE GetAutomationObject(void** out) override;

  // IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR container_app, LPCOLESTR container_object) override;
  HRESULT STDMETHODCALLTYPE Close(DWORD save_option) override;
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD which, IMoniker* moniker) override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD reserved, IDataObject** data) override;
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG message, IOleClientSite* active_site, LONG index,
                                   HWND parent, LPCRECT position) override;
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** out) override;
  HRESULT STDMETHODCALLTYPE Update() override;
  HRESULT STDMETHODCALLTYPE IsUpToDate() override;
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* type) override;
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* connection) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD connection) override;
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** out) override;
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE* palette) override;

  // IOleControl
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG* message) override;
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override;
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override;

  // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override;
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE UIDeactivate() override;
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message) override;
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) override;
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;

  // IViewObject2
  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void* aspect_data, DVTARGETDEVICE* target_device,
                                 HDC target_dc, HDC draw_dc, LPCRECTL bounds, LPCRECTL metafile_bounds,
                                 BOOL(STDMETHODCALLTYPE* should_continue)(ULONG_PTR),
                                 ULONG_PTR continue_data) override;
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD aspect, LONG index, void* aspect_data,
                                        DVTARGETDEVICE* target_device, HDC target_dc,
                                        LOGPALETTE** colors) override;
  HRESULT STDMETHODCALLTYPE Freeze(DWORD aspect, LONG index, void* aspect_data, DWORD* freeze) override;
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD freeze) override;
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target_device,
                                      LPSIZEL size) override;

  // IPersist, IPersistStreamInit, IPersistPropertyBag, IPersistStorage
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override;
  HRESULT STDMETHODCALLTYPE Save(LPSTREAM stream, BOOL clear_dirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT STDMETHODCALLTYPE InitNew() override;
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clear_dirty, BOOL save_all) override;
  HRESULT STDMETHODCALLTYPE InitNew(IStorage* storage) override;
  HRESULT STDMETHODCALLTYPE Load(IStorage* storage) override;
  HRESULT STDMETHODCALLTYPE Save(IStorage* storage, BOOL same_as_load) override;
  HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage* storage) override;
  HRESULT STDMETHODCALLTYPE HandsOffStorage() override;

  // IObjectSafety
  HRESULT STDMETHODCALLTYPE GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
  HRESULT STDMETHODCALLTYPE SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD options) override;

  // IQuickActivate
  HRESULT STDMETHODCALLTYPE QuickActivate(QACONTAINER* container, QACONTROL* control) override;
  HRESULT STDMETHODCALLTYPE SetContentExtent(LPSIZEL size) override;
  HRESULT STDMETHODCALLTYPE GetContentExtent(LPSIZEL size) override;

  // IProvideClassInfo2
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** out) override;
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;

  // ISupportErrorInfo
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override;

  // IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

  // Event firing: synchronous, to every connected sink in connection order. `FireEvent` owns the
  // arguments (last parameter first) and clears them after every sink was called.
  void FireEvent(DISPID id, VARIANT* arguments, UINT count);
  void FireEventNoArgs(DISPID id);
  void FireMouseEvent(DISPID id, long button, WPARAM key_flags, long x, long y);
  void FireProgress(long stage, BYTE percent, const wchar_t* message);

  // Frees the scene and empties the view and layer state; with `clear_messages` also the file name,
  // the last load error and the last load mode.
  void ReleaseDrawing(bool clear_messages);

  // Loading (the entry of drawings and images), view operations, painting, commands and export.
  // All run on the control's UI thread.
  HRESULT OpenFile(const std::wstring& path);
  bool ChooseIsolatedLoad(const std::wstring& path, uint64_t& size) const;
  bool LoadDirect(const std::wstring& path, OwnedScene& scene, std::wstring& error);
  // `unreadable_input` tells a failure where the parser reported that it could not read the input.
  bool LoadIsolated(const std::wstring& path, OwnedScene& scene, std::wstring& error, std::wstring& mode,
                    bool& unreadable_input);
  // Starts the job through the registered parser class; true only when the process that runs it is
  // the parser beside this control. `job_elsewhere` tells that a job was started in another process.
  bool StartParserService(const std::wstring& parser, const std::wstring& input, const std::wstring& snapshot,
                          const std::wstring& progress, UniqueKernelHandle& process, std::wstring& error,
                          bool& job_elsewhere);
  // The parser executable beside the control (or in the folder the loader calls name); empty when the
  // module path cannot be read.
  std::wstring ParserPath() const;
  void SetLoadError(const std::wstring& text, LoadFailure failure = LoadFailure::Any);
  void SetLoadProgress(int32_t percent, const wchar_t* status, uint64_t elapsed_ms);
  void SetLoaderCalls(const LoaderCalls& calls) { loader_calls_ = calls; }

  ViewPoint CADToScreen(double x, double y, const RECT& client) const;
  ViewPoint ScreenToCAD(double sx, double sy, const RECT& client) const;
  double ComputeFitScale(const RECT& client) const;
  void ZoomExtents(bool push_history);
  void PushViewHistory();
  void RotateView(double degrees);
  void SetView(double x, double y, double relative_zoom, double rotation, bool push_history);
  void ZoomAt(double factor, int32_t px, int32_t py);
  bool ZoomWindow(double x1, double y1, double x2, double y2);
  void PanView(double dx, double dy);
  void PrevScale();
  void BuildViewIndexes(const CadTqDocument* scene);
  void RebuildViewIndex();

  LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool PaintRaster(HDC dc, const RECT& client);
  // The colour settings of the display with the OLE colours translated, taken once per paint; an
  // item's screen colour is MapDisplayColor of its scene colour with them.
  DisplayColorSettings DisplayColors() const;
  bool PrepareTextFont(HDC dc, const CadTqDocument* scene, uint32_t index, const CadTqText& text,
                       const uint16_t* chars, double x, double y, double pixel_height, double view_rotation,
                       BYTE quality, TextPlacement& out) const;

  HRESULT DoToolButtonClick(int32_t button);
  void ShowContextMenu(int x, int y);
  void ShowLayersMenu(int x, int y);
  void ShowAbout();
  bool CopyViewToClipboard();
  bool ExportViewToBMP(const std::wstring& path);

  // Persistence of the state stream (own record or legacy component stream).
  HRESULT LoadStateStream(IStream* stream);
  HRESULT SaveStateStream(IStream* stream);
  HRESULT LoadLegacyState(IStream* stream, uint32_t signature);
  HRESULT SaveLegacyState(IStream* stream);
  // The member a legacy stream's property is put to, or none: names the control does not know, and
  // every name that resolves to FileName or LoadFile, in any spelling, since persisted data never
  // opens a file.
  std::optional<DISPID> ResolveLegacyProperty(std::string_view name);

  // The client rectangle of the control window; empty without window.
  RECT GetViewClientRect() const;

  // Read by the window procedure.
  HWND window() const { return window_; }
  OLE_COLOR background_color() const { return settings_.background_color; }
  bool destroying() const { return destroying_; }
  ISimpleFrameSite* simple_frame_site() const { return simple_frame_site_; }
  HDC paint_dc() const { return paint_dc_; }
  // Called by the window procedure when the window is gone.
  void WindowDestroyed() { window_ = nullptr; }

  // State that the tests and the load code read.
  const ControlSettings& settings() const { return settings_; }
  const LoadState& load_state() const { return load_; }
  const ViewState& view() const { return navigator_.state(); }
  const std::vector<ViewHistoryEntry>& view_history() const { return navigator_.history(); }
  const InputState& input() const { return input_; }
  const CadTqDocument* scene() const { return scene_.get(); }
  const std::vector<LayerEntry>& layers() const { return layers_; }
  const SceneIndex& scene_index() const { return scene_index_; }
  // Level of detail in painting (on by default): where segments crowd a pixel, the pixels they
  // cover are set rather than each segment drawn. Off, every segment is drawn by GDI on its own,
  // the picture the level of detail keeps to within a pixel.
  void SetLevelOfDetail(bool on) { level_of_detail_ = on; }
  const PaintPlan& segment_plan() const { return segment_plan_; }
  SIZEL extent() const { return extent_; }
  const RECT& position() const { return position_; }
  bool has_legacy_state() const { return hasLegacyState; }
  IFontDisp* legacy_font() const { return legacy_font_; }
  IStorage* held_storage() const { return heldStorage; }
  LONG reference_count() const { return references_; }

 private:
  class InnerUnknown final : public IUnknown {
   public:
    explicit InnerUnknown(OrvaneControl* owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

   private:
    OrvaneControl* owner_;
  };

  // A reference on the control for the length of a call that fires events or pumps messages: a host
  // that drops its last reference inside a handler leaves the control alive until the call returns.
  class CallReference {
   public:
    explicit CallReference(OrvaneControl& control) : control_(control) { control_.AddInnerReference(); }
    ~CallReference() { control_.ReleaseInnerReference(); }
    CallReference(const CallReference&) = delete;
    CallReference& operator=(const CallReference&) = delete;

   private:
    OrvaneControl& control_;
  };

  ~OrvaneControl();
  ULONG AddInnerReference();
  ULONG ReleaseInnerReference();
  void Destroy();

  // The type information of `guid` in the type library of the control's module, which the first
  // request loads and the control keeps until it is destroyed.
  HRESULT LoadTypeInfo(REFGUID guid, ITypeInfo** out);
  HRESULT ActivateInPlace(LONG verb, HWND parent, LPCRECT position);
  void HoldStorage(IStorage* storage);
  void Repaint(bool erase);
  HRESULT ReadStateRecord(IStream* stream, const uint8_t (&signature)[4]);
  HRESULT WriteStateRecord(IStream* stream);

  ViewClient Client() const;
  void Paint(HWND window, HDC target, bool print_client);
  void PaintContent(HDC dc, const RECT& client);
  void PaintVector(HDC dc, const RECT& client);
  void PaintNoScene(HDC dc, const RECT& client);
  void AdoptScene(OwnedScene scene, const std::wstring& path);
  void OnKeyDown(WPARAM key, LPARAM data);
  void OnMouseWheel(HWND window, WPARAM wparam, LPARAM lparam);
  void FireScaling();

  // Member dispatcher paths; each gives no value when the DISPID has no entry on that path.
  bool PutMember(DISPID id, const VARIANT& value, HRESULT& hr);
  bool GetMember(DISPID id, const DISPPARAMS* params, VARIANT* result, const RECT& client, HRESULT& hr);
  bool CallMember(DISPID id, const DISPPARAMS* params, VARIANT* result, HRESULT& hr);

  // 1. Identity.
  volatile LONG references_ = 1;
  InnerUnknown inner_;
  IUnknown* const controlling_;  // no reference held
  // 2. Host interface pointers, one reference each.
  IOleClientSite* client_site_ = nullptr;
  ISimpleFrameSite* simple_frame_site_ = nullptr;
  IOleInPlaceSite* in_place_site_ = nullptr;
  IAdviseSink* advise_sink_ = nullptr;
  // 3. Event sinks.
  EventSinkList sinks_;
  // 4. Storage held between InitNew/Load/SaveCompleted and HandsOffStorage (one reference).
  IStorage* heldStorage = nullptr;
  // 5. The child window; null until activation creates it.
  HWND window_ = nullptr;
  // 6. The loaded scene; null without drawing.
  OwnedScene scene_;
  // 7, 8. Item boxes and viewport indexes of the scene.
  SceneIndex scene_index_;
  // 9. The off-screen buffer of painting.
  BackBuffer back_buffer_;
  // The plan of the segments of the last paint and what it is made with, kept so that paints reuse
  // their storage; the stamps of the pens are learned from GDI once per control.
  PaintPlan segment_plan_;
  SegmentBand segment_band_;
  PenStamps pen_stamps_{&LearnPenStamp};
  std::vector<ItemRun> segment_runs_;
  std::vector<uint8_t> layer_shown_;
  bool level_of_detail_ = true;
  // 10, 11. Load and view state.
  LoadState load_;
  ViewNavigator navigator_;
  InputState input_;
  LoaderCalls loader_calls_;
  // 12. Content extent (HIMETRIC) and position rectangle (container pixels).
  SIZEL extent_{5000, 3500};
  RECT position_{0, 0, 500, 350};
  // 13-16. Automation settings.
  ControlSettings settings_;
  // 17. Layers of the scene (the navigator keeps the remembered views).
  std::vector<LayerEntry> layers_;
  // 19. IObjectSafety options: safe for initialisation from untrusted data.
  DWORD safety_options_ = INTERFACESAFE_FOR_UNTRUSTED_DATA;
  // 20. GDI+ start-up token: 0 until a raster paint starts GDI+.
  ULONG_PTR gdiplus_token_ = 0;
  // 21. The root of the last legacy component stream that was loaded, kept to be written back with
  // the current values; set once a legacy stream was loaded, and never cleared.
  StreamComponent legacyComponent;
  bool hasLegacyState = false;
  IFontDisp* legacy_font_ = nullptr;
  // 22. Session of the older object model.
  std::shared_ptr<orvtq_compat::LegacySession> session_;
  // 23. Set as the first step of destruction: Invoke refuses calls from then on.
  bool destroying_ = false;
  // 24. The device context of the paint in progress (while OnPaint runs).
  HDC paint_dc_ = nullptr;
  // The module's type library, loaded by the first request for type information. Name look-ups come
  // by the thousand (one per property of a legacy stream), and loading the library from the module
  // file costs far more than the look-up itself. Held by the control, so that nothing of it outlives
  // the last object and the module can be unloaded when DllCanUnloadNow says so.
  Microsoft::WRL::ComPtr<ITypeLib> type_library_;
};

}  // namespace orvane::control
