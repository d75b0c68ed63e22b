#include "base/text.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(JoinBlanks, OneBlankBetweenPartsEmptyOnesIncluded) {
  EXPECT_EQ(JoinBlanks({}), "");
  EXPECT_EQ(JoinBlanks({"a"}), "a");
  EXPECT_EQ(JoinBlanks({"a", "", "b c"}), "a  b c");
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
