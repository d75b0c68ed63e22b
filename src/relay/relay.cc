#include "relay/relay.h"

#include <cstdlib>

#include "app/log.h"

namespace qx {

// The relay is not part of this build yet: no server is ever found, and
// asking for one fails plainly.

bool isAnotherInstanceRunning() { return false; }

void StartDebugServer() {
  PlainLog("Could not start server: the debug relay is not available in this build");
  std::exit(1);
}

std::optional<std::string> processDataHTTP(const std::string&, const std::vector<std::string>&) {
  return "the debug relay is not available in this build";
}

}  // namespace qx
