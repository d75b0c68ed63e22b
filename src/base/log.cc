#include "base/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_io.h"
#include "base/text.h"

namespace qx {

namespace {

std::atomic<int> g_log_fd{-1};

void AppendQuoted(std::string* out, std::string_view s) {
  out->push_back('"');
  AppendJsonEscaped(out, s);
  out->push_back('"');
}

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
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *err = SysError("open " + path);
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

void AppendJsonEscaped(std::string* out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  while (!s.empty()) {
    const auto c = static_cast<unsigned char>(s[0]);
    if (c >= 0x80) {
      uint32_t cp;
      const int len = DecodeRune(s, &cp);
      if (len == 0) {
        out->append("\\ufffd");
        s.remove_prefix(1);
      } else {
        out->append(s.substr(0, len));
        s.remove_prefix(len);
      }
      continue;
    }
    switch (c) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '\n': out->append("\\n"); break;
      case '\r': out->append("\\r"); break;
      case '\t': out->append("\\t"); break;
      default:
        if (c < 0x20) {
          out->append("\\u00");
          out->push_back(kHex[c >> 4]);
          out->push_back(kHex[c & 0xF]);
        } else {
          out->push_back(static_cast<char>(c));
        }
    }
    s.remove_prefix(1);
  }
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
  AppendQuoted(&line, level);
  line += ",\"time\":";
  AppendQuoted(&line, stamp);
  line += ",\"msg\":";
  AppendQuoted(&line, msg);
  for (const LogField& f : fields) {
    line.push_back(',');
    AppendQuoted(&line, f.key);
    line.push_back(':');
    if (f.is_bool)
      line += f.flag ? "true" : "false";
    else
      AppendQuoted(&line, f.text);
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
