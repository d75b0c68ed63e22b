// The plugin's logs: JSON lines in the log file, plain lines on stderr.
#pragma once

#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qx {

/// One field of a log entry: a JSON string, or a JSON boolean.
struct LogField {
  std::string_view key;
  std::string_view text;
  bool is_bool = false;
  bool flag = false;
};

/// Makers of the two kinds of field.
inline LogField Str(std::string_view key, std::string_view text) { return {key, text}; }
inline LogField Bool(std::string_view key, bool flag) { return {key, {}, true, flag}; }

/// Opens (creating with mode 0600) the log file for appending, without
/// waiting on it: a FIFO without a reader fails at once. On failure returns
/// false and describes the error in `*err`.
bool OpenLog(const std::string& path, std::string* err);
/// Closes the log file; later entries are dropped.
void CloseLog();

/// Writes one INFO entry. Safe from any thread; one write per entry.
void LogInfo(std::string_view msg, std::initializer_list<LogField> fields = {});
/// Writes one ERROR entry.
void LogError(std::string_view msg, std::initializer_list<LogField> fields = {});

/// One complete log line (with its newline) for the given moment.
std::string FormatLogLine(std::string_view level, const timespec& when, std::string_view msg,
                          std::initializer_list<LogField> fields);

/// Writes "YYYY/MM/DD HH:MM:SS message\n" to stderr in one write.
void PlainLog(std::string_view message);

}  // namespace qx
