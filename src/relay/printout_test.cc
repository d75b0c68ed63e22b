/*
 * Pins both printouts to their exact text, so that grouping, order within a group, masking and the
 * final newline are checked together.
 */
#include "relay/printout.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(Printout, VarGroupsTheEnvironmentAndMasksPasswords) {
  // PARAM_sok= is no save, so it falls among the other form fields. PARAM_qxpassw has no equals
  // sign: its whole text counts as the name, is found secret and gains =***. PASSWORD lacks the
  // PARAM_ prefix and is shown.
  EXPECT_EQ(VarPrintout({"HOME=/root", "PARAM_qxcpu=50", "PARAM_sok=ok", "PARAM_sok=", "PARAM_=",
                         "PARAM_passwd=s3cr=t", "PARAM_confirm=s3cr=t", "PARAM_oldpassword=x",
                         "PARAM_qxpassw", "PASSWORD=visible", "PARAM_name=web1", "PARAM_qx",
                         "AUTH_USER=root"}),
            "Received environment variables:\n"
            "PARAM_qxcpu=50\n"
            "PARAM_sok=ok\n"
            "PARAM_qxpassw=***\n"
            "PARAM_qx\n"
            "**********************\n"
            "PARAM_sok=\n"
            "PARAM_=\n"
            "PARAM_passwd=***\n"
            "PARAM_confirm=***\n"
            "PARAM_oldpassword=***\n"
            "PARAM_name=web1\n"
            "**********************\n"
            "HOME=/root\n"
            "PASSWORD=visible\n"
            "AUTH_USER=root\n");
  EXPECT_EQ(VarPrintout({}),
            "Received environment variables:\n**********************\n**********************\n");
}

TEST(Printout, ReqNamesTheFunctionAndASave) {
  struct Case {
    std::vector<std::string> env;
    std::string want;
  } cases[] = {
      {{"ACTION_NAME=user.edit", "PARAM_sok=ok"}, "user.edit sok=ok\n"},
      {{"ACTION_NAME=user.edit", "PARAM_sok=OK"}, "user.edit\n"},
      {{"ACTION_NAME=user.edit"}, "user.edit\n"},
      {{"PARAM_sok=ok"}, " sok=ok\n"},
      {{}, "\n"},
  };
  // The match on ok is exact, case included, and an absent ACTION_NAME leaves the name empty.
  for (const Case& c : cases) EXPECT_EQ(ReqPrintout(EnvMap::FromList(c.env)), c.want);
}

}  // namespace
}  // namespace qx
