#include "relay/relay.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <string>

#include "base/host.h"
#include "base/options.h"
#include "base/text.h"
#include "relay/instance.h"
#include "relay/own_file.h"
#include "relay/relay_phrases.h"

namespace qx {

namespace {

/// Reads the PID file (its content into `*text`, its identity into `*id`)
/// and tells what it names.
DebugServerState Inspect(std::string* text, FileId* id) {
  DebugServerState state;
  state.path = host().Path(paths::kPidFile);
  std::string err;
  if (!ReadOwnFile(state.path, text, &err, id)) {
    // Absent is the usual case; anything else that is there is not ours.
    struct stat st;
    if (::lstat(state.path.c_str(), &st) == 0) {
      state.kind = DebugServerState::Kind::kIgnored;
      state.detail = err;
    }
    return state;
  }
  if (!ParseInt64(*text, &state.pid)) {
    state.kind = DebugServerState::Kind::kIgnored;
    state.detail = Say(RelayPhrase::kCheckPidFileNoPid, options().console_lang);
    return state;
  }
  // Only a positive id names one process. A file that names anything but
  // our debug server is left over from one that has ended.
  if (state.pid > 0 && state.pid <= INT_MAX &&
      IsOurServer(static_cast<pid_t>(state.pid), RelayExecutable(&err), host().debug_port)) {
    state.kind = DebugServerState::Kind::kRunning;
    state.port = host().debug_port;
    return state;
  }
  state.kind = DebugServerState::Kind::kStale;
  // Whether the process is gone, or another program runs under its id.
  const bool alive = state.pid > 0 && state.pid <= INT_MAX &&
                     (::kill(static_cast<pid_t>(state.pid), 0) == 0 || errno == EPERM);
  state.detail =
      SayWith(alive ? RelayPhrase::kCheckPidFileNotOurs : RelayPhrase::kCheckPidProcessEnded,
              options().console_lang, {std::to_string(state.pid)});
  return state;
}

}  // namespace

DebugServerState InspectDebugServer() {
  std::string text;
  FileId id;
  return Inspect(&text, &id);
}

bool DebugServerRunning() {
  std::string text;
  FileId id;
  const DebugServerState state = Inspect(&text, &id);
  // A stale file goes, unless a server starting meanwhile has put its own
  // in its place.
  if (state.kind == DebugServerState::Kind::kStale)
    RemoveOwnFileIfUnchanged(state.path, id, text);
  return state.kind == DebugServerState::Kind::kRunning;
}

}  // namespace qx
