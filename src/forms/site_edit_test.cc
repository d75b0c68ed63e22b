/*
 * Checks SiteOwner on printed web-domain lines, with every row asking for the owner of
 * example.com. The rows cover the order of fields within a line, the order of lines, and the exact
 * comparison of names.
 */
#include "forms/site_edit.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(SiteOwner, TheOwnerOfTheFirstLineNamingTheSite) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string want;
  } cases[] = {
      {"name before owner", {"name=a.example owner=web2", "name=example.com owner=web1"}, "web1"},
      {"owner before name", {"owner=web2 name=a.example", "owner=web1 docroot=/x name=example.com"},
       "web1"},
      {"another name ends the line before its owner",
       {"name=a.example owner=web9 name=example.com"}, ""},
      {"a later other name leaves the owner already read",
       {"name=example.com owner=web1 name=a.example owner=web9"}, "web1"},
      {"another name after the site's ends the line before the owner",
       {"name=example.com name=a.example owner=web9"}, ""},
      {"the first line that belongs ends the scan, owner or not",
       {"name=example.com docroot=/x", "name=example.com owner=web1"}, ""},
      {"an owner of a line without name", {"owner=web9", "name=example.com owner=web1"}, "web1"},
      {"the first owner field of the line", {"name=example.com owner=web1 owner=web2"}, "web1"},
      {"values split at the first =", {"name=example.com owner=we=b1"}, "we=b1"},
      {"fields without = are skipped", {"example.com name=example.com web9 owner=web1"}, "web1"},
      {"names compared exactly", {"name=Example.com owner=web9", "name=example.com. owner=web8"},
       ""},
      {"tabs and blanks between fields", {"\towner=web1\t name=example.com  "}, "web1"},
      {"the one empty line of a failed run", {""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SiteOwner(c.lines, "example.com"), c.want) << c.what;
}

}  // namespace
}  // namespace qx
