// Program entry: the log, the options, the run modes and the normal mode.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "base/debug_server_state.h"
#include "base/host.h"

namespace qx {

/// The debug relay as the program uses it. Each executable supplies its
/// own: the panel-started one hands the HTTP work to its relay sibling.
struct Relay {
  /// True when a debug server runs.
  bool (*another_instance_running)();
  /// Turns this process into the debug server, which serves every
  /// forwarded request with `process`; does not come back.
  void (*start_server)(Handler process);
  /// Forwards the request to the debug server and prints its answer;
  /// returns the error, if any, with nothing printed.
  std::optional<std::string> (*forward)(const std::string& doc,
                                        const std::vector<std::string>& env);
  /// What the PID file says, found without changing anything (-check).
  DebugServerState (*inspect)();
};

/// Runs the program on `h` with the command line `argv`, with `relay` for
/// the debug modes; returns the exit status (some modes end the process
/// themselves).
int Main(Host h, const Relay& relay, int argc, char** argv);

/// The normal mode's work once the request is read: builds the request
/// environment, runs the document processor and prints the answer.
void AnswerRequest(const std::string& doc, const std::vector<std::string>& env);

}  // namespace qx
