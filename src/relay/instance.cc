#include "relay/instance.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>

#include "base/file_io.h"
#include "base/text.h"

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

/// `s` as a whole unsigned number in `base`.
template <typename T>
bool ParseWhole(std::string_view s, int base, T* value) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value, base);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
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
    if (f.size() >= 3 && f[0] == "Uid:") return ParseWhole(f[2], 10, &uid) && uid == ::geteuid();
  }
  return false;
}

/// True when the process whose descriptors are listed in `fd_dir`
/// (/proc/PID/fd) holds every socket of `inodes`.
bool HoldsAll(const std::string& fd_dir, std::vector<uint64_t> inodes) {
  DIR* dir = ::opendir(fd_dir.c_str());
  if (dir == nullptr) return false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string target = ReadLink(fd_dir + "/" + e->d_name);
    uint64_t inode;
    if (!target.starts_with("socket:[") || !target.ends_with("]") ||
        !ParseWhole(std::string_view(target).substr(8, target.size() - 9), 10, &inode))
      continue;
    std::erase(inodes, inode);
  }
  ::closedir(dir);
  return inodes.empty();
}

/// One socket of the table in /proc/net/tcp.
struct TcpRow {
  uint64_t local = 0;   ///< own end: address << 16 | port
  uint64_t remote = 0;  ///< other end, the same way
  bool listening = false;
  uid_t uid = 0;
  uint64_t inode = 0;
};

/// The end 127.0.0.1:`port` as TcpRow holds it.
uint64_t Loopback(int port) {
  return uint64_t{htonl(INADDR_LOOPBACK)} << 16 | static_cast<uint16_t>(port);
}

/// Reads the end `field` ("0100007F:46A0": the address in hexadecimal in
/// the byte order of memory, the port in host order).
bool ParseEnd(std::string_view field, uint64_t* end) {
  uint32_t address;
  uint16_t port;
  if (field.size() != 13 || field[8] != ':' || !ParseWhole(field.substr(0, 8), 16, &address) ||
      !ParseWhole(field.substr(9), 16, &port))
    return false;
  *end = uint64_t{address} << 16 | port;
  return true;
}

/// Calls `take` with each well-formed row of `table` (/proc/net/tcp: "sl:
/// local rem st tx:rx tr:when retrnsmt uid timeout inode ...", state 0A
/// is LISTEN).
template <typename Take>
void ForEachTcpRow(std::string_view table, Take take) {
  for (size_t at = 0; at < table.size();) {
    const size_t end = std::min(table.find('\n', at), table.size());
    const std::vector<std::string_view> f = SplitFields(table.substr(at, end - at));
    at = end + 1;
    TcpRow row;
    if (f.size() < 10 || !ParseEnd(f[1], &row.local) || !ParseEnd(f[2], &row.remote) ||
        !ParseWhole(f[7], 10, &row.uid) || !ParseWhole(f[9], 10, &row.inode))
      continue;
    row.listening = f[3] == "0A";
    take(row);
  }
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

std::vector<uint64_t> LoopbackListeners(std::string_view table, int port) {
  std::vector<uint64_t> inodes;
  ForEachTcpRow(table, [&](const TcpRow& row) {
    if (row.listening && row.local == Loopback(port)) inodes.push_back(row.inode);
  });
  return inodes;
}

bool LoopbackConnectionOwner(std::string_view table, int local_port, int remote_port,
                             uid_t* uid) {
  bool found = false;
  ForEachTcpRow(table, [&](const TcpRow& row) {
    if (found || row.listening || row.local != Loopback(local_port) ||
        row.remote != Loopback(remote_port))
      return;
    *uid = row.uid;
    found = true;
  });
  return found;
}

bool OurUserListensOn(int port) {
  std::string table, err;
  if (!ReadFile("/proc/net/tcp", &table, &err)) return false;
  bool ours = false;
  ForEachTcpRow(table, [&](const TcpRow& row) {
    ours = ours || (row.listening && row.local == Loopback(port) && row.uid == ::geteuid());
  });
  return ours;
}

bool PeerIsOurUser(int sock, std::string* err) {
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
    *err = "not a connection between two loopback ends";
    return false;
  }
  std::string table;
  if (!ReadFile("/proc/net/tcp", &table, err)) return false;
  // The peer's socket: its own end is our peer's, its other end ours.
  uid_t uid;
  if (!LoopbackConnectionOwner(table, ntohs(peer.sin_port), ntohs(own.sin_port), &uid)) {
    *err = "the other end is not in the socket table";
    return false;
  }
  if (uid != ::geteuid()) {
    *err = "the other end belongs to the user " + std::to_string(uid);
    return false;
  }
  return true;
}

bool IsOurServer(pid_t pid, const std::string& exe, int port) {
  const std::string proc = "/proc/" + std::to_string(pid);
  if (exe.empty() || ReadLink(proc + "/exe") != exe) return false;
  std::string status, table, err;
  if (!ReadFile(proc + "/status", &status, &err) || !HasOurUser(status)) return false;
  if (!ReadFile("/proc/net/tcp", &table, &err)) return false;
  const std::vector<uint64_t> listeners = LoopbackListeners(table, port);
  return !listeners.empty() && HoldsAll(proc + "/fd", listeners);
}

}  // namespace qx
