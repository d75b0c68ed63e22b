/*
 * Feeds literal strings to the icon path mapping and the description reader and checks what comes
 * back, with no file read. The mapping is checked row by row from a table. The reader is checked
 * on one nested document, then on an unclosed and an empty one, all through the same result
 * object, which each call resets first.
 */
#include "app/plugin_description.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(PluginDescriptionReader, IconUrlsMapIntoTheSkinsFolderOnly) {
  const struct {
    std::string_view icon, file;
  } cases[] = {
      {"/manimg/qx-isp-plugin/qx.svg", "/usr/local/mgr5/skins/qx-isp-plugin/qx.svg"},
      {"/manimg/qx.svg", "/usr/local/mgr5/skins/qx.svg"},
      {"/manimg/../../etc/passwd", ""},
      {"/manimg/a/./b.svg", ""},
      {"/manimg//b.svg", ""},
      {"/manimg/", ""},
      {"/img/qx.svg", ""},
      {"manimg/qx.svg", ""},
  };
  // An EXPECT lets the remaining rows run after a mismatch, and the streamed icon names the row
  // that failed.
  for (const auto& c : cases) EXPECT_EQ(IconFile(c.icon), c.file) << c.icon;
}

TEST(PluginDescriptionReader, MenusAreReadWhereverTheirEntriesStand) {
  // Entries nest, a second mainmenu inside a menu is no menu, and an
  // entry outside a menu is none.
  const std::string text =
      "<mgrdata><handler name=\"h\"><func name=\"f\"/><event name=\"e\" after=\"no\"/></handler>"
      "<handler name=\"other\"><func name=\"g\"/></handler>"
      "<node name=\"stray\"/>"
      "<mainmenu level=\"admin+\"><node name=\"g1\"><node name=\"f\"/>"
      "<mainmenu level=\"user\"><node name=\"lost\"/></mainmenu><node name=\"f2\"/></node>"
      "<modernmenu><node name=\"g1\" customicon=\"/manimg/i.svg\"><node name=\"f\"/></node>"
      "</modernmenu><node name=\"g2\"/></mainmenu></mgrdata>";
  PluginDescription d;
  ASSERT_TRUE(ReadPluginDescription(text, "h", &d));
  EXPECT_TRUE(d.has_handler);
  EXPECT_EQ(d.funcs, std::vector<std::string>{"f"});
  EXPECT_EQ(d.events, std::vector<std::string>{"e"});
  // events_after starts true, and a single event without after="yes" turns it false.
  EXPECT_FALSE(d.events_after);
  ASSERT_EQ(d.menus.size(), 2u);
  EXPECT_EQ(d.menus[0].level, "admin+");
  EXPECT_FALSE(d.menus[0].modern);
  ASSERT_EQ(d.menus[0].nodes.size(), 2u);
  EXPECT_EQ(d.menus[0].nodes[0].name, "g1");
  ASSERT_EQ(d.menus[0].nodes[0].nodes.size(), 2u);
  EXPECT_EQ(d.menus[0].nodes[0].nodes[1].name, "f2");
  // Closing modernmenu makes the classic menu current again, so g2 lands beside g1 here and not in
  // menus[1].
  EXPECT_EQ(d.menus[0].nodes[1].name, "g2");
  // modernmenu has no level of its own here; it takes that of the mainmenu around it.
  EXPECT_EQ(d.menus[1].level, "admin+");
  EXPECT_TRUE(d.menus[1].modern);
  ASSERT_EQ(d.menus[1].nodes.size(), 1u);
  EXPECT_EQ(d.menus[1].nodes[0].icon, "/manimg/i.svg");
  EXPECT_EQ(d.menus[1].nodes[0].nodes[0].name, "f");

  EXPECT_FALSE(ReadPluginDescription("<mgrdata><mainmenu>", "h", &d));
  ASSERT_TRUE(ReadPluginDescription("<mgrdata/>", "h", &d));
  EXPECT_FALSE(d.has_handler);
}

}  // namespace
}  // namespace qx
