// The debug relay: one instance started with -debug serves as a long-lived
// local HTTP server, and while it runs every instance the panel starts
// forwards its request to it and prints the server's answer as its own.
//
// Each executable links one of the relay's two faces: the relay
// executables the HTTP server and forwarder (http_*.cc), the executables
// the panel starts the launcher of their relay sibling (launch.cc).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/env_map.h"

namespace qx {

/// Serves one request: the panel's document and the request environment
/// in, the document to print out. Reports its failures in the document.
/// The program's dispatcher is one; the debug server serves each
/// forwarded request with the one it is handed.
using RequestHandler = std::string (*)(const std::string& doc, EnvMap& env);

/// The state of the debug relay as its PID file tells it, found without
/// changing anything.
struct DebugServerState {
  enum class Kind {
    kNone,     ///< no PID file
    kRunning,  ///< the PID file names our debug server
    kStale,    ///< it names something else: the next request removes it
    kIgnored,  ///< there, but not counted (see `detail`): it stays
  };
  Kind kind = Kind::kNone;
  /// The process id the file names (kRunning, kStale).
  int64_t pid = 0;
  /// The port the server listens on (kRunning).
  int port = 0;
  /// The PID file's path.
  std::string path;
  /// Why the file is stale or not counted.
  std::string detail;
};

/// True when the process named in the PID file is our debug server: it
/// runs our relay executable as our user and listens on the debug port. A
/// PID file naming anything else is removed.
bool DebugServerRunning();

/// What the PID file says, as DebugServerRunning would find it, without
/// removing anything (-check).
DebugServerState InspectDebugServer();

/// Turns this process into the debug server: listens on the loopback
/// address at the host's debug port, then writes the PID file and the
/// password file, then serves each forwarded request in a task of its own
/// with `serve`. Returns the exit status once the server could not start
/// (having said why) or has stopped. While another server of our user
/// listens there (running or starting), says so and returns 1. The
/// launcher face puts the relay executable in this process's place, and
/// returns only when it cannot.
int StartDebugServer(RequestHandler serve);

/// Forwards `doc` and `env` to the debug server and prints its answer and
/// a newline. False, with the error in `*err` and nothing printed, when
/// it cannot.
bool ForwardToDebugServer(const std::string& doc, const std::vector<std::string>& env,
                          std::string* err);

}  // namespace qx
