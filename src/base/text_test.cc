/*
 * Checks the joining and splitting helpers on small tables of inputs, with empty pieces as the
 * main concern. Split and ForEachLine are held to the same expected pieces, while SplitFields must
 * drop the empty ones that Split keeps.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qx {
namespace {

TEST(Join, SeparatorBetweenPartsEmptyOnesIncluded) {
  EXPECT_EQ(Join({}, " "), "");
  EXPECT_EQ(Join({"a"}, " "), "a");
  EXPECT_EQ(Join({"a", "", "b c"}, " "), "a  b c");
  EXPECT_EQ(Join({"a", "b"}, ", "), "a, b");
}

TEST(Split, KeepsEveryPieceEmptyOnesIncluded) {
  const std::pair<std::string_view, std::vector<std::string_view>> cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a:b", {"a", "b"}},
      {"a::b:", {"a", "", "b", ""}},
      {":", {"", ""}},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(Split(in, ':'), want) << in;
    // The lines of a text are the same pieces, visited one by one.
    std::string text(in);
    // Turning each ':' into a newline lets one table serve both functions: "a::b:" becomes four
    // lines, the last one empty.
    std::replace(text.begin(), text.end(), ':', '\n');
    std::vector<std::string_view> lines;
    ForEachLine(text, [&](std::string_view line) { lines.push_back(line); });
    EXPECT_EQ(lines.size(), want.size()) << in;
    // EXPECT_EQ on the sizes doesn't stop the test, so the shorter length bounds the loop against
    // reading past either vector.
    for (size_t i = 0; i < std::min(lines.size(), want.size()); ++i) EXPECT_EQ(lines[i], want[i]);
  }
}

TEST(Split, AtMostSoManyPiecesTheLastHoldingTheRest) {
  EXPECT_EQ(Split("a:b:c:d", ':', 1), (std::vector<std::string_view>{"a:b:c:d"}));
  EXPECT_EQ(Split("a:b:c:d", ':', 3), (std::vector<std::string_view>{"a", "b", "c:d"}));
  // A limit above the number of pieces changes nothing and adds no empty ones.
  EXPECT_EQ(Split("a:b", ':', 3), (std::vector<std::string_view>{"a", "b"}));
}

TEST(SplitFields, RunsOfSpacesAndTabsSeparateAndNoFieldIsEmpty) {
  const std::pair<std::string_view, std::vector<std::string_view>> cases[] = {
      {"", {}},
      {" \t ", {}},
      {"a", {"a"}},
      {"Uid:\t0\t1000\t0\t0", {"Uid:", "0", "1000", "0", "0"}},
      {"   0: 0100007F:46A0  0A ", {"0:", "0100007F:46A0", "0A"}},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(SplitFields(in), want) << in;
}

}  // namespace
}  // namespace qx
