// Descriptor and file I/O for every subsystem: whole writes, reads to the
// end, files opened close-on-exec, and the texts of failed system calls.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

/// The text of a failed system call: `what`, ": " and the description of
/// `err` (errno by default), as in "open /etc/passwd: No such file or
/// directory".
std::string SysError(std::string_view what, int err = errno);

/// When a wait must end, on the steady clock; none: it may last as long
/// as it takes.
using Deadline = std::optional<std::chrono::steady_clock::time_point>;

/// The poll(2) time-out that ends at `deadline`, in milliseconds rounded
/// up: -1 for none, 0 once it has passed.
int PollTimeout(const Deadline& deadline);

/// Writes all of `s` to `fd`, retrying short and interrupted writes and
/// waiting while a non-blocking `fd` is full. False with the error in
/// `*err` when a write fails (a closed pipe included).
bool WriteFull(int fd, std::string_view s, std::string* err);

/// WriteFull for the program's own output and diagnostics, whose failures
/// have nowhere to be reported.
void WriteAll(int fd, std::string_view s);

/// The most a read to the end takes in: past either bound it stops, since
/// the writer has said more than anyone will read.
struct OutputLimit {
  size_t bytes = SIZE_MAX;
  size_t lines = SIZE_MAX;  ///< newline characters
};

/// Where ReadToEnd puts what it reads: a block of memory that it grows
/// and reads into.
class ReadSink {
 public:
  /// The bytes held.
  virtual size_t size() const = 0;
  /// The bytes it holds without growing.
  virtual size_t Reserved() const = 0;
  /// Grows to hold `capacity` bytes, keeping the data. False with the
  /// reason in `*err` when there is no memory for it.
  virtual bool Reserve(size_t capacity, std::string* err) = 0;
  /// Where a read of up to `n` bytes goes: `n` is at most
  /// Reserved() - size() and kMostRead.
  virtual char* Room(size_t n) = 0;
  /// Takes the first `n` bytes read into Room() as data.
  virtual void Add(size_t n) = 0;

  /// The most that one read asks for: a pipe's worth.
  static constexpr size_t kMostRead = 64 * 1024;

 protected:
  ~ReadSink() = default;
};

/// A ReadSink that appends to a string, through a block of its own: a
/// string cannot be read into past its end, and clearing the bytes first
/// costs more than the copy.
class StringSink final : public ReadSink {
 public:
  explicit StringSink(std::string* s) : s_(s) {}
  size_t size() const override { return s_->size(); }
  size_t Reserved() const override { return s_->capacity(); }
  bool Reserve(size_t capacity, std::string* err) override;
  char* Room(size_t) override { return block_; }
  void Add(size_t n) override { s_->append(block_, n); }

 private:
  std::string* s_;
  char block_[kMostRead];
};

/// How ReadToEnd reads a descriptor.
struct ReadSpec {
  /// Names the descriptor in the errors of its calls: "read NAME: ...".
  std::string_view name;
  /// Past it the read stops (kTimedOut); none: it waits as long as it takes.
  Deadline deadline;
  /// Past either bound the read stops (kPastBytes, kPastLines) with one
  /// byte more than `limit.bytes` at most; lines are counted only when
  /// bounded.
  OutputLimit limit;
  /// A pipe written with `input` while the descriptor is read, and closed
  /// (set to -1) once all is written; null or -1: none. A reader that closes it early has had
  /// what it wanted (EPIPE: SIGPIPE must be ignored).
  int* feed = nullptr;
  std::string_view input;
};

/// Why ReadToEnd stopped.
enum class ReadEnd { kEnd, kFailed, kTimedOut, kPastBytes, kPastLines };

/// Appends what `fd` yields up to its end to `*sink`, retrying interrupted
/// reads, as `spec` says (a null `sink`: nothing is read, the feed is
/// written): the one loop that every reader of a descriptor uses. It
/// waits in poll(2) only for a deadline or a feed. The sink grows by
/// doubling, from a pipe's worth, but never beyond what the limit lets
/// in. False when it stops before the end: `*end` says why, and `*err`
/// says it for a failed call ("read NAME: ...", "poll NAME: ...",
/// "write stdin: ...") or sink, "timed out" at the deadline; past a bound
/// `*err` is left for the caller to word.
bool ReadToEnd(int fd, const ReadSpec& spec, ReadSink* sink, ReadEnd* end, std::string* err);

/// Appends what `fd` yields up to its end to `*out`. False with the error
/// in `*err` when a read fails, or when it yields more than `max_bytes`
/// ("NAME holds more than N bytes"; what is kept stays within one byte
/// more); `name` names the descriptor in the error.
bool ReadToEnd(int fd, std::string_view name, size_t max_bytes, std::string* out,
               std::string* err);

/// Reads the whole file `path`, of at most `max_bytes`, into `*out`
/// (replacing what it held); a larger file fails as an unreadable one
/// does. The file is opened close-on-exec: no program started meanwhile
/// inherits it. Only a regular file is read: anything else is refused
/// without waiting on it ("PATH is a FIFO, not a regular file"), since a
/// FIFO with nobody at its other end would never answer.
bool ReadFile(const std::string& path, size_t max_bytes, std::string* out, std::string* err);

/// What kind of file the mode `mode` (st_mode) is, for people: "a regular
/// file", "a directory", "a FIFO", "a socket", ...
std::string_view FileKind(unsigned mode);

/// What is said of `path`, whose mode is `mode`, where a regular file was
/// wanted: "PATH is a FIFO, not a regular file".
std::string NotARegularFile(std::string_view path, unsigned mode);

/// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed,
/// so that no file opened later takes the place of a standard stream;
/// `*stdin_closed` tells whether stdin was one of them. False with the
/// reason in `*err` when one cannot be opened.
bool OpenStandardDescriptors(bool* stdin_closed, std::string* err);

}  // namespace qx
