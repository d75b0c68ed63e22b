#include "base/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "base/read_buffer.h"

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

/// Both sinks, each given a fresh target: a string and a padded buffer.
struct SinkUnderTest {
  std::string name;
  std::function<std::string_view()> view;
  std::function<size_t()> capacity;
  /// How far its capacity may pass what it is asked for: a string's own
  /// buffer, a buffer's last page.
  size_t slack;
  ReadSink* sink;
};

TEST(FileIo, ReadToEndStopsAtTheEndTheBoundsOrTheDeadline) {
  using namespace std::chrono_literals;
  const auto saved = ::signal(SIGPIPE, SIG_IGN);
  const std::string big(300000, 'b');
  struct Case {
    std::string sent;
    bool writer_stays;  // the write end is held open past the deadline
    OutputLimit limit;
    ReadEnd want;
    size_t want_size;
  } cases[] = {
      {"", false, {}, ReadEnd::kEnd, 0},
      {"abc", false, {.bytes = 3}, ReadEnd::kEnd, 3},
      {"abcd", false, {.bytes = 3}, ReadEnd::kPastBytes, 4},  // one byte past tells
      {big, false, {.bytes = big.size()}, ReadEnd::kEnd, big.size()},
      {big, false, {.bytes = 100000}, ReadEnd::kPastBytes, 100001},
      {"a\nb\n", false, {.lines = 2}, ReadEnd::kEnd, 4},
      {"a\nb\nc\n", false, {.lines = 2}, ReadEnd::kPastLines, 6},
      {"partial", true, {}, ReadEnd::kTimedOut, 7},
  };
  for (const Case& c : cases) {
    std::string text;
    StringSink string_sink(&text);
    ReadBuffer buffer(64);
    const SinkUnderTest sinks[] = {
        {"string", [&] { return std::string_view(text); }, [&] { return text.capacity(); },
         std::string().capacity(), &string_sink},
        {"buffer", [&] { return buffer.View(); }, [&] { return buffer.Reserved(); },
         static_cast<size_t>(::sysconf(_SC_PAGESIZE)), &buffer},
    };
    for (const SinkUnderTest& s : sinks) {
      SCOPED_TRACE(s.name + " of " + std::to_string(c.sent.size()) + " bytes");
      int fds[2];
      ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
      std::thread writer([&] {
        std::string ignored;
        WriteFull(fds[1], c.sent, &ignored);
        if (c.writer_stays) std::this_thread::sleep_for(500ms);
        ::close(fds[1]);
      });
      ReadEnd end;
      std::string err;
      // Far off where the writer ends by itself: the reads then wait in poll.
      const Deadline deadline = std::chrono::steady_clock::now() + (c.writer_stays ? 200ms : 30s);
      const bool ok = ReadToEnd(fds[0], {.deadline = deadline, .limit = c.limit}, s.sink, &end, &err);
      // A writer stopped short of its end is let go (EPIPE).
      ::close(fds[0]);
      writer.join();
      EXPECT_EQ(ok, c.want == ReadEnd::kEnd);
      EXPECT_EQ(end, c.want);
      EXPECT_EQ(s.view().size(), c.want_size);
      EXPECT_EQ(s.view(), std::string_view(c.sent).substr(0, c.want_size));
      if (c.want == ReadEnd::kTimedOut) {
        EXPECT_EQ(err, "timed out");
      }
      // No more is held than the bound lets in.
      if (c.limit.bytes != SIZE_MAX) {
        EXPECT_LE(s.capacity(), c.limit.bytes + 1 + s.slack);
      }
    }
  }
  ::signal(SIGPIPE, saved);
}

TEST(FileIo, ReadToEndFeedsAPipeWhileReading) {
  // A pipe read back through a second one by a thread that echoes it: 4 MB
  // each way, far beyond what the pipes hold, so that feeding all before
  // reading, or the reverse, would hang.
  int to[2], from[2];
  ASSERT_EQ(::pipe2(to, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(from, O_CLOEXEC), 0);
  std::thread echo([&] {
    std::string got, err;
    StringSink sink(&got);
    ReadEnd end;
    ReadToEnd(to[0], {}, &sink, &end, &err);
    ::close(to[0]);
    WriteFull(from[1], got, &err);
    ::close(from[1]);
  });
  const std::string input(4000000, 'f');
  std::string out, err;
  StringSink sink(&out);
  ReadEnd end;
  int feed = to[1];
  // The echo reads all before it writes: the feed must go on while the
  // output waits, then be closed for the echo to see its end.
  EXPECT_TRUE(ReadToEnd(from[0], {.feed = &feed, .input = input}, &sink, &end, &err)) << err;
  echo.join();
  ::close(from[0]);
  EXPECT_EQ(feed, -1);
  EXPECT_EQ(end, ReadEnd::kEnd);
  EXPECT_TRUE(out == input);
}

}  // namespace
}  // namespace qx
