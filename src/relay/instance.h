// Telling our own debug server from whatever else a PID file may name:
// the process counts only when it runs our relay executable, as our user,
// and holds the socket that listens on the debug port. Anything else (a
// process that took over the id of a server long gone, or a listener of
// another user on the port) must never be sent a request.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

/// The relay executable of this program: this executable itself when it
/// is the relay (its path ends in "-relay"), else the sibling whose path is
/// this executable's followed by "-relay". Empty with `*err` set when the
/// path of this executable cannot be read.
std::string RelayExecutable(std::string* err);

/// The inodes of the sockets listening on 127.0.0.1:`port`, from `table`
/// in the format of /proc/net/tcp.
std::vector<uint64_t> LoopbackListeners(std::string_view table, int port);

/// The owner of the TCP socket whose own end is 127.0.0.1:`local_port`
/// and whose other end is 127.0.0.1:`remote_port`, from `table` in the
/// format of /proc/net/tcp. False when the table has no such socket.
bool LoopbackConnectionOwner(std::string_view table, int local_port, int remote_port, uid_t* uid);

/// True when a socket of this process's effective user listens on
/// 127.0.0.1:`port`.
bool OurUserListensOn(int port);

/// True when the other end of `sock`, a TCP connection between two
/// loopback ends, was opened by this process's effective user (the
/// system's socket table names who opened each socket). False, with the
/// reason in `*err`, for another user, for ends that are not both on
/// 127.0.0.1, and when the table cannot be read.
bool PeerIsOurUser(int sock, std::string* err);

/// True when process `pid` runs the executable `exe` with this process's
/// effective user id and holds every socket listening on
/// 127.0.0.1:`port`, of which there is at least one.
bool IsOurServer(pid_t pid, const std::string& exe, int port);

}  // namespace qx
