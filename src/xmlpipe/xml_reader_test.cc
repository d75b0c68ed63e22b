/*
 * Checks the reader mostly by flattening its token stream into one string, which is compared with
 * an expected text over tables of accepted and refused documents. The helper reads up to the end
 * token or the first failure, so a case covers the whole sequence of tokens. The other tests look
 * at repeated calls at the end, at whether views point into the input, at tags with many
 * attributes and at nesting on both sides of the limit.
 */
#include "xmlpipe/xml_reader.h"

#include <string>

#include <gtest/gtest.h>

namespace qx {
namespace {

/// The tokens of `doc`, one per line ("S name a=v", "E name", "T text",
/// "C text", "P target|content", "D text"), then "END", or "ERROR" where
/// the reader failed.
std::string Tokens(std::string_view doc) {
  XmlReader dec(doc);
  std::string out;
  while (dec.Next()) {
    const Token& t = dec.Current();
    switch (t.kind) {
      // Neither "END" nor "ERROR" is followed by a newline, so an expected text stops right at
      // that word.
      case TokenKind::kNone: return out + "END";
      case TokenKind::kStartElement:
        // Names and values are copied into `out` at once, since the views in the token live only
        // until the next call of Next().
        out += "S " + std::string(t.name);
        for (const Attr& a : t.attrs) out += " " + std::string(a.name) + "=" + std::string(a.value);
        break;
      case TokenKind::kEndElement: out += "E " + std::string(t.name); break;
      case TokenKind::kCharData: out += "T " + std::string(t.text); break;
      case TokenKind::kComment: out += "C " + std::string(t.text); break;
      case TokenKind::kProcInst: out += "P " + std::string(t.name) + "|" + std::string(t.text); break;
      case TokenKind::kDirective: out += "D " + std::string(t.text); break;
    }
    out += "\n";
  }
  // Reached only after Next() returned false. As these checks sit in the helper, they run for
  // every refused document: the token must be empty and a further call must fail as well.
  EXPECT_EQ(dec.Current().kind, TokenKind::kNone);
  EXPECT_FALSE(dec.Next()) << "a failed reader stays failed";
  return out + "ERROR";
}

// A document and the exact output that Tokens() must give for it.
struct Case {
  const char* doc;
  const char* tokens;
};

// The first two cases show that a document without a root element ends without an error.
// Self-closing tags and written pairs both give an S line and an E line, so the two forms cannot
// be told apart in the output.
TEST(XmlReaderTest, TokenStream) {
  const Case cases[] = {
      {"", "END"},
      {" \n\t", "T  \n\t\nEND"},
      {R"(<?xml version="1.0" encoding="UTF-8"?><doc/>)",
       "P xml|version=\"1.0\" encoding=\"UTF-8\"\nS doc\nE doc\nEND"},
      {"<?xml version='1.0' encoding='utf-8' standalone='no' ?>\n<a></a>\n",
       "P xml|version='1.0' encoding='utf-8' standalone='no' \nT \n\nS a\nE a\nT \n\nEND"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>", "P xml|version=\"1.0\"\nS a\nE a\nEND"},
      {"\n <?xml version=\"1.0\"?><a/>", "T \n \nP xml|version=\"1.0\"\nS a\nE a\nEND"},
      // Attributes in document order, either quote, spaces around "=".
      {R"(<page name="access" b = 'x"y' c="it's">x</page>)",
       "S page name=access b=x\"y c=it's\nT x\nE page\nEND"},
      // The five entities and character references, in text and values.
      {R"(<a v="&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x41f;">&lt;b&gt; &amp; &#1055;&#x1F600;</a>)",
       "S a v=<>&\"'ABП\nT <b> & П\xF0\x9F\x98\x80\nE a\nEND"},
      // Line ends read as newlines; literal newline and tab in a value stay.
      {"<a v=\"1\r\n2\r3\n4\t5\">x\r\ny\rz</a>", "S a v=1\n2\n3\n4\t5\nT x\ny\nz\nE a\nEND"},
      {"<a v=\"&#13;&#10;\">&#13;</a>", "S a v=\r\n\nT \r\nE a\nEND"},
      // CDATA is a text token of its own, markup in it is text.
      {"<a>x<![CDATA[<b> & ]]>y</a>", "S a\nT x\nT <b> & \nT y\nE a\nEND"},
      {"<a><![CDATA[]]></a>", "S a\nT \nE a\nEND"},
      {"<a>]]</a>", "S a\nT ]]\nE a\nEND"},
      {"<a b=\"]]>\"/>", "S a b=]]>\nE a\nEND"},
      {"<!-- c - d --><?pi  some data ?><a><!----><?x?></a>",
       "C  c - d \nP pi|some data \nS a\nC \nP x|\nE a\nEND"},
      {"<?xml-stylesheet href=\"a\"?><a/>", "P xml-stylesheet|href=\"a\"\nS a\nE a\nEND"},
      // The document type declaration passes whole, quotes and nested
      // brackets and comments of its subset respected.
      {"<!DOCTYPE doc [<!ENTITY e \"a>b\"> <!-- it's > -->]>\n<doc/>",
       "D DOCTYPE doc [<!ENTITY e \"a>b\"> <!-- it's > -->]\nT \n\nS doc\nE doc\nEND"},
      {"<a:b xmlns:a=\"u\" a:c=\"1\"></a:b >", "S a:b xmlns:a=u a:c=1\nE a:b\nEND"},
      {"<п ё=\"ж\">Привет</п>", "S п ё=ж\nT Привет\nE п\nEND"},
  };
  // The comparison does not stop the test, so one run lists all the documents that differ.
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.doc), c.tokens) << "doc: " << c.doc;
}

TEST(XmlReaderTest, RefusesWhatIsNotWellFormed) {
  const char* const docs[] = {
      // Structure.
      "<doc><page>", "<doc></dox>", "<a><b></a></b>", "</a>", "<a/><b/>", "<a/>x", "x<a/>",
      "<a></a", "<a", "<", "<a/>&amp;", "<![CDATA[x]]><a/>", "<a/><!DOCTYPE a>",
      "<!DOCTYPE a><!DOCTYPE a><a/>", "<a><!DOCTYPE a></a>", "<!ELEMENT a ANY><a/>",
      "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "<!DOCTYPE a", "<!DOCTYPEa><a/>",
      // A subset comment or instruction whose closer would overlap its opener.
      "<!DOCTYPE doc [<!-->]><doc/>", "<!DOCTYPE doc [<!--->]><doc/>", "<!DOCTYPE doc [<?>]><doc/>",
      // Names and attributes.
      "<1a/>", "< a/>", "<a b/>", "<a b=c/>", "<a b=\"1\"c=\"2\"/>", "<a b=\"1\" b='2'/>",
      "<a b=\"<\"/>", "<a b=\"1/>", "<a b=\"&#0;\"/>", "<a/ >", "</ a>",
      // References.
      "<a>&nbsp;</a>", "<a>&amp</a>", "<a>&#;</a>", "<a>&#x;</a>", "<a>&#xD800;</a>",
      "<a>&#xFFFE;</a>", "<a>&#1114112;</a>", "<a>&#99999999999999999999;</a>", "<a>&</a>",
      // Comments, instructions, CDATA.
      "<a><!-- a -- b --></a>", "<a><!-- a ---></a>", "<a><!-- a </a>", "<a><?pi x</a>",
      "<a><?pi?x?></a>", "<a><?XML x?></a>", "<a><?xml version=\"1.0\"?></a>",
      "<a><![CDATA[x</a>", "<a>]]></a>",
      // Declarations.
      "<?xml version=\"1.1\"?><a/>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
      "<?xml encoding=\"UTF-8\"?><a/>", "<?xml?><a/>", "<!-- c --><?xml version=\"1.0\"?><a/>",
      "<?pi?><?xml version=\"1.0\"?><a/>", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>",
      "<?xml version=\"1.0\"encoding=\"UTF-8\"?><a/>",
      "<?xml version=\"1.0\" standalone=\"maybe\"?><a/>",
      "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><a/>",
      // Characters outside XML: invalid UTF-8, controls, non-characters.
      "<a>\xD0</a>", "<a>\xC0\xAF</a>", "<a>\xED\xA0\x80</a>", "<a b=\"\xFF\"/>",
      "<a><!--\xFE--></a>", "<a>\x01</a>", "<a>\xEF\xBF\xBE</a>", "<a\xD0\x9F\xD0/>",
      "<a><![CDATA[\x1F]]></a>",
  };
  // Only the ending is compared, because tokens before the fault are still delivered: "<a/><b/>"
  // gives the start and end of a and fails at b.
  for (const char* doc : docs) EXPECT_TRUE(Tokens(doc).ends_with("ERROR")) << "doc: " << doc;
}

TEST(XmlReaderTest, EndIsReportedAgainAndAgain) {
  XmlReader dec("<a/>");
  // The one tag in the document yields two tokens, its start and then the pending end tag, so the
  // loop begins exactly at the end of the input.
  ASSERT_TRUE(dec.Next());
  ASSERT_TRUE(dec.Next());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(dec.Next());
    EXPECT_EQ(dec.Current().kind, TokenKind::kNone);
  }
}

TEST(XmlReaderTest, TokensPointIntoTheInputUnlessRewritten) {
  // Held in a named variable because the reader keeps only a view of it; passing a temporary
  // std::string would not compile.
  const std::string doc = R"(<a v="plain" w="a&amp;b">plain text</a>)";
  XmlReader dec(doc);
  // Compares addresses and not contents: a view is inside when both its ends lie within the bytes
  // of `doc`.
  auto inside = [&](std::string_view s) {
    return s.data() >= doc.data() && s.data() + s.size() <= doc.data() + doc.size();
  };
  ASSERT_TRUE(dec.Next());
  // This refers to the reader's own token, which the next call of Next() replaces, so all checks
  // on the start tag come before that call.
  const Token& start = dec.Current();
  ASSERT_EQ(start.attrs.size(), 2u);
  EXPECT_TRUE(inside(start.name));
  EXPECT_TRUE(inside(start.attrs[0].value));
  // The reference in the second value had to be resolved, so the value cannot be a slice of the
  // input; the first value, in the same tag, still is.
  EXPECT_FALSE(inside(start.attrs[1].value));
  EXPECT_EQ(start.attrs[1].value, "a&b");
  ASSERT_TRUE(dec.Next());
  EXPECT_TRUE(inside(dec.Current().text));
}

TEST(XmlReaderTest, ManyAttributesWithResolvedValues) {
  // Enough attributes for the sorted duplicate test, each value rewritten
  // into the reader's buffer.
  std::string doc = "<a";
  std::string want = "S a";
  // Forty names are well above the 16 that are compared in pairs. The resolved values add up to 10
  // * 2 + 30 * 3 = 110 bytes, so the buffer grows while the tag is read, and a view taken too
  // early could dangle.
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    doc += " n" + n + "=\"" + n + "&amp;\"";
    want += " n" + n + "=" + n + "&";
  }
  EXPECT_EQ(Tokens(doc + "/>"), want + "\nE a\nEND");
  // The extra attribute repeats a name from the middle of the list with another value, so it can
  // be caught only by its name and not by standing next to its twin.
  EXPECT_EQ(Tokens(doc + " n7=\"x\"/>"), "ERROR");
}

// For a depth of 2 this gives "<a><a></a></a>".
std::string Nested(size_t depth) {
  std::string doc;
  for (size_t i = 0; i < depth; ++i) doc += "<a>";
  for (size_t i = 0; i < depth; ++i) doc += "</a>";
  return doc;
}

TEST(XmlReaderTest, NestingDepthIsBounded) {
  // The limit itself must pass and one level more must fail; 10000 shows that a far deeper
  // document fails in the same way.
  for (const auto& [depth, ok] : {std::pair<size_t, bool>{XmlReader::kMaxDepth, true},
                                  {XmlReader::kMaxDepth + 1, false},
                                  {10000, false}}) {
    const std::string doc = Nested(depth);
    XmlReader dec(doc);
    size_t tokens = 0;
    bool end = false;
    while (dec.Next()) {
      if (dec.Current().kind == TokenKind::kNone) {
        // Tells the two ways out of the loop apart: `end` stays false when Next() reported an
        // error.
        end = true;
        break;
      }
      ++tokens;
    }
    EXPECT_EQ(end, ok) << depth;
    // An accepted document gives a start and an end token for each level, 2048 at the limit. A
    // refused one gives the 1024 start tags that still fit, and the next one fails.
    EXPECT_EQ(tokens, ok ? 2 * depth : XmlReader::kMaxDepth) << depth;
  }
}

}  // namespace
}  // namespace qx
