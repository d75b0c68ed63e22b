/*
 * Pins the exact text of log lines for chosen moments and time zones, and the rule that an entry
 * goes out in a single write. The fixture switches the process's TZ for a case and sets it again
 * afterwards; the last test uses a real file under a size limit and counts signals.
 */
#include "base/log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace qx {
namespace {

class LogLineTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = getenv("TZ") ? getenv("TZ") : ""; }
  void TearDown() override {
    setenv("TZ", saved_.c_str(), 1);
    tzset();
  }
  std::string LineIn(const char* tz, std::initializer_list<LogField> fields) {
    setenv("TZ", tz, 1);
    // localtime_r need not reread TZ by itself, so tzset() applies the new zone before the line is
    // formatted.
    tzset();
    // One nanosecond short of 590 ms: rounding instead of cutting off would print .590.
    const timespec when{1741933613, 589'999'999};  // 2025-03-14T06:26:53.589 UTC
    return FormatLogLine("INFO", when, "ACTION", fields);
  }
  std::string saved_;
};

TEST_F(LogLineTest, MembersInOrderWithOffsetAndMilliseconds) {
  EXPECT_EQ(LineIn("MSK-3", {Str("name", "user.edit"), Bool("sok", false), Bool("get", true),
                             Bool("new", false)}),
            "{\"level\":\"INFO\",\"time\":\"2025-03-14T09:26:53.589+0300\",\"msg\":\"ACTION\","
            "\"name\":\"user.edit\",\"sok\":false,\"get\":true,\"new\":false}\n");
}

TEST_F(LogLineTest, ZeroOffsetIsZAndNegativeOffsetsKeepMinutes) {
  EXPECT_NE(LineIn("UTC0", {}).find("\"2025-03-14T06:26:53.589Z\""), std::string::npos);
  // POSIX zone strings count westward offsets as positive, so +3:30 prints as -0330, and 06:26
  // becomes 02:56.
  EXPECT_NE(LineIn("NST+3:30", {}).find("\"2025-03-14T02:56:53.589-0330\""), std::string::npos);
}

TEST_F(LogLineTest, FieldNamedMsgIsASecondMember) {
  const timespec when{0, 0};
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(FormatLogLine("ERROR", when, "GLOBAL ERROR:", {Str("msg", "bad \"x\"")}),
            "{\"level\":\"ERROR\",\"time\":\"1970-01-01T00:00:00.000Z\",\"msg\":\"GLOBAL ERROR:\","
            "\"msg\":\"bad \\\"x\\\"\"}\n");
}

int g_file_size_signals = 0;

TEST(Log, ShortWriteIsNeverFollowedByTheRest) {
  // A file size limit cuts the entry short. A second write for the rest
  // would fail and raise SIGXFSZ; one write per entry never does.
  const std::string path = ::testing::TempDir() + "qxlog_short_write";
  // The log is opened for appending, so a leftover file would add to the size checked below.
  std::remove(path.c_str());
  std::string err;
  ASSERT_TRUE(OpenLog(path, &err)) << err;
  struct sigaction count = {}, saved_action;
  count.sa_handler = [](int) { ++g_file_size_signals; };
  sigaction(SIGXFSZ, &count, &saved_action);
  rlimit saved_limit;
  getrlimit(RLIMIT_FSIZE, &saved_limit);
  rlimit small = saved_limit;
  // Only the soft limit is lowered, because an unprivileged process may raise it again up to the
  // hard one.
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
  LogInfo(std::string(300, 'x'));
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  sigaction(SIGXFSZ, &saved_action, nullptr);
  CloseLog();

  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 100);
  EXPECT_EQ(g_file_size_signals, 0);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace qx
