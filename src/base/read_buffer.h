// A buffer for reading a program's whole output and parsing it where it
// lies: readers that scan in wide blocks (simdjson) may look a fixed number
// of bytes past the end, so that many bytes always follow the data.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/file_io.h"

namespace qx {

/// Bytes read from a descriptor (ReadToEnd) into one mapped block,
/// followed by at least `padding` readable bytes that are zero unless
/// written past the data. It grows by remapping its pages instead of
/// copying them, so reading n bytes copies each byte once: from the kernel.
class ReadBuffer final : public ReadSink {
 public:
  explicit ReadBuffer(size_t padding) : padding_(padding) {}
  ~ReadBuffer();
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

  /// Keeps the first `size` bytes (at most size()) and zeroes the padding
  /// that follows them.
  void Truncate(size_t size);

  char* data() { return data_; }
  std::string_view View() const { return {data_, size_}; }
  size_t size() const override { return size_; }
  /// The bytes it holds without growing, the padding left out.
  size_t Reserved() const override { return capacity_ - std::min(capacity_, padding_); }
  /// Grows to hold `capacity` bytes and the padding, in whole pages.
  bool Reserve(size_t capacity, std::string* err) override;
  char* Room(size_t) override { return data_ + size_; }
  void Add(size_t n) override { size_ += n; }
  /// The readable bytes from data() on: size() plus at least the padding.
  size_t Capacity() const { return capacity_; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t padding_;
};

}  // namespace qx
