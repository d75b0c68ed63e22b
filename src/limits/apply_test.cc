/*
 * Checks how submitted limit types become qxctl runs, and how record names are joined into a list
 * for each language. Each case of the first test fills a fresh EnvMap with a record name, sample
 * values and the types, then compares the reset flag and the write arguments that LimitRunsFor
 * derives from it. The second test joins the same names in every language and compares the texts.
 * Both tests are tables, so a new situation is a new row.
 */
#include "limits/apply.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "limits/named_limits_for_test.h"

namespace qx {
namespace {

TEST(LimitRunsFor, ResetAndWriteOfTheSubmittedTypes) {
  // Every type is Custom but swap, which is Off. The arguments differ to match: swap off is
  // written as --smem=1, where a Custom swap gives --smem=256M.
  const NamedLimits all_set = Merged(EveryLimit("Custom"), {{"qxswap", "Off"}});
  const NamedLimits all_set_args = Merged(SampleCustomArgs(), {{"qxswap", "--smem=1"}});
  struct Case {
    const char* what;
    std::string elid;
    NamedLimits types;  // not submitted where not named
    // Expected to be true as soon as one named type is "Default", wherever it stands, unless the
    // record is "default" itself, which is not reset in any case here.
    bool reset;
    // A limit whose type is Default, unknown or not submitted has no argument here. "--force-save"
    // is expected only when all four limits are Custom, with swap Off counting as Custom, and
    // "--unlimited" stands in for the single arguments when all four are Unlimited. A user left
    // with nothing to set gets delete-user, while the record "default" still gets set with
    // --qxid=0.
    QxctlWriteArgs write;
  } cases[] = {
      {"all custom", "web1", EveryLimit("Custom"), false,
       WriteArgs("set-user", "--username=web1", SampleCustomArgs(), "--force-save")},
      {"swap off still counts as set", "web1", all_set, false,
       WriteArgs("set-user", "--username=web1", all_set_args, "--force-save")},
      {"a mixture with a default resets first", "web1",
       {{"qxcpu", "Custom"}, {"qxmem", "Unlimited"}, {"qxswap", "Default"}, {"qxproc", "Custom"}},
       true,
       WriteArgs("set-user", "--username=web1",
                 {{"qxcpu", "--cpu=50%"}, {"qxmem", "--pmem=unlimited"}, {"qxproc", "--nproc=100"}},
                 "")},
      {"a default among them", "web1",
       {{"qxcpu", "Unlimited"}, {"qxmem", "Default"}, {"qxswap", "Custom"},
        {"qxproc", "Unlimited"}},
       true,
       WriteArgs("set-user", "--username=web1",
                 {{"qxcpu", "--cpu=unlimited"}, {"qxswap", "--smem=256M"},
                  {"qxproc", "--nproc=unlimited"}},
                 "")},
      {"the reset looks at the last type too", "web1",
       {{"qxcpu", "Custom"}, {"qxmem", "Custom"}, {"qxswap", "Custom"}, {"qxproc", "Default"}},
       true,
       WriteArgs("set-user", "--username=web1",
                 {{"qxcpu", "--cpu=50%"}, {"qxmem", "--pmem=512M"}, {"qxswap", "--smem=256M"}},
                 "")},
      {"all default deletes twice", "web1", EveryLimit("Default"), true,
       WriteArgs("delete-user", "--username=web1", {}, "")},
      {"no types at all delete", "web1", {}, false,
       WriteArgs("delete-user", "--username=web1", {}, "")},
      {"all unlimited", "web1", EveryLimit("Unlimited"), false,
       WriteArgs("set-user", "--username=web1", {}, "--unlimited")},
      {"off outside swap counts as other", "web1",
       {{"qxcpu", "Off"}, {"qxmem", "Custom"}, {"qxswap", "Custom"}, {"qxproc", "Custom"}}, false,
       WriteArgs("set-user", "--username=web1",
                 {{"qxmem", "--pmem=512M"}, {"qxswap", "--smem=256M"}, {"qxproc", "--nproc=100"}},
                 "")},
      {"unknown types count as other, case matters", "web1",
       {{"qxcpu", "custom"}, {"qxmem", "Unlimited"}, {"qxswap", "x"}, {"qxproc", "Custom"}}, false,
       WriteArgs("set-user", "--username=web1",
                 {{"qxmem", "--pmem=unlimited"}, {"qxproc", "--nproc=100"}}, "")},
      {"no record name", "",
       {{"qxcpu", "Default"}, {"qxmem", "Custom"}, {"qxswap", "Custom"}, {"qxproc", "Custom"}},
       true,
       WriteArgs("set-user", "--username=",
                 {{"qxmem", "--pmem=512M"}, {"qxswap", "--smem=256M"}, {"qxproc", "--nproc=100"}},
                 "")},
      {"defaults: all custom", "default", all_set, false,
       WriteArgs("set", "--qxid=0", all_set_args, "--force-save")},
      {"defaults: never reset", "default",
       {{"qxcpu", "Default"}, {"qxmem", "Unlimited"}, {"qxswap", "Off"}, {"qxproc", "Custom"}},
       false,
       WriteArgs("set", "--qxid=0",
                 {{"qxmem", "--pmem=unlimited"}, {"qxswap", "--smem=1"}, {"qxproc", "--nproc=100"}},
                 "")},
      {"defaults: all unlimited", "default", EveryLimit("Unlimited"), false,
       WriteArgs("set", "--qxid=0", {}, "--unlimited")},
      {"defaults: all default, no reset", "default", EveryLimit("Default"), false,
       WriteArgs("set", "--qxid=0", {}, "")},
  };
  for (const Case& c : cases) {
    EnvMap env;
    env.Set("PARAM_elid", c.elid);
    // The same sample values go in for every case, whatever its types, so a row with Unlimited or
    // Default also shows that the submitted value is not used.
    for (const auto& [name, value] : LimitParams(SampleValues(), "")) env.Set(name, value);
    for (const auto& [name, value] : LimitParams(c.types, "type")) env.Set(name, value);
    const LimitRuns runs = LimitRunsFor(env);
    // The checks do not stop the loop, so one failing row does not hide the rows after it; c.what
    // names the row.
    EXPECT_EQ(runs.reset, c.reset) << c.what;
    EXPECT_EQ(runs.write, c.write) << c.what;
  }
}

TEST(NameList, NamesAreListedAsEachLanguageLists) {
  struct Case {
    std::vector<std::string> names;
    // English puts "and" before the last name without a comma, Russian has commas only: three
    // names give "web1, web2 and shop" and "web1, web2, shop".
    std::map<std::string_view, std::string> want;  // by language code
  } cases[] = {
      {{}, {{"ru", ""}, {"en", ""}}},
      {{"web1"}, {{"ru", "web1"}, {"en", "web1"}}},
      {{"web1", "shop"}, {{"ru", "web1, shop"}, {"en", "web1 and shop"}}},
      {{"web1", "web2", "shop"}, {{"ru", "web1, web2, shop"}, {"en", "web1, web2 and shop"}}},
  };
  for (const Case& c : cases) {
    for (const Lang lang : Lang::All()) {
      // Must come before at(), which throws on a missing key. A language added to Lang::All()
      // without a text in each row fails here with its code.
      ASSERT_TRUE(c.want.contains(LangCode(lang))) << LangCode(lang);
      EXPECT_EQ(NameList(c.names, lang), c.want.at(LangCode(lang))) << LangCode(lang);
    }
  }
}

}  // namespace
}  // namespace qx
