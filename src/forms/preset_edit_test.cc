/*
 * Checks how user names are picked from a printed user list and how one user's preset is picked
 * from a printed form. Both tests walk a table of cases and name a failing row through its `what`
 * text. The list rows are passed as split lines, while the form rows are first joined into one
 * text.
 */
#include "forms/preset_edit.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace qx {
namespace {

using Lines = std::vector<std::string>;

TEST(PresetUsers, TheFirstNameFieldOfEachLineOnce) {
  struct Case {
    const char* what;
    Lines lines;
    Lines want;
  } cases[] = {
      {"name first", {"name=web1 active=on preset=basic"}, {"web1"}},
      {"name later, fields split at their first =",
       {"fullname=a=b active=on name=web2=x preset=pro"}, {"web2=x"}},
      {"the first name field counts", {"name=web1 name=web9"}, {"web1"}},
      {"a key that only begins with name", {"names=web1 username=web2 name=web3"}, {"web3"}},
      {"tabs and several blanks", {"\tactive=on   name=web4\t"}, {"web4"}},
      {"no name field", {"active=on fullname=Ivanov", "name", ""}, {}},
      {"an empty name names nobody", {"name= active=on", "name=web5"}, {"web5"}},
      {"each name once, in list order", {"name=web2", "name=web1", "name=web2 x=1"},
       {"web2", "web1"}},
      {"the one empty line of a failed run", {""}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ListedUserNames(c.lines), c.want) << c.what;
}

TEST(PresetUsers, APresetLineGivesTheUsersPreset) {
  struct Case {
    const char* what;
    Lines lines;
    // An empty string and nullopt are different results: "preset=" wants the first, a form without
    // the exact key wants the second.
    std::optional<std::string> want;
  } cases[] = {
      {"among other lines", {"name=web1", "fullname=Ivanov", "preset=basic", "active=on"},
       "basic"},
      {"the first preset line counts", {"preset=basic", "preset=pro"}, "basic"},
      {"everything after the first =", {"preset=a=b c"}, "a=b c"},
      {"an empty preset", {"preset="}, ""},
      {"keys compared exactly", {"presets=basic", " preset=basic", "preset =basic"}, std::nullopt},
      {"no preset line", {"name=web1"}, std::nullopt},
      {"the one empty line of a failed run", {""}, std::nullopt},
      {"the form trimmed as a whole, not its lines", {"", " preset=basic"}, "basic"},
      {"a line ends at its newline", {"preset=basic\r", "x"}, "basic\r"},
  };
  // In the row { "", " preset=basic" } the joined text starts with the newline and the blank, so
  // trimming the whole form uncovers the key. The same " preset=basic" in the middle of a form
  // keeps its blank and does not match.
  for (const Case& c : cases) EXPECT_EQ(UserPreset(Join(c.lines, "\n")), c.want) << c.what;
}

}  // namespace
}  // namespace qx
