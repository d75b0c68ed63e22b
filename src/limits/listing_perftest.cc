// Reading the limits listing, as every form request does: decode the whole
// listing of a host with 10,000 users and find one record in it.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <string>

#include "limits/listing.h"
#include "limits/user_limits.h"

namespace qx {
namespace {

/// A listing of `users` rows plus the defaults, as qxctl prints it.
std::string Listing(int users) {
  std::string json = "{\"err\": \"\", \"data\": [\n";
  json += "  {\"Id\": 0, \"Cpu\": 200, \"Pmem\": 1073741824, \"Smem\": 536870912, \"Nproc\": 64, "
          "\"Uname\": \"default\", \"Io\": 0, \"Iops\": 0}";
  char row[256];
  for (int i = 1; i <= users; ++i) {
    snprintf(row, sizeof row,
             ",\n  {\"Id\": %d, \"Cpu\": %d, \"Pmem\": %lld, \"Smem\": %lld, \"Nproc\": %d, "
             "\"Uname\": \"user%05d\", \"Io\": %d, \"Iops\": %d}",
             i, 10 * (i % 40 + 1), (i % 64 + 1) * 16777216LL, i % 3 == 0 ? -1LL : 268435456LL,
             i % 500, i, i % 2, i % 1000);
    json += row;
  }
  json += "\n]}\n";
  return json;
}

void BM_ReadListing(benchmark::State& state) {
  const std::string json = Listing(static_cast<int>(state.range(0)));
  // Read where it lies, as the tool's output is: the padding follows it.
  const std::string padded = json + std::string(kListingPadding, '\0');
  const std::string wanted = "user09999";  // near the end: the walk goes almost all the way
  for (auto _ : state) {
    UserLimits info;
    info.user_name = wanted;
    if (!ReadListing(std::string_view(padded).substr(0, json.size()), padded.size(), &info))
      state.SkipWithError("listing unreadable");
    benchmark::DoNotOptimize(info);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(json.size()));
  state.counters["bytes"] = static_cast<double>(json.size());
}
BENCHMARK(BM_ReadListing)->Arg(10000)->Unit(benchmark::kMillisecond);

// The yardstick: simdjson's on-demand API touching every value of the same
// listing with no checks and nothing kept, as fast as reading it can be.
void BM_OnDemandFloor(benchmark::State& state) {
  const std::string json = Listing(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const simdjson::padded_string padded(json);
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document doc = parser.iterate(padded);
    int64_t sum = 0;
    for (simdjson::ondemand::object row : doc["data"].get_array()) {
      for (simdjson::ondemand::field field : row) {
        if (field.value().type() == simdjson::ondemand::json_type::number) {
          sum += field.value().get_int64();
        } else {
          sum += std::string_view(field.value().get_string()).size();
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(json.size()));
}
BENCHMARK(BM_OnDemandFloor)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qx
