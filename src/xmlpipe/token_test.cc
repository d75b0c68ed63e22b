#include "xmlpipe/token.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(TokenTest, AttributeIsLookedUpByItsWholeName) {
  const Attr attrs[] = {{"xml:lang", "ru"}, {"name", "qxlimits"}, {"name", "x"}};
  const Token t = {.kind = TokenKind::kStartElement, .name = "page", .attrs = attrs};
  struct Case {
    std::string_view name;
    std::string_view want;
  } cases[] = {
      {"name", "qxlimits"},  // the first of that name
      {"xml:lang", "ru"},
      {"lang", ""},  // a local part alone names nothing
      {"Name", ""},
      {"missing", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(t.Attribute(c.name), c.want) << c.name;
  EXPECT_EQ(Token().Attribute("name"), "");
}

}  // namespace
}  // namespace qx
