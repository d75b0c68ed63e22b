// The debug relay: one instance started with -debug serves as a long-lived
// local HTTP server, and while it runs every instance the panel starts
// forwards its request to it and prints the server's answer as its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/debug_server_state.h"
#include "base/env_map.h"

namespace qx {

/// Serves one request: the panel's document and the request environment
/// in, the processed document out. The program hands the server its own.
using DocumentProcessor = std::string (*)(const std::string& doc, EnvMap& env);

/// True when the process named in the PID file is our debug server: it
/// runs our relay executable as our user and listens on the debug port. A
/// PID file naming anything else is removed.
bool DebugServerRunning();

/// What the PID file says, as DebugServerRunning would find it, without
/// removing anything.
DebugServerState InspectDebugServer();

/// Puts a new PID file holding this process's id in place of any old one;
/// ends the process with status 1 when it cannot.
void WritePidFile();

/// Makes the server's password and writes it to the password file. When
/// no password can be made the server runs without one and refuses every
/// request; when the file cannot be written the process ends with status 1.
void WritePasswordFile();

/// Starts the debug server: listens on the loopback address at the host's
/// debug port, then writes the PID file and the password file, then serves
/// each forwarded request in a task of its own with `process`; does not
/// come back. While another server of our user listens there (running or
/// starting), says so and ends with status 1.
[[noreturn]] void StartDebugServer(DocumentProcessor process);

/// Forwards `doc` and `env` to the debug server and prints its answer and
/// a newline; returns the error, if any, with nothing printed.
std::optional<std::string> ForwardToDebugServer(const std::string& doc,
                                                const std::vector<std::string>& env);

}  // namespace qx
