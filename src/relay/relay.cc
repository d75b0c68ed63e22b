#include "relay/relay.h"

#include <signal.h>
#include <unistd.h>

#include <climits>

#include "base/host.h"
#include "base/text.h"
#include "relay/own_file.h"

namespace qx {

bool isAnotherInstanceRunning() {
  const std::string path = host().Path(paths::kPidFile);
  std::string text, err;
  if (!ReadOwnFile(path, &text, &err)) return false;
  int64_t pid;
  if (!ParseInt64(text, &pid)) return false;
  // Only a positive id names one process; kill(2) reads the others as
  // process groups.
  if (pid > 0 && pid <= INT_MAX && ::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  ::unlink(path.c_str());
  return false;
}

}  // namespace qx
