// Writes korvidan/tests/compound_file/fixtures/property_sets.cfb with the system's property storage,
// so that the property-set reader is tested on streams the system's own writer made: the summary
// information of an ANSI set (code page 1252), and two sets of named properties, one ANSI and one
// Unicode (code page 1200), each with a dictionary. Run once under Wine and commit the output:
//
//   x86_64-w64-mingw32-g++-posix -std=gnu++2b -O1 -static -municode tools/make_property_set_fixtures.cpp \
//       -o /tmp/make_property_set_fixtures.exe -lole32 -loleaut32 -luuid
//   WINEPREFIX=/tmp/cfb-prefix /usr/lib/wine/wine64 /tmp/make_property_set_fixtures.exe \
//       'Z:\path\to\korvidan\tests\compound_file\fixtures\property_sets.cfb'
#include <objbase.h>
#include <propidl.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool check(HRESULT hr, const char* what) {
  if (FAILED(hr)) std::fprintf(stderr, "%s failed: 0x%08lX\n", what, static_cast<unsigned long>(hr));
  return SUCCEEDED(hr);
}

// {0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0} and its Unicode twin: format ids of our own.
const FMTID kAnsiNamed = {0x0F1E2D3C, 0x4B5A, 0x6978, {0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0}};
const FMTID kUnicodeNamed = {0x0F1E2D3C, 0x4B5A, 0x6978, {0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF1}};

PROPVARIANT lpstr(const char* text) {
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_LPSTR;
  v.pszVal = const_cast<char*>(text);
  return v;
}

PROPVARIANT i4(LONG value) {
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

bool write_summary(IPropertySetStorage* sets) {
  IPropertyStorage* props = nullptr;
  if (!check(sets->Create(FMTID_SummaryInformation, nullptr, PROPSETFLAG_ANSI,
                          STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &props),
             "Create summary")) {
    return false;
  }
  PROPSPEC specs[4];
  PROPVARIANT values[4];
  const PROPID ids[4] = {PIDSI_TITLE, PIDSI_AUTHOR, PIDSI_PAGECOUNT, PIDSI_LASTSAVE_DTM};
  for (int i = 0; i < 4; ++i) {
    specs[i].ulKind = PRSPEC_PROPID;
    specs[i].propid = ids[i];
  }
  values[0] = lpstr("Site plan \xE9");  // e acute in code page 1252
  values[1] = lpstr("J. Example");
  values[2] = i4(42);
  PropVariantInit(&values[3]);
  values[3].vt = VT_FILETIME;
  values[3].filetime.dwLowDateTime = 0x89ABCDEF;
  values[3].filetime.dwHighDateTime = 0x01D90123;
  const bool ok = check(props->WriteMultiple(4, specs, values, PID_FIRST_USABLE), "WriteMultiple summary") &&
                  check(props->Commit(STGC_DEFAULT), "Commit summary");
  props->Release();
  return ok;
}

// Two named properties: the names go to the set's dictionary.
bool write_named(IPropertySetStorage* sets, const FMTID& fmtid, DWORD flags) {
  IPropertyStorage* props = nullptr;
  if (!check(sets->Create(fmtid, nullptr, flags, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &props),
             "Create named")) {
    return false;
  }
  PROPSPEC specs[2];
  specs[0].ulKind = PRSPEC_LPWSTR;
  specs[0].lpwstr = const_cast<LPOLESTR>(L"Checked by");
  specs[1].ulKind = PRSPEC_LPWSTR;
  specs[1].lpwstr = const_cast<LPOLESTR>(L"Refs");
  PROPVARIANT values[2] = {lpstr("Reviewer"), i4(7)};
  const bool ok = check(props->WriteMultiple(2, specs, values, PID_FIRST_USABLE), "WriteMultiple named") &&
                  check(props->Commit(STGC_DEFAULT), "Commit named");
  props->Release();
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_property_set_fixtures <output file>\n");
    return 2;
  }
  if (!check(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), "CoInitializeEx")) return 1;
  IStorage* root = nullptr;
  bool ok = check(StgCreateDocfile(argv[1], STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root),
                  "StgCreateDocfile");
  if (ok) {
    IPropertySetStorage* sets = nullptr;
    ok = check(root->QueryInterface(IID_IPropertySetStorage, reinterpret_cast<void**>(&sets)),
               "QueryInterface IPropertySetStorage");
    if (ok) {
      // Without PROPSETFLAG_ANSI a set is Unicode: code page 1200.
      ok = write_summary(sets) && write_named(sets, kAnsiNamed, PROPSETFLAG_ANSI) &&
           write_named(sets, kUnicodeNamed, PROPSETFLAG_DEFAULT);
      sets->Release();
    }
    ok = ok && check(root->Commit(STGC_DEFAULT), "Commit root");
    root->Release();
  }
  CoUninitialize();
  return ok ? 0 : 1;
}
