/*
 * Feeds short literal documents to StreamForm and compares the whole re-encoded text, indentation
 * included, so a change in the writer's layout shows up here as well. The inserts come from Probe,
 * whose writers put out one easily found element each and whose drop hook logs what reached it. A
 * table then pairs failures with their error texts. The last test needs no document: it hands an
 * EnvMap straight to TakeSubmittedValues and IsolationSwitched.
 */
#include "forms/form_stream.h"

#include <gtest/gtest.h>

#include "forms/forms_phrases.h"
#include "xmlpipe/element_finder.h"

namespace qx {
namespace {

/// A form handler that writes <values/>, <captions/> and <limits/> and, when
/// asked to, drops the elements named "skip".
struct Probe {
  FormInserts form;
  ElementFinder skip = ElementNamed("skip");
  std::vector<std::string> seen;  // start tags the drop hook was shown

  // The drop hook captures this, so a Probe has to stay where it was built: the hook of a copy
  // would still use the first object's seen and skip.
  explicit Probe(bool drop_limits_page) {
    form.drop_limits_page = drop_limits_page;
    form.drop = [this](const Token& t) {
      // Logged before the finder is asked, so elements that the hook itself drops are listed too:
      // skip and its child a both end up in seen.
      if (t.kind == TokenKind::kStartElement) seen.emplace_back(t.name);
      return skip.Detect(t);
    };
    form.anchor_page = "access";
    form.values = [](XmlWriter& enc, FormsPhrase*) {
      enc.StartWithEnd("values", "");
      return true;
    };
    form.captions = [](XmlWriter& enc) { enc.StartWithEnd("captions", ""); };
    form.page = [](XmlWriter& enc) { return enc.StartWithEnd("limits", ""); };
  }
};

TEST(FormStream, WritesEachInsertOnceAndDropsInOrder) {
  // The access page, messages and doc each occur twice, to show that only one of them gets the
  // insert. The msg and field with tervalion="yes" are the marked elements and must vanish with
  // their content, input included.
  const std::string doc =
      "<doc><form><page name=\"qxlimits\"><field name=\"qxfs\"/></page>"
      "<page name=\"access\"><skip><a/></skip></page><page name=\"access\"/></form>"
      "<messages><msg tervalion=\"yes\" name=\"qxfs\">x</msg></messages><messages/>"
      "<field tervalion=\"yes\"><input/></field><doc/></doc>";
  // The inner doc closes first yet gets no values; they are expected just before the outer end
  // tag.
  const std::string tail =
      "    <page name=\"access\"></page>\n"
      "    <page name=\"access\"></page>\n"
      "  </form>\n"
      "  <messages>\n"
      "    <captions tervalion=\"yes\"></captions>\n"
      "  </messages>\n"
      "  <messages></messages>\n"
      "  <doc></doc>\n"
      "  <values tervalion=\"yes\"></values>\n"
      "</doc>";
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>\n  <form>\n";
  const std::string limits = "    <limits tervalion=\"yes\"></limits>\n";
  // Expected only while drop_limits_page is false: neither the page nor its field carries the
  // mark, so nothing but that flag removes them.
  const std::string old_page =
      "    <page name=\"qxlimits\">\n      <field name=\"qxfs\"></field>\n    </page>\n";

  Probe kept(false);
  std::string out;
  FormsPhrase error;
  ASSERT_TRUE(StreamForm(doc, kept.form, &out, &error)) << Say(error, Lang::kRu);
  EXPECT_EQ(out, head + old_page + limits + tail);

  // The limits page and the marked elements are never shown to the hook.
  Probe dropped(true);
  // The string still holds the first result, so a match also requires StreamForm to replace it
  // instead of appending.
  ASSERT_TRUE(StreamForm(doc, dropped.form, &out, &error)) << Say(error, Lang::kRu);
  EXPECT_EQ(out, head + limits + tail);
  EXPECT_EQ(dropped.seen, (std::vector<std::string>{"doc", "form", "page", "skip", "a", "page",
                                                    "messages", "messages", "doc"}));
}

TEST(FormStream, ErrorTexts) {
  struct Case {
    const char* what;
    std::string doc;
    // The cases that leave this null fail before the end tag of doc, or have no doc at all.
    std::function<bool(XmlWriter&, FormsPhrase*)> values;
    bool page_ok;
    std::string_view error;  // empty: the document is streamed
  } cases[] = {
      {"truncated", "<doc><page name=\"access\">", nullptr, true, "Error decoding XML"},
      {"malformed", "<doc></page></doc>", nullptr, true, "Error decoding XML"},
      {"no document", "", nullptr, true, ""},
      {"page not written", "<doc><page name=\"access\"/></doc>", nullptr, false,
       "Error parsing XML"},
      {"values refused", "<doc></doc>",
       [](XmlWriter&, FormsPhrase* error) {
         *error = FormsPhrase::kPresetEmpty;
         return false;
       },
       true, "preset empty"},
      // An element the values left open: the end tag of doc cannot close it.
      {"token refused", "<doc></doc>",
       [](XmlWriter& enc, FormsPhrase*) {
         enc.Start("open", "");
         return true;
       },
       true, "Error encoding XML"},
  };
  for (const Case& c : cases) {
    FormInserts form;
    form.anchor_page = "access";
    form.values = c.values;
    form.page = [&](XmlWriter&) { return c.page_ok; };
    // A failed run must leave the caller's string as it was, half-written output included.
    std::string out = "untouched";
    FormsPhrase error;
    const bool streamed = StreamForm(c.doc, form, &out, &error);
    EXPECT_EQ(streamed, c.error.empty()) << c.what;
    if (!streamed) {
      EXPECT_EQ(Say(error, Lang::kRu), c.error) << c.what;
      EXPECT_EQ(out, "untouched") << c.what;
    }
  }
}

TEST(FormStream, SubmittedValuesAndSwitch) {
  EnvMap env;
  env.Set("PARAM_qxcpu", "+250");
  env.Set("PARAM_qxmem", "1e3");
  env.Set("PARAM_qxswap", "");
  env.Set("PARAM_qxproc", "-9223372036854775808");
  auto sliders = NamedSliders();
  // One common start value makes an untouched slider easy to tell from one that took a submitted
  // number.
  for (LimitSlider& s : sliders) s.value = 7;
  TakeSubmittedValues(env, sliders);
  // Only a decimal number counts; the rest, and a limit not submitted, keep
  // their value.
  for (const LimitSlider& s : sliders) {
    // A leading plus is accepted, and the lowest int64_t is stored as it is, not clamped to the
    // slider's range.
    const int64_t want = s.name == "qxcpu" ? 250 : s.name == "qxproc" ? INT64_MIN : 7;
    EXPECT_EQ(s.value, want) << s.name;
  }

  struct Case {
    bool on;
    const char* qxfs;  // nullptr: absent
    bool switched;
  } cases[] = {{true, "off", true},  {true, "on", false},  {true, nullptr, false},
               {false, "on", true},  {false, "off", false}, {false, nullptr, false},
               {false, "ON", false}, {true, "", false}};
  for (const Case& c : cases) {
    // A fresh map for each case, so that an absent PARAM_qxfs is not answered by the value of the
    // case before.
    EnvMap e;
    if (c.qxfs) e.Set("PARAM_qxfs", c.qxfs);
    EXPECT_EQ(IsolationSwitched(e, c.on), c.switched) << c.on << (c.qxfs ? c.qxfs : "(absent)");
  }
}

}  // namespace
}  // namespace qx
