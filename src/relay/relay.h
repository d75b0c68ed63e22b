// The debug relay: a long-lived local server that the panel's instances
// forward their requests to.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qx {

/// True when the debug server named in the PID file is running.
bool isAnotherInstanceRunning();

/// Starts the debug server: PID file, password file, then serving; does
/// not come back.
[[noreturn]] void StartDebugServer();

/// Forwards `doc` and `env` to the debug server and prints its answer;
/// returns the error, if any.
std::optional<std::string> processDataHTTP(const std::string& doc,
                                           const std::vector<std::string>& env);

}  // namespace qx
