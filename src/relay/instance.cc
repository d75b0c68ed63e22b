#include "relay/instance.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>

#include "base/file_io.h"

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

/// The white-space separated fields of `line`.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (true) {
    i = line.find_first_not_of(" \t", i);
    if (i == std::string_view::npos) return fields;
    const size_t end = std::min(line.find_first_of(" \t", i), line.size());
    fields.push_back(line.substr(i, end - i));
    i = end;
  }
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
    const std::vector<std::string_view> f = Fields(status.substr(at, end - at));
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
  // A line: "sl: local rem st tx:rx tr:when retrnsmt uid timeout inode ...",
  // addresses as hexadecimal ADDRESS:PORT with the address in the byte
  // order of memory and the port in host order; state 0A is LISTEN.
  std::vector<uint64_t> inodes;
  for (size_t at = 0; at < table.size();) {
    const size_t end = std::min(table.find('\n', at), table.size());
    const std::vector<std::string_view> f = Fields(table.substr(at, end - at));
    at = end + 1;
    uint32_t address;
    unsigned listen_port;
    uint64_t inode;
    if (f.size() < 10 || f[3] != "0A" || f[1].size() != 13 || f[1][8] != ':' ||
        !ParseWhole(f[1].substr(0, 8), 16, &address) ||
        !ParseWhole(f[1].substr(9), 16, &listen_port) || !ParseWhole(f[9], 10, &inode))
      continue;
    if (address == htonl(INADDR_LOOPBACK) && listen_port == static_cast<unsigned>(port))
      inodes.push_back(inode);
  }
  return inodes;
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
