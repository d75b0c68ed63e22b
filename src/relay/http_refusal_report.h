// Connections that the debug server refused, said on its terminal without
// holding up the thread that accepts them. Only the relay executables
// link it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace qx {

/// Connections refused on the accepting thread, said on stderr by a
/// thread of its own: the first at once, the rest as a count once a
/// second. The accepting thread only counts, so that neither a flood of
/// connections nor a full or blocked stderr holds it up.
class RefusalReport {
 public:
  /// Notes a refused connection and why it was refused.
  static void Note(const std::string& why);

 private:
  /// Says what has been noted, at most once a second; never returns.
  static void Report();

  static inline std::mutex mu_;
  static inline std::condition_variable noted_;
  static inline uint64_t count_ = 0;
  static inline std::string last_;
  static inline std::once_flag started_;
};

}  // namespace qx
