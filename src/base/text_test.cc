#include "base/text.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(JoinBlanks, OneBlankBetweenPartsEmptyOnesIncluded) {
  EXPECT_EQ(JoinBlanks({}), "");
  EXPECT_EQ(JoinBlanks({"a"}), "a");
  EXPECT_EQ(JoinBlanks({"a", "", "b c"}), "a  b c");
}

}  // namespace
}  // namespace qx
