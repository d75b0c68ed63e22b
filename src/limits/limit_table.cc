#include "limits/limit_table.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace qx {

namespace {

/// Where the memory and swap sliders start when neither the record nor the
/// defaults give a usable value, at most.
constexpr int64_t kSizeCap = 2148;

/// `v` rounded down to a multiple of 10.
int64_t Tens(int64_t v) { return v / 10 * 10; }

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

/// Keeps its value as the listing gives it.
int64_t AsListed(int64_t raw) { return raw; }

constexpr Limit kRows[] = {
    {"qxcpu", false, "--cpu=", "%", Phrase::kCpuCaption, Phrase::kCpuUnlimited,
     Phrase::kCpuDefault, Phrase::kPercentValue, std::nullopt, "Cpu", AsListed, 10,
     [](const SystemInfo& sys) { return sys.cpu * 100; },
     [](const SystemInfo&) -> int64_t { return 100; }},
    {"qxmem", false, "--pmem=", "M", Phrase::kMemCaption, Phrase::kMemUnlimited,
     Phrase::kMemDefault, Phrase::kMiBValue, std::nullopt, "Pmem", MemFromBytes, 10,
     [](const SystemInfo& sys) { return Tens(sys.mem); },
     [](const SystemInfo& sys) { return std::min(Tens(sys.mem), kSizeCap); }},
    {"qxswap", true, "--smem=", "M", Phrase::kSwapCaption, Phrase::kSwapUnlimited,
     Phrase::kSwapDefault, Phrase::kMiBValue, Phrase::kSwapOff, "Smem", SwapFromBytes, 10,
     [](const SystemInfo& sys) { return Tens(sys.swap); },
     [](const SystemInfo& sys) { return std::min(Tens(sys.swap), kSizeCap); }},
    {"qxproc", false, "--nproc=", "", Phrase::kProcCaption, Phrase::kProcUnlimited,
     Phrase::kProcDefault, Phrase::kCountValue, std::nullopt, "Nproc", AsListed, 1,
     [](const SystemInfo&) -> int64_t { return 6400; },
     [](const SystemInfo&) -> int64_t { return 16; }},
};
static_assert(std::size(kRows) == kLimitCount,
              "kLimitCount (base/limit_count.h) must be the number of rows");

}  // namespace

// Filled at compile time, so that what runs before main (tables of other
// files built from it) finds it filled.
constinit const std::array<Limit, kLimitCount> kLimits = std::to_array(kRows);

}  // namespace qx
