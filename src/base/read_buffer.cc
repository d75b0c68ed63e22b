/*
 * Manages the anonymous mapping behind ReadBuffer: Reserve maps or remaps it in whole pages,
 * Truncate shortens the data, and the destructor unmaps it.
 */
#include "base/read_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/file_io.h"

namespace qx {

ReadBuffer::~ReadBuffer() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
}

bool ReadBuffer::Reserve(size_t capacity, std::string* err) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // Keeps the rounding below from wrapping around to a small size.
  if (capacity > SIZE_MAX - padding_ - page) {
    *err = "output too large";
    return false;
  }
  // With 4096-byte pages, capacity 100 and padding 64 need 164 bytes and get 4096.
  const size_t need = (capacity + padding_ + page - 1) / page * page;
  if (need <= capacity_) return true;
  void* block = data_ == nullptr
                    ? ::mmap(nullptr, need, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                             -1, 0)
                    : ::mremap(data_, capacity_, need, MREMAP_MAYMOVE);
  if (block == MAP_FAILED) {
    *err = SysError("memory for the output");
    return false;
  }
  data_ = static_cast<char*>(block);
  capacity_ = need;
  return true;
}

void ReadBuffer::Truncate(size_t size) {
  if (size >= size_) return;
  size_ = size;
  // Clears old data that now lies in the padding; the minimum stops at the end of the block.
  std::memset(data_ + size_, 0, std::min(padding_, capacity_ - size_));
}

}  // namespace qx
