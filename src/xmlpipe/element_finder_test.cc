#include "xmlpipe/element_finder.h"

#include <string>

#include <gtest/gtest.h>

#include "xmlpipe/xml_reader.h"

namespace qx {
namespace {

/// Feeds every token of `doc` to `sp` and returns one word per token: "+"
/// or "-" for the result of Detect, then "s", "e", "d" for AtStartTag,
/// AtEndTag and AtText, "i" for AtProcInst.
std::string Trace(ElementFinder& sp, std::string_view doc) {
  XmlReader dec(doc);
  std::string out;
  while (dec.Next() && dec.Current().kind != TokenKind::kNone) {
    const bool yes = sp.Detect(dec.Current());
    EXPECT_EQ(yes, sp.inside);
    if (!out.empty()) out += ' ';
    out += yes ? '+' : '-';
    if (sp.AtStartTag()) out += 's';
    if (sp.AtEndTag()) out += 'e';
    if (sp.AtText()) out += 'd';
    if (sp.AtProcInst()) out += 'i';
  }
  EXPECT_EQ(dec.Current().kind, TokenKind::kNone) << "unreadable test document";
  return out;
}

ElementFinder LimitsPage() { return ElementWith("page", "name", "qxlimits"); }
ElementFinder Marked() { return AnyElementWith("tervalion", "yes"); }
ElementFinder EndOf(std::string node) { return ElementNamed(std::move(node)); }
ElementFinder NeverInside() {
  ElementFinder sp;
  sp.any_element = sp.any_attributes = true;
  return sp;
}

TEST(ElementFinderTest, FindsSubtreesAndTheirEdges) {
  const struct {
    ElementFinder sp;
    const char* doc;
    const char* trace;
  } cases[] = {
      {LimitsPage(), "<doc><page name=\"access\"><a/></page>x</doc>", "- - - - - - -"},
      {LimitsPage(),
       "<doc><page name=\"qxlimits\"><field name=\"a\"><input/></field></page><x/></doc>",
       "- +s + + + + +e - - -"},
      // The attribute scan passes over other values and other names.
      {LimitsPage(), "<page id=\"qxlimits\" name=\"a\" name2=\"qxlimits\"></page>", "- -"},
      {LimitsPage(), "<page name=\"access\"><page name=\"qxlimits\">v</page></page>",
       "- +s +d +e -"},
      {LimitsPage(), "<x:page y:name=\"qxlimits\"></x:page>", "+s +e"},
      // An inner element of the same name that does not match closes the
      // subtree early; the outer end tag is then outside.
      {LimitsPage(), "<page name=\"qxlimits\"><page>x</page></page>", "+s + +d +e -"},
      // A re-matched nested element: its text is not the outer element's.
      {LimitsPage(), "<page name=\"qxlimits\">a<page name=\"qxlimits\">b</page></page>",
       "+s +d +s + + +e"},
      // Ready for the next subtree once one has closed.
      {LimitsPage(), "<d><page name=\"qxlimits\"/><page name=\"qxlimits\"/></d>", "- +s +e +s +e -"},
      // Instructions and comments never belong to a subtree.
      {LimitsPage(), "<page name=\"qxlimits\"><?pi x?><!--c--></page>", "+s -i - +e"},
      {Marked(), "<doc><field tervalion=\"yes\"><i tervalion=\"yes\"/></field><x/></doc>",
       "- +s + + +e - - -"},
      // Text inside a child that does not match is still at depth 1.
      {EndOf("doc"), "<doc><a>1</a> <doc/></doc>", "+s + +d + +d +s + +e"},
      {NeverInside(), "<a><b>t</b></a>", "- - - - -"},
  };
  for (auto c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Trace(c.sp, c.doc), c.trace) << c.doc;
    testing::internal::GetCapturedStderr();
  }
}

TEST(ElementFinderTest, CapturesNodeAndValueWhileInside) {
  ElementFinder sp = Marked();
  XmlReader dec(
      "<doc><field tervalion=\"yes\" name=\"qxfs\"><input tervalion=\"yes\"/></field>"
      "<input tervalion=\"yes\"></input></doc>");
  std::string nodes;
  while (dec.Next() && dec.Current().kind != TokenKind::kNone) {
    sp.Detect(dec.Current());
    nodes += "[" + sp.element + "]";
  }
  EXPECT_EQ(nodes, "[][field][field][field][field][input][input][]");

  ElementFinder values = ElementWith("page", "name", "");
  values.any_value = true;
  XmlReader pages("<d><page name=\"a\"><page name=\"b\"/></page><page/></d>");
  std::string seen;
  while (pages.Next() && pages.Current().kind != TokenKind::kNone) {
    values.Detect(pages.Current());
    seen += "[" + values.value + "]";
  }
  EXPECT_EQ(seen, "[][a][b][b][b][][][]");
}

TEST(ElementFinderTest, DataHoldsTheValueText) {
  const struct {
    const char* doc;
    const char* data;
    bool empty;
  } cases[] = {
      {"<doc><qxcpu> 100 </qxcpu></doc>", " 100 ", false},
      {"<doc><qxcpu>   </qxcpu></doc>", "   ", true},
      {"<doc><qxcpu>a&amp;b</qxcpu></doc>", "a&b", false},
  };
  ElementFinder sp = EndOf("qxcpu");  // one finder for all: each opening tag clears the text
  for (const auto& c : cases) {
    XmlReader dec(c.doc);
    ASSERT_TRUE(dec.Next());
    EXPECT_TRUE(sp.Detect(dec.Current()) == false && sp.depth == 0);
    ASSERT_TRUE(dec.Next());
    EXPECT_TRUE(sp.Detect(dec.Current()));
    EXPECT_TRUE(sp.AtStartTag());
    EXPECT_EQ(sp.text, "");
    ASSERT_TRUE(dec.Next());
    EXPECT_TRUE(sp.Detect(dec.Current()));
    EXPECT_TRUE(sp.AtText());
    EXPECT_EQ(sp.text, c.data);
    EXPECT_EQ(sp.blank, c.empty);
    ASSERT_TRUE(dec.Next());
    EXPECT_TRUE(sp.Detect(dec.Current()));
    EXPECT_TRUE(sp.AtEndTag());
    EXPECT_EQ(sp.text, c.data) << "the text outlives the subtree";
  }
}

TEST(ElementFinderTest, ReportsUnhandledKindsOnStderr) {
  ElementFinder sp = LimitsPage();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Trace(sp, "<!DOCTYPE page><page name=\"qxlimits\"><!-- c --></page>"), "- +s - +e");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Unknown type: Directive\nUnknown type: Comment\n");
  EXPECT_EQ(sp.last, FinderToken::kEndTag);
}

TEST(RootAttributeTest, OnlyTheRootStartTagCounts) {
  struct Case {
    std::string_view doc;
    std::string_view want;
  } cases[] = {
      {R"(<?xml version="1.0" encoding="UTF-8"?><doc lang="en" func="user.edit"></doc>)", "en"},
      {"\xEF\xBB\xBF<!-- c --><!DOCTYPE doc><doc func='x' lang='ru'/>", "ru"},
      {R"(<doc lang="&#101;n"><x/></doc>)", "en"},
      {R"(<doc func="user.edit"><elem lang="en"/></doc>)", ""},
      {R"(<doc xml:lang="en" Lang="en"></doc>)", ""},
      // Read no further than the root's start tag: a broken rest is not seen,
      // a broken start tag gives nothing.
      {R"(<doc lang="en"><a></b></doc>)", "en"},
      {R"(<doc lang="en" lang="ru"></doc>)", ""},
      {R"(<doc lang="en)", ""},
      {"", ""},
      {"not xml", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RootAttribute(c.doc, "lang"), c.want) << c.doc;
}

}  // namespace
}  // namespace qx
