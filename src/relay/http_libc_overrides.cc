// Replaces the C library's accept(2) and connect(2) in the relay
// executables (qx-isp-plugin-relay and qx-isp-plugin-sandbox-relay, and
// the test programs that link the relay's HTTP side), and only there: the
// executables the panel starts do not link this file.
//
// Why: cpp-httplib, which serves and forwards the relay's requests,
// accepts and makes its connections with these two calls and offers no
// hook between the call and the first read or write. Defined here with
// C linkage, they take the place of the C library's for the whole
// executable: the linker binds every call of accept and connect,
// httplib's included, to the program's own definition rather than the C
// library's. Each asks whose user holds the connection's other end
// before httplib sees the connection at all.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/log.h"
#include "relay/http_connection_tasks.h"
#include "relay/http_refusal_report.h"
#include "relay/instance.h"

// accept: a connection gets close-on-exec in the same call (the server
// runs tools while other connections are open, and no tool may inherit
// one), and a connection that another local user opened is closed before
// anything of it is read: every user of a shared host can reach the
// loopback port, and only our own forwarders are to be served; one whose
// client has gone is nobody's and is closed too. The server then goes on
// with the next connection. Whose a connection is, is one question to the
// kernel (see socket_owner.h).
extern "C" int accept(int fd, sockaddr* addr, socklen_t* len) {
  const int sock = ::accept4(fd, addr, len, SOCK_CLOEXEC);
  if (sock < 0) return sock;
  std::string why;
  if (qx::ClientIsOurUser(sock, &why)) return qx::ConnectionTasks::Accepted(sock);
  // Reset rather than closed in turn: a refused connection leaves no
  // socket behind on the host.
  const linger reset = {1, 0};
  ::setsockopt(sock, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(sock);
  qx::RefusalReport::Note(why);
  errno = EAGAIN;
  return -1;
}

// connect: the forwarder's connection is made at once (a loopback connect
// does not wait), and refused unless its other end is our own user's: a
// port that our server left can have been taken by another local user
// since the instance check, and nothing of the request, which holds the
// form's fields, may reach it. A connection still waiting to be accepted
// has no owner yet; the listener whose queue it waits in then decides.
extern "C" int connect(int fd, const sockaddr* addr, socklen_t len) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int rc = static_cast<int>(::syscall(SYS_connect, fd, addr, len));
  if (rc != 0 && errno == EINTR) {
    // Interrupted, the connection is still made: wait for it.
    pollfd out = {fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    while (::poll(&out, 1, -1) < 0 && errno == EINTR) {
    }
    rc = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
    if (rc != 0 && error != 0) errno = error;
  }
  const int saved = errno;
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags);
  errno = saved;
  if (rc != 0) return rc;
  std::string why;
  if (qx::ServerIsOurUser(fd, &why)) return 0;
  qx::PlainLog("Соединение с сервером отклонено: " + why);
  errno = ECONNREFUSED;
  return -1;
}
