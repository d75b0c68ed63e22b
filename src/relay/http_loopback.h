// Where the debug server and its forwarders meet: the loopback address,
// converted without the resolver, and the socket flag both sides set.
// Only the relay executables link what includes it.
#pragma once

#include <fcntl.h>
#include <netdb.h>

namespace qx {

/// The only address the server listens on and the forwarders connect to.
/// Always numeric: the address and the port are converted without asking
/// the resolver or the name service (a static executable must not load
/// the host's name service modules).
inline constexpr char kLoopback[] = "127.0.0.1";
inline constexpr int kNumericOnly = AI_NUMERICHOST | AI_NUMERICSERV;

/// Marks `sock` close-on-exec: the server runs tools, and no tool may
/// inherit a socket.
inline void SetCloseOnExec(int sock) { ::fcntl(sock, F_SETFD, FD_CLOEXEC); }

}  // namespace qx
