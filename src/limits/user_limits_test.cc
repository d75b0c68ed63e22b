/*
 * Checks how listing rows become a record's limits and how the host totals come out of meminfo and
 * cpuinfo. The listing tests write rows as JSON text, run ReadListing on it through Walk or Read,
 * and compare own values, defaults and the found flag in one Limits value. The host tests point
 * the process-wide host at a temporary root, write proc files there and call GetSystemInfo, so the
 * fixture has to put the former host back after each test.
 */
#include "limits/user_limits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/log.h"
#include "limits/limit_table.h"

namespace qx {
namespace {

/// A listing row named `name` with the values `raw` as the listing gives
/// them (Cpu, Pmem, Smem, Nproc; the limits of the table in its order).
ListingRow Row(std::string name, LimitValues raw) {
  // The id is the same for each row, as the walk looks only at the name and the limits.
  return {.id = 1, .limits = raw, .uname = std::move(name)};
}

/// The record's own values and the defaults, and user_found.
struct Limits {
  LimitValues own, defaults;
  bool found;
  // Compares the found flag along with both sets of values, since own values of 0 look the same
  // for a missing row and for a row without limits.
  bool operator==(const Limits&) const = default;
};

/// The listing of `rows` as qxctl prints it, each limit under the key of
/// its row of the table.
std::string Listing(const std::vector<ListingRow>& rows) {
  std::string json = R"({"err":"","data":[)";
  for (const ListingRow& r : rows) {
    // The address tells the first row from the rest, so the loop has to go by reference; a copied
    // row would put a comma before the first one too.
    if (&r != rows.data()) json += ",";
    json += "{\"Id\":" + std::to_string(r.id);
    for (size_t i = 0; i < kLimitCount; ++i)
      json += ",\"" + std::string(kLimits[i].listing_key) + "\":" + std::to_string(r.limits[i]);
    // The name goes in unescaped, so a test's names must hold no quote or backslash.
    json += ",\"Uname\":\"" + r.uname + "\"}";
  }
  return json + "]}";
}

/// What ReadListing takes from `json` for `name`.
Limits Read(const std::string& name, const std::string& json) {
  UserLimits info;
  info.user_name = name;
  // The capacity is just the text's size, where ReadUserLimits passes that of a buffer made with
  // kListingPadding.
  EXPECT_TRUE(ReadListing(json, json.size(), &info)) << json;
  return {info.own, info.defaults, info.user_found};
}

Limits Walk(const std::string& name, const std::vector<ListingRow>& rows) {
  return Read(name, Listing(rows));
}

// Lets a failed EXPECT_EQ print the values as text, such as "own 7 1 1 9, defaults 8 1 1 10,
// found".
std::ostream& operator<<(std::ostream& os, const Limits& l) {
  os << "own";
  for (int64_t v : l.own) os << " " << v;
  os << ", defaults";
  for (int64_t v : l.defaults) os << " " << v;
  return os << (l.found ? ", found" : ", not found");
}

// One byte count goes in as both memory and swap, because the two convert differently: 1023 gives
// memory 0 but swap 1, while 1024 gives 0 for both. 512 MiB and 1048575 bytes more still give 512,
// as the division drops the rest.
TEST(ReadListing, MemoryAndSwapBecomeMiBAtTheirThresholds) {
  constexpr int64_t kMiB = 1048576;
  struct Case {
    int64_t bytes, mem, swap;
  } cases[] = {
      {-1, -1, -1},
      {0, 0, 0},
      {1, 0, 1},                // memory: no limit; swap: off
      {1023, 0, 1},
      {1024, 0, 0},             // swap from 1024 bytes on is divided too
      {kMiB - 1, 0, 0},
      {kMiB, 1, 1},
      {512 * kMiB + kMiB - 1, 512, 512},
      {-2, 0, 1},               // negative: memory truncates toward zero, swap is off
      {-kMiB - 5, -1, 1},
      {INT64_MAX, INT64_MAX / kMiB, INT64_MAX / kMiB},
  };
  for (const Case& c : cases) {
    // The default row comes first because the own row ends the walk. CPU and process counts differ
    // between the rows (8 and 10, 7 and 9), so values landing in the wrong set would show.
    const Limits got = Walk(
        "u1", {Row("default", {8, c.bytes, c.bytes, 10}), Row("u1", {7, c.bytes, c.bytes, 9})});
    EXPECT_EQ(got, (Limits{{7, c.mem, c.swap, 9}, {8, c.mem, c.swap, 10}, true})) << c.bytes;
  }
}

// Each default row overwrites the one before it until the own row is met, so defaults of 1 and
// then 2 leave 2. The name "default" is tested before the record's name, which is why asking for
// it never sets the found flag.
TEST(ReadListing, WalkTakesDefaultsUntilTheFirstOwnRow) {
  constexpr int64_t kMiB = 1048576;
  struct Case {
    const char* what;
    std::string name;
    std::vector<ListingRow> rows;
    Limits want;
  } cases[] = {
      {"own row and defaults, other rows skipped",
       "web1",
       {Row("web2", {1, kMiB, kMiB, 1}), Row("default", {200, 1024 * kMiB, -1, 64}),
        Row("web1", {50, 512 * kMiB, 256 * kMiB, 100}), Row("web3", {2, 2 * kMiB, 2 * kMiB, 2})},
       {{50, 512, 256, 100}, {200, 1024, -1, 64}, true}},
      {"a default row after the own row is not read",
       "web1",
       {Row("web1", {50, -1, 0, -1}), Row("default", {200, kMiB, kMiB, 64})},
       {{50, -1, 0, -1}, {0, 0, 0, 0}, true}},
      {"the first own row counts, the last default before it",
       "web1",
       {Row("default", {1, kMiB, kMiB, 1}), Row("default", {2, 2 * kMiB, 2 * kMiB, 2}),
        Row("web1", {3, 3 * kMiB, 3 * kMiB, 3}), Row("web1", {4, 4 * kMiB, 4 * kMiB, 4})},
       {{3, 3, 3, 3}, {2, 2, 2, 2}, true}},
      {"the name default fills only the defaults",
       "default",
       {Row("default", {200, kMiB, 1, 64})},
       {{0, 0, 0, 0}, {200, 1, 1, 64}, false}},
      {"an empty name takes the row without a name",
       "",
       {Row("default", {10, kMiB, kMiB, 10}), Row("", {20, 2 * kMiB, 2 * kMiB, 20})},
       {{20, 2, 2, 20}, {10, 1, 1, 10}, true}},
      {"names compare byte for byte",
       "web1",
       {Row("Web1", {1, kMiB, kMiB, 1}), Row("web1 ", {1, kMiB, kMiB, 1}),
        Row("DEFAULT", {1, kMiB, kMiB, 1})},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, false}},
      {"no rows", "web1", {}, {{0, 0, 0, 0}, {0, 0, 0, 0}, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(Walk(c.name, c.rows), c.want) << c.what;
}

// Duplicate "data" keys in one object: a second array clears what the first gave, so web1's 5 is
// gone and the defaults are 2, whereas a null leaves the first array's values standing.
TEST(ReadListing, ASecondDataArrayStartsTheWalkAfresh) {
  const std::string first = Listing({Row("default", {1, 0, 0, 1}), Row("web1", {5, 0, 0, 5})});
  const std::string second = Listing({Row("default", {2, 0, 0, 2})});
  // Both objects' "data" in one: {"err":"","data":[...],"err":"","data":[...]}.
  const std::string both = first.substr(0, first.size() - 1) + "," + second.substr(1);
  EXPECT_EQ(Read("web1", both), (Limits{{0, 0, 0, 0}, {2, 0, 0, 2}, false}));
  const std::string kept = first.substr(0, first.size() - 1) + R"(,"data":null})";
  EXPECT_EQ(Read("web1", kept), (Limits{{5, 0, 0, 5}, {1, 0, 0, 1}, true}));

  UserLimits info;
  info.user_name = "web1";
  // The row itself is well formed; the one byte after the closing brace is enough to make the
  // whole read fail.
  const std::string spoiled = Listing({Row("web1", {5, 0, 0, 5})}) + "x";
  EXPECT_FALSE(ReadListing(spoiled, spoiled.size(), &info));
}

/// Points the host at a fresh temporary root for one test.
class HostTotalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "qxinfo.XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer, and root_ is taken only afterwards.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root_ = templ;
    // Write opens files without making directories, so /proc has to exist first.
    std::filesystem::create_directories(root_ + "/proc");
    // Must come before SetHost, or TearDown would restore the temporary root instead of the former
    // host.
    saved_ = host();
    SetHost(Host{.root = root_});
  }
  void TearDown() override {
    SetHost(saved_);
    std::filesystem::remove_all(root_);
  }
  // Replaces the whole file on each call. The stream is a temporary, so the file is closed when
  // the statement ends and a read right after it sees the full text.
  void Write(const char* fixed, const std::string& text) {
    std::ofstream(root_ + fixed, std::ios::binary) << text;
  }
  std::string root_;
  Host saved_;
};

// The key counts only at the start of a line and before a space, tab or colon, which rules out
// "processors_online" and the indented line. A meminfo that fails gives 0 processors as well,
// though cpuinfo is good, because the totals are set only once both files have been read.
TEST_F(HostTotalsTest, ReadsMeminfoAndCountsProcessors) {
  // Four processor lines; the last two lines are not among them.
  const std::string cpus =
      "processor\t: 0\nmodel name\t: X\n\nprocessor\t: 1\nprocessor : 2\nprocessor:3\n"
      "processors_online: 9\n  processor\t: 4\n";
  struct Case {
    const char* what;
    std::string meminfo;
    SystemInfo want;
  } cases[] = {
      {"MiB rounded down",
       "MemTotal:        4096000 kB\nMemFree: 1 kB\nSwapTotal:       2048000 kB\n",
       {4, 4000, 2000}},
      {"order and spacing free", "SwapTotal:\t1023 kB\nMemTotal: 1024 kB\n", {4, 1, 0}},
      {"no swap", "MemTotal: 16777216 kB\nSwapTotal: 0 kB\n", {4, 16384, 0}},
      {"largest kB", "MemTotal: 9223372036854775807 kB\nSwapTotal: 0 kB\n",
       {4, 9223372036854775807 >> 10, 0}},
      {"swap line missing", "MemTotal: 1024 kB\n", {}},
      {"memory line missing", "SwapTotal: 1024 kB\n", {}},
      {"not a number", "MemTotal: lots kB\nSwapTotal: 0 kB\n", {}},
      {"negative", "MemTotal: -1024 kB\nSwapTotal: 0 kB\n", {}},
      {"out of range", "MemTotal: 9223372036854775808 kB\nSwapTotal: 0 kB\n", {}},
      {"unknown unit", "MemTotal: 1024 MB\nSwapTotal: 0 kB\n", {}},
      {"no unit", "MemTotal: 1024\nSwapTotal: 0 kB\n", {}},
      {"empty", "", {}},
  };
  Write("/proc/cpuinfo", cpus);
  for (const Case& c : cases) {
    Write("/proc/meminfo", c.meminfo);
    const SystemInfo got = GetSystemInfo();
    EXPECT_EQ(std::tie(got.cpu, got.mem, got.swap), std::tie(c.want.cpu, c.want.mem, c.want.swap))
        << c.what;
  }
}

// In each round exactly one thing is wrong, and `missing` is also the index of the reason
// expected: 0 has no meminfo, 1 has no cpuinfo, 2 has a cpuinfo without a processor line.
TEST_F(HostTotalsTest, UnreadableFiguresGiveZerosAndAreLogged) {
  std::string err;
  ASSERT_TRUE(OpenLog(root_ + "/log", &err)) << err;
  const std::string meminfo = "MemTotal: 2048 kB\nSwapTotal: 1024 kB\n";
  const std::string reasons[] = {
      "open " + root_ + "/proc/meminfo: No such file or directory",
      "open " + root_ + "/proc/cpuinfo: No such file or directory",
      "no processor in " + root_ + "/proc/cpuinfo",
  };
  for (int missing = 0; missing < 3; ++missing) {
    // Both files go first, so that nothing from the round before stands in for the one left out.
    std::filesystem::remove(root_ + "/proc/meminfo");
    std::filesystem::remove(root_ + "/proc/cpuinfo");
    if (missing != 0) Write("/proc/meminfo", meminfo);
    if (missing != 1) Write("/proc/cpuinfo", missing == 2 ? "model name: X\n" : "processor: 0\n");
    const SystemInfo got = GetSystemInfo();
    EXPECT_EQ(std::tie(got.cpu, got.mem, got.swap), std::make_tuple(0, 0, 0)) << missing;
  }
  Write("/proc/meminfo", meminfo);
  Write("/proc/cpuinfo", "processor: 0\n");
  const SystemInfo got = GetSystemInfo();
  // 2048 kB and 1024 kB shifted right by 10 give 2 and 1 MiB.
  EXPECT_EQ(std::tie(got.cpu, got.mem, got.swap), std::make_tuple(1, 2, 1));
  // The log lies under the temporary root, so it is closed before it is read back here and before
  // TearDown removes the directory.
  CloseLog();

  std::ifstream log(root_ + "/log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);  // nothing for the figures that were read
  for (size_t i = 0; i < 3; ++i) {
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test.
    EXPECT_EQ(lines[i].rfind(R"({"level":"ERROR",)", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find(R"("msg":"host totals cannot be read","error":")" + reasons[i] + "\"}"),
              std::string::npos)
        << lines[i];
  }
}

}  // namespace
}  // namespace qx
