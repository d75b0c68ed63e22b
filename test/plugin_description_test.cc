// The plugin description and the menu icons as the packages install them:
// laid out by the install rules, or an unpacked package that
// QX_INSTALLED_ROOT names (script/package runs these tests on both
// packages). The description names exactly the functions the dispatcher
// routes; the classic menu (ISPmanager 5) and the modern one (ispmanager 6)
// list every page for its level, each entry a function of the handler or
// a group, captioned in both message kinds and both languages; every icon
// the modern menu names is a file of the package, SVG drawn in the panel's
// one colour, without script, animation or external reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "app/dispatcher.h"
#include "app/plugin_description.h"
#include "base/language.h"
#include "xmlpipe/xml_reader.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

/// The root the files are installed under.
std::string Root() {
  const char* root = std::getenv("QX_INSTALLED_ROOT");
  return root != nullptr && *root != '\0' ? root : QX_INSTALLED_DIR;
}

std::string ReadInstalled(const std::string& fixed) {
  std::ifstream in(Root() + fixed, std::ios::binary);
  EXPECT_TRUE(in.good()) << Root() + fixed << " is not installed";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kDescription = "/usr/local/mgr5/etc/xml/ispmgr_mod_qx.xml";

PluginDescription Read() {
  PluginDescription d;
  EXPECT_TRUE(ReadPluginDescription(ReadInstalled(kDescription), "qx-isp-plugin", &d))
      << "not well-formed";
  return d;
}

/// The desktop messages of the description: language -> name -> text.
std::map<std::string, std::map<std::string, std::string>> Captions() {
  const std::string text = ReadInstalled(kDescription);
  std::map<std::string, std::map<std::string, std::string>> captions;
  XmlReader reader(text);
  std::string lang, msg;
  while (reader.Next() && reader.Current().kind != TokenKind::kNone) {
    const Token& t = reader.Current();
    if (t.kind == TokenKind::kStartElement && t.name == "lang") lang = t.Attribute("name");
    if (t.kind == TokenKind::kStartElement && t.name == "msg") {
      msg = t.Attribute("name");
      captions[lang][msg];  // an empty message is still a message
    }
    if (t.kind == TokenKind::kCharData && !msg.empty()) captions[lang][msg] += t.text;
    if (t.kind == TokenKind::kEndElement && t.name == "msg") msg.clear();
  }
  return captions;
}

/// The entries of a menu as text: "group(page page)".
std::string Shape(const std::vector<MenuNode>& nodes) {
  std::string text;
  for (const MenuNode& n : nodes) {
    if (!text.empty()) text += " ";
    text += n.name;
    if (!n.nodes.empty()) text += "(" + Shape(n.nodes) + ")";
  }
  return text;
}

/// Calls `f` with every entry of `nodes`, those under others included.
template <typename F>
void ForEachEntry(const std::vector<MenuNode>& nodes, const F& f) {
  for (const MenuNode& n : nodes) {
    f(n);
    ForEachEntry(n.nodes, f);
  }
}

TEST(PluginDescription, NamesExactlyTheRoutedFunctions) {
  const PluginDescription d = Read();
  ASSERT_TRUE(d.has_handler);
  std::set<std::string> described(d.funcs.begin(), d.funcs.end());
  for (const std::string& e : d.events) EXPECT_TRUE(described.insert(e).second) << e;
  std::set<std::string> routed;
  for (const Route& r : Routes()) routed.emplace(r.name);
  EXPECT_EQ(described, routed);
  EXPECT_TRUE(d.events_after);
  // The plugin's own pages are functions; the panel's forms and events are
  // post-processed.
  EXPECT_EQ(std::set<std::string>(d.funcs.begin(), d.funcs.end()),
            (std::set<std::string>{"showstatqx", "showuserstats", "showactiveqx"}));
}

TEST(PluginDescription, BothMenusListEveryPageForItsLevel) {
  const PluginDescription d = Read();
  // The classic menu keeps the names it has always had, so that hosts
  // that upgrade keep their menu; the modern one lists the same.
  const std::map<std::string, std::string> want = {
      {"admin+", "qx(showstatqx showactiveqx)"},
      {"user", "qx(showuserstats)"},
  };
  std::map<std::string, std::string> got[2];  // classic, modern: level -> entries
  for (const Menu& m : d.menus) {
    EXPECT_FALSE(got[m.modern].contains(m.level)) << "two menus for " << m.level;
    got[m.modern][m.level] = Shape(m.nodes);
  }
  EXPECT_EQ(got[0], want) << "classic menu";
  EXPECT_EQ(got[1], want) << "modern menu";

  // Every entry is a function of the handler, or a group of them.
  const std::set<std::string> funcs(d.funcs.begin(), d.funcs.end());
  for (const Menu& m : d.menus)
    ForEachEntry(m.nodes, [&](const MenuNode& n) {
      EXPECT_TRUE(funcs.contains(n.name) != !n.nodes.empty()) << n.name;
    });
}

TEST(PluginDescription, EveryEntryIsCaptionedInBothMessageKindsAndLanguages) {
  const PluginDescription d = Read();
  auto captions = Captions();
  // One section per language the plugin speaks.
  EXPECT_EQ(captions.size(), Lang::All().size());
  for (const Lang lang : Lang::All()) {
    const std::string code(LangCode(lang));
    SCOPED_TRACE(code);
    ASSERT_TRUE(captions.contains(code)) << "the description has no <lang name=\"" << code << "\">";
    const auto& texts = captions[code];
    for (const Menu& m : d.menus)
      ForEachEntry(m.nodes, [&](const MenuNode& n) {
        const std::string classic = "menu_" + n.name, modern = "modernmenu_" + n.name;
        ASSERT_TRUE(texts.contains(classic)) << classic;
        ASSERT_TRUE(texts.contains(modern)) << modern;
        EXPECT_FALSE(texts.at(classic).empty()) << classic;
        // Both panels name an entry alike.
        EXPECT_EQ(texts.at(modern), texts.at(classic)) << n.name;
      });
  }
  // Whatever the panel reads in one language it finds in every other, and
  // the English holds no Russian left over.
  const auto names = [&](const std::string& code) {
    std::set<std::string> all;
    for (const auto& [name, text] : captions[code]) all.insert(name);
    return all;
  };
  for (const Lang lang : Lang::All())
    EXPECT_EQ(names(std::string(LangCode(lang))), names("ru")) << LangCode(lang);
  for (const auto& [name, text] : captions["en"]) {
    EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << text;
  }
}

/// Why the SVG `text` is not an icon the panel may draw: not well-formed,
/// not SVG, scripted, animated, referring outside itself or painted in
/// another colour than the panel's. "" when it may.
std::string IconFault(const std::string& text) {
  static const std::set<std::string_view> kForbidden = {
      "script",    "animate", "animateMotion", "animateTransform", "animateColor", "set",
      "foreignObject", "image", "use",        "style",            "a",            "iframe"};
  XmlReader reader(text);
  bool root = true;
  for (;;) {
    if (!reader.Next()) return "not well-formed";
    const Token& t = reader.Current();
    if (t.kind == TokenKind::kNone) return "";
    if (t.kind == TokenKind::kDirective) return "a document type declaration";
    if (t.kind != TokenKind::kStartElement) continue;
    if (root && (t.name != "svg" || t.Attribute("xmlns") != "http://www.w3.org/2000/svg"))
      return "not an SVG document";
    root = false;
    if (kForbidden.contains(t.name)) return "element " + std::string(t.name);
    for (const Attr& a : t.attrs) {
      const std::string name(a.name), value(a.value);
      if (name == "xmlns") continue;
      if (name.starts_with("on") || name == "href" || name.ends_with(":href") || name == "style")
        return "attribute " + name;
      if (value.find("url(") != std::string::npos || value.find("://") != std::string::npos)
        return "a reference in " + name;
      if ((name == "fill" || name == "stroke" || name == "color") && value != "currentColor" &&
          value != "none")
        return name + "=\"" + value + "\"";
    }
  }
}

TEST(PluginDescription, IconsAreOneColourSvgFilesOfThePackage) {
  const PluginDescription d = Read();
  std::set<std::string> named;
  for (const Menu& m : d.menus) {
    if (!m.modern) continue;
    ForEachEntry(m.nodes, [&](const MenuNode& n) {
      EXPECT_FALSE(n.icon.empty()) << n.name << " has no icon";
      if (!n.icon.empty()) named.insert(n.icon);
    });
  }
  ASSERT_FALSE(named.empty());
  std::set<std::string> files;
  for (const std::string& icon : named) {
    SCOPED_TRACE(icon);
    const std::string fixed = IconFile(icon);
    ASSERT_FALSE(fixed.empty());
    EXPECT_EQ(IconFault(ReadInstalled(fixed)), "");
    files.insert(Root() + fixed);
  }
  // The package's icon folder holds those icons and nothing else.
  const fs::path folder = fs::path(*files.begin()).parent_path();
  std::set<std::string> installed;
  for (const auto& entry : fs::directory_iterator(folder)) installed.insert(entry.path().string());
  EXPECT_EQ(installed, files);
}

TEST(PluginDescription, IconFaultsAreFound) {
  const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
  const struct {
    std::string svg, fault;
  } cases[] = {
      {head + "<path fill=\"currentColor\" d=\"M0 0h1v1z\"/></svg>", ""},
      {head + "<path d=\"M0 0h1v1z\"", "not well-formed"},
      {"<html/>", "not an SVG document"},
      {head + "<script>alert(1)</script></svg>", "element script"},
      {head + "<animate attributeName=\"x\"/></svg>", "element animate"},
      {head + "<path onload=\"f()\"/></svg>", "attribute onload"},
      {head + "<image href=\"x.png\"/></svg>", "element image"},
      {head + "<path xlink:href=\"#a\"/></svg>", "attribute xlink:href"},
      {head + "<path fill=\"url(http://example.org/p)\"/></svg>", "a reference in fill"},
      {head + "<rect fill=\"#fff\" width=\"24\" height=\"24\"/></svg>", "fill=\"#fff\""},
  };
  for (const auto& c : cases) EXPECT_EQ(IconFault(c.svg), c.fault) << c.svg;
}

}  // namespace
}  // namespace qx
