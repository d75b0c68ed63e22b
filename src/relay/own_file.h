// The relay's files in /tmp (the PID file and the password file): a file
// there counts only when it is a regular file of the user the process runs
// as, and a symbolic link is never followed, so that no other user can
// plant a file or a link for the debug server to read or write through.
#pragma once

#include <string>
#include <string_view>

namespace qx {

/// Reads the whole file at `path` into `*content`. Fails, with the reason
/// in `*err`, when it cannot be opened or read, is a symbolic link, is not
/// a regular file or is owned by another user.
bool ReadOwnFile(const std::string& path, std::string* content, std::string* err);

/// Replaces the content of the file at `path` with `content`, creating the
/// file with mode 0600 when it is absent; an existing file keeps its mode.
/// Fails, with the reason in `*err` and the file untouched, when the path
/// is a symbolic link, not a regular file or a file of another user.
bool WriteOwnFile(const std::string& path, std::string_view content, std::string* err);

}  // namespace qx
