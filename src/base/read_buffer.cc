#include "base/read_buffer.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/file_io.h"

namespace qx {

namespace {

/// The first block: as much as a pipe holds by default.
constexpr size_t kFirstBlock = 64 * 1024;
/// A read is given at least this much room: fewer, larger reads.
constexpr size_t kMinRead = 16 * 1024;

}  // namespace

ReadBuffer::~ReadBuffer() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
}

bool ReadBuffer::Grow(size_t more, std::string* err) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t need = size_ + more + padding_;
  if (need < size_) {
    *err = "output too large";
    return false;
  }
  size_t capacity = std::max(capacity_ == 0 ? kFirstBlock : capacity_, page);
  while (capacity < need) {
    if (capacity > SIZE_MAX / 2) {
      *err = "output too large";
      return false;
    }
    capacity *= 2;
  }
  capacity = (capacity + page - 1) / page * page;
  void* block = data_ == nullptr
                    ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                             -1, 0)
                    : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  if (block == MAP_FAILED) {
    *err = SysError("memory for the output");
    return false;
  }
  data_ = static_cast<char*>(block);
  capacity_ = capacity;
  return true;
}

bool ReadBuffer::ReadToEnd(int fd, std::string* err, const Deadline& deadline,
                           size_t max_size) {
  // One byte past the limit tells that it was passed.
  const size_t most = max_size == SIZE_MAX ? SIZE_MAX : max_size + 1;
  for (;;) {
    if (size_ > max_size) {
      *err = "too large";
      return false;
    }
    if (capacity_ == 0 || capacity_ - padding_ - size_ < kMinRead) {
      // Doubling: ask for as much room as there is data, but no more than
      // the limit lets in.
      if (!Grow(std::min(std::max(kMinRead, size_), most - size_), err)) return false;
    }
    if (deadline) {
      pollfd in = {fd, POLLIN, 0};
      const int ready = ::poll(&in, 1, PollTimeout(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) {
        *err = SysError("poll");
        return false;
      }
      if (ready == 0) {
        *err = "timed out";
        return false;
      }
    }
    const ssize_t n =
        ::read(fd, data_ + size_, std::min(capacity_ - padding_ - size_, most - size_));
    if (n > 0) {
      size_ += static_cast<size_t>(n);
    } else if (n == 0) {
      return true;
    } else if (errno != EINTR) {
      *err = SysError("read");
      return false;
    }
  }
}

void ReadBuffer::Truncate(size_t size) {
  if (size >= size_) return;
  size_ = size;
  std::memset(data_ + size_, 0, std::min(padding_, capacity_ - size_));
}

}  // namespace qx
