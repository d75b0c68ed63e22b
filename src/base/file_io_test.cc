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
  ASSERT_TRUE(ReadFile(path, &got, &err)) << err;
  EXPECT_EQ(got, content);
  std::filesystem::remove(path);
  EXPECT_FALSE(ReadFile(path, &got, &err));
  EXPECT_EQ(err, "open " + path + ": No such file or directory");
  // A FIFO that nobody writes is refused at once, not waited on.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_FALSE(ReadFile(path, &got, &err));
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
  ASSERT_TRUE(ReadToEnd(fds[0], "pipe", &out, &err)) << err;
  EXPECT_EQ(out, ">abc");
  ::close(fds[0]);
  EXPECT_FALSE(ReadToEnd(fds[0], "pipe", &out, &err));
  EXPECT_EQ(err, "read pipe: Bad file descriptor");
}

}  // namespace
}  // namespace qx
