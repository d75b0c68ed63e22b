#include "base/file_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qx {

std::string SysError(std::string_view what, int err) {
  std::string text(what);
  text += ": ";
  text += std::strerror(err);
  return text;
}

int PollTimeout(const Deadline& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      *deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT32_MAX));
}

bool WriteFull(int fd, std::string_view s, std::string* err) {
  while (!s.empty()) {
    const ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EAGAIN) {
      // A non-blocking descriptor that is full: wait until it takes more.
      pollfd out = {fd, POLLOUT, 0};
      if (::poll(&out, 1, -1) < 0 && errno != EINTR) {
        *err = SysError("poll");
        return false;
      }
      continue;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = SysError("write");
      return false;
    }
    s.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void WriteAll(int fd, std::string_view s) {
  std::string ignored;
  WriteFull(fd, s, &ignored);
}

bool ReadToEnd(int fd, std::string_view name, size_t max_bytes, std::string* out,
               std::string* err) {
  char buf[65536];
  size_t got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      got += static_cast<size_t>(n);
      if (got > max_bytes) {
        *err = std::string(name) + " holds more than " + std::to_string(max_bytes) + " bytes";
        return false;
      }
      out->append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      return true;
    } else if (errno != EINTR) {
      *err = SysError("read " + std::string(name));
      return false;
    }
  }
}

bool ReadFile(const std::string& path, size_t max_bytes, std::string* out, std::string* err) {
  // Not blocking on a FIFO, nor taking a terminal as ours, while it is
  // found out what the file is.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *err = SysError("open " + path);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *err = SysError("stat " + path);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *err = NotARegularFile(path, st.st_mode);
    ::close(fd);
    return false;
  }
  out->clear();
  // A file that says it is larger is not read at all; one whose size says
  // nothing (the kernel's files under /proc) is read up to the bound.
  if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    *err = path + " holds more than " + std::to_string(max_bytes) + " bytes";
    ::close(fd);
    return false;
  }
  const bool ok = ReadToEnd(fd, path, max_bytes, out, err);
  ::close(fd);
  return ok;
}

std::string NotARegularFile(std::string_view path, unsigned mode) {
  return std::string(path) + " is " + std::string(FileKind(mode)) + ", not a regular file";
}

std::string_view FileKind(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return "a regular file";
    case S_IFDIR: return "a directory";
    case S_IFIFO: return "a FIFO";
    case S_IFSOCK: return "a socket";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFLNK: return "a symbolic link";
  }
  return "a file of unknown kind";
}

bool OpenStandardDescriptors(bool* stdin_closed, std::string* err) {
  // Each open takes the lowest free number: a closed standard descriptor
  // first, then one above them, which is not needed.
  *stdin_closed = false;
  for (;;) {
    const int fd = ::open("/dev/null", O_RDWR);
    if (fd == STDIN_FILENO) *stdin_closed = true;
    if (fd < 0) {
      *err = SysError("open /dev/null");
      // Only a standard descriptor that is really closed makes it fatal.
      for (int std_fd = STDIN_FILENO; std_fd <= STDERR_FILENO; ++std_fd) {
        if (::fcntl(std_fd, F_GETFD) < 0 && errno == EBADF) return false;
      }
      return true;
    }
    if (fd > STDERR_FILENO) {
      ::close(fd);
      return true;
    }
  }
}

}  // namespace qx
