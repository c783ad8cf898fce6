// The file layer on the system it is built for: raw bytes both ways, what opens and
// what does not, identity by file rather than by name, and no sharing restriction.
#include "common/file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace okikae {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Raw bytes no layer may translate: CR LF, a lone LF, Ctrl-Z, a zero byte, Shift_JIS.
const std::string kRawBytes =
    "a\r\nb\nc\x1a"
    "d\0e\x83\x74\x83\x40\r"s;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("okikae-file-test-"s + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const char* leaf) const { return (dir_ / leaf).string(); }

  std::string make(const char* leaf, const std::string& bytes) const {
    std::ofstream(dir_ / leaf, std::ios::binary) << bytes;
    return path(leaf);
  }

  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Everything `file` delivers from where it stands, read in small blocks.
  static std::string read_rest(File& file) {
    std::string got;
    char block[5];
    for (std::ptrdiff_t n; (n = file.read(block, sizeof block)) > 0;) got.append(block, n);
    return got;
  }

  fs::path dir_;
};

TEST_F(FileTest, ReadsRawBytesAndRewinds) {
  auto file = File::open_for_reading(make("in.txt", kRawBytes));
  ASSERT_TRUE(file);
  EXPECT_EQ(read_rest(*file), kRawBytes);
  ASSERT_TRUE(file->rewind());
  EXPECT_EQ(read_rest(*file), kRawBytes);
  EXPECT_TRUE(file->close());
}

TEST_F(FileTest, OpensNothingForNamesThatNameNoReadableFile) {
  const std::string existing = make("in.txt", "x");
  fs::create_directory(dir_ / "folder");
  const std::string names[] = {path("missing.txt"), path("folder"), existing + "\0"s,
                               existing + "\0tail"s, ""};
  for (const auto& name : names) EXPECT_FALSE(File::open_for_reading(name)) << name;
}

TEST_F(FileTest, WritingCreatesOrEmptiesTheSameFile) {
  const std::string fresh = path("new.txt");
  const std::string existing = make("old.txt", "a much longer old content");
  const auto before = identity_of(existing);
  for (const auto& name : {fresh, existing}) {
    auto file = File::open_for_writing(name);
    ASSERT_TRUE(file) << name;
    EXPECT_TRUE(file->write(kRawBytes));
    EXPECT_TRUE(file->close());
    EXPECT_EQ(contents(name), kRawBytes) << name;
  }
  ASSERT_TRUE(before);
  EXPECT_EQ(identity_of(existing), before);
}

TEST_F(FileTest, WritingRefusesADirectoryAndAZeroByte) {
  fs::create_directory(dir_ / "output.txt");
  EXPECT_FALSE(File::open_for_writing(path("output.txt")));
  EXPECT_FALSE(File::open_for_writing(path("w.txt") + "\0"s));
  EXPECT_FALSE(fs::exists(dir_ / "w.txt"));
}

TEST_F(FileTest, IdentityTellsFilesApartNotNames) {
  const std::string first = make("first.txt", "same bytes");
  const std::string second = make("second.txt", "same bytes");
  const std::string link = path("link.txt");
  fs::create_hard_link(first, link);
  auto opened = File::open_for_reading(first);
  ASSERT_TRUE(opened);
  const auto identity = opened->identity();
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity_of(first), identity);
  EXPECT_EQ(identity_of(link), identity);
  EXPECT_NE(identity_of(second), identity);
  EXPECT_FALSE(identity_of(path("missing.txt")));
  EXPECT_FALSE(identity_of(first + "\0"s));
}

TEST_F(FileTest, OpenFilesStopNoOtherOpenRenameOrRemoval) {
  const std::string name = make("shared.txt", "old");
  auto reading = File::open_for_reading(name);
  ASSERT_TRUE(reading);
  auto writing = File::open_for_writing(name);
  ASSERT_TRUE(writing);
  EXPECT_TRUE(writing->write("new"));
  EXPECT_TRUE(File::open_for_reading(name));
  EXPECT_EQ(identity_of(name), reading->identity());
  EXPECT_EQ(read_rest(*reading), "new");

  std::error_code error;
  fs::rename(name, path("renamed.txt"), error);
  EXPECT_FALSE(error) << error.message();
  fs::remove(path("renamed.txt"), error);
  EXPECT_FALSE(error) << error.message();
}

// The version of an open file follows what is done to it by name: a change of size, and a
// change of time with the size kept; a file saved under its name by a rename leaves the open
// one as it was.
TEST_F(FileTest, VersionTellsAChangedFileFromTheSame) {
  const std::string name = make("reference.r", "a\nb\n");
  auto reading = File::open_for_reading(name);
  ASSERT_TRUE(reading);
  const auto first = reading->version();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 4u);
  EXPECT_EQ(reading->version(), first);

  const auto then = fs::last_write_time(name);
  make("reference.r", "a\nc\n");  // in place, the same size
  fs::last_write_time(name, then + std::chrono::seconds(2));
  const auto retimed = reading->version();
  ASSERT_TRUE(retimed);
  EXPECT_EQ(retimed->size, 4u);
  EXPECT_NE(retimed, first);

  make("reference.r", "a\nbc\n");
  EXPECT_EQ(reading->version()->size, 5u);

#ifndef _WIN32
  // A file saved by rename replaces the name, not the open file. (Windows refuses to rename
  // over a file this run holds open.)
  const auto before_rename = reading->version();
  make("saved.r", "x\ny\nz\n");
  fs::rename(path("saved.r"), name);
  EXPECT_EQ(reading->version(), before_rename);
#endif
}

TEST_F(FileTest, FilesAndTheNullDeviceAreNoConsole) {
#ifdef _WIN32
  const char* null_device = "NUL";
#else
  const char* null_device = "/dev/null";
#endif
  auto file = File::open_for_reading(make("in.txt", "x"));
  auto null = File::open_for_reading(null_device);
  ASSERT_TRUE(file);
  ASSERT_TRUE(null);
  EXPECT_FALSE(file->is_console());
  EXPECT_FALSE(null->is_console());
}

TEST(ConsoleHandle, NeedsACharacterDeviceWithAConsoleMode) {
  EXPECT_TRUE(is_console_handle({.character_device = true, .console_mode = true}));
  EXPECT_FALSE(is_console_handle({.character_device = true, .console_mode = false}));  // NUL
  EXPECT_FALSE(is_console_handle({.character_device = false, .console_mode = true}));
  EXPECT_FALSE(is_console_handle({.character_device = false, .console_mode = false}));
}

TEST(ConsoleWindow, OwnedOnlyWithBothStreamsOnItAndNoOtherProcess) {
  // Double-clicked: the console was made for this process alone.
  EXPECT_TRUE(
      owns_console_window({.input_is_console = true, .output_is_console = true, .processes = 1}));
  // Typed in cmd or PowerShell, or run by a script: the shell is on the console too.
  EXPECT_FALSE(
      owns_console_window({.input_is_console = true, .output_is_console = true, .processes = 2}));
  EXPECT_FALSE(
      owns_console_window({.input_is_console = true, .output_is_console = true, .processes = 3}));
  // The system could not tell.
  EXPECT_FALSE(
      owns_console_window({.input_is_console = true, .output_is_console = true, .processes = 0}));
  // Fed by a pipe or a file, or writing to one.
  EXPECT_FALSE(
      owns_console_window({.input_is_console = false, .output_is_console = true, .processes = 1}));
  EXPECT_FALSE(
      owns_console_window({.input_is_console = true, .output_is_console = false, .processes = 1}));
}

TEST(ConsoleWindow, NeverOwnedByTheTestRunnerFedFromElsewhere) {
  // The tests run with standard input from a file, a pipe or the null device.
  if (File::standard_input().is_console()) GTEST_SKIP() << "standard input is a console";
  EXPECT_FALSE(started_in_own_console_window());
}

}  // namespace
}  // namespace okikae
