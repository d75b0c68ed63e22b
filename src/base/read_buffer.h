// A buffer for reading a program's whole output and parsing it where it
// lies: readers that scan in wide blocks (simdjson) may look a fixed number
// of bytes past the end, so that many bytes always follow the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/file_io.h"

namespace qx {

/// Bytes read from a descriptor into one mapped block, followed by at
/// least `padding` readable bytes that are zero unless written past the
/// data. It grows by doubling, remapping its pages instead of copying
/// them, so reading n bytes copies each byte once: from the kernel.
class ReadBuffer {
 public:
  explicit ReadBuffer(size_t padding) : padding_(padding) {}
  ~ReadBuffer();
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

  /// Appends what `fd` yields up to its end, retrying interrupted reads.
  /// False with the reason in `*err` when a read fails, memory runs out,
  /// `deadline` passes first ("timed out") or the data would pass
  /// `max_size` bytes ("too large"; one byte past it is then read); what
  /// was read until then stays.
  bool ReadToEnd(int fd, std::string* err, const Deadline& deadline = std::nullopt,
                 size_t max_size = SIZE_MAX);
  /// Keeps the first `size` bytes (at most size()) and zeroes the padding
  /// that follows them.
  void Truncate(size_t size);

  char* data() { return data_; }
  std::string_view View() const { return {data_, size_}; }
  size_t size() const { return size_; }
  /// The readable bytes from data() on: size() plus at least the padding.
  size_t Capacity() const { return capacity_; }

 private:
  /// Makes room for at least `more` bytes past the data besides the padding.
  bool Grow(size_t more, std::string* err);

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t padding_;
};

}  // namespace qx
