// Legacy component streams as the control's persisted state: a loaded stream sets the properties it
// recognises (the colours, the extent and the font directly, the rest through the control's own
// automation interface) and is kept whole; every later save writes that tree back with the current
// values, so properties the control does not understand survive byte for byte. Both are held to
// the limits of a legacy state (legacy_values.h): the stream limits bind what the control keeps of
// a stream, and its own properties, which a save writes anew and appends where the tree lacks them,
// have their room on top; so a state that loads saves, and what a save writes loads again.

#include "control/orvane_control.h"

#include <oleauto.h>
#include <olectl.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "control/component_stream.h"
#include "control/legacy_values.h"
#include "control/variant_coercion.h"

namespace orvane::control {
namespace {

constexpr DISPID kFileNameId = 242;
constexpr DISPID kLoadFileId = 225;

constexpr std::string_view kPrintScaleNames[] = {"poNone", "poProportional", "poPrintToFit"};
constexpr std::string_view kBorderStyleNames[] = {"afbNone", "afbSingle", "afbSunken", "afbRaised"};

// What the read callback takes from: the four signature bytes the caller has read already, then
// the stream. The last stream read's result tells a failing stream from a malformed one.
struct LegacyStreamSource {
  IStream* stream;
  uint8_t signature[4];
  uint32_t signature_delivered = 0;
  HRESULT last_read = S_OK;
};

bool LegacyStreamReadCallback(void* user, uint8_t* buffer, uint32_t wanted, uint32_t* delivered) {
  auto* source = static_cast<LegacyStreamSource*>(user);
  if (source->signature_delivered < 4) {
    const uint32_t n = std::min(4 - source->signature_delivered, wanted);
    std::memcpy(buffer, source->signature + source->signature_delivered, n);
    source->signature_delivered += n;
    *delivered = n;
    return true;
  }
  ULONG got = 0;
  source->last_read = source->stream->Read(buffer, wanted, &got);
  *delivered = got;
  return SUCCEEDED(source->last_read);
}

// Narrow texts of the stream: UTF-8 for tag 20, the system's ANSI code page otherwise.
std::wstring NarrowToWide(const std::string& text, uint8_t tag) {
  if (text.empty()) return {};
  const UINT code_page = tag == 20 ? CP_UTF8 : CP_ACP;
  const int size = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::wstring WideOf(const std::u16string& text) {
  return std::wstring(text.begin(), text.end());
}

std::optional<long> IdentifierPosition(std::string_view name, const std::string& identifier) {
  const auto find = [&](const auto& names) -> std::optional<long> {
    for (size_t i = 0; i < std::size(names); ++i) {
      if (names[i] == identifier) return static_cast<long>(i);
    }
    return std::nullopt;
  };
  if (name == "PrintScale") return find(kPrintScaleNames);
  if (name == "AxBorderStyle") return find(kBorderStyleNames);
  return std::nullopt;
}

// A VT_BSTR copy; false when it cannot be allocated.
bool SetBstr(VARIANT& value, const std::wstring& text) {
  BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (copy == nullptr) return false;
  value.vt = VT_BSTR;
  value.bstrVal = copy;
  return true;
}

// The encoded form of a property get's result; none for types the stream does not take.
std::optional<EncodedValue> EncodeByVariantType(const VARIANT& value) {
  switch (value.vt) {
    case VT_I4:
    case VT_UI4:
      return EncodeIntegerValue(static_cast<int32_t>(value.ulVal));
    case VT_R8:
      return EncodeExtendedValue(value.dblVal);
    case VT_BSTR: {
      const UINT length = SysStringLen(value.bstrVal);
      return EncodeWideStringValue(
          std::u16string_view(reinterpret_cast<const char16_t*>(value.bstrVal), length));
    }
    case VT_BOOL:
      return EncodeBooleanValue(value.boolVal != VARIANT_FALSE);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<DISPID> OrvaneControl::ResolveLegacyProperty(std::string_view name) {
  // Names are narrow bytes; each is widened unit for unit, as the stream gives no code page for them.
  std::wstring wide_name(name.size(), L'\0');
  for (size_t i = 0; i < name.size(); ++i) wide_name[i] = static_cast<unsigned char>(name[i]);
  LPOLESTR names[] = {wide_name.data()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return std::nullopt;
  if (id == kFileNameId || id == kLoadFileId) return std::nullopt;
  return id;
}

HRESULT OrvaneControl::LoadLegacyState(IStream* stream, uint32_t signature) {
  LegacyStreamSource source{stream,
                            {static_cast<uint8_t>(signature), static_cast<uint8_t>(signature >> 8),
                             static_cast<uint8_t>(signature >> 16), static_cast<uint8_t>(signature >> 24)}};
  StreamComponent component;
  uint32_t consumed = 0;
  ComponentStreamError error;
  uint32_t elements = 0;
  if (!ReadComponentStream(&LegacyStreamReadCallback, &source, component, consumed, error,
                           LegacyStateLimits(kComponentStreamLimits), &elements)) {
    if (FAILED(source.last_read)) return source.last_read;
    if (error.message == "Unable to allocate TPF0 component state") return E_OUTOFMEMORY;
    return STG_E_INVALIDHEADER;
  }
  // Beyond the stream limits, a stream may take only the room of the control's own properties.
  if (!LegacyStateFits(component, consumed, elements, kComponentStreamLimits)) return STG_E_INVALIDHEADER;

  // Every property named "Color" takes the colour of the first property whose name matches "Color"
  // without regard to case. It is looked up once, not once per such property: a stream may hold tens
  // of thousands of them.
  uint32_t root_color = 0;
  const StreamProperty* color_property = FindStreamProperty(component, "Color");
  const bool has_root_color =
      color_property != nullptr && ParseLegacyColor(color_property->value, root_color);
  for (const StreamProperty& property : component.properties) {
    DecodedValue decoded;
    if (!DecodePropertyValue(property.value, decoded)) continue;
    const std::string& name = property.name;
    if (name == "FileName" || name.starts_with("On")) continue;  // persisted data never opens a file
    uint32_t color = 0;
    if (name == "Color") {
      if (has_root_color) {
        settings_.background_color = root_color;
        continue;
      }
    } else if (EqualIgnoringAsciiCase(name, "BackGroundColor") || name == "DefaultColor") {
      if (ParseLegacyColor(property.value, color)) {
        (name == "DefaultColor" ? settings_.default_color : settings_.background_color) = color;
        continue;
      }
    }
    if (name == "Width" || name == "Height") {
      // Pixels at 96 dots per inch; a value that is no integer, or too large, counts as 0.
      std::optional<int32_t> himetric;
      if (decoded.kind == DecodedValueKind::Integer) himetric = PixelsToHimetric(decoded.integer);
      (name == "Width" ? extent_.cx : extent_.cy) = himetric.value_or(0);
      continue;
    }

    VARIANT value;
    VariantInit(&value);
    switch (decoded.kind) {
      case DecodedValueKind::Boolean:
        value.vt = VT_BOOL;
        value.boolVal = decoded.boolean ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case DecodedValueKind::Integer:
        value.vt = VT_I4;
        value.lVal = static_cast<int32_t>(static_cast<uint32_t>(decoded.integer));
        break;
      case DecodedValueKind::Float:
        value.vt = VT_R8;
        value.dblVal = decoded.number;
        break;
      case DecodedValueKind::String:
        if (!SetBstr(value, NarrowToWide(decoded.text, property.value[0]))) return E_OUTOFMEMORY;
        break;
      case DecodedValueKind::WideString:
        if (!SetBstr(value, WideOf(decoded.wide_text))) return E_OUTOFMEMORY;
        break;
      case DecodedValueKind::Identifier:
        if (std::optional<long> position = IdentifierPosition(name, decoded.text)) {
          value.vt = VT_I4;
          value.lVal = *position;
        }
        break;
      default:
        break;
    }
    if (value.vt == VT_EMPTY) continue;
    if (const std::optional<DISPID> id = ResolveLegacyProperty(name)) {
      DISPID named = DISPID_PROPERTYPUT;
      DISPPARAMS params{&value, &named, 1, 1};
      Invoke(*id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    }
    VariantClear(&value);
  }

  if (const StreamProperty* font_name = FindStreamProperty(component, "Font.Name")) {
    std::wstring face;
    std::u16string wide;
    std::string narrow;
    if (DecodeWideStringValue(font_name->value, wide)) {
      face = WideOf(wide);
    } else if (DecodeNarrowStringValue(font_name->value, narrow)) {
      face = NarrowToWide(narrow, font_name->value[0]);
    }
    int64_t size = 90000;  // 12 pixels
    if (const StreamProperty* height = FindStreamProperty(component, "Font.Height")) {
      int64_t pixels = 0;
      if (DecodeIntegerValue(height->value, pixels)) size = FontHeightToSize(pixels).value_or(size);
    }
    if (!face.empty()) {
      FONTDESC description{};
      description.cbSizeofstruct = sizeof description;
      description.lpstrName = face.data();
      description.cySize.int64 = size;
      description.sWeight = FW_NORMAL;
      description.sCharset = DEFAULT_CHARSET;
      std::vector<std::string> styles;
      if (const StreamProperty* style = FindStreamProperty(component, "Font.Style");
          style != nullptr && DecodeSetValue(style->value, styles)) {
        for (const std::string& s : styles) {
          if (s == "fsBold") description.sWeight = FW_BOLD;
          if (s == "fsItalic") description.fItalic = TRUE;
          if (s == "fsUnderline") description.fUnderline = TRUE;
          if (s == "fsStrikeOut") description.fStrikethrough = TRUE;
        }
      }
      IFontDisp* font = nullptr;
      if (SUCCEEDED(OleCreateFontIndirect(&description, IID_IFontDisp, reinterpret_cast<void**>(&font))) &&
          font != nullptr) {
        if (legacy_font_ != nullptr) legacy_font_->Release();
        legacy_font_ = font;
      }
    }
  }

  legacyComponent = std::move(component);
  hasLegacyState = true;
  return S_OK;
}

HRESULT OrvaneControl::SaveLegacyState(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  StreamComponent working = legacyComponent;  // a save never changes the kept tree

  // The properties read through the automation interface come first; the extent and the font follow.
  for (const LegacyOwnProperty& property : kLegacyOwnProperties) {
    if (!property.dispid) continue;
    VARIANT value;
    VariantInit(&value);
    DISPPARAMS none{};
    const HRESULT hr = Invoke(*property.dispid, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none,
                              &value, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    if (*property.dispid == 207) {
      // A PrintScale outside the three names keeps the loaded stream's value (none when it had
      // none); the rest of the state is still saved.
      const int32_t scale = VariantToInt32(value, 0);
      if (scale >= 0 && scale <= 2)
        SetStreamProperty(working, property.name, EncodeIdentifierValue(kPrintScaleNames[scale]));
    } else if (std::optional<EncodedValue> encoded = EncodeByVariantType(value)) {
      SetStreamProperty(working, property.name, std::move(*encoded));
    }
    VariantClear(&value);
  }
  SetStreamProperty(working, "Width", EncodeIntegerValue(HimetricToPixels(extent_.cx)));
  SetStreamProperty(working, "Height", EncodeIntegerValue(HimetricToPixels(extent_.cy)));

  Microsoft::WRL::ComPtr<IFont> font;
  if (legacy_font_ != nullptr &&
      SUCCEEDED(legacy_font_->QueryInterface(IID_IFont, reinterpret_cast<void**>(font.GetAddressOf())))) {
    BSTR name = nullptr;
    CY size{};
    SHORT charset = DEFAULT_CHARSET;
    BOOL bold = FALSE, italic = FALSE, underline = FALSE, strikethrough = FALSE;
    font->get_Name(&name);
    font->get_Size(&size);
    font->get_Charset(&charset);
    font->get_Bold(&bold);
    font->get_Italic(&italic);
    font->get_Underline(&underline);
    font->get_Strikethrough(&strikethrough);
    if (name != nullptr && SysStringLen(name) > 0) {
      SetStreamProperty(working, "Font.Name",
                        EncodeWideStringValue(std::u16string_view(reinterpret_cast<const char16_t*>(name),
                                                                  SysStringLen(name))));
    }
    SysFreeString(name);
    SetStreamProperty(working, "Font.Height", EncodeIntegerValue(FontSizeToHeight(size.int64)));
    SetStreamProperty(working, "Font.Charset", EncodeIntegerValue(charset));
    EncodedValue style = {11};
    for (auto [on, text] : {std::pair{bold, "fsBold"}, std::pair{italic, "fsItalic"},
                            std::pair{underline, "fsUnderline"}, std::pair{strikethrough, "fsStrikeOut"}}) {
      if (!on) continue;
      style.push_back(static_cast<uint8_t>(std::strlen(text)));
      style.insert(style.end(), text, text + std::strlen(text));
    }
    style.push_back(0);
    SetStreamProperty(working, "Font.Style", std::move(style));
  }

  std::vector<uint8_t> bytes;
  ComponentStreamError error;
  if (!WriteComponentStream(working, bytes, error, LegacyStateLimits(kComponentStreamLimits)))
    return STG_E_INVALIDHEADER;
  ULONG written = 0;
  const HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(hr)) return hr;
  return written < bytes.size() ? STG_E_WRITEFAULT : S_OK;
}

}  // namespace orvane::control
