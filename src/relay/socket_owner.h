// Who holds a TCP socket on the loopback address, as the kernel tells it:
// one exact question to its socket-diagnostics interface (NETLINK_SOCK_DIAG,
// as `ss` asks), whose cost does not grow with the sockets on the host.
// Where the kernel refuses that question (no inet_diag), the socket table
// /proc/net/tcp is read whole instead, and that is logged once.
#pragma once

#include <linux/inet_diag.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

/// The owner of a socket. A socket that no process holds (one closed by
/// its process, one in TIME_WAIT, and on kernels before 6.17 one still
/// waiting in a listener's accept queue) has inode 0, and the kernel then
/// reports uid 0 for it: its user is unknown, never root.
struct SocketOwner {
  uid_t uid = 0;
  uint64_t inode = 0;
  /// A listener bound to every address (0.0.0.0, or a :: that takes IPv4
  /// too), not to 127.0.0.1 alone.
  bool any_address = false;

  /// A process holds the socket, so `uid` is whose it is.
  bool Known() const { return inode != 0; }
  /// A process of the user `user` holds the socket.
  bool OwnedBy(uid_t user) const { return Known() && uid == user; }
};

/// How a question for a socket's owner ended.
enum class OwnerLookup {
  kFound,
  kNoSocket,  ///< the host has no such socket
  kFailed,    ///< neither the kernel nor the table could be asked
};

/// The owner of the TCP socket whose own end is 127.0.0.1:`local_port`
/// and whose other end is 127.0.0.1:`remote_port`. kNoSocket also for a
/// socket that the kernel cannot look up by its ends: one bound to a
/// device, and the server's end of a connection whose handshake is not
/// done, on kernels before 4.4 or with SYN cookies (OwnerFromAnswer).
OwnerLookup FindConnectionOwner(int local_port, int remote_port, SocketOwner* owner,
                                std::string* err);

/// The owner of the listening socket that a connection to
/// 127.0.0.1:`port` reaches (one bound to 127.0.0.1, else one bound to
/// every address).
OwnerLookup FindListenerOwner(int port, SocketOwner* owner, std::string* err);

/// The owner in the kernel's `answer` to a question for the socket with
/// ends 127.0.0.1:`local_port` and 127.0.0.1:`remote_port`, or for the
/// listener on `local_port` (`remote_port` 0); kNoSocket when the answer is
/// about another socket.
///
/// The kernel looks a socket up as for a packet arriving at it: first in
/// its connection table, then, when that has no such socket, among the
/// listeners on the first end's port. So a question for two ends can be
/// answered with a listener, and only an answer with both ends counts. The
/// table lacks a socket bound to a device (looked up for no device, as
/// asked here; any local user may bind one since Linux 5.7). And it lacks
/// the server's end of a connection whose handshake is not done: on
/// kernels before 4.4 (CentOS 7's 3.10) that end lives in its listener's
/// own queue and the answer is the listener, from 4.4 on (RHEL 8's 4.18,
/// 5.x, 6.x) it is in the table with no owner; with SYN cookies (a
/// listener's queue overflowed) no kernel has it until the handshake is
/// done. Once done and until accepted, every kernel has it in the table
/// with no owner.
OwnerLookup OwnerFromAnswer(const inet_diag_msg& answer, int local_port, int remote_port,
                            SocketOwner* owner);

/// Why a forwarder must not send its request over a connection whose other
/// end is owned by `peer` and which was made to a port whose listener is
/// owned by `listener` (nullptr: none found); empty when it may. A peer
/// with no owner yet is still in the listener's accept queue, and is then
/// trusted as far as the listener is.
std::string ServerRefusal(const SocketOwner& peer, const SocketOwner* listener, uid_t ours);

/// The owner of the socket with ends 127.0.0.1:`local_port` and
/// 127.0.0.1:`remote_port` (the listener on `local_port` when
/// `remote_port` is 0), from `table` in the format of /proc/net/tcp.
bool OwnerInTable(std::string_view table, int local_port, int remote_port, SocketOwner* owner);

}  // namespace qx
