#include "limits/listing.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "limits/limit_table.h"

namespace qx {
namespace {

/// A row as the test spells it: Id, the limits in the order of the table
/// (Cpu, Pmem, Smem, Nproc), Uname.
using Spelled = std::tuple<int64_t, LimitValues, std::string>;

/// Keeps the rows that count: those of the last "data" array.
class Collect final : public ListingSink {
 public:
  void Restart() override { rows.clear(); }
  void Row(const ListingRow& d) override {
    rows.emplace_back(d.id, d.limits, d.uname);
  }
  std::vector<Spelled> rows;
};

/// Decodes `json` twice, from a copy and where it lies with the padding
/// after it filled with `filler`; true with the rows when both read it
/// alike, false when both refuse it.
bool Decode(const std::string& json, std::vector<Spelled>* rows, char filler = '1') {
  Collect copied, in_place;
  const bool from_copy = DecodeListing(json, json.size(), &copied);
  const std::string padded = json + std::string(kListingPadding, filler);
  const bool where_it_lies =
      DecodeListing(std::string_view(padded).substr(0, json.size()), padded.size(), &in_place);
  EXPECT_EQ(from_copy, where_it_lies) << json;
  EXPECT_EQ(copied.rows, in_place.rows) << json;
  *rows = copied.rows;
  return from_copy;
}

TEST(DecodeListing, ReadsRowsInOrder) {
  const std::string json = R"({"err": "", "data": [
      {"Id": 0, "Cpu": 200, "Pmem": 1073741824, "Smem": -1, "Nproc": 64, "Uname": "default"},
      {"Id": 7, "Cpu": 50, "Pmem": -1, "Smem": 1, "Nproc": 100, "Uname": "web1"}]})";
  std::vector<Spelled> rows;
  ASSERT_TRUE(Decode(json, &rows));
  EXPECT_EQ(rows, (std::vector<Spelled>{{0, {200, 1073741824, -1, 64}, "default"},
                                        {7, {50, -1, 1, 100}, "web1"}}));
}

TEST(DecodeListing, EveryKeyTheReaderKnows) {
  // A row as qxctl prints it, with a value of its own for each limit: a
  // limit whose key the table misspells or lacks reads as 0 here.
  const std::string json = R"({"err":"","data":[{"Id":9,"Cpu":1,"Pmem":2,"Smem":3,"Nproc":4,)"
                           R"("Uname":"web1"}]})";
  std::vector<Spelled> rows;
  ASSERT_TRUE(Decode(json, &rows));
  ASSERT_EQ(rows.size(), 1u);
  const auto& [id, limits, uname] = rows[0];
  EXPECT_EQ(std::tie(id, uname), std::make_tuple(9, "web1"));
  for (size_t i = 0; i < kLimitCount; ++i)
    EXPECT_EQ(limits[i], static_cast<int64_t>(i + 1)) << kLimits[i].listing_key;
}

TEST(DecodeListing, LenientWhereTheListingLeavesRoom) {
  struct Case {
    std::string json;
    std::vector<Spelled> want;
  } cases[] = {
      // Missing keys and nulls leave 0 or empty; a null row is all zero.
      {R"({"data":[{"Uname":"a"},{"Cpu":null,"Uname":null},null]})",
       {{0, {0, 0, 0, 0}, "a"}, {0, {0, 0, 0, 0}, ""}, {0, {0, 0, 0, 0}, ""}}},
      // Unknown keys, of any shape, are skipped.
      {R"({"ver":[1,{"x":[]}],"data":[{"Os":1.5,"Cpu":5,"Tags":{"a":[null]},"cpu":9}],"more":"x"})",
       {{0, {5, 0, 0, 0}, ""}}},
      // Of a key given twice, the last counts; a null does not undo a value.
      {R"({"data":[{"Cpu":1,"Cpu":2,"Uname":"a","Uname":"b","Nproc":3,"Nproc":null}]})",
       {{0, {2, 0, 0, 3}, "b"}}},
      {R"({"data":[{"Uname":"a"}],"data":[{"Uname":"b"}],"err":"x","err":"y"})",
       {{0, {0, 0, 0, 0}, "b"}}},
      {R"({"data":[{"Uname":"a"}],"data":null})", {{0, {0, 0, 0, 0}, "a"}}},
      // Escapes in keys and texts are resolved before they are compared.
      {R"({"data":[{"\u0043pu":3,"Uname":"w\u0065b\"1\\"}],"e\u0072r":"\u043e\u0448"})",
       {{0, {3, 0, 0, 0}, "web\"1\\"}}},
      // Integer range edges; -0 is an integer.
      {R"({"data":[{"Id":-0,"Cpu":9223372036854775807,"Pmem":-9223372036854775808}]})",
       {{0, {9223372036854775807, INT64_MIN, 0, 0}, ""}}},
      // No rows: "data" absent, null or empty; the whole reply null.
      {R"({})", {}},
      {R"({"data":null,"err":null})", {}},
      {" \n{\"data\" : [ ] }\n\t", {}},
      {"null", {}},
  };
  for (const Case& c : cases) {
    std::vector<Spelled> rows;
    ASSERT_TRUE(Decode(c.json, &rows)) << c.json;
    EXPECT_EQ(rows, c.want) << c.json;
  }
}

TEST(DecodeListing, WrongKindOrBrokenTextIsUnreadable) {
  const std::string cases[] = {
      // Not an integer where one belongs.
      R"({"data":[{"Cpu":1.0}]})",
      R"({"data":[{"Cpu":1.5}]})",
      R"({"data":[{"Pmem":1e9}]})",
      R"({"data":[{"Pmem":1E+3}]})",
      R"({"data":[{"Smem":9223372036854775808}]})",
      R"({"data":[{"Smem":-9223372036854775809}]})",
      R"({"data":[{"Nproc":"100"}]})",
      R"({"data":[{"Id":true}]})",
      R"({"data":[{"Cpu":[1]}]})",
      R"({"data":[{"Cpu":01}]})",
      R"({"data":[{"Cpu":-}]})",
      // Not a text where one belongs.
      R"({"data":[{"Uname":5}]})",
      R"({"data":[{"Uname":false}]})",
      R"({"err":{}})",
      // Rows and the reply of the wrong shape.
      R"({"data":{}})",
      R"({"data":"web1"})",
      R"({"data":[5]})",
      R"({"data":[[]]})",
      R"([])",
      R"("x")",
      R"(7)",
      // A bad row after good ones still spoils the whole reply.
      R"({"data":[{"Uname":"web1","Cpu":50},{"Uname":"web2","Cpu":0.5}]})",
      // Broken text: empty, truncated, trailing content, bad escapes, bad UTF-8.
      "",
      "   ",
      R"({"data":[{"Uname":"web1"})",
      R"({"data":[]} {})",
      R"({"data":[]}})",
      R"({"data":[]}x)",
      R"(null null)",
      R"({"data":[{"Uname":"\q"}]})",
      "{\"data\":[{\"Uname\":\"w\xff\"}]}",
      "{\"data\":[{\"Uname\":\"a\tb\"}]}",
  };
  for (const std::string& json : cases) {
    std::vector<Spelled> rows;
    EXPECT_FALSE(Decode(json, &rows)) << json;
    EXPECT_FALSE(Decode(json, &rows, '\0')) << json;
  }
}

}  // namespace
}  // namespace qx
