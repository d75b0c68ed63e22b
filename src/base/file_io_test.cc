#include "base/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(FileIo, ReadFileReadsAllAndNamesTheFileOnFailure) {
  const std::string path = ::testing::TempDir() + "file_io_test";
  const std::string content = std::string(200000, 'x') + "end";
  std::ofstream(path) << content;
  std::string got = "stale", err;
  ASSERT_TRUE(ReadFile(path, content.size(), &got, &err)) << err;
  EXPECT_EQ(got, content);
  // A byte more than the bound is a failure, told by the file's size or,
  // where the size says nothing (/proc), by what is read.
  EXPECT_FALSE(ReadFile(path, content.size() - 1, &got, &err));
  EXPECT_EQ(err, path + " holds more than " + std::to_string(content.size() - 1) + " bytes");
  EXPECT_FALSE(ReadFile("/proc/self/status", 100, &got, &err));
  EXPECT_EQ(err, "/proc/self/status holds more than 100 bytes");
  EXPECT_LT(got.size(), 100u + 65536);
  std::filesystem::remove(path);
  EXPECT_FALSE(ReadFile(path, SIZE_MAX, &got, &err));
  EXPECT_EQ(err, "open " + path + ": No such file or directory");
  // A FIFO that nobody writes is refused at once, not waited on.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_FALSE(ReadFile(path, SIZE_MAX, &got, &err));
  EXPECT_EQ(err, path + " is a FIFO, not a regular file");
  std::filesystem::remove(path);
}

TEST(FileIo, WriteFullReportsAClosedPipe) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[0]);
  // A closed pipe is an error to report, not a signal to die of.
  const auto old = ::signal(SIGPIPE, SIG_IGN);
  std::string err;
  EXPECT_FALSE(WriteFull(fds[1], "text", &err));
  ::signal(SIGPIPE, old);
  EXPECT_EQ(err, "write: Broken pipe");
  ::close(fds[1]);
}

TEST(FileIo, ReadToEndAppendsWhatAPipeYields) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  std::string err;
  ASSERT_TRUE(WriteFull(fds[1], "abc", &err));
  ::close(fds[1]);
  std::string out = ">";
  ASSERT_TRUE(ReadToEnd(fds[0], "pipe", 3, &out, &err)) << err;
  EXPECT_EQ(out, ">abc");
  ::close(fds[0]);
  EXPECT_FALSE(ReadToEnd(fds[0], "pipe", 3, &out, &err));
  EXPECT_EQ(err, "read pipe: Bad file descriptor");

  // Past the bound, what a pipe yields is a failure.
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ASSERT_TRUE(WriteFull(fds[1], "abcd", &err));
  ::close(fds[1]);
  out.clear();
  EXPECT_FALSE(ReadToEnd(fds[0], "pipe", 3, &out, &err));
  EXPECT_EQ(err, "pipe holds more than 3 bytes");
  ::close(fds[0]);
}

}  // namespace
}  // namespace qx
