// What the debug relay's PID file says, as the relay finds it and as
// -check reports it (the relay and the checks sit in layers that do not
// see each other).
#pragma once

#include <cstdint>
#include <string>

namespace qx {

/// The state of the debug relay, found without changing anything.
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

}  // namespace qx
