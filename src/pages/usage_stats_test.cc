#include "pages/usage_stats.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(UserListRows, OneElemPerLineWithTheKnownFieldsInOrder) {
  struct Case {
    std::vector<std::string> lines;
    std::string want;
  } cases[] = {
      {{"name=web1 fullname=Ivanov active=on preset=basic"},
       "<elem>\n<user>web1</user>\n<fullname>Ivanov</fullname>\n<active>on</active>\n</elem>\n"},
      // A blank cuts a full name; the rest has no "=" and is skipped.
      {{"fullname=Ivan Petrov name=web2"},
       "<elem>\n<fullname>Ivan</fullname>\n<user>web2</user>\n</elem>\n"},
      // Only the first "=" splits; a key that stands twice gives two elements.
      {{"name=a=b name=c"}, "<elem>\n<user>a=b</user>\n<user>c</user>\n</elem>\n"},
      // Runs of any white space separate fields, a no-break space included.
      {{"  name=a\t\tactive=off\u00a0fullname=X  "},
       "<elem>\n<user>a</user>\n<active>off</active>\n<fullname>X</fullname>\n</elem>\n"},
      {{"=x novalue name= Name=y"}, "<elem>\n<user></user>\n</elem>\n"},
      {{"name=<b>&amp;\"x\" fullname=a>b"},
       "<elem>\n<user>&lt;b&gt;&amp;amp;\"x\"</user>\n<fullname>a&gt;b</fullname>\n</elem>\n"},
      // Bytes that are not UTF-8 stay inside their field.
      {{"name=\xff\xfe active=on"}, "<elem>\n<user>\xff\xfe</user>\n<active>on</active>\n</elem>\n"},
      // A failed listing reads as one empty line: one empty row.
      {{""}, "<elem>\n</elem>\n"},
      {{"name=a", "name=b"}, "<elem>\n<user>a</user>\n</elem>\n<elem>\n<user>b</user>\n</elem>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(UserListRows(c.lines), c.want) << c.lines[0];
}

TEST(ReportSubject, OnlyRootMayNameAnotherUser) {
  struct Case {
    const char* auth_user;  // nullptr: absent, and so below
    const char* elid;
    const char* qxuser;
    std::optional<std::string> want;
  } cases[] = {
      {"root", "web1", "web2", "web1"},
      {"root", "", "web2", "web2"},
      {"root", nullptr, "web2", "web2"},
      {"root", nullptr, nullptr, std::nullopt},
      {"root", "", "", std::nullopt},
      {"web1", "web2", "web3", "web1"},
      {"web1", nullptr, nullptr, "web1"},
      {"Root", "web2", nullptr, "Root"},
      {nullptr, "web2", "web3", ""},
  };
  for (const Case& c : cases) {
    EnvMap env;
    if (c.auth_user) env.Set("AUTH_USER", c.auth_user);
    if (c.elid) env.Set("PARAM_elid", c.elid);
    if (c.qxuser) env.Set("PARAM_qxuser", c.qxuser);
    EXPECT_EQ(ReportSubject(env), c.want)
        << (c.auth_user ? c.auth_user : "-") << " " << (c.elid ? c.elid : "-");
  }
}

}  // namespace
}  // namespace qx
