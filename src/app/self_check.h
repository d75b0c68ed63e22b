// The -check mode: what on the host keeps the plugin from working, told in
// one command that reads and asks and changes nothing.
#pragma once

#include <string>
#include <string_view>

namespace qx {

/// How one check came out.
enum class Verdict { kOk, kWarn, kFail };

/// One check: what was checked, what was found and, for kWarn and kFail,
/// what to do.
struct CheckLine {
  Verdict verdict = Verdict::kOk;
  std::string subject;
  std::string found;
  std::string advice;
};

/// The line printed for `line`: "ok", "warn" or "FAIL", the subject, the
/// finding and, unless ok, " -> " and the advice; no newline.
std::string FormatCheckLine(const CheckLine& line);

/// How long -check gives each program it runs, in seconds.
inline constexpr int kCheckTimeLimitSeconds = 10;

/// Checks the installed plugin, its log, the tools, the limits system, the
/// panel, the preset addon files, the host totals and the debug relay,
/// printing each check's line on stdout as it is done and a count at the
/// end. Runs only read-only queries, each within kCheckTimeLimitSeconds;
/// writes no file, not even the log. Returns the exit status: 0 without a FAIL, 1 with one.
int SelfCheck();

}  // namespace qx
