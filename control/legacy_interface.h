/*
 * Turns one table of rows into the pure virtual methods of a COM interface, so that the order of
 * the rows is itself the binary contract with early-bound callers. The table is an X-macro: each
 * user passes its own macro and picks the columns it needs, which keeps the declarations and the
 * adapters that override them from drifting apart. A call enters through a slot, is repacked by
 * the adapter as a dispatch call with that row's DISPID and flag, and its result comes back
 * through the row's out pointer. The empty result interfaces serve as compile-time tags: the
 * pointer type in a row selects the IID under which the adapter asks for the result. Changing a
 * DISPID redirects a slot, while moving a row breaks the callers.
 */
#pragma once

// The legacy dual interface `legacy::IOrvane`: hosts built for an older release call the control
// early-bound through this virtual table. Slots 0-6 are IUnknown and IDispatch; slots 7-176 are
// listed once in ORVANE_LEGACY_SLOTS, in virtual-table order, each with its dispatch flag, DISPID,
// parameter list and argument list (the result pointer first when the slot has one). The table
// declares the interface here and the adapters in legacy_adapter.h.

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

namespace orvane::control::legacy {

// Result interfaces of the older object model: identified by fixed IIDs, never handed out.
struct IImage : IUnknown {};
// Result type of method_CADCoords and method_MkFPoint. It adds no methods, so code holding such a
// pointer can call just the three IUnknown methods through this declaration. For MkFPoint the
// adapter fills the argument array from the back: X goes to element 2, Y to element 1 and Z to
// element 0. A null result pointer returns E_POINTER before anything is packed or invoked;
// otherwise the caller's pointer is set to null first, so a failing Invoke leaves null there and
// not a stale value.
struct IPoint : IUnknown {};
// Result type of the picture, progress, parent client and image bounds rectangles. Rectangles
// passed in do not use it: method_IsBadRect and method_Zoom take IUnknown*, which is packed as the
// object's IDispatch, and method_ShowRect takes a whole VARIANT. A caller can therefore pass an
// object that knows nothing of this type, and a change here touches results alone.
struct IRect : IUnknown {};
// Result type of get_ToolBox and get_LayoutToolBox, which differ by DISPID alone (303 and 304).
// Like its siblings it needs a specialisation of InterfaceIdOf in the adapter header. The primary
// template there is declared without a body, so a row that returns a new interface type fails to
// compile until its IID is registered, instead of asking for a wrong interface at run time.
struct IToolBox : IUnknown {};
// Result type of method_Center, whose caller passes nothing but the out pointer. The argument
// count is then 0: the adapter still holds an array of one VARIANT, as C++ has no zero-length
// arrays, but passes a null argument pointer and a count of 0 to Invoke.
struct ICenter : IUnknown {};
// Result type of method_MkFRect. It must stay a type distinct from IRect, and not become an alias
// of it, because the two map to different IIDs and an alias would specialise InterfaceIdOf twice
// for one type. The six doubles run Left, Top, Z1, Right, Bottom, Z2, so Left lands in element 5
// of the argument array and Z2 in element 0. All six have the same type, so the compiler cannot
// catch a swapped pair in the row.
struct IFRect : IUnknown {};
// Result type of get_Items, a property get that takes an index. The index travels as one ordinary
// positional argument next to DISPATCH_PROPERTYGET, with no named argument; the adapter names an
// argument just for the two put flags. The index is passed on unchecked by the adapter, so any
// range check belongs to the member behind DISPID 314.
struct IItems : IUnknown {};

// clang-format off
#define ORVANE_LEGACY_SLOTS(X) \
  X(get_AutoScroll, DISPATCH_PROPERTYGET, 202, Result, (VARIANT_BOOL* result), (result)) \
  X(put_AutoScroll, DISPATCH_PROPERTYPUT, 202, NoResult, (VARIANT_BOOL value), (value)) \
  X(get_AutoSize, DISPATCH_PROPERTYGET, 203, Result, (VARIANT_BOOL* result), (result)) \
  X(put_AutoSize, DISPATCH_PROPERTYPUT, 203, NoResult, (VARIANT_BOOL value), (value)) \
  X(get_AxBorderStyle, DISPATCH_PROPERTYGET, 204, Result, (long* result), (result)) \
  X(put_AxBorderStyle, DISPATCH_PROPERTYPUT, 204, NoResult, (long value), (value)) \
  X(get_Caption, DISPATCH_PROPERTYGET, -518, Result, (BSTR* result), (result)) \
  X(put_Caption, DISPATCH_PROPERTYPUT, -518, NoResult, (BSTR value), (value)) \
  X(get_Color, DISPATCH_PROPERTYGET, -501, Result, (OLE_COLOR* result), (result)) \
  X(put_Color, DISPATCH_PROPERTYPUT, -501, NoResult, (OLE_COLOR value), (value)) \
  X(get_KeyPreview, DISPATCH_PROPERTYGET, 205, Result, (VARIANT_BOOL* result), (result)) \
  X(put_KeyPreview, DISPATCH_PROPERTYPUT, 205, NoResult, (VARIANT_BOOL value), (value)) \
  X(get_PixelsPerInch, DISPATCH_PROPERTYGET, 206, Result, (long* result), (result)) \
  X(put_PixelsPerInch, DISPATCH_PROPERTYPUT, 206, NoResult, (long value), (value)) \
  X(get_PrintScale, DISPATCH_PROPERTYGET, 207, Result, (long* result), (result)) \
  X(put_PrintScale, DISPATCH_PROPERTYPUT, 207, NoResult, (long value), (value)) \
  X(get_Scaled, DISPATCH_PROPERTYGET, 208, Result, (VARIANT_BOOL* result), (result)) \
  X(put_Scaled, DISPATCH_PROPERTYPUT, 208, NoResult, (VARIANT_BOOL value), (value)) \
  X(get_Active, DISPATCH_PROPERTYGET, 209, Result, (VARIANT_BOOL* result), (result)) \
  X(get_DropTarget, DISPATCH_PROPERTYGET, 210, Result, (VARIANT_BOOL* result), (result)) \
  X(put_DropTarget, DISPATCH_PROPERTYPUT, 210, NoResult, (VARIANT_BOOL value), (value)) \
  X(get_ScreenSnap, DISPATCH_PROPERTYGET, 212, Result, (VARIANT_BOOL* result), (result)) \
  X(put_ScreenSnap, DISPATCH_PROPERTYPUT, 212, NoResult, (VARIANT_BOOL value), (value)) \
  X(get_SnapBuffer, DISPATCH_PROPERTYGET, 213, Result, (long* result), (result)) \
  X(put_SnapBuffer, DISPATCH_PROPERTYPUT, 213, NoResult, (long value), (value)) \
  X(get_DoubleBuffered, DISPATCH_PROPERTYGET, 214, Result, (VARIANT_BOOL* result), (result)) \
  X(put_DoubleBuffered, DISPATCH_PROPERTYPUT, 214, NoResult, (VARIANT_BOOL value), (value)) \
  X(get_AlignDisabled, DISPATCH_PROPERTYGET, 215, Result, (VARIANT_BOOL* result), (result)) \
  X(get_VisibleDockClientCount, DISPATCH_PROPERTYGET, 216, Result, (long* result), (result)) \
  X(get_Enabled, DISPATCH_PROPERTYGET, -514, Result, (VARIANT_BOOL* result), (result)) \
  X(put_Enabled, DISPATCH_PROPERTYPUT, -514, NoResult, (VARIANT_BOOL value), (value)) \
  X(method_DoToolButtonClick, DISPATCH_METHOD, 219, NoResult, (long ToolButton), (ToolButton)) \
  X(get_ToolBarVisible, DISPATCH_PROPERTYGET, 221, Result, (VARIANT_BOOL* result), (result)) \
  X(put_ToolBarVisible, DISPATCH_PROPERTYPUT, 221, NoResult, (VARIANT_BOOL value), (value)) \
  X(method_ShowAbout, DISPATCH_METHOD, 222, NoResult, (), ()) \
  X(method_CheckUpdates, DISPATCH_METHOD, 223, NoResult, (), ()) \
  X(get_LayoutIndex, DISPATCH_PROPERTYGET, 224, Result, (long* result), (result)) \
  X(put_LayoutIndex, DISPATCH_PROPERTYPUT, 224, NoResult, (long value), (value)) \
  X(method_ScaleImage, DISPATCH_METHOD, 220, Result, (VARIANT_BOOL Abs, double Coef, long X, long Y, long* result), (result, Abs, Coef, X, Y)) \
  X(method_LoadFile, DISPATCH_METHOD, 225, NoResult, (BSTR FileName), (FileName)) \
  X(method_CloseFile, DISPATCH_METHOD, 217, NoResult, (), ()) \
  X(get_LayoutsBarVisible, DISPATCH_PROPERTYGET, 218, Result, (VARIANT_BOOL* result), (result)) \
  X(put_LayoutsBarVisible, DISPATCH_PROPERTYPUT, 218, NoResult, (VARIANT_BOOL value), (value)) \
  X(method_SaveToFile, DISPATCH_METHOD, 227, NoResult, (BSTR FileName), (FileName)) \
  X(method_SaveToFileEx, DISPATCH_METHOD, 228, NoResult, (BSTR FileName, VARIANT_BOOL Confirm, VARIANT_BOOL ShowSizeDialog), (FileName, Confirm, ShowSizeDialog)) \
  X(get_SelfPopupMenu, DISPATCH_PROPERTYGET, 229, Result, (VARIANT_BOOL* result), (result)) \
  X(put_SelfPopupMenu, DISPATCH_PROPERTYPUT, 229, NoResult, (VARIANT_BOOL value), (value)) \
  X(get_IsWithoutBorder, DISPATCH_PROPERTYGET, 231, Result, (VARIANT_BOOL* result), (result)) \
  X(put_IsWithoutBorder, DISPATCH_PROPERTYPUT, 231, NoResult, (VARIANT_BOOL value), (value)) \
  X(method_PrevScale, DISPATCH_METHOD, 232, NoResult, (), ()) \
  X(method_Print, DISPATCH_METHOD, 233, NoResult, (), ()) \
  X(get_ImageWidth, DISPATCH_PROPERTYGET, 234, Result, (long* result), (result)) \
  X(get_ImageHeight, DISPATCH_PROPERTYGET, 235, Result, (long* result), (result)) \
  X(get_mmWidth, DISPATCH_PROPERTYGET, 236, Result, (double* result), (result)) \
  X(get_mmHeight, DISPATCH_PROPERTYGET, 237, Result, (double* result), (result)) \
  X(get_Millimetres, DISPATCH_PROPERTYGET, 238, Result, (VARIANT_BOOL* result), (result)) \
  X(put_Millimetres, DISPATCH_PROPERTYPUT, 238, NoResult, (VARIANT_BOOL value), (value)) \
  X(method_Popup, DISPATCH_METHOD, 243, NoResult, (long X, long Y), (X, Y)) \
  X(method_ShowLayersDialog, DISPATCH_METHOD, 244, NoResult, (), ()) \
  X(get_UseSHXFonts, DISPATCH_PROPERTYGET, 248, Result, (VARIANT_BOOL* result), (result)) \
  X(put_UseSHXFonts, DISPATCH_PROPERTYPUT, 248, NoResult, (VARIANT_BOOL value), (value)) \
  X(get_SearchSHXPaths, DISPATCH_PROPERTYGET, 249, Result, (VARIANT_BOOL* result), (result)) \
  X(put_SearchSHXPaths, DISPATCH_PROPERTYPUT, 249, NoResult, (VARIANT_BOOL value), (value)) \
  X(get_DefaultSHXPath, DISPATCH_PROPERTYGET, 250, Result, (BSTR* result), (result)) \
  X(put_DefaultSHXPath, DISPATCH_PROPERTYPUT, 250, NoResult, (BSTR value), (value)) \
  X(get_DefaultSHXFont, DISPATCH_PROPERTYGET, 251, Result, (BSTR* result), (result)) \
  X(put_DefaultSHXFont, DISPATCH_PROPERTYPUT, 251, NoResult, (BSTR value), (value)) \
  X(get_SHXSearchPaths, DISPATCH_PROPERTYGET, 252, Result, (BSTR* result), (result)) \
  X(put_SHXSearchPaths, DISPATCH_PROPERTYPUT, 252, NoResult, (BSTR value), (value)) \
  X(method_ExportToMetafile, DISPATCH_METHOD, 230, NoResult, (BSTR FileName, long AWidth, long AHeight), (FileName, AWidth, AHeight)) \
  X(method_CADCoords, DISPATCH_METHOD, 240, Result, (long X, long Y, IPoint** result), (result, X, Y)) \
  X(method_IsVectGraphic, DISPATCH_METHOD, 254, Result, (VARIANT_BOOL* result), (result)) \
  X(method_SaveToIni, DISPATCH_METHOD, 256, Result, (BSTR IniFileName, VARIANT_BOOL* result), (result, IniFileName)) \
  X(method_LoadFromIni, DISPATCH_METHOD, 257, Result, (BSTR IniFileName, VARIANT_BOOL* result), (result, IniFileName)) \
  X(get_BackGroundColor, DISPATCH_PROPERTYGET, 258, Result, (OLE_COLOR* result), (result)) \
  X(put_BackGroundColor, DISPATCH_PROPERTYPUT, 258, NoResult, (OLE_COLOR value), (value)) \
  X(method_PictureRepaint, DISPATCH_METHOD, 245, NoResult, (), ()) \
  X(method_PictureRect, DISPATCH_METHOD, 246, Result, (IRect** result), (result)) \
  X(method_Empty, DISPATCH_METHOD, 247, Result, (VARIANT_BOOL* result), (result)) \
  X(method_HasPrevScale, DISPATCH_METHOD, 255, Result, (VARIANT_BOOL* result), (result)) \
  X(method_Center, DISPATCH_METHOD, 259, Result, (ICenter** result), (result)) \
  X(method_Cancel, DISPATCH_METHOD, 260, NoResult, (), ()) \
  X(method_RefreshAfterPictureAssign, DISPATCH_METHOD, 261, NoResult, (), ()) \
  X(method_SetImageBounds, DISPATCH_METHOD, 262, NoResult, (long ALeft, long ATop, long AWidth, long AHeight), (ALeft, ATop, AWidth, AHeight)) \
  X(method_RefreshAfterRotate, DISPATCH_METHOD, 239, NoResult, (), ()) \
  X(get_FileName, DISPATCH_PROPERTYGET, 242, Result, (BSTR* result), (result)) \
  X(put_FileName, DISPATCH_PROPERTYPUT, 242, NoResult, (BSTR value), (value)) \
  X(get_DrawMode, DISPATCH_PROPERTYGET, 264, Result, (long* result), (result)) \
  X(put_DrawMode, DISPATCH_PROPERTYPUT, 264, NoResult, (long value), (value)) \
  X(get_DefaultColor, DISPATCH_PROPERTYGET, 265, Result, (OLE_COLOR* result), (result)) \
  X(put_DefaultColor, DISPATCH_PROPERTYPUT, 265, NoResult, (OLE_COLOR value), (value)) \
  X(get_LayoutsCount, DISPATCH_PROPERTYGET, 211, Result, (long* result), (result)) \
  X(get_Printer, DISPATCH_PROPERTYGET, 266, Result, (long Index, BSTR* result), (result, Index)) \
  X(put_Printer, DISPATCH_PROPERTYPUT, 266, NoResult, (long Index, BSTR value), (Index, value)) \
  X(get_PrinterIndex, DISPATCH_PROPERTYGET, 267, Result, (long* result), (result)) \
  X(put_PrinterIndex, DISPATCH_PROPERTYPUT, 267, NoResult, (long value), (value)) \
  X(get_PrintersCount, DISPATCH_PROPERTYGET, 268, Result, (long* result), (result)) \
  X(method_PrintImage, DISPATCH_METHOD, 269, NoResult, (), ()) \
  X(get_PaperOrientation, DISPATCH_PROPERTYGET, 270, Result, (long* result), (result)) \
  X(put_PaperOrientation, DISPATCH_PROPERTYPUT, 270, NoResult, (long value), (value)) \
  X(get_BorderWidth, DISPATCH_PROPERTYGET, 271, Result, (long* result), (result)) \
  X(put_BorderWidth, DISPATCH_PROPERTYPUT, 271, NoResult, (long value), (value)) \
  X(get_Rotatable, DISPATCH_PROPERTYGET, 274, Result, (VARIANT_BOOL* result), (result)) \
  X(get_VisibleOrbit3D, DISPATCH_PROPERTYGET, 275, Result, (VARIANT_BOOL* result), (result)) \
  X(put_VisibleOrbit3D, DISPATCH_PROPERTYPUT, 275, NoResult, (VARIANT_BOOL value), (value)) \
  X(method_GetOpenDialogFilter, DISPATCH_METHOD, 273, Result, (BSTR* result), (result)) \
  X(method_GetSaveDialogFilter, DISPATCH_METHOD, 277, Result, (BSTR* result), (result)) \
  X(method_ShowPoint, DISPATCH_METHOD, 276, NoResult, (IUnknown* APoint, double AScale, IUnknown* AExtents), (APoint, AScale, AExtents)) \
  X(method_ShowInfo, DISPATCH_METHOD, 278, NoResult, (BSTR ACaption, long AWidth, long AHeight, long AFontSize), (ACaption, AWidth, AHeight, AFontSize)) \
  X(get_ProgressRect, DISPATCH_PROPERTYGET, 279, Result, (IRect** result), (result)) \
  X(method_ConvertCADToJPEG, DISPATCH_METHOD, 263, Result, (BSTR ASrc, BSTR ADest, long AMaxDimensions, VARIANT_BOOL* result), (result, ASrc, ADest, AMaxDimensions)) \
  X(method_CopyToRaster, DISPATCH_METHOD, 280, Result, (VARIANT_BOOL* result), (result)) \
  X(slot119_reserved, 0, 0, Reserved, (), ())  /* slot 119: no member; the slot keeps the later ones in place */ \
  X(get_RasterColorDepth, DISPATCH_PROPERTYGET, 282, Result, (long* result), (result)) \
  X(put_RasterColorDepth, DISPATCH_PROPERTYPUT, 282, NoResult, (long value), (value)) \
  X(method_ScaledRectPicture, DISPATCH_METHOD, 283, Result, (long X, long Y, double Scale, long DstWidth, long DstHeight, IPictureDisp** result), (result, X, Y, Scale, DstWidth, DstHeight)) \
  X(get_ScaleFactor, DISPATCH_PROPERTYGET, 284, Result, (double* result), (result)) \
  X(put_ScaleFactor, DISPATCH_PROPERTYPUT, 284, NoResult, (double value), (value)) \
  X(get_VisibleAction, DISPATCH_PROPERTYGET, 285, Result, (long Index, VARIANT_BOOL* result), (result, Index)) \
  X(put_VisibleAction, DISPATCH_PROPERTYPUT, 285, NoResult, (long Index, VARIANT_BOOL value), (Index, value)) \
  X(get_ImageParentClientRect, DISPATCH_PROPERTYGET, 286, Result, (IRect** result), (result)) \
  X(get_ImageBoundsRect, DISPATCH_PROPERTYGET, 287, Result, (IRect** result), (result)) \
  X(get_ImageAlign, DISPATCH_PROPERTYGET, 288, Result, (long* result), (result)) \
  X(put_ImageAlign, DISPATCH_PROPERTYPUT, 288, NoResult, (long value), (value)) \
  X(method_UsePictureRect, DISPATCH_METHOD, 289, Result, (VARIANT_BOOL* result), (result)) \
  X(method_MkFPoint, DISPATCH_METHOD, 290, Result, (double X, double Y, double Z, IPoint** result), (result, X, Y, Z)) \
  X(method_MkFRect, DISPATCH_METHOD, 291, Result, (double Left, double Top, double Z1, double Right, double Bottom, double Z2, IFRect** result), (result, Left, Top, Z1, Right, Bottom, Z2)) \
  X(get_Language, DISPATCH_PROPERTYGET, 292, Result, (BSTR* result), (result)) \
  X(put_Language, DISPATCH_PROPERTYPUT, 292, NoResult, (BSTR value), (value)) \
  X(get_hWnd, DISPATCH_PROPERTYGET, 201, Result, (OLE_HANDLE* result), (result)) \
  X(get_Languages, DISPATCH_PROPERTYGET, 294, Result, (long Index, BSTR* result), (result, Index)) \
  X(get_LanguagesCount, DISPATCH_PROPERTYGET, 295, Result, (long* result), (result)) \
  X(get_PrintViewArea, DISPATCH_PROPERTYGET, 296, Result, (VARIANT_BOOL* result), (result)) \
  X(put_PrintViewArea, DISPATCH_PROPERTYPUT, 296, NoResult, (VARIANT_BOOL value), (value)) \
  X(get_IsShowPrinterSetupDialog, DISPATCH_PROPERTYGET, 297, Result, (VARIANT_BOOL* result), (result)) \
  X(put_IsShowPrinterSetupDialog, DISPATCH_PROPERTYPUT, 297, NoResult, (VARIANT_BOOL value), (value)) \
  X(method_ShowPointEx, DISPATCH_METHOD, 298, Result, (double X, double Y, double Z, double AScale, IUnknown* AExtents, VARIANT_BOOL* result), (result, X, Y, Z, AScale, AExtents)) \
  X(get_ToolBox, DISPATCH_PROPERTYGET, 303, Result, (IToolBox** result), (result)) \
  X(get_LayoutToolBox, DISPATCH_PROPERTYGET, 304, Result, (IToolBox** result), (result)) \
  X(method_FindAutoCADSHXPaths, DISPATCH_METHOD, 307, Result, (BSTR* result), (result)) \
  X(method_CurrentLayoutIterate, DISPATCH_METHOD, 305, NoResult, (), ()) \
  X(get_Image, DISPATCH_PROPERTYGET, 226, Result, (IImage** result), (result)) \
  X(get_EnabledAction, DISPATCH_PROPERTYGET, 306, Result, (long Index, VARIANT_BOOL* result), (result, Index)) \
  X(put_EnabledAction, DISPATCH_PROPERTYPUT, 306, NoResult, (long Index, VARIANT_BOOL value), (Index, value)) \
  X(get_hDc, DISPATCH_PROPERTYGET, 308, Result, (OLE_HANDLE* result), (result)) \
  X(get_HScrollBarVisible, DISPATCH_PROPERTYGET, 299, Result, (VARIANT_BOOL* result), (result)) \
  X(put_HScrollBarVisible, DISPATCH_PROPERTYPUT, 299, NoResult, (VARIANT_BOOL value), (value)) \
  X(get_VScrollBarVisible, DISPATCH_PROPERTYGET, 300, Result, (VARIANT_BOOL* result), (result)) \
  X(put_VScrollBarVisible, DISPATCH_PROPERTYPUT, 300, NoResult, (VARIANT_BOOL value), (value)) \
  X(get_Font, DISPATCH_PROPERTYGET, 241, Result, (IFontDisp** result), (result)) \
  X(put_Font, DISPATCH_PROPERTYPUT, 241, NoResult, (IUnknown* value), (value)) \
  X(putref_Font, DISPATCH_PROPERTYPUTREF, 241, NoResult, (IUnknown* value), (value)) \
  X(get_Visible, DISPATCH_PROPERTYGET, 293, Result, (VARIANT_BOOL* result), (result)) \
  X(put_Visible, DISPATCH_PROPERTYPUT, 293, NoResult, (VARIANT_BOOL value), (value)) \
  X(get_CADImage, DISPATCH_PROPERTYGET, 309, Result, (IDispatch** result), (result)) \
  X(put_CADImage, DISPATCH_PROPERTYPUT, 309, NoResult, (IUnknown* value), (value)) \
  X(method_IsBadRect, DISPATCH_METHOD, 310, Result, (IUnknown* ARect, VARIANT_BOOL* result), (result, ARect)) \
  X(get_Picture, DISPATCH_PROPERTYGET, 272, Result, (IPictureDisp** result), (result)) \
  X(put_Picture, DISPATCH_PROPERTYPUT, 272, NoResult, (IUnknown* value), (value)) \
  X(get_PrintingTitle, DISPATCH_PROPERTYGET, 301, Result, (BSTR* result), (result)) \
  X(put_PrintingTitle, DISPATCH_PROPERTYPUT, 301, NoResult, (BSTR value), (value)) \
  X(method_SaveCopyToFile, DISPATCH_METHOD, 311, NoResult, (BSTR FileName), (FileName)) \
  X(method_Zoom, DISPATCH_METHOD, 312, Result, (IUnknown* Rect, VARIANT_BOOL* result), (result, Rect)) \
  X(get_DXFImage, DISPATCH_PROPERTYGET, 253, Result, (IImage** result), (result)) \
  X(put_DXFImage, DISPATCH_PROPERTYPUT, 253, NoResult, (IUnknown* value), (value)) \
  X(method_PictureRealign, DISPATCH_METHOD, 313, NoResult, (), ()) \
  X(get_Items, DISPATCH_PROPERTYGET, 314, Result, (long Index, IItems** result), (result, Index)) \
  X(get_Count, DISPATCH_PROPERTYGET, 315, Result, (long* result), (result)) \
  X(method_ActionUpdate, DISPATCH_METHOD, 316, Result, (VARIANT_BOOL* result), (result)) \
  X(method_ShowRect, DISPATCH_METHOD, 317, Result, (VARIANT ARect, VARIANT_BOOL* result), (result, ARect))
// clang-format on

#define ORVANE_LEGACY_DECLARE_SLOT(Name, Flags, Dispid, Shape, Params, Args) \
  virtual HRESULT STDMETHODCALLTYPE Name Params = 0;

// A slot number is 7 plus the zero-based row: get_AutoScroll is row 0 and slot 7, which lies 56
// bytes into the table with 8-byte pointers and 28 with 4-byte ones. Inserting, deleting or
// reordering a row shifts the later slots, and a host already compiled against them would call a
// different method with the wrong parameters. Rows do not follow DISPID order (220 comes after
// 224), so sorting them would do the same harm. Do not add a virtual destructor either, since it
// takes table space; lifetime runs through AddRef and Release.
struct IOrvane : IDispatch {
  // Only Name and Params are used here; the adapters use the other columns. Params keeps the
  // result last, as COM callers pass it, while Args puts it first so that the adapter template can
  // deduce the remaining types as a pack. ScaleImage(Abs, Coef, X, Y, result) is thus forwarded as
  // (result, Abs, Coef, X, Y). For an indexed put such as put_Printer(Index, value), value must
  // stay last: it then lands in element 0, where the DISPID_PROPERTYPUT name applies, and Index in
  // element 1. Parameter types matter too, as they choose the packing overload.
  ORVANE_LEGACY_SLOTS(ORVANE_LEGACY_DECLARE_SLOT)
};

#undef ORVANE_LEGACY_DECLARE_SLOT

// Hands out the control's primary interface pointer without adding a reference.
struct IAutoObjAccess : IUnknown {
  // This departs from the usual COM rule that a returned interface pointer carries a reference.
  // The caller must not release it, and must call AddRef before keeping it beyond the time the
  // control is known to be alive. Receiving it straight into a smart pointer such as ComPtr would
  // release once too often when that pointer goes out of scope. The out parameter is a bare
  // void**, with no IID to state or check the type, so both sides have to agree on which interface
  // it is; use QueryInterface on the result to reach another one.
  virtual HRESULT STDMETHODCALLTYPE GetAutomationObject(void** out) = 0;
};

}  // namespace orvane::control::legacy
