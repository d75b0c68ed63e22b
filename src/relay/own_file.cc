#include "relay/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qx {

namespace {

std::string SysError(const char* op, const std::string& path) {
  return std::string(op) + " " + path + ": " + std::strerror(errno);
}

/// Opens `path` without following a final symbolic link and without
/// blocking on a FIFO, and checks that it is a regular file of ours.
int OpenOwn(const std::string& path, int flags, std::string* err) {
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    *err = SysError("open", path);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *err = SysError("stat", path);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    *err = path + ": not a regular file owned by the current user";
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool ReadOwnFile(const std::string& path, std::string* content, std::string* err) {
  const int fd = OpenOwn(path, O_RDONLY, err);
  if (fd < 0) return false;
  content->clear();
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      content->append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      *err = SysError("read", path);
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

bool WriteOwnFile(const std::string& path, std::string_view content, std::string* err) {
  // Truncated only once it is known to be ours.
  const int fd = OpenOwn(path, O_WRONLY | O_CREAT, err);
  if (fd < 0) return false;
  if (::ftruncate(fd, 0) != 0) {
    *err = SysError("truncate", path);
    ::close(fd);
    return false;
  }
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = SysError("write", path);
      ::close(fd);
      return false;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  if (::close(fd) != 0) {
    *err = SysError("close", path);
    return false;
  }
  return true;
}

}  // namespace qx
