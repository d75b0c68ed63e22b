// Descriptor and file I/O for every subsystem: whole writes, reads to the
// end, files opened close-on-exec, and the texts of failed system calls.
#pragma once

#include <cerrno>
#include <chrono>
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

/// Appends what `fd` yields up to its end to `*out`, retrying interrupted
/// reads. False with the error in `*err` when a read fails, or when it
/// yields more than `max_bytes` ("NAME holds more than N bytes"; what is
/// kept stays within them); `name` names the descriptor in the error.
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
