#include "relay/instance.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

namespace qx {
namespace {

TEST(InstanceTest, LoopbackListenersAndConnectionOwnersFromTheSocketTable) {
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode\n"
      // 127.0.0.1:18080 listening: ours to find.
      "   0: 0100007F:46A0 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        "
      "0 1001 1 0000000000000000 100 0 0 10 0\n"
      // 0.0.0.0:18080 listening.
      "   1: 00000000:46A0 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        "
      "0 1002 1 0000000000000000 100 0 0 10 0\n"
      // 127.0.0.1:18080 connected, not listening.
      "   2: 0100007F:46A0 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        "
      "0 1003 1 0000000000000000 100 0 0 10 0\n"
      // 127.0.0.1:18081 listening.
      "   3: 0100007F:46A1 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        "
      "0 1004 1 0000000000000000 100 0 0 10 0\n"
      // A second listener on 127.0.0.1:18080.
      "   4: 0100007F:46A0 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        "
      "0 1005 1 0000000000000000 100 0 0 10 0\n"
      "   5: garbage\n";
  if (htonl(INADDR_LOOPBACK) != 0x0100007F) GTEST_SKIP() << "table written for little endian";
  EXPECT_EQ(LoopbackListeners(table, 18080), (std::vector<uint64_t>{1001, 1005}));
  EXPECT_EQ(LoopbackListeners(table, 18081), std::vector<uint64_t>{1004});
  EXPECT_EQ(LoopbackListeners(table, 18082), std::vector<uint64_t>{});

  // Connections: the socket on 127.0.0.1:18080 connected to
  // 127.0.0.1:40000 (uid 0), and its peer (uid 1000).
  const std::string peer =
      "   6: 0100007F:9C40 0100007F:46A0 01 00000000:00000000 00:00000000 00000000  1000        "
      "0 1006 1 0000000000000000 100 0 0 10 0\n";
  uid_t uid = 7;
  EXPECT_TRUE(LoopbackConnectionOwner(table + peer, 18080, 40000, &uid));
  EXPECT_EQ(uid, 0u);
  EXPECT_TRUE(LoopbackConnectionOwner(table + peer, 40000, 18080, &uid));
  EXPECT_EQ(uid, 1000u);
  // A listener is no connection; nothing connects 18081 with 40000.
  EXPECT_FALSE(LoopbackConnectionOwner(table + peer, 18080, 0, &uid));
  EXPECT_FALSE(LoopbackConnectionOwner(table + peer, 18081, 40000, &uid));
}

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

/// A socket listening on 127.0.0.1 at a port the system picks.
struct Listener {
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 1) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port = ntohs(addr.sin_port);
  }
  ~Listener() { close(fd); }
  int fd;
  int port = 0;
};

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
