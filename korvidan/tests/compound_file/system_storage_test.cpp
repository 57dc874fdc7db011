// The system's own property storage (Windows, or Wine in the win64 suite) reads a compound file that
// the library wrote: the tree, the summary information with a changed title, and named properties
// through the dictionary.
#ifdef _WIN32

#include <objbase.h>
#include <propidl.h>
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/tests/compound_file/compound_test_support.h"

namespace korvidan {
namespace system_storage_test {

using ole_props::PropertySet;
using ole_props::PropertyValue;

// The format id of the ANSI set of named properties in the fixture.
const FMTID kAnsiNamed = {0x0F1E2D3C, 0x4B5A, 0x6978, {0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0}};

// Keeps COM initialised on the test's thread for one scope. Interfaces obtained inside that scope
// have to be released before it ends, since the destructor uninitialises COM.
struct ComApartment {
  ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComApartment() { CoUninitialize(); }
};

// Returns the path of a new temporary file that holds the bytes, or an empty string on failure, a
// short write included. On success the caller has to delete the file.
std::wstring write_temporary(const std::vector<uint8_t>& bytes) {
  wchar_t folder[MAX_PATH];
  wchar_t path[MAX_PATH];
  if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"cfb", 0, path) == 0) return {};
  // GetTempFileNameW with a unique number of 0 has already created an empty file under this name,
  // so the open must accept an existing file: CREATE_NEW would fail.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size() ? std::wstring(path) : std::wstring();
}

// The text of one property read by the system as VT_LPSTR, or "(missing)".
std::string read_lpstr(IPropertyStorage* props, const PROPSPEC& spec) {
  PROPVARIANT value;
  PropVariantInit(&value);
  std::string text = "(missing)";
  // A property that is not there gives S_FALSE, which SUCCEEDED accepts, so the type is tested
  // too. The text is copied here because PropVariantClear frees pszVal.
  if (SUCCEEDED(props->ReadMultiple(1, &spec, &value)) && value.vt == VT_LPSTR) text = value.pszVal;
  PropVariantClear(&value);
  return text;
}

TEST(SystemStorage, ReadsTheLibrarysPropertySets) {
  CompoundFile file = CompoundFile::parse(compound_file_testing::fixture_bytes("property_sets.cfb"));
  ASSERT_TRUE(file.contents.has_value());
  bool changed = false;
  for (CompoundNode& node : file.contents->root.children) {
    auto& stream = std::get<CompoundStream>(node.value);
    if (stream.name != "\x05SummaryInformation") continue;
    for (auto& p : std::get<PropertySet>(stream.content).sections[0].properties) {
      // Id 2 is the title, the same property that PIDSI_TITLE asks the system for below.
      if (p.id == 2) {
        std::get<PropertyValue::CodePageString>(p.value.kind).text = "Rewritten \xC3\xA9";
        changed = true;
      }
    }
  }
  ASSERT_TRUE(changed);
  const std::wstring path = write_temporary(file.to_bytes());
  ASSERT_FALSE(path.empty());

  {
    // The inner scope releases the storage, which holds the file open exclusively, and then ends
    // COM, all before DeleteFileW runs.
    ComApartment apartment;
    IStorage* root = nullptr;
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root),
              S_OK);
    IPropertySetStorage* sets = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IPropertySetStorage, reinterpret_cast<void**>(&sets)), S_OK);

    IPropertyStorage* summary = nullptr;
    ASSERT_EQ(sets->Open(FMTID_SummaryInformation, STGM_READ | STGM_SHARE_EXCLUSIVE, &summary), S_OK);
    PROPSPEC spec{};
    spec.ulKind = PRSPEC_PROPID;
    spec.propid = PIDSI_TITLE;
    // The library's value holds the title as UTF-8, while the system returns one byte per
    // character here: C3 A9 goes in, E9 comes out.
    EXPECT_EQ(read_lpstr(summary, spec), "Rewritten \xE9");
    spec.propid = PIDSI_AUTHOR;
    EXPECT_EQ(read_lpstr(summary, spec), "J. Example");
    summary->Release();

    IPropertyStorage* named = nullptr;
    ASSERT_EQ(sets->Open(kAnsiNamed, STGM_READ | STGM_SHARE_EXCLUSIVE, &named), S_OK);
    // propid and lpwstr share a union, so ulKind has to change together with the member that is
    // set.
    spec.ulKind = PRSPEC_LPWSTR;
    spec.lpwstr = const_cast<LPOLESTR>(L"Checked by");
    EXPECT_EQ(read_lpstr(named, spec), "Reviewer") << "the name is found through the dictionary";
    named->Release();

    sets->Release();
    root->Release();
  }
  DeleteFileW(path.c_str());
}

}  // namespace system_storage_test
}  // namespace korvidan

#endif  // _WIN32
