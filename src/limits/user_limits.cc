#include "limits/user_limits.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "base/host.h"
#include "base/log.h"
#include "base/read_buffer.h"
#include "base/text.h"
#include "tools/qx_tools.h"
#include "xmlpipe/ascii_case.h"

namespace qx {

namespace {

constexpr int64_t kMiB = 1048576;

/// Memory limit in MiB from bytes: -1 stays -1, the rest truncates.
int64_t MemFromBytes(int64_t bytes) { return bytes == -1 ? -1 : bytes / kMiB; }

/// Swap limit in MiB from bytes: -1 stays -1, 0 stays 0, anything else
/// below 1024 (negative values included) means swap off (1).
int64_t SwapFromBytes(int64_t bytes) {
  if (bytes == -1 || bytes == 0) return bytes;
  if (bytes < 1024) return 1;
  return bytes / kMiB;
}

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

/// The lines of the host file `fixed`, read into `*content`.
bool HostFileLines(std::string_view fixed, std::string* content,
                   std::vector<std::string_view>* lines, std::string* err) {
  if (!ReadFile(host().Path(fixed), content, err)) return false;
  *lines = Split(*content, '\n');
  return true;
}

/// Total memory and swap in kB from the host's meminfo.
bool ReadMeminfo(int64_t* mem_kb, int64_t* swap_kb, std::string* err) {
  std::string content;
  std::vector<std::string_view> lines;
  if (!HostFileLines(paths::kMeminfo, &content, &lines, err)) return false;
  bool mem = false, swap = false;
  for (const std::string_view line : lines) {
    mem = mem || MeminfoKb(line, "MemTotal:", mem_kb);
    swap = swap || MeminfoKb(line, "SwapTotal:", swap_kb);
  }
  if (!(mem && swap)) *err = "no MemTotal and SwapTotal in kB in " + host().Path(paths::kMeminfo);
  return mem && swap;
}

/// The number of "processor" lines in the host's cpuinfo; false when
/// there is none.
bool CountProcessors(int64_t* count, std::string* err) {
  constexpr std::string_view kKey = "processor";
  std::string content;
  std::vector<std::string_view> lines;
  if (!HostFileLines(paths::kCpuinfo, &content, &lines, err)) return false;
  *count = 0;
  for (const std::string_view l : lines) {
    if (l.substr(0, kKey.size()) == kKey && l.size() > kKey.size() &&
        (l[kKey.size()] == ' ' || l[kKey.size()] == '\t' || l[kKey.size()] == ':'))
      ++*count;
  }
  if (*count == 0) *err = "no processor in " + host().Path(paths::kCpuinfo);
  return *count > 0;
}

/// What an isolation query came to: its first output line, or why it told
/// nothing.
struct IsolationAnswer {
  std::string line;
  std::string error;  ///< the failed run; empty when it answered
};

/// Reads `run`, an isolation query. A failed run is logged and is no
/// answer; a host without the isolation tool answers "" (isolation off).
IsolationAnswer ReadIsolationAnswer(const RunResult& run) {
  if (!run.started && run.start_errno == ENOENT) return {};
  if (!CheckRun(run, "isolation query failed")) return {"", run.Summary()};
  return {OutputLines(run).front(), ""};
}

/// The walk of ReadListing over the rows as they are read.
class InfoReader final : public ListingSink {
 public:
  explicit InfoReader(UserLimits* info) : info_(info) {}

  void Restart() override {
    info_->qxCpu = info_->qxMem = info_->qxSwap = info_->qxProc = 0;
    info_->qxCpuDefault = info_->qxMemDefault = info_->qxSwapDefault = info_->qxProcDefault = 0;
    info_->userFound = false;
  }

  void Row(const ListingRow& row) override {
    if (info_->userFound) return;  // the walk has ended
    const bool defaults = row.Uname == "default";
    if (!defaults && row.Uname != info_->userName) return;
    const int64_t mem = MemFromBytes(row.Pmem), swap = SwapFromBytes(row.Smem);
    if (defaults) {
      info_->qxCpuDefault = row.Cpu;
      info_->qxMemDefault = mem;
      info_->qxSwapDefault = swap;
      info_->qxProcDefault = row.Nproc;
      return;
    }
    info_->qxCpu = row.Cpu;
    info_->qxMem = mem;
    info_->qxSwap = swap;
    info_->qxProc = row.Nproc;
    info_->userFound = true;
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
  info->userName = name;
  const IsolationAnswer mode = ReadIsolationAnswer(ZbrctlShowMode());
  info->zbrStatusSystem = EqualFold(mode.line, "ENABLED BY DEFAULT");
  // The record follows the default mode unless its own status says
  // otherwise; then the mode's query decides nothing for it.
  info->zbrStatusUser = info->zbrStatusSystem;
  info->zbrStatusError = mode.error;
  if (!name.empty()) {
    const IsolationAnswer status = ReadIsolationAnswer(ZbrctlShowUserStatus(name));
    if (!status.error.empty()) {
      info->zbrStatusError = status.error;
    } else if (EqualFold(status.line, "ENABLED")) {
      info->zbrStatusUser = true;
      info->zbrStatusError.clear();
    } else if (EqualFold(status.line, "DISABLED")) {
      info->zbrStatusUser = false;
      info->zbrStatusError.clear();
    }
  }

  ReadBuffer listing(kListingPadding);
  const std::string_view json = QxctlListUser(&listing);
  if (!ReadListing(json, listing.capacity(), info)) {
    *err = "the qxctl listing cannot be read";
    return false;
  }
  return true;
}

SystemInfo GetSystemInfo() {
  SystemInfo sys;
  int64_t mem_kb = 0, swap_kb = 0, cpus = 0;
  std::string err;
  if (!ReadMeminfo(&mem_kb, &swap_kb, &err) || !CountProcessors(&cpus, &err)) {
    LogError("host totals cannot be read", {Str("error", err)});
    return sys;
  }
  // kB >> 10 is bytes >> 20, without the overflow of bytes.
  sys.Mem = mem_kb >> 10;
  sys.Swap = swap_kb >> 10;
  sys.Cpu = cpus;
  return sys;
}

}  // namespace qx
