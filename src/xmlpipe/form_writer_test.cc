#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "xmlpipe/encoder.h"

namespace qx {
namespace {

struct Written {
  bool ok;
  std::string out;
};

/// Runs `write` on a fresh encoder; its result and what it wrote.
Written Write(const std::function<bool(MyEncoder&)>& write) {
  MyEncoder enc = NewMyEncoder();
  const bool ok = write(enc);
  return {ok, enc.ToPrettyString()};
}

TEST(FormWriterTest, WritesMarkedElements) {
  const struct {
    std::function<bool(MyEncoder&)> write;
    const char* out;
  } cases[] = {
      {[](MyEncoder& e) { return e.End(e.Start("x", "", {})); }, R"(<x tervalion="yes"></x>)"},
      {[](MyEncoder& e) { return e.StartWithEnd("input", "a", {{"type", "text"}, {"b", "1"}}); },
       R"(<input tervalion="yes" name="a" b="1" type="text"></input>)"},
      {[](MyEncoder& e) { return e.StartWithBody("img", "", {}); }, R"(<img tervalion="yes"></img>)"},
      {[](MyEncoder& e) { return e.StartWithBody("v", "  x\n", {{"k", "a\nb"}}); },
       "<v tervalion=\"yes\" k=\"a&#xA;b\">  x\n</v>"},
      {[](MyEncoder& e) { return e.Msg("qxcputype", "CPU & <память>"); },
       R"(<msg tervalion="yes" name="qxcputype">CPU &amp; &lt;память&gt;</msg>)"},
      {[](MyEncoder& e) { return e.CheckBox("qxfs", kFieldExpert); },
       "<field tervalion=\"yes\" name=\"qxfs\" experience=\"expert\">\n"
       "  <input tervalion=\"yes\" name=\"qxfs\" type=\"checkbox\"></input>\n"
       "</field>"},
      {[](MyEncoder& e) { return e.CheckBox("qxfs", kFieldSetValues | kFieldNoName | 0x0060); },
       "<field tervalion=\"yes\" name=\"qxfs\" noname=\"yes\">\n"
       "  <input tervalion=\"yes\" name=\"qxfs\" setvalues=\"yes\" type=\"checkbox\"></input>\n"
       "</field>"},
      {[](MyEncoder& e) { return e.SliderValue("qxcpu", 10, 400, 10, 100); },
       R"(<qxcpu tervalion="yes" max="400" min="10" step="10">100</qxcpu>)"},
      {[](MyEncoder& e) { return e.SliderValue("qxmem", -1, 0, 1, -9223372036854775807 - 1); },
       R"(<qxmem tervalion="yes" max="0" min="-1" step="1">-9223372036854775808</qxmem>)"},
      {[](MyEncoder& e) { return e.SlistValue("qxcputype", {"Unlimited", "Default", "Custom"}); },
       "<slist tervalion=\"yes\" name=\"qxcputype\">\n"
       "  <val tervalion=\"yes\" key=\"Unlimited\">Unlimited</val>\n"
       "  <val tervalion=\"yes\" key=\"Default\">Default</val>\n"
       "  <val tervalion=\"yes\" key=\"Custom\">Custom</val>\n"
       "</slist>"},
      {[](MyEncoder& e) { return e.SlistValue("empty", {}); },
       R"(<slist tervalion="yes" name="empty"></slist>)"},
      {[](MyEncoder& e) {
         return e.Page("qxlimits", [](MyEncoder& p) {
           return p.Field("qxcpu", kFieldExpert | kFieldNoName,
                          [](MyEncoder& f) { return f.StartWithEnd("slider", "qxcpu", {}); });
         });
       },
       "<page tervalion=\"yes\" name=\"qxlimits\">\n"
       "  <field tervalion=\"yes\" name=\"qxcpu\" experience=\"expert\" noname=\"yes\">\n"
       "    <slider tervalion=\"yes\" name=\"qxcpu\"></slider>\n"
       "  </field>\n"
       "</page>"},
  };
  for (const auto& c : cases) {
    const Written w = Write(c.write);
    EXPECT_TRUE(w.ok) << c.out;
    EXPECT_EQ(w.out, c.out);
  }
}

TEST(FormWriterTest, StopsAtTheFirstRefusal) {
  const struct {
    std::function<bool(MyEncoder&)> write;
    const char* out;
  } cases[] = {
      {[](MyEncoder& e) { return e.Start("", "a", {}).has_value(); }, ""},
      {[](MyEncoder& e) { return e.End(std::nullopt); }, ""},
      {[](MyEncoder& e) { return e.StartWithEnd("", "a", {}); }, ""},
      // The text is written even though its element was refused.
      {[](MyEncoder& e) { return e.StartWithBody("", "text", {}); }, "text"},
      {[](MyEncoder& e) { return e.SliderValue("", 0, 1, 1, 5); }, "5"},
      // An end tag that does not close the innermost element.
      {[](MyEncoder& e) {
         const auto outer = e.Start("a", "", {});
         e.Start("b", "", {});
         return e.End(outer);
       },
       "<a tervalion=\"yes\">\n  <b tervalion=\"yes\">"},
      // A content writer that fails leaves its field and page open.
      {[](MyEncoder& e) {
         return e.Page("p", [](MyEncoder& p) {
           return p.Field("f", 0, [](MyEncoder& f) { return f.Msg("m", "x") && false; });
         });
       },
       "<page tervalion=\"yes\" name=\"p\">\n"
       "  <field tervalion=\"yes\" name=\"f\">\n"
       "    <msg tervalion=\"yes\" name=\"m\">x</msg>"},
      {[](MyEncoder& e) {
         return e.Field("f", 0, [](MyEncoder& f) { return f.StartWithEnd("", "", {}); });
       },
       R"(<field tervalion="yes" name="f">)"},
  };
  for (const auto& c : cases) {
    const Written w = Write(c.write);
    EXPECT_FALSE(w.ok) << c.out;
    EXPECT_EQ(w.out, c.out);
  }
}

}  // namespace
}  // namespace qx
