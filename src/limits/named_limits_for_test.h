// For tests: the limits of a case named by their form names ("qxcpu"), and
// what the plugin is given and runs for them, for every limit of the
// table. A limit that a case does not name is blank: no parameter is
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
#include "limits/limit_table.h"

namespace qx {

/// A value for each limit that a case names, by the limit's form name.
using NamedLimits = std::map<std::string, std::string, std::less<>>;

/// A submitted slider value of a limit, and the qxctl argument it makes as
/// "Custom".
struct SampleLimit {
  const char* name;
  const char* value;
  const char* custom_arg;
};

/// A sample value for every limit of the table.
inline constexpr SampleLimit kSampleLimits[] = {
    {"qxcpu", "50", "--cpu=50%"},
    {"qxmem", "512", "--pmem=512M"},
    {"qxswap", "256", "--smem=256M"},
    {"qxproc", "100", "--nproc=100"},
};
static_assert(std::size(kSampleLimits) == kLimitCount, "a sample value for every limit");

/// `value` for every limit of the table.
inline NamedLimits EveryLimit(const std::string& value) {
  NamedLimits all;
  for (const Limit& limit : kLimits) all.emplace(limit.name, value);
  return all;
}

/// The sample value of every limit.
inline NamedLimits SampleValues() {
  NamedLimits all;
  for (const SampleLimit& s : kSampleLimits) all.emplace(s.name, s.value);
  return all;
}

/// The qxctl argument of every limit with its sample value as "Custom".
inline NamedLimits SampleCustomArgs() {
  NamedLimits all;
  for (const SampleLimit& s : kSampleLimits) all.emplace(s.name, s.custom_arg);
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
