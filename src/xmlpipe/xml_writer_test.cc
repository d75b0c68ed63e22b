/*
 * Feeds hand-built tokens to XmlWriter::Encode and compares the whole output text, covering
 * layout, the declaration, escaping and refusals. One-letter helpers build the tokens; Encoded
 * runs them through a fresh writer and returns ToPrettyString, so white space at either end of the
 * document is already trimmed. The refusal tests drive writers of their own, since Encoded expects
 * each token to be accepted.
 */
#include "xmlpipe/xml_writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qx {
namespace {

Token S(std::string_view name, std::span<const Attr> attrs = {}) {
  return {TokenKind::kStartElement, name, {}, attrs};
}
Token E(std::string_view name) { return {TokenKind::kEndElement, name, {}, {}}; }
Token T(std::string_view text) { return {TokenKind::kCharData, {}, text, {}}; }
Token C(std::string_view text) { return {TokenKind::kComment, {}, text, {}}; }
Token P(std::string_view target, std::string_view content) {
  return {TokenKind::kProcInst, target, content, {}};
}
Token D(std::string_view text) { return {TokenKind::kDirective, {}, text, {}}; }

/// Encodes `tokens` and returns the output; every token must be accepted.
std::string Encoded(const std::vector<Token>& tokens) {
  XmlWriter enc;
  // EXPECT rather than ASSERT, because the fatal macros work only in functions returning void.
  for (const Token& t : tokens) EXPECT_TRUE(enc.Encode(t)) << TokenKindName(t.kind) << " " << t.name;
  return enc.ToPrettyString();
}

// Depth sets the indent: page starts with one element open, so two spaces, and field with two, so
// four. An end tag clears indented_in_, so page, closing after empty, gets its own line, while a
// closes in place because a comment leaves that flag alone.
TEST(XmlWriterTest, IndentsStartTagsAndClosesInPlaceWhenNothingWasStarted) {
  const Attr attrs[] = {{"name", "access"}, {"b", "2"}};
  EXPECT_EQ(Encoded({S("doc"), S("page", attrs), S("field"), T("x"), E("field"), S("empty"),
                     E("empty"), E("page"), T("mixed"), S("a"), C("c"), E("a"), T("tail "),
                     E("doc")}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<doc>\n"
            "  <page name=\"access\" b=\"2\">\n"
            "    <field>x</field>\n"
            "    <empty></empty>\n"
            "  </page>mixed\n"
            "  <a><!--c--></a>tail \n"
            "</doc>");
}

// Blank text returns from Encode before the declaration is written, so alone it yields nothing. In
// the instruction-only case the line break after ?> is trimmed at the end.
TEST(XmlWriterTest, WritesOneDeclarationFirst) {
  const struct {
    std::vector<Token> tokens;
    const char* out;
  } cases[] = {
      {{}, ""},
      {{T(" \n\t\u00A0")}, ""},
      {{S("a"), E("a")}, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a></a>"},
      // The input's own first instruction replaces the declaration; blank
      // text before it does not count; later instructions are dropped.
      {{T("\n"), P("xml", "version=\"1.0\""), S("a"), P("pi", "x"), E("a"), P("xml", "y")},
       "<?xml version=\"1.0\"?>\n<a></a>"},
      {{P("style", "href=\"a\""), S("a"), E("a")}, "<?style href=\"a\"?>\n<a></a>"},
      {{P("empty", ""), S("a"), E("a")}, "<?empty?>\n<a></a>"},
      {{P("xml", "version=\"1.0\"")}, "<?xml version=\"1.0\"?>"},
      // Comments and directives pass where they stand, without layout.
      {{C(" c "), D("DOCTYPE a"), S("a"), E("a"), C("after")},
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><!DOCTYPE a><a></a><!--after-->"},
  };
  for (const auto& c : cases) EXPECT_EQ(Encoded(c.tokens), c.out);
}

// EF BF BE is a well-formed sequence and is replaced whole; C0 AF and ED A0 80 do not decode,
// giving two and three replacements, one per byte. The D0 at the end of its input lacks a
// continuation byte and is replaced too.
TEST(XmlWriterTest, EscapesTextAndAttributeValues) {
  const struct {
    const char* in;
    const char* text;
    const char* attr;
  } cases[] = {
      {"a&b<c>d", "a&amp;b&lt;c&gt;d", "a&amp;b&lt;c&gt;d"},
      {"\"it's\"", "&#34;it&#39;s&#34;", "&#34;it&#39;s&#34;"},
      {"x\ty\rz\nw", "x&#x9;y&#xD;z\nw", "x&#x9;y&#xD;z&#xA;w"},
      {"Привет «мир» \xF0\x9F\x98\x80 \xEF\xBF\xBD", "Привет «мир» \xF0\x9F\x98\x80 \xEF\xBF\xBD",
       "Привет «мир» \xF0\x9F\x98\x80 \xEF\xBF\xBD"},
      // Characters XML does not allow, and bytes of broken sequences, one
      // replacement character each.
      {"a\x01" "b\x7F", "a\xEF\xBF\xBD" "b\x7F", "a\xEF\xBF\xBD" "b\x7F"},
      {"\xEF\xBF\xBE|\xEF\xBF\xBF", "\xEF\xBF\xBD|\xEF\xBF\xBD", "\xEF\xBF\xBD|\xEF\xBF\xBD"},
      {"x\xD0", "x\xEF\xBF\xBD", "x\xEF\xBF\xBD"},
      {"\xC0\xAF|\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    const Attr attrs[] = {{"v", c.in}};
    EXPECT_EQ(Encoded({S("a", attrs), T(c.in), E("a")}),
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a v=\"") + c.attr + "\">" +
                  c.text + "</a>")
        << c.in;
  }
}

// Open names lie back to back: with a and b open the buffer is "ab" and the innermost name starts
// at 1, so an end tag a is compared with "b".
TEST(XmlWriterTest, RefusesUnnamedStartAndMismatchedEnd) {
  const struct {
    std::vector<Token> accepted;
    Token refused;
  } cases[] = {
      {{C("nothing open")}, E("a")},
      {{S("a")}, E("b")},
      {{S("a"), S("b")}, E("a")},
      {{S("a"), E("a")}, E("a")},
      {{S("ab")}, E("a")},
      {{S("a")}, E("ab")},
      {{S("a")}, E("")},
      {{S("a")}, S("")},
      {{S("a")}, Token{}},
  };
  for (const auto& c : cases) {
    XmlWriter enc;
    for (const Token& t : c.accepted) ASSERT_TRUE(enc.Encode(t));
    // ToPrettyString gives the buffer away, so enc cannot be read before the refusal; a second
    // writer supplies the expected text.
    XmlWriter twin;
    for (const Token& t : c.accepted) ASSERT_TRUE(twin.Encode(t));
    EXPECT_FALSE(enc.Encode(c.refused)) << c.refused.name;
    EXPECT_EQ(enc.ToPrettyString(), twin.ToPrettyString()) << "a refused token writes nothing";
  }
}

TEST(XmlWriterTest, KeepsGoingAfterARefusal) {
  XmlWriter enc;
  EXPECT_TRUE(enc.Encode(S("a")));
  // The names are compared before the open element is popped, so the right end tag still matches
  // afterwards.
  EXPECT_FALSE(enc.Encode(E("b")));
  EXPECT_TRUE(enc.Encode(E("a")));
  EXPECT_EQ(enc.ToPrettyString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a></a>");
}

}  // namespace
}  // namespace qx
