#include "relay/relay.h"

#include <climits>

#include "base/host.h"
#include "base/text.h"
#include "relay/instance.h"
#include "relay/own_file.h"

namespace qx {

bool DebugServerRunning() {
  const std::string path = host().Path(paths::kPidFile);
  std::string text, err;
  FileId id;
  if (!ReadOwnFile(path, &text, &err, &id)) return false;
  int64_t pid;
  if (!ParseInt64(text, &pid)) return false;
  // Only a positive id names one process. A file that names anything but
  // our debug server is left over from one that has ended; it goes, unless
  // a server starting meanwhile has put its own in its place.
  if (pid > 0 && pid <= INT_MAX &&
      IsOurServer(static_cast<pid_t>(pid), RelayExecutable(&err), host().debug_port))
    return true;
  RemoveOwnFileIfUnchanged(path, id, text);
  return false;
}

}  // namespace qx
