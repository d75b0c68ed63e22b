// The relay's files in /tmp (the PID file and the password file): a file
// there counts only when it is a regular file of the user the process runs
// as with no other name, and a symbolic link is never followed, so that no
// other user can plant a file or a link for the debug server to read or
// write through.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qx {

/// Which file a name led to: a file put in the place of another under the
/// same name has a different one.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
};

/// The most that ReadOwnFile reads: the files hold a PID or a password.
inline constexpr size_t kOwnFileLimit = 4096;

/// Reads the whole file at `path` into `*content`, and its identity into
/// `*id` when given. Fails, with the reason in `*err`, when it cannot be
/// opened or read, holds more than kOwnFileLimit bytes, is a symbolic
/// link, is not a regular file, is owned by another user or has more than
/// one hard link.
bool ReadOwnFile(const std::string& path, std::string* content, std::string* err,
                 FileId* id = nullptr);

/// Replaces the content of the file at `path` with `content`, creating the
/// file with mode 0600 when it is absent; an existing file keeps its mode.
/// Fails, with the reason in `*err` and the file untouched, when the path
/// is a symbolic link, not a regular file, a file of another user or a file
/// with more than one hard link.
bool WriteOwnFile(const std::string& path, std::string_view content, std::string* err);

/// Puts a new file holding `content` in the place of the file at `path`,
/// by renaming, so that a reader of the old file can tell that it was
/// replaced; the new file has the old one's mode (0600 when there was
/// none). Fails as WriteOwnFile does, with the file untouched.
bool ReplaceOwnFile(const std::string& path, std::string_view content, std::string* err);

/// Removes the file at `path` if it still is the file `id` holding
/// `content`, as ReadOwnFile found it: a file written there since stays.
void RemoveOwnFileIfUnchanged(const std::string& path, const FileId& id,
                              std::string_view content);

}  // namespace qx
