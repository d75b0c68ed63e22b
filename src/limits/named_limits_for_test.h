// For tests: each limit's own test values, the limits of a case named by
// their form names ("qxcpu"), and what the plugin is given and runs for
// them, for every limit of the table. A limit that a case does not name is blank: no parameter is
// submitted for it, and its qxctl argument is empty.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "limits/apply.h"
#include "base/language.h"
#include "limits/limit_table.h"

namespace qx {

/// A value for each limit that a case names, by the limit's form name.
using NamedLimits = std::map<std::string, std::string, std::less<>>;

/// A limit's own test values, written here rather than taken from the
/// limits table: what is submitted and run for it, its slider on the test
/// host and what the limits page says of it.
struct SampleLimit {
  const char* name;
  /// A submitted slider value, and the qxctl argument it makes as "Custom".
  const char* value;
  const char* custom_arg;
  /// The slider's highest value, and where it starts without a usable
  /// record or default, on the test host (2 processors, 4000 MiB memory,
  /// 2000 MiB swap).
  int64_t max;
  int64_t fallback;
  /// It can be switched off: its type "Off" and the text N_off.
  bool optional;
  /// Caption and hint of the type selector.
  Translations caption;
  /// The texts N_unlimited, N_default before the default, a default as
  /// N_default shows it (%1 the number), and N_off.
  Translations unlimited;
  Translations default_prefix;
  Translations shown_value;
  Translations off;
};

/// The test values of every limit, in the order of the table.
inline constexpr SampleLimit kSampleLimits[] = {
    {"qxcpu", "50", "--cpu=50%", 200, 100, false,
     {.ru = "CPU", .en = "CPU"},
     {.ru = "Потребление CPU не лимитировано", .en = "CPU usage is not limited"},
     {.ru = "Лимит CPU по умолчанию: ", .en = "Default CPU limit: "},
     {.ru = "%1", .en = "%1%"},
     {}},
    {"qxmem", "512", "--pmem=512M", 4000, 2148, false,
     {.ru = "MEM", .en = "Memory"},
     {.ru = "Потребление памяти не лимитировано", .en = "Memory usage is not limited"},
     {.ru = "Лимит памяти по умолчанию: ", .en = "Default memory limit: "},
     {.ru = "%1", .en = "%1 MiB"},
     {}},
    {"qxswap", "256", "--smem=256M", 2000, 2000, true,
     {.ru = "SWAP", .en = "Swap"},
     {.ru = "Потребление SWAP не лимитировано", .en = "Swap usage is not limited"},
     {.ru = "Лимит SWAP по умолчанию: ", .en = "Default swap limit: "},
     {.ru = "%1", .en = "%1 MiB"},
     {.ru = "Использование SWAP отключено", .en = "Swap is off"}},
    {"qxproc", "100", "--nproc=100", 6400, 16, false,
     {.ru = "PROC", .en = "Process count"},
     {.ru = "Количество процессов не лимитировано", .en = "Process count is not limited"},
     {.ru = "Лимит процессов по умолчанию: ", .en = "Default process count limit: "},
     {.ru = "%1", .en = "%1"},
     {}},
};

static_assert(std::size(kSampleLimits) == kLimitCount,
              "kSampleLimits: the test values of every limit of the table, in its order");

/// The test values of `limit`; a limit without them fails the test.
inline const SampleLimit& SampleOf(const Limit& limit) {
  for (const SampleLimit& s : kSampleLimits)
    if (s.name == limit.name) return s;
  ADD_FAILURE() << "no test values for the limit " << limit.name
                << " (kSampleLimits, limits/named_limits_for_test.h)";
  static const SampleLimit kNone = {"", "", "", 0, 0, false, {}, {}, {}, {}, {}};
  return kNone;
}

/// `value` for every limit of the table.
inline NamedLimits EveryLimit(const std::string& value) {
  NamedLimits all;
  for (const Limit& limit : kLimits) all.emplace(limit.name, value);
  return all;
}

/// The sample value of every limit.
inline NamedLimits SampleValues() {
  NamedLimits all;
  for (const Limit& limit : kLimits) all.emplace(limit.name, SampleOf(limit).value);
  return all;
}

/// The qxctl argument of every limit with its sample value as "Custom".
inline NamedLimits SampleCustomArgs() {
  NamedLimits all;
  for (const Limit& limit : kLimits) all.emplace(limit.name, SampleOf(limit).custom_arg);
  return all;
}

/// `limits` with the values of `more` put over them.
inline NamedLimits Merged(NamedLimits limits, const NamedLimits& more) {
  for (const auto& [name, value] : more) limits.insert_or_assign(name, value);
  return limits;
}

/// Fails the test for each name in `limits` that names no limit.
inline void ExpectLimitNames(const NamedLimits& limits) {
  for (const auto& [name, value] : limits) {
    bool known = false;
    for (const Limit& limit : kLimits) known = known || limit.name == name;
    EXPECT_TRUE(known) << name << " is no limit";
  }
}

/// The arguments of a limits write: `command`, `record`, the argument that
/// `args` gives each limit of the table (empty for the rest), `flag`.
inline QxctlWriteArgs WriteArgs(const std::string& command, const std::string& record,
                                const NamedLimits& args, const std::string& flag) {
  ExpectLimitNames(args);
  QxctlWriteArgs write;
  write.front() = command;
  write[1] = record;
  for (size_t i = 0; i < kLimitCount; ++i) {
    const auto it = args.find(kLimits[i].name);
    if (it != args.end()) write[2 + i] = it->second;
  }
  write.back() = flag;
  return write;
}

/// The limits write of WriteArgs as the fake qxctl records it.
inline std::vector<std::string> QxctlWriteCall(const std::string& command,
                                               const std::string& record,
                                               const NamedLimits& args,
                                               const std::string& flag) {
  const QxctlWriteArgs write = WriteArgs(command, record, args, flag);
  std::vector<std::string> call = {"qxctl"};
  call.insert(call.end(), write.begin(), write.end());
  return call;
}

/// Form parameters for the limits named in `values`: "PARAM_", the name
/// and `suffix` ("type" for the type selector, "" for the slider).
inline std::vector<std::pair<std::string, std::string>> LimitParams(const NamedLimits& values,
                                                                    const std::string& suffix) {
  ExpectLimitNames(values);
  std::vector<std::pair<std::string, std::string>> params;
  for (const Limit& limit : kLimits) {
    const auto it = values.find(limit.name);
    if (it != values.end())
      params.emplace_back("PARAM_" + std::string(limit.name) + suffix, it->second);
  }
  return params;
}

}  // namespace qx
