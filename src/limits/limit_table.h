// The limits, one row each: how the form names them, how qxctl is told
// them, what the limits page and the usage report say of them, how the
// listing gives them and how their sliders are scaled. A new limit is a new
// row and its texts (limits/limits_phrases.h); how many there are follows
// from the rows, and a row that leaves out a text, a key or a function does
// not compile.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "limits/limits_phrases.h"

namespace qx {

/// The host totals; all 0 when they cannot be read.
struct SystemInfo {
  int64_t cpu = 0;   ///< logical processors
  int64_t mem = 0;   ///< physical memory, MiB
  int64_t swap = 0;  ///< swap, MiB
};

/// A text that a row gives; one left out of a row stops the build.
struct LimitText {
  constexpr LimitText() = default;
  consteval LimitText(LimitsPhrase phrase) : phrase(phrase), given(true) {}  // NOLINT
  LimitsPhrase phrase{};
  bool given = false;
};

/// A function that every row gives; a row that leaves it out does not
/// compile.
template <typename Signature>
class RowFunction;
template <typename Result, typename... Args>
class RowFunction<Result(Args...)> {
 public:
  constexpr RowFunction(Result (*function)(Args...)) : function_(function) {}  // NOLINT
  constexpr Result operator()(Args... args) const { return function_(args...); }

 private:
  Result (*function_)(Args...);
};

/// One limit, as every part of the program describes it.
struct Limit {
  /// Form field name, and the stem of its companion fields ("qxcpu").
  std::string_view name;
  /// The limit can be switched off (swap): its slider offers the type
  /// "Off", stored as the value 1.
  bool can_be_off = false;
  /// The qxctl option, up to and including "=".
  std::string_view option;
  /// What follows a custom value in the qxctl argument.
  std::string_view unit;
  /// Caption and hint of the type selector.
  LimitText caption;
  /// Text of the field N_unlimited.
  LimitText unlimited_text;
  /// Text of the field N_default before the default.
  LimitText default_prefix;
  /// The default as that text shows it, with its unit.
  LimitText shown_value;
  /// Text of the field N_off, where the limit can be switched off.
  std::optional<LimitsPhrase> off_text;
  /// The key of the limit in a row of the listing ("Cpu").
  std::string_view listing_key;
  /// The limit's value, in the limit's own unit, from the listing's `raw`
  /// value.
  RowFunction<int64_t(int64_t raw)> from_listing;
  /// The lowest default that a slider starts at or shows as it is.
  int64_t lowest_default = 0;
  /// The slider's highest value on the host `sys`.
  RowFunction<int64_t(const SystemInfo& sys)> max;
  /// Where the slider starts on the host `sys` when neither the record nor
  /// the defaults give a usable value.
  RowFunction<int64_t(const SystemInfo& sys)> fallback;
  /// The usage report: the column of the statistics tool that holds the
  /// limit's usage ("CPU"); the limit is that name followed by "L", its
  /// faults by "F".
  std::string_view stats_column;
  /// The report's diagram of the usage and the limit ("cpu_info").
  std::string_view stats_diagram;
  /// The report's captions of the usage, limit and faults columns.
  LimitText report_usage;
  LimitText report_limit;
  LimitText report_faults;
};

namespace limit_table_internal {

/// Where the memory and swap sliders start when neither the record nor the
/// defaults give a usable value, at most.
inline constexpr int64_t kSizeCap = 2148;
inline constexpr int64_t kMiB = 1048576;

/// `v` rounded down to a multiple of 10.
constexpr int64_t Tens(int64_t v) { return v / 10 * 10; }

/// Keeps its value as the listing gives it.
constexpr int64_t AsListed(int64_t raw) { return raw; }
/// Memory limit in MiB from bytes: -1 stays -1, the rest truncates.
constexpr int64_t MemFromBytes(int64_t bytes) { return bytes == -1 ? -1 : bytes / kMiB; }
/// Swap limit in MiB from bytes: -1 stays -1, 0 stays 0, anything else
/// below 1024 (negative values included) means swap off (1).
constexpr int64_t SwapFromBytes(int64_t bytes) {
  if (bytes == -1 || bytes == 0) return bytes;
  if (bytes < 1024) return 1;
  return bytes / kMiB;
}

constexpr int64_t CpuMax(const SystemInfo& sys) { return sys.cpu * 100; }
constexpr int64_t CpuFallback(const SystemInfo&) { return 100; }
constexpr int64_t MemMax(const SystemInfo& sys) { return Tens(sys.mem); }
constexpr int64_t MemFallback(const SystemInfo& sys) { return std::min(Tens(sys.mem), kSizeCap); }
constexpr int64_t SwapMax(const SystemInfo& sys) { return Tens(sys.swap); }
constexpr int64_t SwapFallback(const SystemInfo& sys) {
  return std::min(Tens(sys.swap), kSizeCap);
}
constexpr int64_t ProcMax(const SystemInfo&) { return 6400; }
constexpr int64_t ProcFallback(const SystemInfo&) { return 16; }

}  // namespace limit_table_internal

/// The limits in the order of the page, the form, the qxctl arguments and
/// the usage report. A record's values (UserLimits::own,
/// UserLimits::defaults) and a listing row's (ListingRow::limits) are kept
/// in the same order.
inline constexpr std::array kLimits = std::to_array<Limit>({
    {.name = "qxcpu",
     .option = "--cpu=",
     .unit = "%",
     .caption = LimitsPhrase::kCpuCaption,
     .unlimited_text = LimitsPhrase::kCpuUnlimited,
     .default_prefix = LimitsPhrase::kCpuDefault,
     .shown_value = LimitsPhrase::kPercentValue,
     .listing_key = "Cpu",
     .from_listing = limit_table_internal::AsListed,
     .lowest_default = 10,
     .max = limit_table_internal::CpuMax,
     .fallback = limit_table_internal::CpuFallback,
     .stats_column = "CPU",
     .stats_diagram = "cpu_info",
     .report_usage = LimitsPhrase::kReportCpu,
     .report_limit = LimitsPhrase::kReportCpuLimit,
     .report_faults = LimitsPhrase::kReportCpuFaults},
    {.name = "qxmem",
     .option = "--pmem=",
     .unit = "M",
     .caption = LimitsPhrase::kMemCaption,
     .unlimited_text = LimitsPhrase::kMemUnlimited,
     .default_prefix = LimitsPhrase::kMemDefault,
     .shown_value = LimitsPhrase::kMiBValue,
     .listing_key = "Pmem",
     .from_listing = limit_table_internal::MemFromBytes,
     .lowest_default = 10,
     .max = limit_table_internal::MemMax,
     .fallback = limit_table_internal::MemFallback,
     .stats_column = "MEM",
     .stats_diagram = "mem_info",
     .report_usage = LimitsPhrase::kReportMem,
     .report_limit = LimitsPhrase::kReportMemLimit,
     .report_faults = LimitsPhrase::kReportMemFaults},
    {.name = "qxswap",
     .can_be_off = true,
     .option = "--smem=",
     .unit = "M",
     .caption = LimitsPhrase::kSwapCaption,
     .unlimited_text = LimitsPhrase::kSwapUnlimited,
     .default_prefix = LimitsPhrase::kSwapDefault,
     .shown_value = LimitsPhrase::kMiBValue,
     .off_text = LimitsPhrase::kSwapOff,
     .listing_key = "Smem",
     .from_listing = limit_table_internal::SwapFromBytes,
     .lowest_default = 10,
     .max = limit_table_internal::SwapMax,
     .fallback = limit_table_internal::SwapFallback,
     .stats_column = "SWAP",
     .stats_diagram = "swap_mem_info",
     .report_usage = LimitsPhrase::kReportSwap,
     .report_limit = LimitsPhrase::kReportSwapLimit,
     .report_faults = LimitsPhrase::kReportSwapFaults},
    {.name = "qxproc",
     .option = "--nproc=",
     .unit = "",
     .caption = LimitsPhrase::kProcCaption,
     .unlimited_text = LimitsPhrase::kProcUnlimited,
     .default_prefix = LimitsPhrase::kProcDefault,
     .shown_value = LimitsPhrase::kCountValue,
     .listing_key = "Nproc",
     .from_listing = limit_table_internal::AsListed,
     .lowest_default = 1,
     .max = limit_table_internal::ProcMax,
     .fallback = limit_table_internal::ProcFallback,
     .stats_column = "NPROC",
     .stats_diagram = "nproc_info",
     .report_usage = LimitsPhrase::kReportProc,
     .report_limit = LimitsPhrase::kReportProcLimit,
     .report_faults = LimitsPhrase::kReportProcFaults},
});

/// How many limits there are.
inline constexpr size_t kLimitCount = kLimits.size();

namespace limit_table_internal {

// Called only for a row that leaves something out, so that the compiler
// stops there and names the limit; never defined.
void RowLacksANameKeyOrOption(std::string_view limit);
void RowLacksAText(std::string_view limit);
void RowLacksAReportColumn(std::string_view limit);

/// Stops the compiler at a row that leaves out what every limit needs.
consteval bool EveryRowComplete() {
  for (const Limit& limit : kLimits) {
    if (limit.name.empty() || limit.option.empty() || limit.listing_key.empty())
      RowLacksANameKeyOrOption(limit.name);
    for (const LimitText& text : {limit.caption, limit.unlimited_text, limit.default_prefix,
                                  limit.shown_value, limit.report_usage, limit.report_limit,
                                  limit.report_faults}) {
      if (!text.given) RowLacksAText(limit.name);
    }
    if (limit.can_be_off != limit.off_text.has_value()) RowLacksAText(limit.name);
    if (limit.stats_column.empty() || limit.stats_diagram.empty())
      RowLacksAReportColumn(limit.name);
  }
  return true;
}
static_assert(EveryRowComplete());

}  // namespace limit_table_internal

/// A value for each limit, in the order of kLimits. Zero for every limit,
/// or a value given for each: a list that is one short does not compile.
struct LimitValues : std::array<int64_t, kLimitCount> {
  constexpr LimitValues() : std::array<int64_t, kLimitCount>{} {}
  template <typename... Values>
    requires(sizeof...(Values) == kLimitCount && (std::is_integral_v<Values> && ...))
  constexpr LimitValues(Values... values)  // NOLINT: a list of values reads as the values
      : std::array<int64_t, kLimitCount>{static_cast<int64_t>(values)...} {}
};

}  // namespace qx
