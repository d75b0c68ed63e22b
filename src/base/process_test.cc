/*
 * Checks the two ends of a child's life: dropping a Process that was never waited for leaves no
 * child behind, and a failed start reports the same error in errno and in the text.
 */
#include "base/process.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(Process, OneLetGoOfUnwaitedIsKilledAndReaped) {
  const auto start = std::chrono::steady_clock::now();
  {
    Process p;
    std::string err;
    ASSERT_TRUE(p.Start({"/bin/sh", "-c", "exec sleep 30"}, {.feed_stdin = true}, &err)) << err;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  errno = 0;
  // ECHILD proves that no child is left: a running one would give 0, a zombie its pid.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(Process, FailedStartSaysWhyAndSetsErrno) {
  const struct {
    std::string program;
    int error;
  } cases[] = {
      {"/nonexistent/tool", ENOENT},
      {"no-such-tool-on-path-anywhere", ENOENT},
      {"/etc/passwd", EACCES},
  };
  for (const auto& c : cases) {
    Process p;
    std::string err;
    errno = 0;
    EXPECT_FALSE(p.Start({c.program}, {}, &err)) << c.program;
    EXPECT_EQ(errno, c.error) << c.program;
    EXPECT_EQ(err, std::strerror(c.error)) << c.program;
  }
}

}  // namespace
}  // namespace qx
