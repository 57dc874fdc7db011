// The control's persistence: the four settings of a property bag, and the state stream of streams
// and storages (the control's own "ORN" record, or a legacy "TPF0" component stream once one was
// loaded). Loading only changes members: nothing repaints and no drawing is loaded.

#include "control/orvane_control.h"

#include <oleauto.h>

#include "control/com_ids.h"
#include "control/module.h"
#include "control/state_record.h"
#include "control/trace.h"
#include "control/variant_coercion.h"

namespace orvane::control {
namespace {

// Save creates its stream under this name and Load tries it first, so renaming it would cut the
// control off from storages already saved.
constexpr wchar_t kStorageStream[] = L"OrvaneTq";
// Only Load uses this name. After a save into such a storage, the stream under the newer name is
// the one found first.
constexpr wchar_t kOlderStorageStream[] = L"CONTROLSAVESTREAM";

// The signature, assembled from as many reads as the stream needs.
HRESULT ReadSignature(IStream* stream, uint8_t (&signature)[4]) {
  ULONG have = 0;
  while (have < 4) {
    ULONG got = 0;
    // If a first read yields 3 bytes, the next asks for 1 byte at signature + 3.
    const HRESULT hr = stream->Read(signature + have, 4 - have, &got);
    if (FAILED(hr)) return hr;
    // A successful read of no bytes means the stream has ended; without this test the loop would
    // never finish.
    if (got == 0 || got > 4 - have) return E_FAIL;
    have += got;
  }
  return S_OK;
}

// `size` bytes, accumulated over short reads; any failure or a stream that ends first is E_FAIL.
bool ReadExactly(IStream* stream, uint8_t* buffer, ULONG size) {
  // A size of 0 succeeds without touching the stream.
  ULONG have = 0;
  while (have < size) {
    ULONG got = 0;
    if (FAILED(stream->Read(buffer + have, size - have, &got)) || got == 0 || got > size - have) return false;
    have += got;
  }
  return true;
}

// The first byte is the lowest: 01 02 03 04 gives 0x04030201. Each byte is widened before its
// shift, as a plain uint8_t would become a signed int and 24 places could reach its sign bit.
uint32_t SignatureValue(const uint8_t (&signature)[4]) {
  return uint32_t{signature[0]} | uint32_t{signature[1]} << 8 | uint32_t{signature[2]} << 16 |
         uint32_t{signature[3]} << 24;
}

// Frees whatever a property bag puts into the variant, such as a string, on every way out. Copying
// is barred because two owners would clear the same content.
class ScopedVariant {
 public:
  ScopedVariant() { VariantInit(&value_); }
  ~ScopedVariant() { VariantClear(&value_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  VARIANT* get() { return &value_; }

 private:
  VARIANT value_;
};

}  // namespace

// IPersist and the shared InitNew and IsDirty: the control keeps no dirty flag.

HRESULT STDMETHODCALLTYPE OrvaneControl::GetClassID(CLSID* clsid) {
  return GetUserClassID(clsid);
}

HRESULT STDMETHODCALLTYPE OrvaneControl::IsDirty() {
  return S_FALSE;
}

// Settings stay as they are; nothing is reset to defaults here.
HRESULT STDMETHODCALLTYPE OrvaneControl::InitNew() {
  TraceScope scope(ControlModuleHandle(), this, L"InitNew.StreamOrBag", nullptr);
  return scope.End(S_OK);
}

// IPersistPropertyBag

HRESULT STDMETHODCALLTYPE OrvaneControl::Load(IPropertyBag* bag, IErrorLog*) {
  TraceScope scope(ControlModuleHandle(), this, L"Load.PropertyBag", nullptr, L"bag=%u", bag ? 1u : 0u);
  if (bag == nullptr) return scope.End(E_POINTER);
  // A property the bag does not return keeps its setting; one that does not convert takes the
  // fallback (the colour keeps its value).
  const auto read = [&](const wchar_t* name, auto store) {
    // Each property gets a fresh, empty variant, so no value or type carries over from the one
    // before.
    ScopedVariant value;
    if (SUCCEEDED(bag->Read(name, value.get(), nullptr))) store(*value.get());
  };
  // The colour passes through a signed integer bit for bit: system colour 0x80000005 travels as
  // -2147483643 and comes back unchanged.
  read(L"BackGroundColor", [&](const VARIANT& v) {
    settings_.background_color =
        static_cast<OLE_COLOR>(VariantToInt32(v, static_cast<int32_t>(settings_.background_color)));
  });
  read(L"Enabled", [&](const VARIANT& v) { settings_.enabled = VariantToBool(v, true); });
  // The clamp comes after the conversion, so it covers both the bag's number and the fallback of
  // 5.
  read(L"ProgressDelaySeconds", [&](const VARIANT& v) {
    load_.progress_delay_seconds = ClampProgressDelaySeconds(VariantToInt32(v, 5));
  });
  read(L"AlwaysUseParserProcess",
       [&](const VARIANT& v) { load_.always_use_parser_process = VariantToBool(v, false); });
  return scope.End(S_OK);
}

// Writes all four properties whatever the flags say, and stops at the first failure, leaving the
// earlier ones in the bag. The bag carries Enabled but not the extent; the state record does the
// opposite.
HRESULT STDMETHODCALLTYPE OrvaneControl::Save(IPropertyBag* bag, BOOL, BOOL) {
  if (bag == nullptr) return E_POINTER;
  // One variant serves all four writes and needs no clearing, since VT_I4 and VT_BOOL own no
  // memory.
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = static_cast<LONG>(settings_.background_color);
  HRESULT hr = bag->Write(L"BackGroundColor", &value);
  if (FAILED(hr)) return hr;
  value.vt = VT_BOOL;
  // VARIANT_TRUE is -1, so a C++ bool must not be stored directly.
  value.boolVal = settings_.enabled ? VARIANT_TRUE : VARIANT_FALSE;
  hr = bag->Write(L"Enabled", &value);
  if (FAILED(hr)) return hr;
  value.vt = VT_I4;
  value.lVal = load_.progress_delay_seconds;
  hr = bag->Write(L"ProgressDelaySeconds", &value);
  if (FAILED(hr)) return hr;
  value.vt = VT_BOOL;
  value.boolVal = load_.always_use_parser_process ? VARIANT_TRUE : VARIANT_FALSE;
  return bag->Write(L"AlwaysUseParserProcess", &value);
}

// IPersistStreamInit

HRESULT STDMETHODCALLTYPE OrvaneControl::Load(LPSTREAM stream) {
  TraceScope scope(ControlModuleHandle(), this, L"Load.Stream", nullptr, L"stream=%u", stream ? 1u : 0u);
  return scope.End(LoadStateStream(stream));
}

HRESULT STDMETHODCALLTYPE OrvaneControl::Save(LPSTREAM stream, BOOL) {
  return SaveStateStream(stream);
}

HRESULT STDMETHODCALLTYPE OrvaneControl::GetSizeMax(ULARGE_INTEGER* size) {
  if (size == nullptr) return E_POINTER;
  if (!hasLegacyState) {
    size->QuadPart = kStateRecordSize;
    return S_OK;
  }
  // A legacy stream's size is known only by writing it.
  Microsoft::WRL::ComPtr<IStream> memory;
  // TRUE ties the memory block to the stream, so it is freed with the last reference on every
  // return.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, memory.GetAddressOf());
  if (FAILED(hr)) return hr;
  hr = SaveLegacyState(memory.Get());
  if (FAILED(hr)) return hr;
  STATSTG stat{};
  // STATFLAG_NONAME leaves out the name, which the caller would otherwise have to free.
  hr = memory->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  *size = stat.cbSize;
  return S_OK;
}

// Reading the signature moves the stream past it, so the four bytes are handed on to the chosen
// reader and the stream never has to seek back.
HRESULT OrvaneControl::LoadStateStream(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  uint8_t signature[4];
  const HRESULT hr = ReadSignature(stream, signature);
  if (FAILED(hr)) return hr;
  if (ClassifyStateSignature(signature) == StateStreamKind::Tpf0) {
    return LoadLegacyState(stream, SignatureValue(signature));
  }
  return ReadStateRecord(stream, signature);
}

// Expects the stream to stand just after the signature.
HRESULT OrvaneControl::ReadStateRecord(IStream* stream, const uint8_t (&signature)[4]) {
  const StateStreamKind kind = ClassifyStateSignature(signature);
  const size_t body_size = StateRecordBodySize(kind);
  if (body_size == 0) return E_FAIL;  // no signature the control knows
  // Holds the full record without its signature: 24 - 4 = 20 bytes. A kind with a longer body
  // needs a larger buffer.
  uint8_t body[20];
  if (!ReadExactly(stream, body, static_cast<ULONG>(body_size))) return E_FAIL;  // nothing changes
  const StateRecord record = DecodeStateRecordBody(kind, body);
  // Members are assigned only once the whole body has been read. The enabled setting is not in the
  // record and keeps its value.
  settings_.background_color = record.background_color;
  extent_ = SIZEL{record.extent_width, record.extent_height};
  load_.progress_delay_seconds = record.progress_delay_seconds;
  load_.always_use_parser_process = record.always_use_parser_process;
  return S_OK;
}

HRESULT OrvaneControl::SaveStateStream(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  if (hasLegacyState) return SaveLegacyState(stream);
  return WriteStateRecord(stream);
}

HRESULT OrvaneControl::WriteStateRecord(IStream* stream) {
  StateRecord record;
  record.background_color = settings_.background_color;
  record.extent_width = extent_.cx;
  record.extent_height = extent_.cy;
  record.progress_delay_seconds = load_.progress_delay_seconds;
  record.always_use_parser_process = load_.always_use_parser_process;
  const auto bytes = EncodeStateRecord(record);
  // Signature, colour, extent, delay, flag.
  constexpr ULONG kPieces[] = {4, 4, 8, 4, 4};
  // The offsets run 0, 4, 8, 16, 20 and end at 24. The pieces must add up to the encoded record's
  // size.
  ULONG offset = 0;
  for (ULONG piece : kPieces) {
    ULONG written = 0;
    // A short write counts as a failure even when the stream reports success; pieces already
    // written stay in the stream.
    if (FAILED(stream->Write(bytes.data() + offset, piece, &written)) || written != piece)
      return STG_E_WRITEFAULT;
    offset += piece;
  }
  return S_OK;
}

// IPersistStorage

HRESULT STDMETHODCALLTYPE OrvaneControl::InitNew(IStorage* storage) {
  TraceScope scope(ControlModuleHandle(), this, L"InitNew.Storage", nullptr, L"storage=%u",
                   storage ? 1u : 0u);
  if (storage == nullptr) return scope.End(E_POINTER);
  // The held storage is what a later Save with a null storage writes to.
  HoldStorage(storage);
  return scope.End(S_OK);
}

HRESULT STDMETHODCALLTYPE OrvaneControl::Load(IStorage* storage) {
  TraceScope scope(ControlModuleHandle(), this, L"Load.Storage", nullptr, L"storage=%u", storage ? 1u : 0u);
  if (storage == nullptr) return scope.End(E_POINTER);
  Microsoft::WRL::ComPtr<IStream> stream;
  HRESULT hr = storage->OpenStream(kStorageStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                   stream.GetAddressOf());
  // Any failure leads to the second name, not just a missing stream; if that fails too, its error
  // is the one returned.
  if (FAILED(hr)) {
    // Older containers kept the state under another name.
    hr = storage->OpenStream(kOlderStorageStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                             stream.ReleaseAndGetAddressOf());
  }
  TracePoint(ControlModuleHandle(), this, L"Storage.OpenStream", hr);
  if (FAILED(hr)) return scope.End(hr);
  uint8_t signature[4];
  hr = ReadSignature(stream.Get(), signature);
  if (SUCCEEDED(hr)) {
    hr = ClassifyStateSignature(signature) == StateStreamKind::Tpf0
             ? LoadLegacyState(stream.Get(), SignatureValue(signature))
             : ReadStateRecord(stream.Get(), signature);
  }
  stream.Reset();
  // After a failed load, the storage held before stays in place.
  if (SUCCEEDED(hr)) HoldStorage(storage);
  return scope.End(hr);
}

HRESULT STDMETHODCALLTYPE OrvaneControl::Save(IStorage* storage, BOOL) {
  // A null storage means the held one; with none held, as after HandsOffStorage, the save is
  // refused.
  IStorage* target = storage != nullptr ? storage : heldStorage;
  if (target == nullptr) return E_POINTER;
  Microsoft::WRL::ComPtr<IStream> stream;
  // STGM_CREATE replaces an existing stream, so a shorter state leaves no old bytes behind it.
  HRESULT hr = target->CreateStream(kStorageStream, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                    stream.GetAddressOf());
  if (FAILED(hr)) return hr;
  return hasLegacyState ? SaveLegacyState(stream.Get()) : WriteStateRecord(stream.Get());
}

// Save itself does not hold a storage passed to it; the switch happens here. Null keeps the
// current one.
HRESULT STDMETHODCALLTYPE OrvaneControl::SaveCompleted(IStorage* storage) {
  if (storage != nullptr) HoldStorage(storage);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::HandsOffStorage() {
  if (heldStorage != nullptr) {
    IStorage* storage = heldStorage;
    // Cleared before the release, so a call that comes back in meanwhile finds no storage and
    // cannot release it twice.
    heldStorage = nullptr;
    storage->Release();
  }
  return S_OK;
}

}  // namespace orvane::control
