/*
 * Checks the relay's path and the recognition of our own server against real processes: this test
 * program stands for the server, a Listener holds its port, and forked children that first close a
 * descriptor or change their user differ from it in one respect.
 */
#include "relay/instance.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "relay/listener_for_test.h"

namespace qx {
namespace {

/// This test program's own path.
std::string Self() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

TEST(InstanceTest, RelayExecutableOfThisProgramIsItsSibling) {
  std::string err;
  EXPECT_EQ(RelayExecutable(&err), Self() + "-relay");
}

/// A child of this process that runs `change` and then waits to be killed.
struct Child {
  explicit Child(const std::function<void()>& change) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid = fork();
    if (pid == 0) {
      change();
      (void)!write(ready[1], "", 1);
      for (;;) pause();
    }
    // The byte comes only after `change` has run, so the parent does not go on to inspect a child
    // that still has its old descriptors or user id.
    char c;
    (void)!read(ready[0], &c, 1);
    close(ready[0]);
    close(ready[1]);
  }
  ~Child() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid_t pid = -1;
};

TEST(InstanceTest, OurServerRunsOurExecutableAsOurUserAndHoldsTheListener) {
  Listener l;
  ASSERT_NE(l.port, 0);
  Listener other;
  ASSERT_NE(other.port, 0);
  EXPECT_TRUE(IsOurServer(getpid(), Self(), l.port));
  EXPECT_FALSE(IsOurServer(getpid(), Self() + "-relay", l.port));
  EXPECT_FALSE(IsOurServer(getpid(), "", l.port));
  // The listener of the port is another process's; nothing listens on the
  // port.
  {
    const int fd = l.fd;
    // The child closes only its own copy: the parent still listens on l.port, so the port has a
    // listener that this child does not hold, while its inherited copy of other.fd still counts.
    Child without([fd] { close(fd); });
    EXPECT_FALSE(IsOurServer(without.pid, Self(), l.port));
    EXPECT_TRUE(IsOurServer(without.pid, Self(), other.port));
  }
  EXPECT_FALSE(IsOurServer(getpid(), Self(), 1));
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  Child nobody([] { (void)!setresuid(65534, 65534, 65534); });
  EXPECT_FALSE(IsOurServer(nobody.pid, Self(), l.port));
}

}  // namespace
}  // namespace qx
