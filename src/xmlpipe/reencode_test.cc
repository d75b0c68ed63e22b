/*
 * Checks whole-document re-encoding and line trimming against exact strings. Readable input must
 * come back in the writer's form; unreadable input must come back byte for byte, with one message
 * on stderr.
 */
#include "xmlpipe/reencode.h"

#include <string>

#include <gtest/gtest.h>

namespace qx {
namespace {

// n is a copy that counts down, so zero or a negative number gives an empty string.
std::string Repeat(std::string_view s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

// Expected before documents that start without an instruction of their own. An input that has a
// declaration keeps it as written, single quotes included.
constexpr char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

TEST(ReencodeTest, ReEncodesReadableDocuments) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {" \r\n\t ", ""},
      {"<doc><elid/></doc>", std::string(kDecl) + "<doc>\n  <elid></elid>\n</doc>"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>\n  <a>1</a>\n  <?pi x?>\n</doc>\n",
       std::string(kDecl) + "<doc>\n  <a>1</a>\n</doc>"},
      {"\n<?xml version='1.0' encoding='utf-8'?><a/>", "<?xml version='1.0' encoding='utf-8'?>\n<a></a>"},
      {"<?xml-stylesheet href=\"s.xsl\"?>\n<a/>", "<?xml-stylesheet href=\"s.xsl\"?>\n<a></a>"},
      {"<!-- generated --><a/>", std::string(kDecl) + "<!-- generated --><a></a>"},
      {"<a>x &lt; y &amp; z's <![CDATA[<b>]]></a>",
       std::string(kDecl) + "<a>x &lt; y &amp; z&#39;s &lt;b&gt;</a>"},
      {"<a v=\"line1\nline2\r\nline3&#9;\"/>",
       std::string(kDecl) + "<a v=\"line1&#xA;line2&#xA;line3&#x9;\"></a>"},
      {"\xEF\xBB\xBF<doc lang=\"ru\">\n\t<msg name=\"t\">  Пользователь  </msg>\n</doc>",
       std::string(kDecl) + "<doc lang=\"ru\">\n  <msg name=\"t\">  Пользователь  </msg>\n</doc>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Reencode(c.in, EnvMap{}), c.out) << c.in;
}

TEST(ReencodeTest, ReturnsUnreadableDocumentsUnchanged) {
  // Each document fails for one reason. The last has as many end tags as start tags, so its depth
  // alone makes it unreadable.
  const std::string docs[] = {
      "<doc><page name=\"qxlimits\">",  // truncated
      "<doc></page>",                   // mismatched
      "<doc>&nbsp;</doc>",              // unknown entity
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?><doc/>",
      "<doc>\xD0</doc>",  // invalid UTF-8
      Repeat("<a>", 10000) + Repeat("</a>", 10000),  // nested too deep
  };
  for (const std::string& doc : docs) {
    // Capturing starts anew for each document, so the comparison below also proves that the
    // message is printed exactly once per call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Reencode(doc, EnvMap{}), doc);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ошибка при кодировании XML\n");
  }
}

TEST(TrimLinesTest, TrimsEveryLineAndKeepsTheirNumber) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"\n", "\n"},
      {"\t<doc>  \n\t\t<a>x y</a> \r\n\n   </doc>\n", "<doc>\n<a>x y</a>\n\n</doc>\n"},
      {" \u00A0a\u3000 \nb", "a\nb"},
      {"  \n \n", "\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimLines(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace qx
