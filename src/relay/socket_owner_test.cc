#include "relay/socket_owner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/log.h"
#include "base/seccomp_for_test.h"
#include "relay/listener_for_test.h"

namespace qx {
namespace {

TEST(SocketOwner, ListenersAndConnectionsFromTheSocketTable) {
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode\n"
      // 0.0.0.0:18080 listening: taken only when 127.0.0.1 has none.
      "   0: 00000000:46A0 00000000:0000 0A 00000000:00000000 00:00000000 00000000    33        "
      "0 1002 1 0000000000000000 100 0 0 10 0\n"
      // 127.0.0.1:18080 connected to 127.0.0.1:40000, not listening.
      "   1: 0100007F:46A0 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        "
      "0 0 1 0000000000000000 100 0 0 10 0\n"
      // 127.0.0.1:18080 listening.
      "   2: 0100007F:46A0 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        "
      "0 1001 1 0000000000000000 100 0 0 10 0\n"
      // 0.0.0.0:18081 listening, and nothing on 127.0.0.1:18081.
      "   3: 00000000:46A1 00000000:0000 0A 00000000:00000000 00:00000000 00000000    33        "
      "0 1004 1 0000000000000000 100 0 0 10 0\n"
      // The client's end of the connection.
      "   4: 0100007F:9C40 0100007F:46A0 01 00000000:00000000 00:00000000 00000000  1000        "
      "0 1006 1 0000000000000000 100 0 0 10 0\n"
      "   5: garbage\n";
  if (htonl(INADDR_LOOPBACK) != 0x0100007F) GTEST_SKIP() << "table written for little endian";
  struct Case {
    int local, remote;
    bool found;
    uid_t uid;
    uint64_t inode;
  } cases[] = {
      {18080, 0, true, 1000, 1001},   // the listener on 127.0.0.1 before the one on every address
      {18081, 0, true, 33, 1004},     // the listener on every address
      {18082, 0, false, 0, 0},        // none
      {18080, 40000, true, 0, 0},     // the server's end, not accepted: no owner
      {40000, 18080, true, 1000, 1006},
      {18081, 40000, false, 0, 0},    // a listener is no connection
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.local) + " " + std::to_string(c.remote));
    SocketOwner owner = {7, 7};
    ASSERT_EQ(OwnerInTable(table, c.local, c.remote, &owner), c.found);
    if (!c.found) continue;
    EXPECT_EQ(owner.uid, c.uid);
    EXPECT_EQ(owner.inode, c.inode);
    EXPECT_EQ(owner.any_address, c.local == 18081);  // only that listener is on every address
  }
}

/// A kernel answer about the socket of `family` in `state` with the ends
/// `src`:`sport` and `dst`:`dport` (IPv4 in host order; for IPv6 the four
/// words of the address), held by `uid` as `inode`.
inet_diag_msg Answer(uint8_t family, uint8_t state, std::array<uint32_t, 4> src, int sport,
                     std::array<uint32_t, 4> dst, int dport, uid_t uid, uint32_t inode) {
  inet_diag_msg m = {};
  m.idiag_family = family;
  m.idiag_state = state;
  m.id.idiag_sport = htons(static_cast<uint16_t>(sport));
  m.id.idiag_dport = htons(static_cast<uint16_t>(dport));
  for (int i = 0; i < 4; ++i) {
    m.id.idiag_src[i] = htonl(src[i]);
    m.id.idiag_dst[i] = htonl(dst[i]);
  }
  m.idiag_uid = uid;
  m.idiag_inode = inode;
  return m;
}

TEST(SocketOwner, AnAnswerCountsOnlyForTheSocketAskedAbout) {
  constexpr uint8_t kEstablished = 1, kSynRecv = 3, kListen = 10;
  const std::array<uint32_t, 4> lo = {INADDR_LOOPBACK}, any = {}, lo6 = {0, 0, 0, 1},
                                mapped_lo = {0, 0, 0xffff, INADDR_LOOPBACK},
                                mapped_other = {0, 0, 0xffff, 0x0a000001};
  struct Case {
    const char* name;
    inet_diag_msg answer;
    int local, remote;  // asked for; remote 0: the listener on local
    bool found;
    bool any_address;
  } cases[] = {
      {"the connection asked for", Answer(AF_INET, kEstablished, lo, 18080, lo, 40000, 7, 9),
       18080, 40000, true, false},
      // From 4.4 on, the server's end in its handshake; on every kernel,
      // one waiting to be accepted: no owner, but the very socket.
      {"a request in its handshake", Answer(AF_INET, kSynRecv, lo, 18080, lo, 40000, 0, 0), 18080,
       40000, true, false},
      // The kernel had no such connection and answered with the listener on
      // the port: the server's end in its handshake before 4.4, or a client
      // bound to a device.
      {"a listener for a connection", Answer(AF_INET, kListen, any, 18080, any, 0, 0, 5), 18080,
       40000, false, false},
      {"another connection", Answer(AF_INET, kEstablished, lo, 18080, lo, 40001, 7, 9), 18080,
       40000, false, false},
      {"the listener on 127.0.0.1", Answer(AF_INET, kListen, lo, 18080, any, 0, 7, 9), 18080, 0,
       true, false},
      {"the listener on 0.0.0.0", Answer(AF_INET, kListen, any, 18080, any, 0, 7, 9), 18080, 0,
       true, true},
      {"a dual-stack listener on ::", Answer(AF_INET6, kListen, any, 18080, any, 0, 7, 9), 18080,
       0, true, true},
      {"a listener on ::ffff:127.0.0.1",
       Answer(AF_INET6, kListen, mapped_lo, 18080, any, 0, 7, 9), 18080, 0, true, false},
      {"a listener on ::1", Answer(AF_INET6, kListen, lo6, 18080, any, 0, 7, 9), 18080, 0, false,
       false},
      {"a listener on ::ffff:10.0.0.1",
       Answer(AF_INET6, kListen, mapped_other, 18080, any, 0, 7, 9), 18080, 0, false, false},
      {"a listener on another port", Answer(AF_INET, kListen, lo, 18081, any, 0, 7, 9), 18080, 0,
       false, false},
      {"a connection for a listener", Answer(AF_INET, kEstablished, lo, 18080, lo, 40000, 7, 9),
       18080, 0, false, false},
  };
  for (const Case& c : cases) {
    SocketOwner owner;
    const OwnerLookup got = OwnerFromAnswer(c.answer, c.local, c.remote, &owner);
    EXPECT_EQ(got, c.found ? OwnerLookup::kFound : OwnerLookup::kNoSocket) << c.name;
    if (!c.found) continue;
    EXPECT_EQ(owner.uid, c.answer.idiag_uid) << c.name;
    EXPECT_EQ(owner.inode, c.answer.idiag_inode) << c.name;
    EXPECT_EQ(owner.any_address, c.any_address) << c.name;
  }
}

TEST(SocketOwner, AForwarderTrustsAQueuedConnectionOnlyAsFarAsItsListener) {
  const uid_t ours = 0;
  const SocketOwner root_held = {0, 11}, other_held = {1000, 12}, nobody = {0, 0};
  const SocketOwner our_listener = {0, 21}, other_listener = {1000, 22};
  struct Case {
    const char* name;
    SocketOwner peer;
    const SocketOwner* listener;
    bool trusted;
  } cases[] = {
      {"accepted by our user", root_held, nullptr, true},
      {"accepted by another user", other_held, &our_listener, false},
      {"queued at our listener", nobody, &our_listener, true},
      // The kernel reports uid 0 for a socket nobody holds: not root's.
      {"queued at another user's listener", nobody, &other_listener, false},
      {"no owner and no listener", nobody, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServerRefusal(c.peer, c.listener, ours).empty(), c.trusted) << c.name;
  }
}

/// A connection to 127.0.0.1:`port`; its own port in `*own`.
int Connect(int port, int* own) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (syscall(SYS_connect, fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return -1;
  *own = ntohs(addr.sin_port);
  return fd;
}

uint64_t InodeOf(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? st.st_ino : 0;
}

/// The sockets' owners as this process finds them, in one line per
/// question: "found UID INODE", "none" or "failed".
std::string Lookups(const Listener& l, int client, int client_port, int accepted) {
  std::ostringstream out;
  const auto put = [&](OwnerLookup r, const SocketOwner& o, uint64_t want_inode) {
    if (r == OwnerLookup::kFound)
      out << "found " << o.uid << (o.inode == want_inode ? " inode" : " other inode") << "\n";
    else
      out << (r == OwnerLookup::kNoSocket ? "none\n" : "failed\n");
  };
  SocketOwner o;
  std::string err;
  put(FindListenerOwner(l.port, &o, &err), o, InodeOf(l.fd));
  put(FindConnectionOwner(client_port, l.port, &o, &err), o, InodeOf(client));
  put(FindConnectionOwner(l.port, client_port, &o, &err), o, InodeOf(accepted));
  Listener gone;
  const int gone_port = gone.port;
  close(gone.fd);
  gone.fd = -1;
  put(FindListenerOwner(gone_port, &o, &err), o, 0);
  return out.str();
}

TEST(SocketOwner, TheKernelTellsOwnersAndWhoHasNone) {
  Listener l;
  ASSERT_NE(l.port, 0);
  int client_port = 0;
  const int client = Connect(l.port, &client_port);
  ASSERT_GE(client, 0);
  const std::string uid = std::to_string(geteuid());
  // Before the server takes it, its end of the connection is nobody's.
  SocketOwner queued = {7, 7};
  std::string err;
  ASSERT_EQ(FindConnectionOwner(l.port, client_port, &queued, &err), OwnerLookup::kFound) << err;
  EXPECT_FALSE(queued.Known());
  const int accepted = accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(accepted, 0);
  const std::string want = "found " + uid + " inode\nfound " + uid + " inode\nfound " + uid +
                           " inode\nnone\n";
  EXPECT_EQ(Lookups(l, client, client_port, accepted), want);

  // Where the kernel refuses the question, the table answers the same,
  // and the refusal is logged once.
  char log_path[] = "/tmp/qx-socket-owner-XXXXXX";
  const int log_fd = mkstemp(log_path);
  ASSERT_GE(log_fd, 0);
  close(log_fd);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(out[0]);
    // No netlink socket to be had, and none to be sent to (the one this
    // thread has kept since the questions above included).
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_sendto, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAFNOSUPPORT),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    std::string err;
    if (!InstallSyscallFilter(filter) || !OpenLog(log_path, &err)) _exit(2);
    const std::string got = Lookups(l, client, client_port, accepted);
    CloseLog();
    _exit(write(out[1], got.data(), got.size()) == ssize_t(got.size()) ? 0 : 3);
  }
  close(out[1]);
  std::string got;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(got, want);
  std::ifstream log(log_path);
  std::string line, lines;
  while (std::getline(log, line)) lines += line + "\n";
  unlink(log_path);
  EXPECT_NE(lines.find(R"("msg":"socket query refused, the socket table is read instead",)"
                       R"("error":"send to NETLINK_SOCK_DIAG: Operation not supported"})"),
            std::string::npos)
      << lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;

  // A client that has closed its end is nobody's, whatever it sent.
  send(client, "x", 1, MSG_NOSIGNAL);
  close(client);
  SocketOwner closed = {7, 7};
  ASSERT_EQ(FindConnectionOwner(client_port, l.port, &closed, &err), OwnerLookup::kFound) << err;
  EXPECT_FALSE(closed.Known());
  close(accepted);
}

}  // namespace
}  // namespace qx
