// Writes the compound-file fixtures of korvidan/tests/compound_file/fixtures with the Windows storage
// API, so that the reader is tested on files that the system's own writer made. Run once under Wine
// and commit the output:
//
//   x86_64-w64-mingw32-g++-posix -std=gnu++2b -O1 -static -municode tools/make_compound_fixtures.cpp \
//       -o /tmp/make_compound_fixtures.exe -lole32 -luuid
//   WINEPREFIX=/tmp/cfb-prefix /usr/lib/wine/wine64 /tmp/make_compound_fixtures.exe \
//       'Z:\path\to\korvidan\tests\compound_file\fixtures'
#include <objbase.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bool check(HRESULT hr, const char* what) {
  if (FAILED(hr)) std::fprintf(stderr, "%s failed: 0x%08lX\n", what, static_cast<unsigned long>(hr));
  return SUCCEEDED(hr);
}

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return bytes;
}

bool write_stream(IStorage* parent, const wchar_t* name, const std::vector<uint8_t>& bytes) {
  IStream* stream = nullptr;
  if (!check(parent->CreateStream(name, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream),
             "CreateStream")) {
    return false;
  }
  ULONG written = 0;
  const bool ok = bytes.empty() ||
                  check(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), "Write");
  stream->Release();
  return ok;
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// A 2 x 2 bottom-up DIB of 32 bits per pixel: information header, then the rows.
std::vector<uint8_t> small_dib() {
  std::vector<uint8_t> dib;
  put_u32(dib, 40);  // header size
  put_u32(dib, 2);   // width
  put_u32(dib, 2);   // height: bottom-up
  put_u16(dib, 1);   // planes
  put_u16(dib, 32);  // bits per pixel
  put_u32(dib, 0);   // BI_RGB
  put_u32(dib, 16);  // image size
  put_u32(dib, 2835);
  put_u32(dib, 2835);
  put_u32(dib, 0);
  put_u32(dib, 0);
  // Bottom row blue, white; top row red, green (B, G, R, reserved per pixel).
  const uint8_t rows[16] = {255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0};
  dib.insert(dib.end(), rows, rows + 16);
  return dib;
}

// An OLE presentation stream of clipboard format CF_DIB holding `dib`.
std::vector<uint8_t> dib_presentation(const std::vector<uint8_t>& dib) {
  std::vector<uint8_t> s;
  put_u32(s, 0xFFFFFFFF);  // a clipboard format number follows
  put_u32(s, 8);           // CF_DIB
  put_u32(s, 4);           // no target device
  put_u32(s, 1);           // aspect: content
  put_u32(s, 0xFFFFFFFF);  // lindex
  put_u32(s, 2);           // advise flags
  put_u32(s, 0);           // reserved
  put_u32(s, 2);           // width
  put_u32(s, 2);           // height
  put_u32(s, static_cast<uint32_t>(dib.size()));
  s.insert(s.end(), dib.begin(), dib.end());
  return s;
}

IStorage* create(const std::wstring& path, unsigned short sector_size) {
  STGOPTIONS options{};
  options.usVersion = 1;
  options.ulSectorSize = sector_size;
  IStorage* storage = nullptr;
  const HRESULT hr = StgCreateStorageEx(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                        STGFMT_DOCFILE, 0, sector_size == 512 ? nullptr : &options, nullptr,
                                        IID_IStorage, reinterpret_cast<void**>(&storage));
  return check(hr, "StgCreateStorageEx") ? storage : nullptr;
}

bool finish(IStorage* storage) {
  const bool ok = check(storage->Commit(STGC_DEFAULT), "Commit");
  storage->Release();
  return ok;
}

// A root with nothing in it.
bool make_empty(const std::wstring& dir) {
  IStorage* root = create(dir + L"\\empty_root.cfb", 512);
  return root != nullptr && finish(root);
}

// Streams in the mini stream and in regular sectors, a sub-storage with streams of its own and a
// class id.
bool make_tree(const std::wstring& dir, const wchar_t* file, unsigned short sector_size) {
  IStorage* root = create(dir + L"\\" + file, sector_size);
  if (root == nullptr) return false;
  static const CLSID kClass = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  bool ok = check(root->SetClass(kClass), "SetClass") && write_stream(root, L"CONTENTS", pattern(100, 1)) &&
            write_stream(root, L"Big", pattern(5000, 2)) && write_stream(root, L"Empty", {});
  IStorage* sub = nullptr;
  ok = ok && check(root->CreateStorage(L"Sub", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &sub),
                   "CreateStorage");
  if (sub != nullptr) {
    ok = ok && write_stream(sub, L"Inner", pattern(64, 3)) &&
         write_stream(sub, L"\x0001Ole10Native", pattern(4096, 4)) &&
         check(sub->Commit(STGC_DEFAULT), "Commit sub");
    sub->Release();
  }
  return finish(root) && ok;
}

// The shape of an embedded object that carries its picture as a cached DIB presentation.
bool make_presentation(const std::wstring& dir) {
  IStorage* root = create(dir + L"\\dib_presentation.cfb", 512);
  if (root == nullptr) return false;
  const bool ok = write_stream(root, L"\x0002OlePres000", dib_presentation(small_dib())) &&
                  write_stream(root, L"\x0001Ole10Native", pattern(300, 5));
  return finish(root) && ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_compound_fixtures <output folder>\n");
    return 2;
  }
  const std::wstring dir = argv[1];
  if (!check(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), "CoInitializeEx")) return 1;
  const bool ok = make_empty(dir) && make_tree(dir, L"tree_512.cfb", 512) &&
                  make_tree(dir, L"tree_4096.cfb", 4096) && make_presentation(dir);
  CoUninitialize();
  return ok ? 0 : 1;
}
