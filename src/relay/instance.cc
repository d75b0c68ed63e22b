#include "relay/instance.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "base/file_io.h"
#include "base/options.h"
#include "base/text.h"
#include "relay/relay_phrases.h"
#include "relay/socket_owner.h"

namespace qx {

namespace {

constexpr std::string_view kRelaySuffix = "-relay";

/// The target of the symbolic link at `path`, or "" when it cannot be read.
std::string ReadLink(const std::string& path) {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  return n > 0 && static_cast<size_t>(n) < sizeof buf ? std::string(buf, static_cast<size_t>(n))
                                                       : std::string();
}

/// True when the process whose status file (/proc/PID/status) says
/// `status` runs with this process's effective user id.
bool HasOurUser(std::string_view status) {
  for (size_t at = 0; at < status.size();) {
    const size_t end = std::min(status.find('\n', at), status.size());
    const std::vector<std::string_view> f = SplitFields(status.substr(at, end - at));
    at = end + 1;
    // "Uid:" real, effective, saved, file system.
    uid_t uid;
    if (f.size() >= 3 && f[0] == "Uid:") return ParseUnsigned(f[2], 10, &uid) && uid == ::geteuid();
  }
  return false;
}

/// True when the process whose descriptors are listed in `fd_dir`
/// (/proc/PID/fd) holds the socket `inode`.
bool Holds(const std::string& fd_dir, uint64_t inode) {
  DIR* dir = ::opendir(fd_dir.c_str());
  if (dir == nullptr) return false;
  const std::string target = "socket:[" + std::to_string(inode) + "]";
  bool held = false;
  while (const dirent* e = ::readdir(dir)) {
    if (ReadLink(fd_dir + "/" + e->d_name) == target) {
      held = true;
      break;
    }
  }
  ::closedir(dir);
  return held;
}

/// The ports of the two ends of `sock`, a TCP connection between two
/// loopback ends; false with the reason in `*err` otherwise.
bool LoopbackEnds(int sock, int* own_port, int* peer_port, std::string* err) {
  sockaddr_in own = {}, peer = {};
  socklen_t own_len = sizeof own, peer_len = sizeof peer;
  if (::getsockname(sock, reinterpret_cast<sockaddr*>(&own), &own_len) != 0 ||
      ::getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) {
    *err = SysError("the connection's ends");
    return false;
  }
  if (own.sin_family != AF_INET || peer.sin_family != AF_INET ||
      own.sin_addr.s_addr != htonl(INADDR_LOOPBACK) ||
      peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
    *err = Say(RelayPhrase::kNotLoopback, options().console_lang);
    return false;
  }
  *own_port = ntohs(own.sin_port);
  *peer_port = ntohs(peer.sin_port);
  return true;
}

/// The owner of the other end of the connection between `own_port` and
/// `peer_port`: false with the reason in `*err` when it cannot be had.
bool PeerOwner(int own_port, int peer_port, SocketOwner* owner, std::string* err) {
  // The peer's socket: its own end is our peer's, its other end ours.
  switch (FindConnectionOwner(peer_port, own_port, owner, err)) {
    case OwnerLookup::kFound: return true;
    case OwnerLookup::kNoSocket:
      *err = Say(RelayPhrase::kClientNotFound, options().console_lang);
      return false;
    case OwnerLookup::kFailed: return false;
  }
  return false;
}

}  // namespace

std::string RelayExecutable(std::string* err) {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    *err = SysError("readlink /proc/self/exe");
    return {};
  }
  std::string path(self, static_cast<size_t>(n));
  if (!path.ends_with(kRelaySuffix)) path += kRelaySuffix;
  return path;
}

bool OurUserListensOn(int port) {
  SocketOwner owner;
  std::string err;
  // The debug server listens on 127.0.0.1 alone: a listener on every
  // address is never one.
  return FindListenerOwner(port, &owner, &err) == OwnerLookup::kFound &&
         owner.OwnedBy(::geteuid()) && !owner.any_address;
}

bool ClientIsOurUser(int sock, std::string* err) {
  int own_port, peer_port;
  SocketOwner owner;
  if (!LoopbackEnds(sock, &own_port, &peer_port, err) ||
      !PeerOwner(own_port, peer_port, &owner, err))
    return false;
  // A client closed before we took its connection can have sent a whole
  // request; it is nobody's now, and nobody's request is not read.
  if (!owner.Known()) {
    *err = Say(RelayPhrase::kClientGone, options().console_lang);
    return false;
  }
  if (owner.uid != ::geteuid()) {
    *err = SayWith(RelayPhrase::kClientOtherUser, options().console_lang,
                   {std::to_string(owner.uid)});
    return false;
  }
  return true;
}

bool ServerIsOurUser(int sock, std::string* err) {
  int own_port, peer_port;
  if (!LoopbackEnds(sock, &own_port, &peer_port, err)) return false;
  // The server's end: held by its process once accepted, and until then
  // with no owner in the listener's queue, or not yet to be found at all
  // while its handshake is not done (kernels before 4.4, SYN cookies).
  const auto server_end = [&](SocketOwner* peer) {
    *peer = SocketOwner();
    return FindConnectionOwner(peer_port, own_port, peer, err) != OwnerLookup::kFailed;
  };
  SocketOwner peer;
  if (!server_end(&peer)) return false;
  if (!peer.Known()) {
    // Not yet accepted: the connection is in the queue of the port's
    // listener, which always has an owner. Asked again after it, the peer
    // may have been accepted meanwhile, and then its owner decides.
    SocketOwner listener;
    const OwnerLookup found = FindListenerOwner(peer_port, &listener, err);
    if (found == OwnerLookup::kFailed) return false;
    *err = ServerRefusal(peer, found == OwnerLookup::kFound ? &listener : nullptr, ::geteuid());
    if (!err->empty() || !server_end(&peer)) return false;
    if (!peer.Known()) return true;
  }
  *err = ServerRefusal(peer, nullptr, ::geteuid());
  return err->empty();
}

bool IsOurServer(pid_t pid, const std::string& exe, int port) {
  const std::string proc = "/proc/" + std::to_string(pid);
  if (exe.empty() || ReadLink(proc + "/exe") != exe) return false;
  std::string status, err;
  // A status file is about 1.5 KB.
  constexpr size_t kStatusLimit = 64 << 10;
  if (!ReadFile(proc + "/status", kStatusLimit, &status, &err) || !HasOurUser(status)) return false;
  SocketOwner listener;
  return FindListenerOwner(port, &listener, &err) == OwnerLookup::kFound &&
         listener.OwnedBy(::geteuid()) && Holds(proc + "/fd", listener.inode);
}

}  // namespace qx
