/*
 * Checks that a mapped file shows exactly the bytes on disk, that a missing file is an Io error,
 * and that writers are kept out for as long as the mapping lives. The fixture gives each test a
 * directory of its own. The exclusion test exists once for Windows, through sharing modes, and
 * once for POSIX, through locks; both map the file, try to write, drop the mapping, and then try
 * to map while a writer is present.
 */
#include "korvidan/support/mapped_file.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace korvidan {
namespace mapped_file_test {

class MappedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    // The counter separates the tests of one process; the fixture's address makes a clash with
    // another process, whose counter also starts at 0, less likely.
    dir_ = std::filesystem::temp_directory_path() / ("orvane-mapped-" + std::to_string(counter++) + "-" +
                                                      std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code the call reports a failed removal there instead of throwing out of the
    // teardown.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path write(const std::string& name, const std::string& content) {
    const std::filesystem::path path = dir_ / name;
    // The temporary stream closes at the end of this statement, so the content is on file and no
    // writer is left when the caller maps it. Binary mode keeps line ends as given.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(MappedFileTest, MapsTheWholeFile) {
  // The length is given because the content holds a zero byte, where a plain literal would end:
  // six characters and three bytes make 9.
  const std::filesystem::path path = write("data.bin", std::string("AC1032\0\1\2", 9));
  Result<MappedFile> mapped = MappedFile::open(path);
  ASSERT_TRUE(mapped) << mapped.error().to_string();
  const std::span<const uint8_t> bytes = mapped->bytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("AC1032\0\1\2", 9));
  // Moving keeps the mapping alive in the new owner.
  MappedFile moved = std::move(*mapped);
  EXPECT_EQ(moved.bytes().size(), 9u);
}

// The system calls for mapping refuse a length of zero, so an empty file needs a way of its own to
// succeed.
TEST_F(MappedFileTest, AnEmptyFileMapsAsNoBytes) {
  Result<MappedFile> mapped = MappedFile::open(write("empty.bin", ""));
  ASSERT_TRUE(mapped) << mapped.error().to_string();
  EXPECT_TRUE(mapped->bytes().empty());
}

TEST_F(MappedFileTest, AMissingFileIsAnIoError) {
  Result<MappedFile> mapped = MappedFile::open(dir_ / "missing.bin");
  ASSERT_FALSE(mapped);
  EXPECT_EQ(mapped.error().kind, ErrorKind::Io);
  // rfind from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(mapped.error().to_string().rfind("IO error: ", 0), 0u);
  EXPECT_GT(mapped.error().text.size(), 0u);
}

#ifdef _WIN32

HANDLE open_for_writing(const std::filesystem::path& path) {
  // The writer shares everything, so only the sharing mode of another open handle can turn it
  // away.
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(MappedFileTest, NoOneCanWriteWhileTheFileIsMapped) {
  const std::filesystem::path path = write("held.bin", "0123456789");
  {
    Result<MappedFile> mapped = MappedFile::open(path);
    ASSERT_TRUE(mapped) << mapped.error().to_string();
    HANDLE writer = open_for_writing(path);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    // This error code shows that the refusal comes from the mapping's hold on the file and not
    // from a missing file or lacking rights.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  }
  // Released with the mapping.
  HANDLE writer = open_for_writing(path);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  // And a file that someone is writing is not mapped.
  Result<MappedFile> refused = MappedFile::open(path);
  EXPECT_FALSE(refused);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

#else

// The writer's side of the POSIX equivalent: a whole-file write lock.
bool try_write_lock(int fd) {
  // The zeroed start and length mean the whole file, to its end however far it grows. The zeroed
  // process id is required for this kind of lock.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // The lock belongs to the open file description, not to the process, so the mapping and the
  // writer conflict even within this one process. The call returns at once instead of waiting.
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

TEST_F(MappedFileTest, WritersThatLockAreKeptOutWhileTheFileIsMapped) {
  const std::filesystem::path path = write("held.bin", "0123456789");
  // A write lock needs a descriptor that is open for writing. Opening it is not what the mapping
  // prevents; only the lock is refused.
  const int writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  {
    Result<MappedFile> mapped = MappedFile::open(path);
    ASSERT_TRUE(mapped) << mapped.error().to_string();
    EXPECT_FALSE(try_write_lock(writer));
  }
  // Released with the mapping.
  EXPECT_TRUE(try_write_lock(writer));
  // And a file that a writer holds locked is not mapped.
  Result<MappedFile> refused = MappedFile::open(path);
  EXPECT_FALSE(refused);
  ::close(writer);
}

#endif

}  // namespace
}  // namespace korvidan
