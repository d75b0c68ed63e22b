/*
 * Runs one table through both appenders: the body must match byte for byte, and the quoted form
 * must be that same body between quotes.
 */
#include "base/json.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(JsonEscape, EscapesToTheByte) {
  // The input holding a NUL is built with its length, as a bare literal would end there.
  struct Case {
    std::string in, want;
  } cases[] = {
      {"plain", "plain"},
      {"a\"b\\c", "a\\\"b\\\\c"},
      {"\n\r\t", "\\n\\r\\t"},
      {std::string("\x01\x1f\0", 3), "\\u0001\\u001f\\u0000"},
      {"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac"},  // UTF-8 passes as it is
      {"\x7f/<>&", "\x7f/<>&"},
      {"a\xff" "b", "a\\ufffdb"},
      {"\xd0", "\\ufffd"},                    // truncated sequence
      {"\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd"},  // surrogate
      {"\xc0\xaf", "\\ufffd\\ufffd"},          // overlong
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJsonEscaped(&out, c.in);
    EXPECT_EQ(out, c.want) << c.in;
    // Both functions append, so the first result has to go.
    out.clear();
    AppendJsonString(&out, c.in);
    EXPECT_EQ(out, "\"" + c.want + "\"") << c.in;
  }
}

}  // namespace
}  // namespace qx
