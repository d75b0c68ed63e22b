#include "limits/user_limits.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "base/host.h"
#include "base/log.h"
#include "base/read_buffer.h"
#include "base/text.h"
#include "limits/limit_table.h"
#include "limits/limits_phrases.h"
#include "tools/qx_tools.h"
#include "xmlpipe/ascii_case.h"

namespace qx {

namespace {

/// The value of the meminfo line `line` when it is `key` followed by a
/// number of kB; false for any other line.
bool MeminfoKb(std::string_view line, std::string_view key, int64_t* kb) {
  if (line.substr(0, key.size()) != key) return false;
  line.remove_prefix(key.size());
  const size_t digits = line.find_first_not_of(" \t");
  if (digits == std::string_view::npos || line[digits] < '0' || line[digits] > '9') return false;
  const auto [end, ec] = std::from_chars(line.data() + digits, line.data() + line.size(), *kb);
  if (ec != std::errc()) return false;
  std::string_view unit = line.substr(end - line.data());
  unit.remove_prefix(std::min(unit.size(), unit.find_first_not_of(" \t")));
  return unit == "kB";
}

/// The most of a host totals file that is read: the cpuinfo of the most
/// logical processors Linux counts (8,192) at about 1.5 KB each.
constexpr size_t kHostFileLimit = size_t{16} << 20;

/// Calls `line` with each line of the host file `fixed`.
bool ForHostFileLines(std::string_view fixed, const std::function<void(std::string_view)>& line,
                      std::string* err) {
  std::string content;
  if (!ReadFile(host().Path(fixed), kHostFileLimit, &content, err)) return false;
  ForEachLine(content, line);
  return true;
}

/// Total memory and swap in kB from the host's meminfo.
bool ReadMeminfo(Lang lang, int64_t* mem_kb, int64_t* swap_kb, std::string* err) {
  bool mem = false, swap = false;
  const auto read = [&](std::string_view line) {
    mem = mem || MeminfoKb(line, "MemTotal:", mem_kb);
    swap = swap || MeminfoKb(line, "SwapTotal:", swap_kb);
  };
  if (!ForHostFileLines(paths::kMeminfo, read, err)) return false;
  if (!(mem && swap))
    *err = SayWith(LimitsPhrase::kNoMemoryTotals, lang, {host().Path(paths::kMeminfo)});
  return mem && swap;
}

/// The number of "processor" lines in the host's cpuinfo; false when
/// there is none.
bool CountProcessors(Lang lang, int64_t* count, std::string* err) {
  constexpr std::string_view kKey = "processor";
  *count = 0;
  const auto read = [&](std::string_view l) {
    if (l.substr(0, kKey.size()) == kKey && l.size() > kKey.size() &&
        (l[kKey.size()] == ' ' || l[kKey.size()] == '\t' || l[kKey.size()] == ':'))
      ++*count;
  };
  if (!ForHostFileLines(paths::kCpuinfo, read, err)) return false;
  if (*count == 0) *err = SayWith(LimitsPhrase::kNoProcessor, lang, {host().Path(paths::kCpuinfo)});
  return *count > 0;
}

/// Reads `run`, an isolation query, into `*line`: its first output line;
/// a host without the isolation tool answers "" (isolation off). False,
/// with the failed run in `*err`, when it failed (logged): it is no answer.
bool ReadIsolationAnswer(const RunResult& run, std::string* line, std::string* err) {
  line->clear();
  if (!run.started && run.start_errno == ENOENT) return true;
  if (!CheckRun(run, "isolation query failed")) {
    *err = run.Summary();
    return false;
  }
  *line = OutputLines(run).front();
  return true;
}

/// The walk of ReadListing over the rows as they are read.
class InfoReader final : public ListingSink {
 public:
  explicit InfoReader(UserLimits* info) : info_(info) {}

  void Restart() override {
    info_->own = {};
    info_->defaults = {};
    info_->user_found = false;
  }

  void Row(const ListingRow& row) override {
    if (info_->user_found) return;  // the walk has ended
    const bool defaults = row.uname == "default";
    if (!defaults && row.uname != info_->user_name) return;
    LimitValues& values = defaults ? info_->defaults : info_->own;
    for (size_t i = 0; i < kLimitCount; ++i) values[i] = kLimits[i].from_listing(row.limits[i]);
    if (!defaults) info_->user_found = true;
  }

 private:
  UserLimits* info_;
};

}  // namespace

bool ReadListing(std::string_view json, size_t capacity, UserLimits* info) {
  InfoReader reader(info);
  return DecodeListing(json, capacity, &reader);
}

bool ReadUserLimits(const std::string& name, UserLimits* info, std::string* err) {
  *info = UserLimits();
  info->user_name = name;
  // A failed mode query leaves its reason in isolation_error, and the
  // mode off.
  std::string mode;
  ReadIsolationAnswer(ZbrctlShowMode(), &mode, &info->isolation_error);
  info->isolated_by_default = EqualFold(mode, "ENABLED BY DEFAULT");
  // The record follows the default mode unless its own status says
  // otherwise; then the mode's query decides nothing for it.
  info->isolated = info->isolated_by_default;
  if (!name.empty()) {
    std::string status, why;
    if (!ReadIsolationAnswer(ZbrctlShowUserStatus(name), &status, &why)) {
      info->isolation_error = why;
    } else if (EqualFold(status, "ENABLED")) {
      info->isolated = true;
      info->isolation_error.clear();
    } else if (EqualFold(status, "DISABLED")) {
      info->isolated = false;
      info->isolation_error.clear();
    }
  }

  ReadBuffer listing(kListingPadding);
  std::string_view json;
  if (!QxctlListUser(&listing, &json, err)) return false;
  if (!ReadListing(json, listing.Capacity(), info)) {
    *err = "the qxctl listing cannot be read";
    return false;
  }
  return true;
}

bool ReadSystemInfo(Lang lang, SystemInfo* sys, std::string* err) {
  int64_t mem_kb = 0, swap_kb = 0, cpus = 0;
  if (!ReadMeminfo(lang, &mem_kb, &swap_kb, err) || !CountProcessors(lang, &cpus, err))
    return false;
  // kB >> 10 is bytes >> 20, without the overflow of bytes.
  sys->mem = mem_kb >> 10;
  sys->swap = swap_kb >> 10;
  sys->cpu = cpus;
  return true;
}

SystemInfo GetSystemInfo() {
  SystemInfo sys;
  std::string err;
  // The log speaks English.
  if (!ReadSystemInfo(Lang::kEn, &sys, &err)) {
    LogError("host totals cannot be read", {Str("error", err)});
    return SystemInfo();
  }
  return sys;
}

}  // namespace qx
