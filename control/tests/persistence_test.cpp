/*
 * Checks that a control's settings survive a trip through a property bag, a stream or a
 * compound-file storage. Values go in over COM with Put and SetExtent, pass through the matching
 * persistence interface, and are compared with a snapshot taken directly from the control object.
 * Streams and storages carry the same binary record, and the tests build its bytes by hand so that
 * older record kinds and damaged ones can be loaded too. A refused stream is judged by its HRESULT
 * and by the control's state, which must stay as it was. The storage tests also follow which
 * IStorage the control holds from one call to the next.
 */
#include <windows.h>

#include <ocidl.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/com_ids.h"
#include "control/tests/control_test_support.h"
#include "testing/chunked_stream.h"
#include "testing/test_property_bag.h"

// The four settings of a property bag, and the state record of streams and storages: round trips
// into a fresh control, and every way a record can be refused.

namespace orvane::control {
namespace persistence_test {

using orvane::testing::ChunkedStream;
using orvane::testing::TestPropertyBag;
using testing::ComPtr;
using testing::ControlOf;
using testing::CreateControl;
using testing::Get;
using testing::Put;
using testing::Variant;

using Bytes = std::vector<uint8_t>;

// Appends the value lowest byte first, whatever the byte order of the machine: 0x80000005 becomes
// 05 00 00 80.
void AppendU32(Bytes& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A state record: the signature and its 32-bit fields.
Bytes Record(const char* signature, std::initializer_list<uint32_t> fields) {
  // Copies exactly four characters without the terminator, so a signature must have at least four.
  Bytes bytes(signature, signature + 4);
  for (uint32_t field : fields) AppendU32(bytes, field);
  return bytes;
}

// The values a stream, storage or bag sets.
struct Persisted {
  // A bag carries the colour, the delay and the two flags but no extent; a record carries
  // everything here except enabled. The expected values in the tests are brace-initialised in this
  // field order.
  OLE_COLOR color;
  LONG width;
  LONG height;
  int32_t delay;
  bool always_parser;
  bool enabled;
};

// Takes the values from the control object itself rather than through its dispatch properties, so
// a property getter cannot hide what a load has stored.
Persisted Read(IDispatch* control) {
  const OrvaneControl* self = ControlOf(control);
  return {self->settings().background_color,
          self->extent().cx,
          self->extent().cy,
          self->load_state().progress_delay_seconds,
          self->load_state().always_use_parser_process,
          self->settings().enabled};
}

// Sets everything a state record holds; enabled is left alone and needs its own Put of -514. The
// extent goes through IOleObject::SetExtent instead of a property. The ASSERT macros only leave
// this function, so after a failure here the calling test still runs on.
void Change(IDispatch* control, OLE_COLOR color, SIZEL extent, int32_t delay, bool always_parser) {
  ASSERT_EQ(Put(control, -501, Variant::UInt(color)), S_OK);
  ASSERT_EQ(Put(control, 352, Variant::Int(delay)), S_OK);
  ASSERT_EQ(Put(control, 353, Variant::Bool(always_parser)), S_OK);
  ComPtr<IOleObject> ole;
  ASSERT_EQ(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(ole.GetAddressOf())), S_OK);
  ASSERT_EQ(ole->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
}

// The saved values all differ from what the loading control must show if nothing was transferred.
// The names are compared in the order Save writes them, which AFailingWriteStopsTheSave relies on
// as well.
TEST(PropertyBag, SaveAndLoadCarryTheFourSettings) {
  ComPtr<IDispatch> saved = CreateControl();
  Change(saved.Get(), 0x80000005, {1000, 2000}, 9999, true);
  ASSERT_EQ(Put(saved.Get(), -514, Variant::Bool(false)), S_OK);
  auto bag = TestPropertyBag::Create();
  ComPtr<IPersistPropertyBag> persist;
  ASSERT_EQ(saved.As(&persist), S_OK);
  ASSERT_EQ(persist->Save(bag.Get(), TRUE, TRUE), S_OK);
  EXPECT_EQ(bag->written(), (std::vector<std::wstring>{L"BackGroundColor", L"Enabled",
                                                       L"ProgressDelaySeconds", L"AlwaysUseParserProcess"}));
  // With its top bit set, 0x80000005 is negative as a VT_I4, so the next check casts it back to
  // unsigned before comparing.
  EXPECT_EQ(bag->Find(L"BackGroundColor")->vt, VT_I4) << "the colour's 32 bits as a signed integer";
  EXPECT_EQ(static_cast<uint32_t>(bag->Find(L"BackGroundColor")->lVal), 0x80000005u);
  EXPECT_EQ(bag->Find(L"Enabled")->vt, VT_BOOL);

  ComPtr<IDispatch> loaded = CreateControl();
  ASSERT_EQ(loaded.As(&persist), S_OK);
  ASSERT_EQ(persist->InitNew(), S_OK);
  ASSERT_EQ(persist->Load(bag.Get(), nullptr), S_OK);
  const Persisted got = Read(loaded.Get());
  EXPECT_EQ(got.color, 0x80000005u);
  EXPECT_FALSE(got.enabled);
  EXPECT_EQ(got.delay, 3600) << "clamped when it was put";
  EXPECT_TRUE(got.always_parser);
  // The saving control was set to a width of 1000, while 5000 is the width the loading control had
  // from its creation.
  EXPECT_EQ(got.width, 5000) << "the extent does not travel through a bag";
  EXPECT_EQ(persist->Load(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(persist->Save(nullptr, TRUE, TRUE), E_POINTER);
}

TEST(PropertyBag, StoredValuesConvertOrTakeTheirFallback) {
  // Every row starts from colour 0x123456, Enabled false, delay 33 and AlwaysUseParserProcess true,
  // so a fallback shows apart from a setting that keeps its value.
  const Persisted start{0x123456, 5000, 3500, 33, true, false};
  // Each bag holds a single name, which separates two cases: a name missing from the bag leaves
  // its setting alone, while a value that does not convert sets the fallback, except for the
  // colour, which is kept. The 5000 by 3500 in the rows is the extent of a fresh control; the loop
  // compares the other four fields.
  const struct {
    const wchar_t* name;
    Variant stored;
    Persisted want;
    const char* why;
  } rows[] = {
      {L"ProgressDelaySeconds", Variant::Int(-7), {0x123456, 5000, 3500, 0, true, false}, "-7 loads as 0"},
      {L"ProgressDelaySeconds", Variant::Int(0), {0x123456, 5000, 3500, 0, true, false}, "0 loads as 0"},
      {L"ProgressDelaySeconds",
       Variant::Int(5000),
       {0x123456, 5000, 3500, 3600, true, false},
       "5000 as 3600"},
      {L"ProgressDelaySeconds", Variant::Text(L"12"), {0x123456, 5000, 3500, 12, true, false}, "the text 12"},
      {L"ProgressDelaySeconds",
       Variant::Text(L"abc"),
       {0x123456, 5000, 3500, 5, true, false},
       "abc: the fallback 5"},
      {L"Enabled", Variant::Text(L"maybe"), {0x123456, 5000, 3500, 33, true, true}, "no flag: Enabled true"},
      {L"AlwaysUseParserProcess",
       Variant::Text(L"maybe"),
       {0x123456, 5000, 3500, 33, false, false},
       "no flag: AlwaysUseParserProcess false"},
      {L"BackGroundColor",
       Variant::UInt(0x80000005),
       {0x80000005, 5000, 3500, 33, true, false},
       "a system colour as VT_UI4, bit for bit"},
      {L"BackGroundColor", Variant::Text(L"red"), start, "no number: the colour keeps its value"},
      {L"Unrelated", Variant::Int(1), start, "a bag without the four names changes nothing"},
  };
  // A new control for each row keeps one row's result from becoming the next row's starting point.
  for (const auto& row : rows) {
    ComPtr<IDispatch> control = CreateControl();
    ASSERT_EQ(Put(control.Get(), -501, Variant::UInt(start.color)), S_OK);
    ASSERT_EQ(Put(control.Get(), -514, Variant::Bool(start.enabled)), S_OK);
    ASSERT_EQ(Put(control.Get(), 352, Variant::Int(start.delay)), S_OK);
    ASSERT_EQ(Put(control.Get(), 353, Variant::Bool(start.always_parser)), S_OK);
    auto bag = TestPropertyBag::Create();
    bag->Set(row.name, *row.stored);
    ComPtr<IPersistPropertyBag> persist;
    ASSERT_EQ(control.As(&persist), S_OK);
    // A value that cannot be converted is no error for the caller: Load still succeeds.
    ASSERT_EQ(persist->Load(bag.Get(), nullptr), S_OK) << row.why;
    const Persisted got = Read(control.Get());
    EXPECT_EQ(got.color, row.want.color) << row.why;
    EXPECT_EQ(got.delay, row.want.delay) << row.why;
    EXPECT_EQ(got.always_parser, row.want.always_parser) << row.why;
    EXPECT_EQ(got.enabled, row.want.enabled) << row.why;
  }
}

// Enabled is the second name written, so the colour is already in the bag when the write fails.
// Save returns the failure at once, tries neither of the remaining two names and does not remove
// the colour again.
TEST(PropertyBag, AFailingWriteStopsTheSave) {
  ComPtr<IDispatch> control = CreateControl();
  auto bag = TestPropertyBag::Create();
  bag->fail_write_of = L"Enabled";
  ComPtr<IPersistPropertyBag> persist;
  ASSERT_EQ(control.As(&persist), S_OK);
  EXPECT_EQ(persist->Save(bag.Get(), FALSE, FALSE), E_ACCESSDENIED);
  EXPECT_EQ(bag->written(), std::vector<std::wstring>{L"BackGroundColor"});
}

// Both helpers hand back the HRESULT of Load or Save for the test to judge. They use EXPECT
// because the ASSERT macros contain a plain return and do not compile in a function that returns a
// value.
class StateStream : public ::testing::Test {
 protected:
  static HRESULT LoadInto(IDispatch* control, ChunkedStream* stream) {
    ComPtr<IPersistStreamInit> persist;
    EXPECT_EQ(
        control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(persist.GetAddressOf())),
        S_OK);
    return persist->Load(stream);
  }
  static HRESULT SaveFrom(IDispatch* control, IStream* stream) {
    ComPtr<IPersistStreamInit> persist;
    EXPECT_EQ(
        control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(persist.GetAddressOf())),
        S_OK);
    // TRUE asks the control to clear its dirty mark once saved, which the IsDirty check after a
    // save depends on.
    return persist->Save(stream, TRUE);
  }
};

TEST_F(StateStream, RecordsOfEveryKindLoadAlsoOneBytePerRead) {
  // The fields are colour, width and height in ORN1; ORN2 adds the delay and ORN3 the parser flag.
  // Delays are clamped to 0 through 3600 on loading too: 0xFFFFFFFF is read as -1 and becomes 0.
  // Any flag other than zero counts as true, as the 7 shows.
  const struct {
    Bytes bytes;
    Persisted want;
    const char* why;
  } rows[] = {
      {Record("ORN1", {0x00FF0000, 1000, 2000}),
       {0x00FF0000, 1000, 2000, 5, false, true},
       "ORN1 also resets the delay to 5 and the flag to false"},
      {Record("ORN2", {0x00FF0000, 1000, 2000, 9999}),
       {0x00FF0000, 1000, 2000, 3600, false, true},
       "ORN2 with a delay of 9999"},
      {Record("ORN2", {0x00FF0000, 1000, 2000, 0xFFFFFFFF}),
       {0x00FF0000, 1000, 2000, 0, false, true},
       "ORN2 with a delay of -1"},
      {Record("ORN3", {0x80000005, 1000, 2000, 30, 7}),
       {0x80000005, 1000, 2000, 30, true, true},
       "ORN3 with the flag 7"},
  };
  // IStream::Read may deliver fewer bytes than requested, so the loader has to keep reading until
  // a field is complete. The first chunk size sets no practical limit; the second forces a
  // separate Read for every byte.
  for (ULONG chunk : {0xFFFFFFFFu, 1u}) {
    for (const auto& row : rows) {
      ComPtr<IDispatch> control = CreateControl();
      // Starts from a delay of 20 and a true flag, so the rows whose records lack these fields
      // show that loading resets them instead of keeping them.
      Change(control.Get(), 1, {1, 1}, 20, true);
      auto stream = ChunkedStream::Create(row.bytes);
      stream->max_read = chunk;
      ASSERT_EQ(LoadInto(control.Get(), stream.Get()), S_OK) << row.why << " chunk " << chunk;
      const Persisted got = Read(control.Get());
      EXPECT_EQ(got.color, row.want.color) << row.why;
      EXPECT_EQ(got.width, row.want.width) << row.why;
      EXPECT_EQ(got.height, row.want.height) << row.why;
      EXPECT_EQ(got.delay, row.want.delay) << row.why;
      EXPECT_EQ(got.always_parser, row.want.always_parser) << row.why;
    }
  }
}

// The loader must have the whole record before it applies any of it. The cut record shows this
// best: its colour and extent are readable, 16 bytes of the 24 an ORN3 record needs, yet none of
// them may reach the control.
TEST_F(StateStream, RefusedStreamsChangeNothing) {
  Bytes cut = Record("ORN3", {0x00FF0000, 1000, 2000});  // ends after the extent
  // The unknown signature is followed by enough fields for an ORN1 record, so its refusal cannot
  // come from the length. Likewise the record behind the failing Read is complete. Running out of
  // bytes gives E_FAIL, whereas an error from Read is passed on unchanged.
  const struct {
    Bytes bytes;
    HRESULT read_result;
    HRESULT want;
    const char* why;
  } rows[] = {
      {{'O', 'R', 'N'}, S_OK, E_FAIL, "a stream that ends after three bytes"},
      {Record("ABCD", {1, 2, 3}), S_OK, E_FAIL, "an unknown signature"},
      {cut, S_OK, E_FAIL, "an ORN3 record cut off after the extent"},
      {Record("ORN1", {1, 2}), S_OK, E_FAIL, "an ORN1 record without its height"},
      {Record("ORN1", {1, 2, 3}), STG_E_READFAULT, STG_E_READFAULT, "a failing Read: its own result"},
      {{}, S_OK, E_FAIL, "an empty stream"},
  };
  for (const auto& row : rows) {
    ComPtr<IDispatch> control = CreateControl();
    Change(control.Get(), 0x00ABCDEF, {111, 222}, 33, true);
    auto stream = ChunkedStream::Create(row.bytes);
    stream->read_result = row.read_result;
    EXPECT_EQ(LoadInto(control.Get(), stream.Get()), row.want) << row.why;
    const Persisted got = Read(control.Get());
    EXPECT_EQ(got.color, 0x00ABCDEFu) << row.why;
    EXPECT_EQ(got.width, 111) << row.why;
    EXPECT_EQ(got.delay, 33) << row.why;
    EXPECT_TRUE(got.always_parser) << row.why;
  }
  ComPtr<IDispatch> control = CreateControl();
  // The record itself is complete and valid; only the byte count is wrong. A count above the
  // request cannot be used to track progress through the record, so the load is refused.
  auto over_reporting = ChunkedStream::Create(Record("ORN1", {1, 2, 3}));
  over_reporting->extra_reported = 1;
  EXPECT_EQ(LoadInto(control.Get(), over_reporting.Get()), E_FAIL)
      << "a Read that reports more than was asked";
  EXPECT_EQ(LoadInto(control.Get(), nullptr), E_POINTER);
  ComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(control.As(&persist), S_OK);
  EXPECT_EQ(persist->GetSizeMax(nullptr), E_POINTER);
}

TEST_F(StateStream, SavesAnOrn3RecordThatLoadsIntoAFreshControl) {
  ComPtr<IDispatch> saved = CreateControl();
  Change(saved.Get(), 0x00112233, {4321, 1234}, 77, true);
  auto stream = ChunkedStream::Create();
  ASSERT_EQ(SaveFrom(saved.Get(), stream.Get()), S_OK);
  // A true flag is written as 1, although loading accepts any value but zero.
  EXPECT_EQ(stream->bytes(), Record("ORN3", {0x00112233, 4321, 1234, 77, 1}));

  ComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(saved.As(&persist), S_OK);
  ULARGE_INTEGER size{};
  ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
  // Four bytes of signature and five fields of four bytes: 4 + 5 * 4 = 24.
  EXPECT_EQ(size.QuadPart, 24u);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  CLSID clsid{};
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, kClsidOrvaneTq);

  ComPtr<IDispatch> loaded = CreateControl();
  // Reads and writes share one stream position, which Save leaves behind the record; without the
  // rewind Load would find no bytes.
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(LoadInto(loaded.Get(), stream.Get()), S_OK);
  const Persisted got = Read(loaded.Get());
  EXPECT_EQ(got.color, 0x00112233u);
  EXPECT_EQ(got.width, 4321);
  EXPECT_EQ(got.height, 1234);
  EXPECT_EQ(got.delay, 77);
  EXPECT_TRUE(got.always_parser);

  // Writing is stricter than reading. A short write is not continued but fails the save, and a
  // failing Write has its own result replaced: STG_E_MEDIUMFULL comes back as STG_E_WRITEFAULT.
  auto short_writes = ChunkedStream::Create();
  short_writes->max_write = 3;
  EXPECT_EQ(SaveFrom(saved.Get(), short_writes.Get()), STG_E_WRITEFAULT);
  auto failing = ChunkedStream::Create();
  failing->write_result = STG_E_MEDIUMFULL;
  EXPECT_EQ(SaveFrom(saved.Get(), failing.Get()), STG_E_WRITEFAULT);
  EXPECT_EQ(SaveFrom(saved.Get(), nullptr), E_POINTER);
}

// A compound-file storage in memory.
ComPtr<IStorage> NewStorage() {
  // The null handle makes the call allocate its own memory block, and TRUE frees that block with
  // the last reference. The storage keeps the byte array alive after this local pointer is gone.
  ComPtr<ILockBytes> bytes;
  EXPECT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.GetAddressOf()), S_OK);
  ComPtr<IStorage> storage;
  EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes.Get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                         storage.GetAddressOf()),
            S_OK);
  return storage;
}

// The stream is released on return, which matters because it is opened exclusively: the control
// could not open it while this function still held it.
bool WriteStream(IStorage* storage, const wchar_t* name, const Bytes& bytes) {
  ComPtr<IStream> stream;
  if (FAILED(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                   stream.GetAddressOf()))) {
    return false;
  }
  ULONG written = 0;
  return SUCCEEDED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written));
}

// Returns no bytes if the stream is missing, so a comparison with an expected record then fails.
// The buffer of 4096 bytes is far larger than the 24-byte record and would reveal extra data after
// it.
Bytes ReadStream(IStorage* storage, const wchar_t* name) {
  ComPtr<IStream> stream;
  if (FAILED(
          storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.GetAddressOf()))) {
    return {};
  }
  Bytes bytes(4096);
  ULONG got = 0;
  stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
  bytes.resize(got);
  return bytes;
}

TEST(StateStorage, RoundTripThroughACompoundFile) {
  testing::ScratchDir scratch;
  const std::wstring path = scratch.Path(L"form.stg");
  {
    // The inner scope releases the file and the saving control before the file is opened again;
    // with exclusive sharing the second open would fail while the first was still held.
    ComPtr<IStorage> file;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               file.GetAddressOf()),
              S_OK);
    ComPtr<IDispatch> saved = CreateControl();
    Change(saved.Get(), 0x00445566, {800, 600}, 15, true);
    ComPtr<IPersistStorage> persist;
    ASSERT_EQ(saved.As(&persist), S_OK);
    ASSERT_EQ(persist->Save(file.Get(), FALSE), S_OK);
    ASSERT_EQ(file->Commit(STGC_DEFAULT), S_OK);
  }
  ComPtr<IStorage> file;
  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                           file.GetAddressOf()),
            S_OK);
  ComPtr<IDispatch> loaded = CreateControl();
  ComPtr<IPersistStorage> persist;
  ASSERT_EQ(loaded.As(&persist), S_OK);
  ASSERT_EQ(persist->Load(file.Get()), S_OK);
  const Persisted got = Read(loaded.Get());
  EXPECT_EQ(got.color, 0x00445566u);
  EXPECT_EQ(got.width, 800);
  EXPECT_EQ(got.delay, 15);
  EXPECT_TRUE(got.always_parser);
  EXPECT_EQ(ControlOf(loaded.Get())->held_storage(), file.Get()) << "a loaded storage is held";
  // The control must let go of the storage here, so that a container can replace or close the
  // file.
  EXPECT_EQ(persist->HandsOffStorage(), S_OK);
  EXPECT_EQ(ControlOf(loaded.Get())->held_storage(), nullptr);
}

// Loading an ORN2 record and saving it again upgrades it: the flag it lacks is written as 0, and
// the 20 bytes become a 24-byte ORN3 record under the current name.
TEST(StateStorage, TheOlderStreamNameIsReadAndTheCurrentOneWritten) {
  ComPtr<IStorage> storage = NewStorage();
  ASSERT_TRUE(WriteStream(storage.Get(), L"CONTROLSAVESTREAM", Record("ORN2", {0x00010203, 300, 400, 60})));
  ComPtr<IDispatch> control = CreateControl();
  ComPtr<IPersistStorage> persist;
  ASSERT_EQ(control.As(&persist), S_OK);
  ASSERT_EQ(persist->Load(storage.Get()), S_OK);
  EXPECT_EQ(Read(control.Get()).color, 0x00010203u);
  EXPECT_EQ(Read(control.Get()).delay, 60);
  ASSERT_EQ(persist->Save(storage.Get(), TRUE), S_OK);
  EXPECT_EQ(ReadStream(storage.Get(), L"OrvaneTq"), Record("ORN3", {0x00010203, 300, 400, 60, 0}));
  EXPECT_EQ(persist->IsDirty(), S_FALSE);

  ComPtr<IStorage> empty = NewStorage();
  EXPECT_EQ(persist->Load(empty.Get()), STG_E_FILENOTFOUND) << "neither stream: opening the older one failed";
  ComPtr<IStorage> bad = NewStorage();
  ASSERT_TRUE(WriteStream(bad.Get(), L"OrvaneTq", {'A', 'B', 'C', 'D', 0, 0, 0, 0}));
  EXPECT_EQ(persist->Load(bad.Get()), E_FAIL);
  // Covers both failed loads above, the empty storage and the unknown signature: the held storage
  // changes only when a load succeeds.
  EXPECT_EQ(ControlOf(control.Get())->held_storage(), storage.Get())
      << "a failed load keeps the held storage";
  EXPECT_EQ(persist->Load(nullptr), E_POINTER);
}

TEST(StateStorage, AStorageThatTakesNoStreamFailsTheSave) {
  testing::ScratchDir scratch;
  const std::wstring path = scratch.Path(L"read-only.stg");
  {
    // Creates the file and closes it at once, so that it can be reopened with read access only.
    ComPtr<IStorage> file;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               file.GetAddressOf()),
              S_OK);
  }
  ComPtr<IStorage> read_only;
  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                           read_only.GetAddressOf()),
            S_OK);
  ComPtr<IDispatch> control = CreateControl();
  ComPtr<IPersistStorage> persist;
  ASSERT_EQ(control.As(&persist), S_OK);
  const HRESULT hr = persist->Save(read_only.Get(), FALSE);
  EXPECT_TRUE(FAILED(hr));
  // Repeats the stream creation on the same storage to obtain the expected error, so the test does
  // not depend on one particular code.
  ComPtr<IStream> probe;
  EXPECT_EQ(hr, read_only->CreateStream(L"OrvaneTq", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                        0, probe.GetAddressOf()))
      << "the storage's own result";
}

// Follows the held storage through its life: InitNew sets it, SaveCompleted with a storage
// replaces it, SaveCompleted with null keeps it, and HandsOffStorage drops it. Save with null
// works only while one is held and gives E_POINTER before and after.
TEST(StateStorage, SaveWithoutAStorageUsesTheHeldOne) {
  ComPtr<IDispatch> control = CreateControl();
  ComPtr<IPersistStorage> persist;
  ASSERT_EQ(control.As(&persist), S_OK);
  EXPECT_EQ(persist->Save(nullptr, TRUE), E_POINTER) << "no storage held yet";
  ComPtr<IStorage> storage = NewStorage();
  ASSERT_EQ(persist->InitNew(storage.Get()), S_OK);
  ASSERT_EQ(persist->Save(nullptr, TRUE), S_OK);
  EXPECT_EQ(ReadStream(storage.Get(), L"OrvaneTq").size(), 24u);
  ComPtr<IStorage> other = NewStorage();
  EXPECT_EQ(persist->SaveCompleted(other.Get()), S_OK);
  EXPECT_EQ(ControlOf(control.Get())->held_storage(), other.Get());
  EXPECT_EQ(persist->SaveCompleted(nullptr), S_OK);
  EXPECT_EQ(ControlOf(control.Get())->held_storage(), other.Get());
  EXPECT_EQ(persist->HandsOffStorage(), S_OK);
  EXPECT_EQ(persist->Save(nullptr, TRUE), E_POINTER);
  EXPECT_EQ(persist->InitNew(nullptr), E_POINTER);
}

}  // namespace
}  // namespace orvane::control
