#include "pages/active_containers.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

using Lines = std::vector<std::string>;

/// The lines of one process row as qxps prints them; `id` nullptr leaves
/// out the closing line.
Lines Row(const char* id, const char* pid, bool closed = true) {
  Lines row = {"<elem>", std::string("  <ID>") + id + "</ID>",
               std::string("  <PID>") + pid + "</PID>"};
  if (closed) row.push_back("</elem>");
  return row;
}

/// What SelectContainerRows gives for a row made by Row.
std::string Selected(const char* id, const char* pid) {
  return std::string("<elem>  <ID>") + id + "</ID>  <PID>" + pid + "</PID></elem>\n";
}

Lines Join(std::initializer_list<Lines> rows) {
  Lines out;
  for (const Lines& r : rows) out.insert(out.end(), r.begin(), r.end());
  return out;
}

TEST(SelectContainerRows, FollowsTheContainerUpToTheNextIdentifier) {
  const Lines sequence = Join({{"<doc>", "<elem_count>6</elem_count>"}, Row("1001", "1"), Row("", "2"),
                               Row("", "3"), Row("1002", "4"), Row("", "5"), Row("1001", "6"),
                               {"</doc>"}});
  struct Case {
    const char* name;
    Lines lines;
    std::string id;
    std::string want;
  } cases[] = {
      {"sequence", sequence, "1001", Selected("1001", "1") + Selected("", "2") + Selected("", "3")},
      {"second container", sequence, "1002", Selected("1002", "4") + Selected("", "5")},
      {"never occurs", sequence, "1003", ""},
      // Without a chosen container every row with an empty ID is selected.
      {"empty id", sequence, "", Selected("", "2") + Selected("", "3") + Selected("", "5")},
      // The next <elem> restarts the block: the unclosed row is dropped, the
      // container's further rows are not.
      {"unclosed row", Join({Row("1001", "1", false), Row("", "2"), Row("1002", "3")}), "1001",
       Selected("", "2")},
      {"unclosed row without a chosen container", Join({Row("", "1", false), Row("1002", "2")}), "",
       ""},
      {"id with other markup",
       {"<elem>", "<ID>1001</ID><PID>1</PID>", "</elem>", "<elem>", "<ID></ID>", "</elem>"}, "1001",
       ""},
      {"other markup ends the container",
       Join({Row("1001", "1"), {"<elem>", "<ID></ID><PID>2</PID>", "</elem>"}, Row("", "3")}),
       "1001", Selected("1001", "1")},
      {"untrimmed lines", {" <elem> ", "\t<ID>7</ID> ", " <COM>php-fpm: pool www</COM>", "</elem>\r"},
       "7", " <elem> \t<ID>7</ID>  <COM>php-fpm: pool www</COM></elem>\r\n"},
      {"failed run", {""}, "1001", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SelectContainerRows(c.lines, c.id), c.want) << c.name;
}

}  // namespace
}  // namespace qx
