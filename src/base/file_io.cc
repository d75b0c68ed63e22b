#include "base/file_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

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

bool StringSink::Reserve(size_t capacity, std::string*) {
  // A new string, since reserve() itself would at least double.
  std::string larger;
  larger.reserve(capacity);
  larger.append(*s_);
  s_->swap(larger);
  return true;
}

namespace {

/// The first block a sink is given: as much as a pipe holds by default.
constexpr size_t kFirstBlock = 64 * 1024;

/// "CALL NAME", or "CALL" without a name.
std::string Call(std::string_view call, std::string_view name) {
  std::string text(call);
  if (!name.empty()) text.append(" ").append(name);
  return text;
}

}  // namespace

bool ReadToEnd(int fd, const ReadSpec& spec, ReadSink* sink, ReadEnd* end, std::string* err) {
  const auto stop = [&](ReadEnd why, std::string text) {
    *end = why;
    if (!text.empty()) *err = std::move(text);
    if (spec.feed != nullptr && *spec.feed >= 0) ::close(*spec.feed);
    if (spec.feed != nullptr) *spec.feed = -1;
    return false;
  };
  std::string_view input = spec.input;
  int* const feed = spec.feed != nullptr && *spec.feed >= 0 ? spec.feed : nullptr;
  const auto close_feed = [&] {
    ::close(*feed);
    *feed = -1;
  };
  if (feed != nullptr && input.empty()) close_feed();
  // Fed a pipe's worth at a time, so that the output is read meanwhile: a
  // program that writes before it has read everything could otherwise
  // fill its stdout pipe while we wait on its stdin.
  if (feed != nullptr && *feed >= 0 && ::fcntl(*feed, F_SETFL, O_NONBLOCK) != 0)
    return stop(ReadEnd::kFailed, SysError("fcntl stdin"));
  const size_t start = sink != nullptr ? sink->size() : 0;
  // One byte past the limit tells that it was passed.
  const size_t most = spec.limit.bytes >= SIZE_MAX - start ? SIZE_MAX : start + spec.limit.bytes + 1;
  size_t lines = 0;
  bool open = sink != nullptr;
  while (open || (feed != nullptr && *feed >= 0)) {
    const bool feeding = feed != nullptr && *feed >= 0;
    bool can_read = open, can_write = feeding;
    // Without a deadline or a feed, a read waits by itself.
    const bool polled = spec.deadline || feeding;
    if (polled) {
      if (spec.deadline && std::chrono::steady_clock::now() >= *spec.deadline)
        return stop(ReadEnd::kTimedOut, "timed out");
      pollfd fds[2];
      nfds_t n = 0;
      if (feeding) fds[n++] = {*feed, POLLOUT, 0};
      if (open) fds[n++] = {fd, POLLIN, 0};
      const int ready = ::poll(fds, n, PollTimeout(spec.deadline));
      if (ready < 0) {
        if (errno == EINTR) continue;
        return stop(ReadEnd::kFailed, SysError(Call("poll", spec.name)));
      }
      if (ready == 0) continue;  // the deadline, told above
      can_write = feeding && fds[0].revents != 0;
      can_read = open && fds[n - 1].revents != 0;
    }
    if (can_write) {
      const ssize_t w = ::write(*feed, input.data(), input.size());
      if (w >= 0) {
        input.remove_prefix(static_cast<size_t>(w));
        if (input.empty()) close_feed();
      } else if (errno == EPIPE) {
        close_feed();
      } else if (errno != EINTR && errno != EAGAIN) {
        return stop(ReadEnd::kFailed, SysError("write stdin"));
      }
    }
    if (!can_read) continue;
    const size_t capacity = sink->Reserved();
    if (capacity == sink->size() || (capacity < kFirstBlock && capacity < most)) {
      // Doubling, but never beyond what the limit lets in.
      const size_t doubled = capacity > SIZE_MAX / 2 ? SIZE_MAX : capacity * 2;
      if (!sink->Reserve(std::min(std::max(doubled, kFirstBlock), most), err))
        return stop(ReadEnd::kFailed, "");
    }
    const size_t size = sink->size();
    const size_t room = std::min({sink->Reserved() - size, most - size, ReadSink::kMostRead});
    char* const to = sink->Room(room);
    const ssize_t r = ::read(fd, to, room);
    const int read_errno = errno;
    if (r > 0) {
      sink->Add(static_cast<size_t>(r));
      if (spec.limit.lines != SIZE_MAX)
        lines += static_cast<size_t>(std::count(to, to + r, '\n'));
      const bool too_large = sink->size() - start > spec.limit.bytes;
      if (too_large) return stop(ReadEnd::kPastBytes, "");
      if (lines > spec.limit.lines) return stop(ReadEnd::kPastLines, "");
    } else if (r == 0) {
      open = false;
    } else if (read_errno != EINTR && !(read_errno == EAGAIN && polled)) {
      return stop(ReadEnd::kFailed, SysError(Call("read", spec.name), read_errno));
    }
  }
  *end = ReadEnd::kEnd;
  return true;
}

bool ReadToEnd(int fd, std::string_view name, size_t max_bytes, std::string* out,
               std::string* err) {
  StringSink sink(out);
  ReadEnd end;
  if (ReadToEnd(fd, {.name = name, .limit = {.bytes = max_bytes}}, &sink, &end, err)) return true;
  if (end == ReadEnd::kPastBytes)
    *err = std::string(name) + " holds more than " + std::to_string(max_bytes) + " bytes";
  return false;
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
