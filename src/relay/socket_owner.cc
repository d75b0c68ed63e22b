#include "relay/socket_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/file_io.h"
#include "base/log.h"
#include "base/text.h"

namespace qx {

namespace {

/// What the kernel said to one question.
enum class DiagAnswer { kFound, kNoSocket, kRefused };

/// TCP_LISTEN of the kernel's socket states.
constexpr uint8_t kListenState = 10;

/// The end 127.0.0.1:`port` as an inet_diag socket id holds it.
void SetLoopback(int port, __be16* port_field, __be32* address) {
  *port_field = htons(static_cast<uint16_t>(port));
  address[0] = htonl(INADDR_LOOPBACK);
}

/// This thread's NETLINK_SOCK_DIAG socket, kept for its next question (the
/// server's accepting thread asks one per connection).
class DiagSocket {
 public:
  ~DiagSocket() { Drop(); }
  /// The socket, opened if need be; -1 with the reason in `*err`.
  int Get(std::string* err) {
    if (fd_ < 0) fd_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd_ < 0) *err = SysError("socket NETLINK_SOCK_DIAG");
    return fd_;
  }
  /// Closes the socket after a question that went wrong: whatever it still
  /// holds goes with it.
  void Drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  /// The sequence number of the next question.
  uint32_t NextSequence() { return ++sequence_; }

 private:
  int fd_ = -1;
  uint32_t sequence_ = 0;
};

thread_local DiagSocket diag_socket;

/// Reads the answer to question `sequence` from `fd`: the one socket it
/// names, none, or a refusal with the reason in `*err`.
DiagAnswer ReadAnswer(int fd, uint32_t sequence, bool dump, inet_diag_msg* entry,
                      std::string* err) {
  alignas(nlmsghdr) char buf[8192];
  for (;;) {
    ssize_t got;
    do {
      got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      *err = SysError("receive from NETLINK_SOCK_DIAG");
      return DiagAnswer::kRefused;
    }
    int len = static_cast<int>(got);
    for (const nlmsghdr* h = reinterpret_cast<const nlmsghdr*>(buf); NLMSG_OK(h, len);
         h = NLMSG_NEXT(h, len)) {
      if (h->nlmsg_seq != sequence) continue;
      // The end of a dump carries the dump's error, if any.
      const bool done = h->nlmsg_type == NLMSG_DONE;
      if (done || h->nlmsg_type == NLMSG_ERROR) {
        if (h->nlmsg_len < NLMSG_LENGTH(sizeof(int))) break;
        const int e = -*static_cast<const int*>(NLMSG_DATA(h));
        if (done && e <= 0) return DiagAnswer::kNoSocket;
        if (e == ENOENT && !dump) return DiagAnswer::kNoSocket;
        *err = SysError("NETLINK_SOCK_DIAG inet_diag", e);
        return DiagAnswer::kRefused;
      }
      if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
          h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        std::memcpy(entry, NLMSG_DATA(h), sizeof *entry);
        return DiagAnswer::kFound;
      }
      *err = "NETLINK_SOCK_DIAG inet_diag: an answer that cannot be read";
      return DiagAnswer::kRefused;
    }
  }
}

/// Sends one inet_diag request for TCP over IPv4 and reads its answer: for
/// a `dump`, the sockets in `states`, else the one socket `id` names. The
/// kernel answers while the request is sent, so nothing waits. kRefused,
/// with the reason in `*err`, when it does not answer as asked.
DiagAnswer AskKernel(const inet_diag_sockid& id, bool dump, uint32_t states,
                     inet_diag_msg* entry, std::string* err) {
  const int fd = diag_socket.Get(err);
  if (fd < 0) return DiagAnswer::kRefused;
  struct {
    nlmsghdr head;
    inet_diag_req_v2 req;
  } msg = {};
  msg.head.nlmsg_len = sizeof msg;
  msg.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  msg.head.nlmsg_flags = static_cast<uint16_t>(NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0));
  msg.head.nlmsg_seq = diag_socket.NextSequence();
  msg.req.sdiag_family = AF_INET;
  msg.req.sdiag_protocol = IPPROTO_TCP;
  msg.req.idiag_states = states;
  msg.req.id = id;
  msg.req.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  msg.req.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel = {};
  kernel.nl_family = AF_NETLINK;
  ssize_t sent;
  do {
    sent = ::sendto(fd, &msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
  } while (sent < 0 && errno == EINTR);
  DiagAnswer answer;
  if (sent != static_cast<ssize_t>(sizeof msg)) {
    *err = SysError("send to NETLINK_SOCK_DIAG", sent < 0 ? errno : EMSGSIZE);
    answer = DiagAnswer::kRefused;
  } else {
    answer = ReadAnswer(fd, msg.head.nlmsg_seq, dump, entry, err);
  }
  if (answer == DiagAnswer::kRefused) diag_socket.Drop();
  return answer;
}

/// Asks the kernel for the socket `id` names. The kernel says "no such
/// entry" both for a socket it does not have and for a question it has no
/// module to answer: a dump of no sockets at all tells the two apart.
DiagAnswer AskForSocket(const inet_diag_sockid& id, inet_diag_msg* entry, std::string* err) {
  const DiagAnswer answer = AskKernel(id, false, ~0u, entry, err);
  if (answer != DiagAnswer::kNoSocket) return answer;
  inet_diag_msg none;
  return AskKernel({}, true, 0, &none, err) == DiagAnswer::kNoSocket ? DiagAnswer::kNoSocket
                                                                       : DiagAnswer::kRefused;
}

/// An end as TcpRow holds it: address << 16 | port.
uint64_t End(uint32_t address, int port) {
  return uint64_t{address} << 16 | static_cast<uint16_t>(port);
}

/// Reads the end `field` ("0100007F:46A0": the address in hexadecimal in
/// the byte order of memory, the port in host order).
bool ParseEnd(std::string_view field, uint64_t* end) {
  uint32_t address;
  uint16_t port;
  if (field.size() != 13 || field[8] != ':' || !ParseUnsigned(field.substr(0, 8), 16, &address) ||
      !ParseUnsigned(field.substr(9), 16, &port))
    return false;
  *end = End(address, port);
  return true;
}

/// The owner from the socket table when the kernel refused the question;
/// the first refusal in a process is logged.
OwnerLookup FromTable(int local_port, int remote_port, const std::string& refusal,
                      SocketOwner* owner, std::string* err) {
  static std::atomic<bool> logged = false;
  if (!logged.exchange(true))
    LogError("socket query refused, the socket table is read instead", {Str("error", refusal)});
  // About 150 bytes a socket: room for some 400,000 of them.
  constexpr size_t kTableLimit = size_t{64} << 20;
  std::string table;
  if (!ReadFile("/proc/net/tcp", kTableLimit, &table, err)) {
    *err = refusal + "; " + *err;
    return OwnerLookup::kFailed;
  }
  return OwnerInTable(table, local_port, remote_port, owner) ? OwnerLookup::kFound
                                                             : OwnerLookup::kNoSocket;
}

/// The owner of the socket with ends 127.0.0.1:`local_port` and
/// 127.0.0.1:`remote_port`, or of the listener on `local_port` when
/// `remote_port` is 0: with no other end, the kernel looks the socket up
/// as it would for a connection arriving at the port, which only a
/// listener takes.
OwnerLookup FindOwner(int local_port, int remote_port, SocketOwner* owner, std::string* err) {
  inet_diag_sockid id = {};
  SetLoopback(local_port, &id.idiag_sport, id.idiag_src);
  if (remote_port != 0) SetLoopback(remote_port, &id.idiag_dport, id.idiag_dst);
  std::string refusal;
  inet_diag_msg answer;
  switch (AskForSocket(id, &answer, &refusal)) {
    case DiagAnswer::kFound: return OwnerFromAnswer(answer, local_port, remote_port, owner);
    case DiagAnswer::kNoSocket: return OwnerLookup::kNoSocket;
    case DiagAnswer::kRefused: break;
  }
  return FromTable(local_port, remote_port, refusal, owner, err);
}

}  // namespace

OwnerLookup FindConnectionOwner(int local_port, int remote_port, SocketOwner* owner,
                                std::string* err) {
  return FindOwner(local_port, remote_port, owner, err);
}

OwnerLookup FindListenerOwner(int port, SocketOwner* owner, std::string* err) {
  return FindOwner(port, 0, owner, err);
}

OwnerLookup OwnerFromAnswer(const inet_diag_msg& answer, int local_port, int remote_port,
                            SocketOwner* owner) {
  const uint32_t* src = answer.id.idiag_src;
  const auto port = [](__be16 p) { return static_cast<int>(ntohs(p)); };
  bool any = false;
  if (remote_port != 0) {
    // Only the socket with both ends asked for.
    if (answer.idiag_family != AF_INET || port(answer.id.idiag_sport) != local_port ||
        port(answer.id.idiag_dport) != remote_port || src[0] != htonl(INADDR_LOOPBACK) ||
        answer.id.idiag_dst[0] != htonl(INADDR_LOOPBACK))
      return OwnerLookup::kNoSocket;
  } else {
    // A listener on the port that takes connections to 127.0.0.1: bound to
    // it, or to every address (0.0.0.0, or an IPv6 :: that takes IPv4 too;
    // IPv4 addresses are also ::ffff:a.b.c.d to IPv6).
    if (answer.idiag_state != kListenState || port(answer.id.idiag_sport) != local_port)
      return OwnerLookup::kNoSocket;
    uint32_t v4;
    if (answer.idiag_family == AF_INET) {
      v4 = src[0];
    } else if (answer.idiag_family == AF_INET6 && src[0] == 0 && src[1] == 0 &&
               (src[2] == htonl(0xffff) || (src[2] == 0 && src[3] == 0))) {
      v4 = src[3];
    } else {
      return OwnerLookup::kNoSocket;
    }
    any = v4 == htonl(INADDR_ANY);
    if (!any && v4 != htonl(INADDR_LOOPBACK)) return OwnerLookup::kNoSocket;
  }
  owner->uid = answer.idiag_uid;
  owner->inode = answer.idiag_inode;
  owner->any_address = any;
  return OwnerLookup::kFound;
}

std::string ServerRefusal(const SocketOwner& peer, const SocketOwner* listener, uid_t ours) {
  if (peer.Known())
    return peer.uid == ours ? "" : "the other end belongs to the user " + std::to_string(peer.uid);
  if (listener == nullptr) return "the other end has no owner, and nothing listens on the port";
  if (!listener->OwnedBy(ours))
    return "the other end has no owner yet, and the port's listener belongs to the user " +
           std::to_string(listener->uid);
  return "";
}

bool OwnerInTable(std::string_view table, int local_port, int remote_port, SocketOwner* owner) {
  const uint64_t loopback = End(htonl(INADDR_LOOPBACK), local_port);
  const uint64_t any = End(INADDR_ANY, local_port);
  const uint64_t remote = remote_port == 0 ? 0 : End(htonl(INADDR_LOOPBACK), remote_port);
  bool found = false;
  // /proc/net/tcp: "sl: local rem st tx:rx tr:when retrnsmt uid timeout
  // inode ...", state 0A is LISTEN.
  for (size_t at = 0; at < table.size();) {
    const size_t end = std::min(table.find('\n', at), table.size());
    const std::vector<std::string_view> f = SplitFields(table.substr(at, end - at));
    at = end + 1;
    uint64_t local, other;
    SocketOwner row;
    if (f.size() < 10 || !ParseEnd(f[1], &local) || !ParseEnd(f[2], &other) ||
        !ParseUnsigned(f[7], 10, &row.uid) || !ParseUnsigned(f[9], 10, &row.inode))
      continue;
    const bool listening = f[3] == "0A";
    if (remote_port != 0 ? !listening && local == loopback && other == remote
                         : listening && local == loopback) {
      *owner = row;
      return true;
    }
    // A listener on every address takes the port's connections only when
    // none listens on 127.0.0.1 itself.
    if (remote_port == 0 && listening && local == any && !found) {
      *owner = row;
      owner->any_address = true;
      found = true;
    }
  }
  return found;
}

}  // namespace qx
