#include "base/text.h"

#include <gtest/gtest.h>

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
  for (const auto& [in, want] : cases) EXPECT_EQ(Split(in, ':'), want) << in;
}

}  // namespace
}  // namespace qx
