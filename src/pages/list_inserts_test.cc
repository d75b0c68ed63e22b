#include "pages/list_inserts.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

EnvMap Action(const char* name) {
  EnvMap env;
  env.Set("ACTION_NAME", name);
  return env;
}

/// `doc` with the inserts, without a bound.
std::string Inserted(std::string doc, const EnvMap& env, std::string_view tag) {
  EXPECT_TRUE(AddListInserts(&doc, env, tag));
  return doc;
}

TEST(AddListInsertsTest, InsertsAfterEveryOpeningTagWithThePrefix) {
  const EnvMap env = Action("showstatqx");
  const std::string doc = "<?xml?><doc a=\"1\"><docs/><doc/><document>x</document></doc><do>";
  const std::string out = Inserted(doc, env, "doc");
  std::string want;
  for (const char* piece : {"<?xml?><doc a=\"1\">", "<docs/>", "<doc/>", "<document>"}) {
    want += piece;
    want += out.substr(out.find("\n        <slist"), out.find("</slist>") + 8 - out.find("\n        <slist"));
  }
  want += "x</document></doc><do>";
  EXPECT_EQ(out, want);
}

TEST(AddListInsertsTest, LeavesTheDocumentAloneWhenNothingMatches) {
  struct Case {
    const char* action;
    std::string doc;
  } cases[] = {
      {"user.edit", "<doc><a/></doc>"},   // no insert text for other functions
      {"", "<doc><a/></doc>"},
      {"showstatqx", "<root>doc</root>"},  // no "<doc"
      {"showstatqx", "text <doc without end"},
  };
  for (const Case& c : cases) EXPECT_EQ(Inserted(c.doc, Action(c.action), "doc"), c.doc);
}

TEST(AddListInsertsTest, TagSpansLinesUpToTheNextClosingBracket) {
  const std::string out =
      Inserted("<metadata\n name=\"x\">", Action("showactiveqx"), "metadata");
  EXPECT_EQ(out.rfind("<metadata\n name=\"x\">\n        <toolbar>", 0), 0u);
}

TEST(AddListInsertsTest, InsertTextsAreExact) {
  EXPECT_EQ(Inserted("<doc>", Action("showactiveqx"), "doc"),
            "<doc>\n        <toolbar>"
            "\n            <toolbtn func=\"showactiveqx\" type=\"edit\" img=\"t-editlist\" "
            "nogroupedit=\"yes\" name=\"edit\" default=\"yes\" notext=\"yes\"></toolbtn>"
            "\n            <!-- <toolbtn func=\"journal.stat\" type=\"list\" img=\"t-credit\" "
            "name=\"report\"></toolbtn> -->"
            "\n            <toolbtn func=\"journal.filter\" type=\"new\" img=\"t-filter\" "
            "name=\"filter\"></toolbtn>"
            "\n        </toolbar>");
  const std::string period = Inserted("<doc>", Action("showstatqx"), "doc");
  EXPECT_EQ(period.rfind("<doc>\n        <slist name=\"period\">\n            <val", 0), 0u);
  EXPECT_NE(period.find("\n            <val msg=\"yes\" key=\"today\">текущий день</val>"
                        "\n            <val msg=\"yes\" key=\"currentweek\">текущая неделя</val>"),
            std::string::npos);
  EXPECT_NE(period.find("\n            <val msg=\"yes\" key=\"other\">произвольный диапазон</val>"
                        "\n            <val msg=\"yes\" key=\"nodate\">за все время</val>"
                        "\n        </slist>"),
            std::string::npos);
  size_t vals = 0;
  for (size_t p = period.find("<val "); p != std::string::npos; p = period.find("<val ", p + 1)) ++vals;
  EXPECT_EQ(vals, 15u);
}

TEST(AddListInsertsTest, ADocumentThatWouldPassTheBoundIsLeftAsItWas) {
  const EnvMap env = Action("showactiveqx");
  const std::string doc = "<metadata><metadata/>";
  const size_t insert = Inserted("<metadata>", env, "metadata").size() - 10;
  for (size_t bound : {doc.size() + 2 * insert, doc.size() + 2 * insert - 1, size_t{0}}) {
    std::string out = doc;
    const bool fits = bound >= doc.size() + 2 * insert;
    EXPECT_EQ(AddListInserts(&out, env, "metadata", bound), fits) << bound;
    EXPECT_EQ(out.size(), fits ? bound : doc.size()) << bound;
  }
  // Without an insert, only the document itself must fit.
  std::string out = doc;
  EXPECT_FALSE(AddListInserts(&out, Action("user.edit"), "metadata", doc.size() - 1));
  EXPECT_EQ(out, doc);
}

}  // namespace
}  // namespace qx
