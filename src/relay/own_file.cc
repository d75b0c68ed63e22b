#include "relay/own_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_io.h"

namespace qx {

namespace {

/// Opens `path` without following a final symbolic link and without
/// blocking on a FIFO, and checks that it is a regular file of ours with
/// no other name; its identity goes to `*id` when given.
int OpenOwn(const std::string& path, int flags, std::string* err, FileId* id = nullptr) {
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    *err = SysError("open " + path);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *err = SysError("stat " + path);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    *err = path + ": not a regular file owned by the current user";
    ::close(fd);
    return -1;
  }
  // Another name for the file may be a hard link planted to a file we
  // must not touch.
  if (st.st_nlink != 1) {
    *err = path + ": the file has more than one hard link";
    ::close(fd);
    return -1;
  }
  if (id != nullptr) *id = {st.st_dev, st.st_ino};
  return fd;
}

/// Writes `content` to `fd`, which is `path`, and closes it.
bool WriteAndClose(int fd, const std::string& path, std::string_view content, std::string* err) {
  if (!WriteFull(fd, content, err)) {
    *err = SysError("write " + path);  // errno is still the write's
    ::close(fd);
    return false;
  }
  if (::close(fd) != 0) {
    *err = SysError("close " + path);
    return false;
  }
  return true;
}

}  // namespace

bool ReadOwnFile(const std::string& path, std::string* content, std::string* err, FileId* id) {
  const int fd = OpenOwn(path, O_RDONLY, err, id);
  if (fd < 0) return false;
  content->clear();
  const bool ok = ReadToEnd(fd, path, kOwnFileLimit, content, err);
  ::close(fd);
  return ok;
}

bool WriteOwnFile(const std::string& path, std::string_view content, std::string* err) {
  // Truncated only once it is known to be ours.
  const int fd = OpenOwn(path, O_WRONLY | O_CREAT, err);
  if (fd < 0) return false;
  if (::ftruncate(fd, 0) != 0) {
    *err = SysError("truncate " + path);
    ::close(fd);
    return false;
  }
  return WriteAndClose(fd, path, content, err);
}

bool ReplaceOwnFile(const std::string& path, std::string_view content, std::string* err) {
  // What is there is checked as WriteOwnFile checks it, for the same
  // refusals; the rename then replaces only a file of ours.
  const int old = OpenOwn(path, O_WRONLY | O_CREAT, err);
  if (old < 0) return false;
  struct stat st;
  const bool stated = ::fstat(old, &st) == 0;
  ::close(old);
  if (!stated) {
    *err = SysError("stat " + path);
    return false;
  }
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *err = SysError("create " + temp);
    return false;
  }
  // The new file takes the mode of the one it replaces.
  if (::fchmod(fd, st.st_mode & 07777) != 0) {
    *err = SysError("chmod " + temp);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  if (!WriteAndClose(fd, temp, content, err)) {
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    *err = SysError("rename " + temp);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

void RemoveOwnFileIfUnchanged(const std::string& path, const FileId& id,
                              std::string_view content) {
  std::string now, err;
  FileId now_id;
  if (!ReadOwnFile(path, &now, &err, &now_id)) return;
  if (now_id.dev != id.dev || now_id.ino != id.ino || now != content) return;
  ::unlink(path.c_str());
}

}  // namespace qx
