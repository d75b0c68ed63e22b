// httplib's server with a listen queue long enough for a burst of panel
// requests. Only the relay executables link what includes it.
//
// httplib listens with a queue of 5 connections, and a connection beyond
// that waits a second for its client to try again: a burst of panel
// requests would each wait that second. httplib offers no setting for the
// queue, and keeps its listening socket in the protected member
// `svr_sock_`; this subclass exists only to reach that socket and listen
// on it again with a longer queue, between binding and serving.
#pragma once

#include <sys/socket.h>

#include <httplib.h>

namespace qx {

/// httplib's server, whose listen queue can be lengthened once it is bound.
class LongQueueServer : public httplib::Server {
 public:
  /// Lengthens the listen queue of the bound socket to the system's limit.
  void LengthenQueue() { ::listen(svr_sock_, SOMAXCONN); }
};

}  // namespace qx
