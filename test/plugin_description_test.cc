// The plugin description that registers the plugin with the panel names
// exactly the functions the dispatcher routes, and every menu entry has
// its captions.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/dispatcher.h"
#include "xmlpipe/xml_reader.h"

namespace qx {
namespace {

struct Description {
  std::set<std::string> funcs, events, menu_funcs, menu_groups;
  std::set<std::string> captions[2];  // ru, en
  std::string english;                 // the English texts, one a line
  std::string handler;
  bool events_after = true;
};

std::string_view Attr(const Token& t, std::string_view name) {
  for (const auto& a : t.attrs)
    if (a.name == name) return a.value;
  return {};
}

/// Reads the description; fails the test when it is not well-formed.
Description Read() {
  std::ifstream in(QX_SOURCE_DIR "/dist/ispmgr_mod_qx.xml", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Description d;
  XmlReader dec(text);
  std::vector<std::string> open;
  int lang = -1;
  for (;;) {
    EXPECT_TRUE(dec.Next()) << "not well-formed";
    const Token& t = dec.Current();
    if (t.kind == TokenKind::kNone) break;
    if (t.kind == TokenKind::kEndElement) open.pop_back();
    if (t.kind == TokenKind::kCharData && lang == 1 && !open.empty() && open.back() == "msg") {
      d.english += std::string(t.text) + "\n";
    }
    if (t.kind != TokenKind::kStartElement) continue;
    const std::string name(Attr(t, "name"));
    const std::string parent = open.empty() ? "" : open.back();
    if (t.name == "handler") d.handler = name;
    if (t.name == "func") d.funcs.insert(name);
    if (t.name == "event") {
      d.events.insert(name);
      d.events_after = d.events_after && Attr(t, "after") == "yes";
    }
    if (t.name == "node") (parent == "mainmenu" ? d.menu_groups : d.menu_funcs).insert(name);
    if (t.name == "lang") lang = name == "ru" ? 0 : name == "en" ? 1 : -1;
    if (t.name == "msg" && lang >= 0) d.captions[lang].insert(name);
    open.emplace_back(t.name);
  }
  EXPECT_EQ(open.size(), 0u);
  return d;
}

TEST(PluginDescription, NamesExactlyTheRoutedFunctions) {
  const Description d = Read();
  EXPECT_EQ(d.handler, "qx-isp-plugin");
  std::set<std::string> described = d.funcs;
  for (const std::string& e : d.events) EXPECT_TRUE(described.insert(e).second) << e;
  std::set<std::string> routed;
  for (const Route& r : Routes()) routed.emplace(r.name);
  EXPECT_EQ(described, routed);
  EXPECT_TRUE(d.events_after);
  // The plugin's own pages are functions; the panel's forms and events are
  // post-processed.
  EXPECT_EQ(d.funcs, (std::set<std::string>{"showstatqx", "showuserstats", "showactiveqx"}));
}

TEST(PluginDescription, MenuEntriesAreOwnPagesWithCaptionsInBothLanguages) {
  const Description d = Read();
  EXPECT_EQ(d.menu_funcs, d.funcs);
  for (const auto& captions : d.captions) {
    for (const std::string& f : d.menu_funcs) EXPECT_TRUE(captions.count("menu_" + f)) << f;
    for (const std::string& g : d.menu_groups) EXPECT_TRUE(captions.count("menu_" + g)) << g;
  }
  // Whatever the panel reads in one language it finds in the other.
  EXPECT_EQ(d.captions[0], d.captions[1]);
  EXPECT_FALSE(d.english.empty());
  EXPECT_TRUE(std::all_of(d.english.begin(), d.english.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      << d.english;
}

}  // namespace
}  // namespace qx
