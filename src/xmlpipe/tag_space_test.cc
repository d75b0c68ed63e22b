/*
 * Compares whole results over a table of inputs, which fixes the edge cases too: runs at either
 * end of the text, or beside words, come back untouched.
 */
#include "xmlpipe/tag_space.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(RemoveSpaceBetweenTags, OnlyRunsBetweenClosingAndOpeningBrackets) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"<a>\n  <b>x y</b>\n</a>", "<a><b>x y</b></a>"},
      {"<a> text </a>", "<a> text </a>"},
      {"<a> \t\r\n\f<b/>", "<a><b/>"},
      {"<a>\v<b/>", "<a>\v<b/>"},  // vertical tab is not in the class
      {"> <", "><"},
      {">>  <<", ">><<"},
      {"<a>   ", "<a>   "},
      {"  <a>", "  <a>"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RemoveSpaceBetweenTags(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace qx
