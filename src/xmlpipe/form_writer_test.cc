/*
 * Checks the form element methods of XmlWriter by the exact text they produce. Each table row
 * holds a callback that drives a new writer through Write, which returns the callback's result
 * together with the output. One test covers calls that succeed, the other covers refusals, where
 * the output shows how far the writer got before it stopped.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "xmlpipe/xml_writer.h"

namespace qx {
namespace {

// The result and the text are kept apart because a failed call can still leave output: SliderValue
// with an empty element name returns false yet writes "5".
struct Written {
  bool ok;
  std::string out;
};

/// Runs `write` on a fresh encoder; its result and what it wrote.
Written Write(const std::function<bool(XmlWriter&)>& write) {
  // A new writer for each case keeps elements left open by a failing case out of the next one.
  XmlWriter enc;
  const bool ok = write(enc);
  return {ok, enc.ToPrettyString()};
}

// Expected texts fix the attribute order as well: tervalion, name, then the rest by key, which is
// why type is passed first but b is written first. The slider row with -9223372036854775807 - 1
// checks the lowest int64_t, spelled that way because its positive half does not fit the type as a
// literal.
TEST(FormWriterTest, WritesMarkedElements) {
  const struct {
    std::function<bool(XmlWriter&)> write;
    const char* out;
  } cases[] = {
      {[](XmlWriter& e) { return e.End(e.Start("x", "", {})); }, R"(<x tervalion="yes"></x>)"},
      {[](XmlWriter& e) { return e.StartWithEnd("input", "a", {{"type", "text"}, {"b", "1"}}); },
       R"(<input tervalion="yes" name="a" b="1" type="text"></input>)"},
      {[](XmlWriter& e) { return e.StartWithBody("img", "", {}); }, R"(<img tervalion="yes"></img>)"},
      {[](XmlWriter& e) { return e.StartWithBody("v", "  x\n", {{"k", "a\nb"}}); },
       "<v tervalion=\"yes\" k=\"a&#xA;b\">  x\n</v>"},
      {[](XmlWriter& e) { return e.Msg("qxcputype", "CPU & <память>"); },
       R"(<msg tervalion="yes" name="qxcputype">CPU &amp; &lt;память&gt;</msg>)"},
      {[](XmlWriter& e) { return e.CheckBox("qxfs", kFieldExpert); },
       "<field tervalion=\"yes\" name=\"qxfs\" experience=\"expert\">\n"
       "  <input tervalion=\"yes\" name=\"qxfs\" type=\"checkbox\"></input>\n"
       "</field>"},
      {[](XmlWriter& e) { return e.CheckBox("qxfs", kFieldSetValues | kFieldNoName | 0x0060); },
       "<field tervalion=\"yes\" name=\"qxfs\" noname=\"yes\">\n"
       "  <input tervalion=\"yes\" name=\"qxfs\" setvalues=\"yes\" type=\"checkbox\"></input>\n"
       "</field>"},
      {[](XmlWriter& e) { return e.SliderValue("qxcpu", 10, 400, 10, 100); },
       R"(<qxcpu tervalion="yes" max="400" min="10" step="10">100</qxcpu>)"},
      {[](XmlWriter& e) { return e.SliderValue("qxmem", -1, 0, 1, -9223372036854775807 - 1); },
       R"(<qxmem tervalion="yes" max="0" min="-1" step="1">-9223372036854775808</qxmem>)"},
      {[](XmlWriter& e) { return e.SlistValue("qxcputype", {"Unlimited", "Default", "Custom"}); },
       "<slist tervalion=\"yes\" name=\"qxcputype\">\n"
       "  <val tervalion=\"yes\" key=\"Unlimited\">Unlimited</val>\n"
       "  <val tervalion=\"yes\" key=\"Default\">Default</val>\n"
       "  <val tervalion=\"yes\" key=\"Custom\">Custom</val>\n"
       "</slist>"},
      {[](XmlWriter& e) { return e.SlistValue("empty", {}); },
       R"(<slist tervalion="yes" name="empty"></slist>)"},
      {[](XmlWriter& e) {
         // Both callbacks receive the same writer that Page was called on, so nesting follows from
         // call order alone, and each result is passed outward to decide whether the end tag is
         // written.
         return e.Page("qxlimits", [](XmlWriter& p) {
           return p.Field("qxcpu", kFieldExpert | kFieldNoName,
                          [](XmlWriter& f) { return f.StartWithEnd("slider", "qxcpu", {}); });
         });
       },
       "<page tervalion=\"yes\" name=\"qxlimits\">\n"
       "  <field tervalion=\"yes\" name=\"qxcpu\" experience=\"expert\" noname=\"yes\">\n"
       "    <slider tervalion=\"yes\" name=\"qxcpu\"></slider>\n"
       "  </field>\n"
       "</page>"},
  };
  for (const auto& c : cases) {
    // Rows have no names, so the expected text serves as the label when a check fails.
    const Written w = Write(c.write);
    EXPECT_TRUE(w.ok) << c.out;
    EXPECT_EQ(w.out, c.out);
  }
}

// In these rows the output stops where the refusal happened; no end tags are added afterwards to
// balance it.
TEST(FormWriterTest, StopsAtTheFirstRefusal) {
  const struct {
    std::function<bool(XmlWriter&)> write;
    const char* out;
  } cases[] = {
      {[](XmlWriter& e) { return e.Start("", "a", {}).has_value(); }, ""},
      {[](XmlWriter& e) { return e.End(std::nullopt); }, ""},
      {[](XmlWriter& e) { return e.StartWithEnd("", "a", {}); }, ""},
      // The text is written even though its element was refused.
      {[](XmlWriter& e) { return e.StartWithBody("", "text", {}); }, "text"},
      {[](XmlWriter& e) { return e.SliderValue("", 0, 1, 1, 5); }, "5"},
      // An end tag that does not close the innermost element.
      {[](XmlWriter& e) {
         // The handle of b is dropped, which does not close b. End(outer) therefore names a, while
         // b is the innermost open element, and the output ends after the two start tags.
         const auto outer = e.Start("a", "", {});
         e.Start("b", "", {});
         return e.End(outer);
       },
       "<a tervalion=\"yes\">\n  <b tervalion=\"yes\">"},
      // A content writer that fails leaves its field and page open.
      {[](XmlWriter& e) {
         // Msg itself succeeds and is written whole; the && false then makes the callback fail.
         // Field returns before its End, and Page, seeing false from Field, does the same.
         return e.Page("p", [](XmlWriter& p) {
           return p.Field("f", 0, [](XmlWriter& f) { return f.Msg("m", "x") && false; });
         });
       },
       "<page tervalion=\"yes\" name=\"p\">\n"
       "  <field tervalion=\"yes\" name=\"f\">\n"
       "    <msg tervalion=\"yes\" name=\"m\">x</msg>"},
      {[](XmlWriter& e) {
         // Here the failure comes from the writer: the empty element name is refused, so the
         // field's start tag is all that remains.
         return e.Field("f", 0, [](XmlWriter& f) { return f.StartWithEnd("", "", {}); });
       },
       R"(<field tervalion="yes" name="f">)"},
  };
  for (const auto& c : cases) {
    const Written w = Write(c.write);
    EXPECT_FALSE(w.ok) << c.out;
    // The leftover text is compared too, so a change in when writing stops shows up even if the
    // result is still false.
    EXPECT_EQ(w.out, c.out);
  }
}

}  // namespace
}  // namespace qx
