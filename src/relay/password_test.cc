#include "relay/password.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(Password, Base64UrlFollowsRfc4648WithoutPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg"},         {"fo", "Zm8"},
      {"foo", "Zm9v"},    {"foob", "Zm9vYg"},  {"fooba", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy"},
      // The two letters where the URL-safe alphabet differs.
      {"\xfb\xff\xbf", "-_-_"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Base64Url(in), want) << in;
}

TEST(Password, SixteenUrlSafeCharactersFreshEachTime) {
  std::string a, b, err;
  ASSERT_TRUE(generatePassword(16, &a, &err)) << err;
  ASSERT_TRUE(generatePassword(16, &b, &err)) << err;
  EXPECT_EQ(a.size(), 16u);
  EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos)
      << a;
  EXPECT_NE(a, b);
  ASSERT_TRUE(generatePassword(1, &a, &err));
  EXPECT_EQ(a.size(), 1u);
}

TEST(Password, MatchesOnlyTheSameBytes) {
  struct Case {
    std::string pwd, given;
    bool want;
  } cases[] = {
      {"abcdefgh", "abcdefgh", true},
      {"abcdefgh", "abcdefgX", false},
      {"abcdefgh", "Xbcdefgh", false},
      {"abcdefgh", "abcdefg", false},
      {"abcdefgh", "abcdefghi", false},
      {"abcdefgh", "", false},
      // A server without a password accepts nothing, not even no password.
      {"", "", false},
      {"", "x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PasswordMatches(c.pwd, c.given), c.want) << c.given;
}

}  // namespace
}  // namespace qx
