// Telling our own debug server from whatever else a PID file may name:
// the process counts only when it runs our relay executable, as our user,
// and holds the socket that listens on the debug port. Anything else (a
// process that took over the id of a server long gone, or a listener of
// another user on the port) must never be sent a request.
#pragma once

#include <sys/types.h>

#include <string>

namespace qx {

/// The relay executable of this program: this executable itself when it
/// is the relay (its path ends in "-relay"), else the sibling whose path is
/// this executable's followed by "-relay". Empty with `*err` set when the
/// path of this executable cannot be read.
std::string RelayExecutable(std::string* err);

/// True when a socket of this process's effective user listens on
/// 127.0.0.1:`port` itself (not on every address).
bool OurUserListensOn(int port);

/// True when the other end of `sock`, a connection a client made to our
/// server between two loopback ends, is held by a process of this
/// process's effective user. False, with the reason in `*err`, for another
/// user, for an end that no process holds (its user is unknown), for ends
/// that are not both on 127.0.0.1, and when the owner cannot be found.
bool ClientIsOurUser(int sock, std::string* err);

/// True when the other end of `sock`, a connection this process made to a
/// server between two loopback ends, is our effective user's: held by a
/// process of that user, or, not yet accepted (or still in its
/// handshake), waiting in the queue of a listener of that user. False,
/// with the reason in `*err`, otherwise.
bool ServerIsOurUser(int sock, std::string* err);

/// True when process `pid` runs the executable `exe` with this process's
/// effective user id and holds the socket, of that user, that listens for
/// connections to 127.0.0.1:`port`.
bool IsOurServer(pid_t pid, const std::string& exe, int port);

}  // namespace qx
