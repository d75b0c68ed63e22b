#include "base/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "base/file_io.h"
#include "base/json.h"

namespace qx {

namespace {

std::atomic<int> g_log_fd{-1};

/// Writes `line` in one write and never writes the rest of a short one:
/// the rest could land after another process's line. Only an interrupted
/// write, which wrote nothing, is tried again.
void WriteOnce(int fd, std::string_view line) {
  while (::write(fd, line.data(), line.size()) < 0 && errno == EINTR) {
  }
}

void Write(std::string_view level, std::string_view msg, std::initializer_list<LogField> fields) {
  const int fd = g_log_fd.load();
  if (fd < 0) return;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  WriteOnce(fd, FormatLogLine(level, now, msg, fields));
}

}  // namespace

bool OpenLog(const std::string& path, std::string* err) {
  // Opened without blocking: a FIFO without a reader in the log's place
  // would otherwise hold the open for ever, and fails (ENXIO) instead. The
  // writes block again, so that each entry is written whole.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) {
    *err = SysError("open " + path);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    *err = SysError("fcntl " + path);
    ::close(fd);
    return false;
  }
  g_log_fd.store(fd);
  return true;
}

void CloseLog() {
  const int fd = g_log_fd.exchange(-1);
  if (fd >= 0) ::close(fd);
}

void LogInfo(std::string_view msg, std::initializer_list<LogField> fields) {
  Write("INFO", msg, fields);
}

void LogError(std::string_view msg, std::initializer_list<LogField> fields) {
  Write("ERROR", msg, fields);
}

std::string FormatLogLine(std::string_view level, const timespec& when, std::string_view msg,
                          std::initializer_list<LogField> fields) {
  tm local;
  localtime_r(&when.tv_sec, &local);
  char stamp[64];
  size_t n = strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  n += snprintf(stamp + n, sizeof stamp - n, ".%03ld", when.tv_nsec / 1000000);
  if (local.tm_gmtoff == 0) {
    snprintf(stamp + n, sizeof stamp - n, "Z");
  } else {
    const long off = local.tm_gmtoff < 0 ? -local.tm_gmtoff : local.tm_gmtoff;
    snprintf(stamp + n, sizeof stamp - n, "%c%02ld%02ld", local.tm_gmtoff < 0 ? '-' : '+',
             off / 3600, off / 60 % 60);
  }

  std::string line = "{\"level\":";
  AppendJsonString(&line, level);
  line += ",\"time\":";
  AppendJsonString(&line, stamp);
  line += ",\"msg\":";
  AppendJsonString(&line, msg);
  for (const LogField& f : fields) {
    line.push_back(',');
    AppendJsonString(&line, f.key);
    line.push_back(':');
    if (f.is_bool)
      line += f.flag ? "true" : "false";
    else
      AppendJsonString(&line, f.text);
  }
  line += "}\n";
  return line;
}

void PlainLog(std::string_view message) {
  const time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line = stamp;
  line.append(message);
  if (line.back() != '\n') line.push_back('\n');
  WriteOnce(STDERR_FILENO, line);
}

}  // namespace qx
