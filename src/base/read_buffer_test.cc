/*
 * Sends data through real pipes into a ReadBuffer and checks what it holds and the zero bytes
 * after it. The sizes run from nothing to about five megabytes, so that the block has to grow, and
 * further cases cover appending, truncating and a failing descriptor.
 */
#include "base/read_buffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/file_io.h"

namespace qx {
namespace {

/// True when the `n` bytes after the data are all zero.
bool ZeroAfterData(const ReadBuffer& buf, size_t n) {
  const char* p = buf.View().data() + buf.size();
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

/// Reads into `*buf` what a writer thread sends through a pipe.
bool ReadThroughPipe(const std::string& sent, ReadBuffer* buf, std::string* err) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  // A pipe holds only a limited amount, so writing megabytes on the reading thread would block
  // forever; closing the write end then gives the reader its end of file.
  std::thread writer([&] {
    std::string ignored;
    WriteFull(fds[1], sent, &ignored);
    ::close(fds[1]);
  });
  ReadEnd end;
  const bool ok = ReadToEnd(fds[0], {}, buf, &end, err);
  writer.join();
  ::close(fds[0]);
  return ok;
}

TEST(ReadBuffer, HoldsWhatWasReadFollowedByZeroPadding) {
  for (const size_t size : {size_t(0), size_t(1), size_t(70000), size_t(5000001)}) {
    std::string sent(size, 'x');
    // Varied letters at a step that does not match the page size make misplaced or repeated pages
    // show up.
    for (size_t i = 0; i < size; i += 4093) sent[i] = static_cast<char>('a' + i % 26);
    ReadBuffer buf(64);
    std::string err;
    ASSERT_TRUE(ReadThroughPipe(sent, &buf, &err)) << err;
    EXPECT_TRUE(buf.View() == sent) << size;
    EXPECT_GE(buf.Capacity(), buf.size() + 64) << size;
    EXPECT_TRUE(ZeroAfterData(buf, size == 0 ? 0 : 64)) << size;
  }
}

TEST(ReadBuffer, ReadsAppendAndTruncateZeroesThePaddingAgain) {
  ReadBuffer buf(32);
  std::string err;
  ASSERT_TRUE(ReadThroughPipe("first ", &buf, &err)) << err;
  ASSERT_TRUE(ReadThroughPipe(std::string(100000, 'y'), &buf, &err)) << err;
  // 6 bytes from the first read and 100000 from the second.
  EXPECT_EQ(buf.size(), 100006u);
  EXPECT_EQ(buf.View().substr(0, 7), "first y");
  buf.Truncate(3);
  EXPECT_EQ(buf.View(), "fir");
  // These 32 bytes held "st " and the start of the y's before the cut.
  EXPECT_TRUE(ZeroAfterData(buf, 32));
  buf.Truncate(10);  // never longer
  EXPECT_EQ(buf.View(), "fir");
}

TEST(ReadBuffer, FailedReadIsReported) {
  ReadBuffer buf(64);
  std::string err;
  ReadEnd end;
  EXPECT_FALSE(ReadToEnd(-1, {}, &buf, &end, &err));
  EXPECT_EQ(err, "read: Bad file descriptor");
}

}  // namespace
}  // namespace qx
